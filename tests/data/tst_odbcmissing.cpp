/*
 * Checks how the program behaves when the ODBC driver manager library is pointed at a file that
 * does not exist. ODBC connections, connection strings and connection probes must all fail with
 * one message that names unixODBC and that file. Listing drivers must report none, and the
 * embedded engine must keep working. The built binary must not ask the loader for unixODBC or Qt
 * Charts at start. The redirect in initTestCase has to happen before any slot touches ODBC, and
 * every check compares against the shared `missing` name.
 */
#include "data/Connection.h"
#include "data/ConnectionProbe.h"
#include "data/OdbcEngine.h"
#include "data/Query.h"
#include "support/EmbeddedFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// A machine without unixODBC: the program starts, the embedded engine works, and an ODBC connection
// fails saying which library is missing. unixODBC is opened late, so this process points it at a file
// that does not exist before anything asks for it.
class TestOdbcMissing : public QObject
{
    Q_OBJECT

    const QString missing = QStringLiteral("libzv-no-such-odbc.so.2");

    // Any address will do here: each test expects the open to fail on the missing library, not on
    // the network.
    static ConnectionTarget serverTarget()
    {
        ConnectionTarget t;
        t.server = QStringLiteral("127.0.0.1,1");
        t.database = QStringLiteral("SUITE");
        t.user = QStringLiteral("sa");
        t.password = QStringLiteral("x");
        return t;
    }

private slots:
    // This runs before every other slot, so the driver manager is redirected before any ODBC call
    // could load the real library.
    void initTestCase() { OdbcEngine::useDriverManager(missing); }

    void connectionSaysWhatIsMissing_data()
    {
        QTest::addColumn<QString>("configuredDriver");
        // An empty driver leaves the choice of driver to the engine, while the next row names one
        // explicitly. Both paths must fail with the same words.
        QTest::newRow("best installed driver") << QString();
        QTest::newRow("driver named in config.ini") << QStringLiteral("FreeTDS");
    }
    void connectionSaysWhatIsMissing()
    {
        QFETCH(QString, configuredDriver);
        ConnectionTarget target = serverTarget();
        target.odbc.driver = configuredDriver;
        Connection connection(target);
        DbError error;
        QVERIFY(!connection.open(&error));
        QVERIFY2(error.message.contains(QLatin1String("unixODBC")) && error.message.contains(missing),
                 qPrintable(error.message));
        // The problem text must also be readable from OdbcEngine without holding a connection, and
        // must match the connection's message exactly.
        QCOMPARE(OdbcEngine::driverManagerProblem(), error.message);

        // The connection test shows the same words to the administrator.
        const ConnectionProbe probe = ConnectionProbe::run(target);
        QVERIFY(!probe.ok);
        QVERIFY2(probe.message(target).contains(missing), qPrintable(probe.message(target)));
    }

    void aConnectionStringFailsTheSameWay()
    {
        auto engine = OdbcEngine::fromConnectionString(QStringLiteral("DRIVER={FreeTDS};SERVER=x;"));
        DbError error;
        QVERIFY(!engine->open(&error));
        QVERIFY(error.message.contains(missing));
        QVERIFY(!engine->isOpen());
        ResultSet result;
        QVERIFY(!engine->run(QStringLiteral("select 1"), &result, &error));
        QVERIFY(error.message.contains(missing));
        // The engine never opened, yet cancel and close must still be callable on it.
        engine->cancel();
        engine->close();
    }

    void driversAreListedAsNone()
    {
        QVERIFY(OdbcEngine::sqlServerDrivers().isEmpty());
        // Zero is what this returns when no FreeTDS version can be found.
        QCOMPARE(OdbcEngine::installedFreeTdsVersion(), 0);
    }

    void embeddedEngineKeepsWorking()
    {
        EmbeddedFixture fixture;
        QVERIFY(fixture.createDatabase(QStringLiteral("SUITE")));
        auto ds = fixture.connect(QStringLiteral("SUITE"));
        QVERIFY(ds);
        QVERIFY(ds->Execute(QStringLiteral("create table t (n int)")));
        QVERIFY(ds->Execute(QStringLiteral("insert into t values (7)")));
        QCOMPARE(Query::rows(ds.get(), QStringLiteral("select n from t")).at(1, 1).toInt(), 7);
    }

    // The program asks the loader for neither unixODBC nor Qt Charts at start.
    void theProgramDoesNotNeedThemToStart()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
            QSKIP("readelf (binutils) is not installed");
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(ZV_BINARY)});
        QVERIFY(readelf.waitForFinished());
        // `readelf -d` prints the dynamic section, whose NEEDED entries name the libraries the
        // loader maps at start.
        const QString needed = QString::fromLocal8Bit(readelf.readAllStandardOutput());
        // Finding the widgets library shows that the output really lists the binary's needs, so
        // the absence checks below mean something.
        QVERIFY2(needed.contains(QLatin1String("libQt6Widgets")), qPrintable(needed));
        // These are substrings, so any soname or version suffix still counts as a match.
        for (const char* late : {"libodbc", "libQt6Charts"})
            QVERIFY2(!needed.contains(QLatin1String(late)), late);
    }
};

QTEST_GUILESS_MAIN(TestOdbcMissing)
#include "tst_odbcmissing.moc"
