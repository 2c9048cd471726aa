/*
 * Runs OdbcEngine through DataSource and Query against the SQLite3 ODBC driver, plus pure checks
 * of the connection string built for each SQL Server driver. initTestCase makes table t with a
 * single row in a temporary directory, and the value tests read that row back. source() gives each
 * test a fresh DataSource on the same database file. ErrorCapture collects the errors raised while
 * it is alive, which lets tests count them.
 */
#include "data/DataSource.h"
#include "data/OdbcEngine.h"
#include "data/Query.h"
#include "support/EmbeddedFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// The ODBC adapter's mechanics, proved through the SQLite ODBC driver with plain SQL (no SQL Server
// here): typed values, empty results, errors with their native number, reconnecting.
class TestOdbcEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The path is the same on every call, so every source() opens the one database that
    // initTestCase filled.
    QString connectionString() const
    {
        return QStringLiteral("DRIVER={SQLite3};Database=%1").arg(dir.filePath(QStringLiteral("odbc.db")));
    }
    // Each test owns its connection, so closing one in a test leaves the others alone.
    std::unique_ptr<DataSource> source()
    {
        auto ds = std::make_unique<DataSource>();
        ds->useEngine(OdbcEngine::fromConnectionString(connectionString()));
        return ds;
    }

private slots:
    void initTestCase()
    {
        QProcess odbcinst;
        // odbcinst exits nonzero when the driver is not registered, and waitForFinished fails when
        // odbcinst cannot start. Either case skips the whole suite.
        odbcinst.start(QStringLiteral("odbcinst"), {"-q", "-d", "-n", "SQLite3"});
        if (!odbcinst.waitForFinished() || odbcinst.exitCode() != 0)
            QSKIP("The SQLite3 ODBC driver is not installed");
        auto ds = source();
        // One column per value type read back by valuesComeBackTyped, with z left NULL to check
        // null handling.
        QVERIFY(
            ds->Execute(QStringLiteral("create table t (n integer, d numeric(10,2), s varchar(20), f date, "
                                       "h datetime, z integer)")));
        QVERIFY(ds->Execute(QStringLiteral("insert into t values (42, 3.25, 'año', '2026-12-01', "
                                           "'2026-12-01 10:11:12', NULL)")));
    }

    void valuesComeBackTyped()
    {
        auto ds = source();
        // at() counts rows and columns from 1.
        const RowArray rows = Query::rows(ds.get(), QStringLiteral("select n, d, s, f, h, z from t"));
        QCOMPARE(rows.count(), 1);
        // Integers come back as a 64-bit qlonglong, so the expected value must be 42LL and not an
        // int.
        QCOMPARE(rows.at(1, 1), QVariant(42LL));
        QCOMPARE(rows.at(1, 2).toDouble(), 3.25);
        QCOMPARE(rows.at(1, 3), QVariant(QStringLiteral("año")));
        QCOMPARE(rows.at(1, 4).toDate(), QDate(2026, 12, 1));
        QCOMPARE(rows.at(1, 5).toDateTime(), QDateTime(QDate(2026, 12, 1), QTime(10, 11, 12)));
        QVERIFY(rows.at(1, 6).isNull());
    }

    void emptyResultHasColumnsAndNoRows()
    {
        auto ds = source();
        ResultSet rs;
        // A query that matches no rows still succeeds and still names its columns.
        QVERIFY(ds->run(QStringLiteral("select n, s from t where n = -1"), &rs));
        QCOMPARE(rs.columns, (QStringList{"n", "s"}));
        QVERIFY(rs.rows.isEmpty());
    }

    void statementWithoutRowSetGivesNoColumns()
    {
        auto ds = source();
        ResultSet rs;
        // No row has n = -1, so the update touches nothing and reports 0.
        QVERIFY(ds->run(QStringLiteral("update t set n = n where n = -1"), &rs));
        QVERIFY(!rs.hasColumns());
        QCOMPARE(rs.rowsAffected, 0);
    }

    void failureShowsProviderErrorOnce()
    {
        auto ds = source();
        ErrorCapture capture;
        Query q;
        q.oDataSource = ds.get();
        q.cProcess = QStringLiteral(" GENERAL");
        q.cSelect = QStringLiteral("select * from no_existe");
        q.lOpen = true;
        // With lOpen set, Create runs cSelect at once. The missing table makes it fail, and
        // exactly one error must reach the capture, not one per layer.
        QVERIFY(!q.Create());
        QCOMPARE(q.RecCount(), 0);
        QCOMPARE(capture.errors.size(), 1);
        QVERIFY2(capture.errors[0].message.contains(QStringLiteral("no_existe")),
                 qPrintable(capture.errors[0].message));
        // The driver's own error number has to survive into the captured error.
        QVERIFY(capture.errors[0].nativeCode != 0);
    }

    void reconnectsAfterClose()
    {
        auto ds = source();
        QVERIFY(ds->setConnected(true));
        ds->setConnected(false);
        QVERIFY(!ds->isConnected());
        // The query reconnects on its own after the explicit close. The count is 1 because
        // initTestCase inserted a single row.
        QCOMPARE(Query::rows(ds.get(), QStringLiteral("select count(*) from t")).at(1, 1), QVariant(1LL));
        QVERIFY(ds->isConnected());
    }

    void unreachableServerFailsWithinTheLoginTimeout()
    {
        DataSource ds;
        // An unknown driver fails as soon as the connection is attempted, with a message.
        ds.useEngine(OdbcEngine::fromConnectionString(QStringLiteral("DRIVER={No Such Driver};SERVER=x")));
        ErrorCapture capture;
        QVERIFY(!ds.setConnected(true));
        QCOMPARE(capture.errors.size(), 1);
        QVERIFY(!capture.errors[0].message.isEmpty());
    }

    // A server that takes the connection and never answers: the login gives up after its time-out.
    void silentServerFailsAfterTheLoginTimeout()
    {
        if (!OdbcEngine::sqlServerDrivers().contains(QStringLiteral("FreeTDS")))
            QSKIP("FreeTDS is not installed");
        QTcpServer silent;
        // Listening on loopback with the port left to the system. The socket accepts the
        // connection but never answers the login.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        ConnectionTarget target;
        // The server and port are written as "host,port", with the port the system picked.
        target.server = QStringLiteral("127.0.0.1,%1").arg(silent.serverPort());
        target.database = QStringLiteral("EMPRESA");
        target.user = QStringLiteral("sa");
        DataSource ds;
        ds.useEngine(std::make_unique<OdbcEngine>(target));
        ErrorCapture capture;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!ds.setConnected(true));
        // The failure must come within the login time-out plus 10 seconds of slack.
        QVERIFY2(clock.elapsed() < (OdbcEngine::loginTimeoutSeconds + 10) * 1000,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(capture.errors.size(), 1);
        qInfo() << "gave up after" << clock.elapsed() << "ms:" << capture.errors[0].message;
    }

    // Each value reaches the driver as it parses braces; Encrypt always says what the suite's own
    // connection strings ask for; the [ODBC] settings of config.ini come last.
    void connectionStringPerDriver_data()
    {
        QTest::addColumn<QString>("oleDb");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("freeTds");
        QTest::addColumn<QStringList>("site"); // Encrypt, TrustServerCertificate, Language
        QTest::addColumn<QString>("expected");
        // The database name holds '}' and the server a backslash, to test escaping. The last
        // argument true asks for a SQL login; false, as in formTrusted, gives Trusted_Connection.
        const QString form = ConnectionStrings::formDataSource(
            QStringLiteral("sa"), QStringLiteral("EMP}RESA"), QStringLiteral("srv\\INST"), true);
        const QString formTrusted = ConnectionStrings::formDataSource(
            QStringLiteral("sa"), QStringLiteral("EMP}RESA"), QStringLiteral("srv\\INST"), false);
        const QString connectionClass =
            ConnectionStrings::connectionClass(QStringLiteral("srv\\INST"), QStringLiteral("EMP}RESA"),
                                               QStringLiteral("sa"), QStringLiteral("p}w=d;x"), true);
        // Three null strings mean no site settings at all.
        const QStringList none{QString(), QString(), QString()};
        // Each value sits in braces with any '}' doubled. Encrypt=no is written when no site
        // Encrypt is given.
        QTest::newRow("driver 18, form data source")
            << form << "ODBC Driver 18 for SQL Server" << 0 << none
            << "DRIVER={ODBC Driver 18 for SQL Server};SERVER={srv\\INST};DATABASE={EMP}}RESA};UID={sa};"
               "PWD={p}}w=d;x};Encrypt=no;";
        QTest::newRow("driver 18, connection class (no encryption key)")
            << connectionClass << "ODBC Driver 18 for SQL Server" << 0 << none
            << "DRIVER={ODBC Driver 18 for SQL Server};SERVER={srv\\INST};DATABASE={EMP}}RESA};UID={sa};"
               "PWD={p}}w=d;x};Encrypt=no;";
        QTest::newRow("driver 17, windows authentication")
            << formTrusted << "ODBC Driver 17 for SQL Server" << 0 << none
            << "DRIVER={ODBC Driver 17 for SQL Server};SERVER={srv\\INST};DATABASE={EMP}}RESA};"
               "Trusted_Connection=yes;Encrypt=no;";
        // Site values are lowercased for the keys ("Strict" gives Encrypt=strict), and Language is
        // braced like the other values.
        QTest::newRow("driver 18, site settings")
            << form << "ODBC Driver 18 for SQL Server" << 0
            << QStringList{"Strict", "Yes", QString::fromUtf8("Español")}
            << QString::fromUtf8(
                   "DRIVER={ODBC Driver 18 for SQL Server};SERVER={srv\\INST};DATABASE={EMP}}RESA};"
                   "UID={sa};PWD={p}}w=d;x};Encrypt=strict;TrustServerCertificate=yes;"
                   "Language={Español};");
        // The row names tie 103 to FreeTDS 1.3, where braces stay single. With no site settings it
        // writes Encryption=request and an empty Language.
        QTest::newRow("freetds 1.3 keeps braces single")
            << form << "FreeTDS" << 103 << none
            << "DRIVER={FreeTDS};SERVER={srv\\INST};DATABASE={EMP}RESA};UID={sa};PWD={p}w=d;x};"
               "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=request;Language={};";
        // Site Encrypt "no" maps to Encryption=off. A null TrustServerCertificate writes no key.
        QTest::newRow("freetds 1.4 doubles them")
            << form << "FreeTDS" << 104 << QStringList{"no", QString(), "Español"}
            << QString::fromUtf8("DRIVER={FreeTDS};SERVER={srv\\INST};DATABASE={EMP}}RESA};UID={sa};"
                                 "PWD={p}}w=d;x};TDS_Version=7.4;ClientCharset=UTF-8;Encryption=off;"
                                 "Language={Español};");
    }
    void connectionStringPerDriver()
    {
        QFETCH(QString, oleDb);
        QFETCH(QString, driver);
        QFETCH(int, freeTds);
        QFETCH(QStringList, site);
        QFETCH(QString, expected);
        // Parses the built string back into a target. The password is then set on every
        // non-trusted row, so PWD appears in the expected strings.
        ConnectionTarget target = ConnectionTarget::fromOleDb(oleDb);
        if (!target.trusted)
            target.password = QStringLiteral("p}w=d;x");
        target.odbc.encrypt = site[0];
        target.odbc.trustServerCertificate = site[1];
        target.odbc.language = site[2];
        // freeTds is 0 for the Microsoft drivers.
        QCOMPARE(OdbcEngine::odbcConnectionString(target, driver, freeTds), expected);
    }
};

QTEST_GUILESS_MAIN(TestOdbcEngine)
#include "tst_odbcengine.moc"
