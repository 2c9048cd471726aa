#include "data/OdbcEngine.h"
#include "data/Query.h"
#include "domain/Conecta.h"
#include "support/OverDriver.h"
#include "support/SuiteFixture.h"

#include <QFile>
#include <QTest>

// The fixture's run over the driver (what the window tests' second run stands on): the program's data
// sources reach the front-end through FreeTDS, on the folder of the newest fixture, with the clock the
// test fixed, and config.ini sends the program there.
class TestOverDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!OdbcEngine::sqlServerDrivers().contains(QStringLiteral("FreeTDS")))
            QSKIP("FreeTDS's ODBC driver is not installed");
        // Before any fixture asks: the whole process runs over the driver.
        qputenv("ZV_OVER_DRIVER", ZV_TDS_FRONTEND);
        QVERIFY(OverDriver::active());
    }

    // config.ini names the front-end and its SQL login: the program's own connection (read from it as
    // at start) logs in there and reads the fixture's rows.
    void configSendsTheProgramToTheFrontEnd()
    {
        SuiteFixture s;
        QVERIFY(s.ready && s.addUser(QStringLiteral("ANA")));
        QFile config(s.fx.workDir() + QStringLiteral("/config.ini"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(config.readAll().contains("SERVER=" + OverDriver::server().toUtf8() + '\n'));
        DataSource ds;
        Conecta(&ds);
        QVERIFY(ds.isConnected());
        QCOMPARE(ds.target().server, OverDriver::server());
        QCOMPARE(Query::rows(&ds, QStringLiteral("select usuario from usuarios")).at(1, 1).toString(),
                 QStringLiteral("ANA"));
    }

    // Each fixture's data sources see its own databases, also while an older fixture lives on.
    void logInsFollowTheNewestFixture()
    {
        SuiteFixture older;
        QVERIFY(older.ready && older.addUser(QStringLiteral("DEL_PRIMERO")));
        QCOMPARE(
            Query::rows(older.program(), QStringLiteral("select usuario from usuarios")).at(1, 1).toString(),
            QStringLiteral("DEL_PRIMERO"));
        {
            SuiteFixture newer;
            QVERIFY(newer.ready && newer.addUser(QStringLiteral("DEL_SEGUNDO")));
            QCOMPARE(Query::rows(newer.program(), QStringLiteral("select usuario from usuarios"))
                         .at(1, 1)
                         .toString(),
                     QStringLiteral("DEL_SEGUNDO"));
        }
        DataSource again;
        older.observe(&again);
        QCOMPARE(Query::rows(&again, QStringLiteral("select usuario from usuarios")).at(1, 1).toString(),
                 QStringLiteral("DEL_PRIMERO"));
    }

    // getdate() on the far side is the clock the test fixed, and moves when the test moves it.
    void theFrontEndKeepsTheTestsClock()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        s.useClock(QDateTime(QDate(2031, 7, 9), QTime(23, 50)));
        const auto now = [&] {
            return Query::rows(s.program(), QStringLiteral("select getdate()")).at(1, 1).toDateTime();
        };
        QCOMPARE(now(), QDateTime(QDate(2031, 7, 9), QTime(23, 50)));
        SuiteFixture::advanceMinutes(25);
        QCOMPARE(now(), QDateTime(QDate(2031, 7, 10), QTime(0, 15)));
    }
};

QTEST_GUILESS_MAIN(TestOverDriver)
#include "tst_overdriver.moc"
