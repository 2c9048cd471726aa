/*
 * Tests how a failed connection is explained. ConnectionDiagnosis::classify() maps a driver's
 * error text, its native code and whether a Windows log-in was asked for onto a Cause.
 * driverInError() picks the driver's name out of the bracketed prefixes, and explain() words each
 * cause for the target. ConnectionProbe::run() joins these on real connections: first the embedded
 * engine, then FreeTDS against a name that cannot resolve, an unused port and a loopback server.
 * The FreeTDS rows depend on initTestCase() having written the FreeTDS settings and started that
 * server, and they are skipped where FreeTDS is not installed.
 */
#include "data/ConnectionProbe.h"
#include "data/OdbcEngine.h"
#include "support/EmbeddedFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using ConnectionDiagnosis::Cause;

// Registers Cause as a meta-type, so it can be a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(ConnectionDiagnosis::Cause)

// The likely cause named from what the drivers really say. The texts are as FreeTDS 1.3, Microsoft's
// ODBC Driver 18, unixODBC 2.3 and our embedded engine word them (Qt joins a driver's records with a
// blank); the FreeTDS failures that need no server are also produced live below.
class TestConnectionDiagnosis : public QObject
{
    Q_OBJECT

    static ConnectionTarget sqlServer(const QString& server,
                                      const QString& database = QStringLiteral("NOMINA"))
    {
        // Builds a SQL Server target with a fixed user and password. The database defaults to
        // NOMINA, which the explanation test looks for in double quotes.
        ConnectionTarget t;
        t.server = server;
        t.database = database;
        t.user = QStringLiteral("sa");
        t.password = QStringLiteral("secreto");
        return t;
    }

private slots:
    void classifiesWhatDriversSay_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("native");
        // trusted marks a Windows log-in. With it, some messages lead to a different cause than
        // without it (compare the rows for a refused log-in below).
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<Cause>("cause");

        // Three ways to lack a driver: the engine's own text when it finds none, the driver
        // manager failing to load a library, and the driver manager finding no driver by that
        // name.
        QTest::newRow("no driver: our engine")
            << "No ODBC driver for SQL Server is installed (ODBC Driver 18 or 17 for SQL Server, or FreeTDS)."
            << 0 << false << Cause::NoDriver;
        QTest::newRow("no driver: library missing")
            << "[unixODBC][Driver Manager]Can't open lib 'ODBC Driver 18 for SQL Server' : file not found"
            << 0 << false << Cause::NoDriver;
        QTest::newRow("no driver: unknown name")
            << "[unixODBC][Driver Manager]Data source name not found and no default driver specified" << 0
            << false << Cause::NoDriver;
        QTest::newRow("freetds: unknown host") << "[FreeTDS][SQL Server]Unable to connect to data source "
                                                  "[FreeTDS][SQL Server]Unknown host machine name."
                                               << 20013 << false << Cause::HostNotFound;
        // These records also contain "Login timeout expired", which on its own gives
        // ServerUnreachable (two rows down). Here the host-not-found evidence in the same text has
        // to win.
        QTest::newRow("microsoft: unknown host") << "[Microsoft][ODBC Driver 18 for SQL Server]TCP Provider: "
                                                    "Error code 0x2AF9 [Microsoft][ODBC Driver 18 "
                                                    "for SQL Server]Login timeout expired [Microsoft][ODBC "
                                                    "Driver 18 for SQL Server]A network-related or "
                                                    "instance-specific error has occurred while establishing "
                                                    "a connection to SQL Server. Server is not "
                                                    "found or not accessible."
                                                 << 11001 << false << Cause::HostNotFound;
        // The embedded engine's missing folder counts as an unknown host even though it carries
        // 4060, the native code of the database-missing rows. The text decides here, not the
        // number.
        QTest::newRow("embedded: folder missing")
            << "Cannot open the embedded server: the folder '/srv/x' does not exist." << 4060 << false
            << Cause::HostNotFound;
        QTest::newRow("freetds: nothing listening")
            << "[FreeTDS][SQL Server]Unable to connect to data source [FreeTDS][SQL Server]Unable to "
               "connect: Adaptive "
               "Server is unavailable or does not exist"
            << 20009 << false << Cause::ServerUnreachable;
        // The same timeout phrase as the unknown-host row, but with a different code and native
        // number, gives ServerUnreachable.
        QTest::newRow("microsoft: refused") << "[Microsoft][ODBC Driver 18 for SQL Server]TCP Provider: "
                                               "Error code 0x274D [Microsoft][ODBC Driver 18 "
                                               "for SQL Server]Login timeout expired"
                                            << 10061 << false << Cause::ServerUnreachable;
        QTest::newRow("microsoft: timeout")
            << "[Microsoft][ODBC Driver 18 for SQL Server]Login timeout expired" << 0 << false
            << Cause::ServerUnreachable;
        QTest::newRow("freetds: login failed") << "[FreeTDS][SQL Server]Login failed for user 'sa'. "
                                                  "[FreeTDS][SQL Server]Unable to connect to data source"
                                               << 18456 << false << Cause::LoginFailed;
        QTest::newRow("microsoft: login failed")
            << "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Login failed for user 'sa'." << 18456
            << false << Cause::LoginFailed;
        // With a text that says nothing, the native code alone is enough for LoginFailed.
        QTest::newRow("login failed, number only") << "Error" << 18456 << false << Cause::LoginFailed;
        // A password that must be changed is still LoginFailed, under its own native code.
        QTest::newRow("password must change") << "[Microsoft][ODBC Driver 18 for SQL Server][SQL "
                                                 "Server]Login failed for user 'ana'. Reason: The "
                                                 "password of the account must be changed."
                                              << 18488 << false << Cause::LoginFailed;
        // SQL Server follows 4060 with 18456: the database is what is missing, not the password.
        QTest::newRow("database missing then login failed")
            << "[FreeTDS][SQL Server]Cannot open database \"NOMINA\" requested by the login. The login "
               "failed. "
               "[FreeTDS][SQL Server]Login failed for user 'sa'."
            << 4060 << false << Cause::DatabaseMissing;
        // The native code here is the log-in one, yet the text names the database. DatabaseMissing
        // wins whichever record's number the driver reports.
        QTest::newRow("database missing, last record's number")
            << "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Cannot open database \"NOMINA\" "
               "requested by "
               "the login. The login failed. [Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Login "
               "failed for "
               "user 'sa'."
            << 18456 << false << Cause::DatabaseMissing;
        // The embedded engine's version adds the missing file's name in parentheses, and still
        // classifies as DatabaseMissing.
        QTest::newRow("embedded: database file missing")
            << "Cannot open database \"NOMINA\" requested by the login. The login failed. (There is no file "
               "'NOMINA.sqlite' in '/srv/x'.)"
            << 4060 << false << Cause::DatabaseMissing;
        QTest::newRow("microsoft 18: self-signed certificate")
            << "[Microsoft][ODBC Driver 18 for SQL Server]SSL Provider: [error:0A000086:SSL "
               "routines::certificate "
               "verify failed:self-signed certificate] [Microsoft][ODBC Driver 18 for SQL Server]Client "
               "unable to "
               "establish connection"
            << 0 << false << Cause::Certificate;
        // With trusted set, a missing ticket, an untrusted domain and even a plain "Login failed
        // for user" are all Kerberos. The last has the same native code that gives LoginFailed
        // when trusted is false.
        QTest::newRow("microsoft: no kerberos ticket")
            << "[Microsoft][ODBC Driver 18 for SQL Server]SSPI Provider: No Kerberos credentials available "
               "(default "
               "cache: FILE:/tmp/krb5cc_1000) [Microsoft][ODBC Driver 18 for SQL Server]Cannot generate SSPI "
               "context"
            << 0 << true << Cause::Kerberos;
        QTest::newRow("untrusted domain")
            << "[FreeTDS][SQL Server]Login failed. The login is from an untrusted domain "
               "and cannot be used with Windows authentication."
            << 18452 << true << Cause::Kerberos;
        QTest::newRow("windows log-in refused is kerberos")
            << "[FreeTDS][SQL Server]Login failed for user 'EMPRESA\\ana'." << 18456 << true
            << Cause::Kerberos;
        // The ODBC engine adds a word on Kerberos when a Windows log-in fails without a ticket.
        QTest::newRow("no ticket, server unreachable")
            << "Unable to connect: Adaptive Server is unavailable or does not exist\nWindows authentication "
               "(AUTOWIN=.T.) on Linux is Kerberos, and this session holds no Kerberos ticket"
            << 20009 << true << Cause::ServerUnreachable;
        // The same Kerberos note follows both this row and the one above. After an unreachable
        // server the cause stays ServerUnreachable; only when the server answered does the note
        // make it Kerberos.
        QTest::newRow("no ticket, server answered")
            << "Unable to connect to data source\nWindows authentication (AUTOWIN=.T.) on Linux is Kerberos, "
               "and "
               "this session holds no Kerberos ticket"
            << 0 << true << Cause::Kerberos;
        // Without the bracketed prefixes the phrase still classifies.
        QTest::newRow("prefixes removed: unknown host")
            << "Unknown host machine name." << 20013 << false << Cause::HostNotFound;
        // An error from a statement after connecting, and an empty message, both give Unknown.
        QTest::newRow("statement error is no connection cause")
            << "Invalid object name 'usuarios'." << 208 << false << Cause::Unknown;
        QTest::newRow("empty") << "" << 0 << false << Cause::Unknown;
    }

    void classifiesWhatDriversSay()
    {
        QFETCH(QString, message);
        QFETCH(int, native);
        QFETCH(bool, trusted);
        QFETCH(Cause, cause);
        // DbError is built from just the message and the native code.
        QCOMPARE(ConnectionDiagnosis::classify(DbError{message, native}, trusted), cause);
    }

    void namesTheDriverThatAnswered_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("driver");
        // The name is the bracket that identifies the driver: the FreeTDS tag itself, or the
        // bracket after the vendor's tag. "[SQL Server]" is never the answer, and a message from
        // the driver manager alone yields an empty name.
        QTest::newRow("freetds") << "[FreeTDS][SQL Server]Login failed for user 'sa'."
                                 << "FreeTDS";
        QTest::newRow("microsoft 18") << "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Login failed"
                                      << "ODBC Driver 18 for SQL Server";
        QTest::newRow("microsoft 17") << "[Microsoft][ODBC Driver 17 for SQL Server]Login timeout expired"
                                      << "ODBC Driver 17 for SQL Server";
        QTest::newRow("manager only") << "[unixODBC][Driver Manager]Can't open lib 'x' : file not found"
                                      << "";
    }

    void namesTheDriverThatAnswered()
    {
        QFETCH(QString, message);
        QFETCH(QString, driver);
        QCOMPARE(ConnectionDiagnosis::driverInError(DbError{message, 0}), driver);
    }

    // Each cause is said in words of its own and names what the administrator typed.
    void explanationsNameTheirSubject()
    {
        // The server name includes a backslash and an instance name, so the HostNotFound check
        // proves explain() quotes it exactly as typed.
        const ConnectionTarget t = sqlServer(QStringLiteral("srv-nomina\\SQL2019"));
        QVERIFY(ConnectionDiagnosis::explain(Cause::HostNotFound, t)
                    .contains(QStringLiteral("srv-nomina\\SQL2019")));
        // Each check looks for the detail its cause is about: the port number, the user and the
        // database in double quotes, the klist command, the FreeTDS ODBC package name and the
        // certificate keyword of the connection string.
        QVERIFY(ConnectionDiagnosis::explain(Cause::ServerUnreachable, t).contains(QStringLiteral("1433")));
        QVERIFY(ConnectionDiagnosis::explain(Cause::LoginFailed, t).contains(QStringLiteral("\"sa\"")));
        QVERIFY(
            ConnectionDiagnosis::explain(Cause::DatabaseMissing, t).contains(QStringLiteral("\"NOMINA\"")));
        QVERIFY(ConnectionDiagnosis::explain(Cause::Kerberos, t).contains(QStringLiteral("klist")));
        QVERIFY(ConnectionDiagnosis::explain(Cause::NoDriver, t).contains(QStringLiteral("tdsodbc")));
        QVERIFY(ConnectionDiagnosis::explain(Cause::Certificate, t)
                    .contains(QStringLiteral("TrustServerCertificate")));
        // All eight causes, Unknown included, must give pairwise different texts. A duplicate
        // fails at the second cause that produces it.
        QStringList seen;
        for (Cause c : {Cause::NoDriver, Cause::HostNotFound, Cause::ServerUnreachable, Cause::Certificate,
                        Cause::Kerberos, Cause::LoginFailed, Cause::DatabaseMissing, Cause::Unknown}) {
            const QString text = ConnectionDiagnosis::explain(c, t);
            QVERIFY(!seen.contains(text));
            seen << text;
        }
    }

    void embeddedProbe()
    {
        // EmbeddedFixture supplies a scratch folder of SQLite databases. fx.server() is a server
        // name that routes the probe to the embedded engine, in the same way as the "sqlite:" path
        // built further down.
        EmbeddedFixture fx;
        QVERIFY(fx.createDatabase(QStringLiteral("EMPRESA")));
        ConnectionTarget t;
        t.server = fx.server();
        t.database = QStringLiteral("EMPRESA");
        ConnectionProbe p = ConnectionProbe::run(t);
        QVERIFY(p.ok);
        // The embedded engine reports its own label as the driver, not an ODBC driver name.
        QCOMPARE(p.driver, QStringLiteral("motor integrado (SQLite)"));
        QVERIFY(p.message(t).startsWith(QStringLiteral("Conexión correcta")));

        // The same target with a database that has no file: the probe fails with DatabaseMissing,
        // and message() keeps the engine's detail, the missing file's name, next to the
        // explanation.
        t.database = QStringLiteral("OTRA");
        p = ConnectionProbe::run(t);
        QVERIFY(!p.ok);
        QCOMPARE(p.cause, Cause::DatabaseMissing);
        const QString text = p.message(t);
        QVERIFY(text.contains(QStringLiteral("la base de datos \"OTRA\" no existe")));
        QVERIFY(text.contains(QStringLiteral("OTRA.sqlite"))); // the provider's own words stay

        // A "sqlite:" server pointing at a folder that does not exist is reported as HostNotFound.
        t.server = QStringLiteral("sqlite:") + fx.workDir() + QStringLiteral("/no-such-folder");
        QCOMPARE(ConnectionProbe::run(t).cause, Cause::HostNotFound);
    }

    // Real FreeTDS: a name that cannot resolve, a port where nothing listens, and the loopback SQL Server
    // stand-in of the ODBC tests refusing a login and a database, or letting the probe in.
    void freetdsProbe_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<QString>("phrase");
        // "{loopback}" is replaced at run time with the port the loopback server announced. The
        // last column is the wording message() must contain for that outcome.
        QTest::newRow("unknown host") << "no-such-host.invalid"
                                      << "sa"
                                      << "EMPRESA" << false << Cause::HostNotFound
                                      << "No se encontró el servidor \"no-such-host.invalid\"";
        // Port 1 on the loopback address, where the test expects nothing to listen.
        QTest::newRow("nothing listening")
            << "127.0.0.1,1"
            << "sa"
            << "EMPRESA" << false << Cause::ServerUnreachable << "no respondió";
        // The loopback server refuses this user in this row and the database NOEXISTE in the next.
        // The last row is let in.
        QTest::newRow("login refused")
            << "{loopback}"
            << "rechazado"
            << "EMPRESA" << false << Cause::LoginFailed << "El servidor rechazó el usuario \"rechazado\"";
        QTest::newRow("database missing")
            << "{loopback}"
            << "sa"
            << "NOEXISTE" << false << Cause::DatabaseMissing << "la base de datos \"NOEXISTE\" no existe";
        QTest::newRow("answers") << "{loopback}"
                                 << "sa"
                                 << "EMPRESA" << true << Cause::Unknown
                                 << "Conexión correcta con el servidor";
    }

    void freetdsProbe()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, database);
        QFETCH(bool, ok);
        QFETCH(Cause, cause);
        QFETCH(QString, phrase);
        // Checked first, so a machine without FreeTDS skips each row instead of failing it.
        if (!OdbcEngine::sqlServerDrivers().contains(QStringLiteral("FreeTDS")))
            QSKIP("FreeTDS (tdsodbc) is not installed");
        if (server == QLatin1String("{loopback}")) {
            // A zero port means initTestCase() never read the PORT line, so only the loopback rows
            // fail here, with that message.
            QVERIFY2(loopbackPort != 0, "the loopback server did not start");
            server = QStringLiteral("127.0.0.1,%1").arg(loopbackPort);
        }
        ConnectionTarget t = sqlServer(server, database);
        t.user = user;
        // Naming FreeTDS fixes the driver, whatever other SQL Server drivers are installed, so the
        // driver name checked below is known in advance.
        t.odbc.driver = QStringLiteral("FreeTDS");
        const ConnectionProbe p = ConnectionProbe::run(t);
        const QString text = p.message(t);
        // The probe's message is the failure text, so a wrong outcome shows what the drivers said.
        QVERIFY2(p.ok == ok, qPrintable(text));
        QCOMPARE(p.driver, QStringLiteral("FreeTDS"));
        // FreeTDS lists 18456 before the 4060 that came first: the database must be named, not the login.
        if (database == QLatin1String("NOEXISTE"))
            QCOMPARE(p.error.nativeCode, 4060);
        // On success the cause column is not checked.
        if (!ok)
            QCOMPARE(p.cause, cause);
        // Every outcome, success included, must name the driver used.
        QVERIFY2(text.contains(QStringLiteral("mediante el controlador \"FreeTDS\"")), qPrintable(text));
        QVERIFY2(text.contains(phrase), qPrintable(text));
    }

    void initTestCase()
    {
        // Only our own FreeTDS settings apply, whatever the machine's freetds.conf says.
        QFile conf(tmp.filePath(QStringLiteral("freetds.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[global]\n\ttds version = 7.4\n");
        conf.close();
        // FREETDSCONF points FreeTDS at the file just written, and TDSVER repeats its protocol
        // version. Both are set in this process's environment before any test connects.
        qputenv("FREETDSCONF", conf.fileName().toUtf8());
        qputenv("TDSVER", "7.4");
        // The loopback server is a Python script in the source tree, run from /usr/bin/python3 and
        // given a file in the temporary folder as its argument.
        loopback.setProgram(QStringLiteral("/usr/bin/python3"));
        loopback.setArguments({QStringLiteral(ZV_SOURCE_DIR "/tests/tds/tds_server.py"),
                               tmp.filePath(QStringLiteral("sent.jsonl"))});
        loopback.start();
        // The script must print "PORT n" as its first line within ten seconds. Otherwise
        // loopbackPort stays 0; only the loopback rows fail, and every other test still runs.
        if (loopback.waitForStarted() && loopback.waitForReadyRead(10000)) {
            const QByteArray first = loopback.readLine().trimmed();
            if (first.startsWith("PORT "))
                loopbackPort = quint16(first.mid(5).toUInt());
        }
    }

    void cleanupTestCase()
    {
        // The server is killed and then waited for, so the process does not outlive the test run.
        if (loopback.state() != QProcess::NotRunning) {
            loopback.kill();
            loopback.waitForFinished();
        }
    }

private:
    // Holds the FreeTDS settings and the script's file. QTemporaryDir removes it when the test
    // object goes away.
    QTemporaryDir tmp;
    QProcess loopback;
    // Zero until the loopback server reports its port.
    quint16 loopbackPort = 0;
};

QTEST_GUILESS_MAIN(TestConnectionDiagnosis)
#include "tst_connectiondiagnosis.moc"
