#include "core/Cp1252.h"
#include "core/PasswordCodec.h"
#include "core/Values.h"
#include "data/ColumnWidths.h"
#include "data/DataSource.h"
#include "data/OdbcEngine.h"
#include "data/RunningStatement.h"
#include "support/EmbeddedFixture.h"
#include "support/LoopbackTds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

// SQL Server through each installed ODBC driver, against tests/tds/tds_server.py: a loopback stand-in
// that speaks the TDS wire protocol, answers canned results chosen by the batch text and records what
// the client sent. With ZV_TEST_MSSQL set to "Server=host,port;Database=db;UID=login;PWD=password"
// the same cases run against that real server instead (their live batches build the same situations).
class TestOdbcTds : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QProcess server;
    quint16 port = 0;
    ConnectionTarget live;
    bool isLive = false;
    QStringList drivers;

    QString logPath() const { return dir.filePath(QStringLiteral("sent.jsonl")); }

    // What the client sent, oldest first: {"login": {...}} and {"batch": "..."}.
    QList<QJsonObject> sent() const
    {
        QList<QJsonObject> out;
        QFile f(logPath());
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    out.append(QJsonDocument::fromJson(line).object());
        return out;
    }
    QJsonObject lastLogin() const
    {
        const auto all = sent();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->contains(QStringLiteral("login")))
                return it->value(QStringLiteral("login")).toObject();
        return {};
    }
    // The last procedure call as the server read its arguments: {"procedure": ..., "arguments": [...]}.
    QJsonObject lastCall() const
    {
        const auto all = sent();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->contains(QStringLiteral("call")))
                return it->value(QStringLiteral("call")).toObject();
        return {};
    }
    int logins() const
    {
        int n = 0;
        for (const auto& o : sent())
            n += o.contains(QStringLiteral("login"));
        return n;
    }

    ConnectionTarget target(const QString& driver) const
    {
        ConnectionTarget t = live;
        if (!isLive) {
            t.server = QStringLiteral("127.0.0.1,%1").arg(port);
            t.database = QStringLiteral("EMPRESA");
            t.user = QStringLiteral("sa");
            t.password = QStringLiteral("Admin#2025");
        }
        t.odbc.driver = driver;
        return t;
    }
    bool runOn(const QString& driver, const QString& text, ResultSet* rs, DbError* e)
    {
        OdbcEngine engine(target(driver));
        return engine.run(text, rs, e);
    }
    const char* where(const QString& driver, const char* what) const
    {
        static QByteArray buffer;
        buffer = (driver + QStringLiteral(": ") + QString::fromUtf8(what)).toUtf8();
        return buffer.constData();
    }

private slots:
    void initTestCase()
    {
        drivers = OdbcEngine::sqlServerDrivers();
        const QString liveString = qEnvironmentVariable("ZV_TEST_MSSQL");
        if (!liveString.isEmpty()) {
            isLive = true;
            live = ConnectionTarget::fromOleDb(liveString);
            qInfo() << "against the live server" << live.server << "with" << drivers;
        } else {
            // The stand-in speaks no TLS, which Microsoft's drivers insist on for the login.
            drivers = drivers.filter(QStringLiteral("FreeTDS"));
        }
        if (drivers.isEmpty())
            QSKIP("No ODBC driver for SQL Server is installed");
        if (isLive)
            return;
        const QString failure = LoopbackTds::start(server, dir.path(), logPath(), &port);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    void cleanupTestCase() { LoopbackTds::stop(server); }

    // A VARCHAR column of the suite's code page holding every byte value comes back byte for byte,
    // also the five that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D: encoded passwords
    // hold them). NVARCHAR and NULL stay what they are.
    void everyByteOfATextComesBack()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text =
            isLive ? QStringLiteral("select cast(0x%1 as varchar(256)) collate SQL_Latin1_General_CP1_CI_AS "
                                    "as password, N'ñ€ y Ω' as texto union all select '', null union all "
                                    "select null, N''")
                         .arg(QString::fromLatin1(all.toHex()))
                   : QStringLiteral("select all_bytes");
        for (const QString& driver : drivers) {
            ResultSet rs;
            DbError e;
            QVERIFY2(runOn(driver, text, &rs, &e), where(driver, qPrintable(e.message)));
            QCOMPARE(rs.columns, (QStringList{"password", "texto"}));
            QCOMPARE(rs.rows.size(), 3);
            const QString got = rs.rows[0][0].toString();
            QCOMPARE(got.size(), 256);
            for (int b = 0; b < 256; ++b)
                QVERIFY2(Cp1252::fromUnicode(got[b]) == b, where(driver, qPrintable(QString::number(b, 16))));
            QCOMPARE(got, Cp1252::decode(all));
            QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("ñ€ y Ω"));
            QCOMPARE(rs.rows[1][0], QVariant(QString()));
            QVERIFY(!rs.rows[1][0].isNull());
            QVERIFY(rs.rows[1][1].isNull());
            QVERIFY(rs.rows[2][0].isNull());
        }
    }

    // Every result of a batch is read: the first result set with columns is kept, an error anywhere in
    // the batch fails the statement, and the error shown is the first one that is not 3621.
    void batches_data()
    {
        QTest::addColumn<QString>("loopback");
        QTest::addColumn<QString>("liveText");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QList<int>>("numbers"); // the error shown: one of these
        QTest::addColumn<qlonglong>("firstValue");
        QTest::newRow("row count, then a select")
            << "exec count_then_select"
            << "set nocount off; declare @t table (n int); insert @t values (1), (2), (3); select 7 as n"
            << true << QList<int>{} << 7LL;
        QTest::newRow("select, then an error")
            << "exec select_then_error"
            << "select 1 as n; raiserror('Falla después del SELECT', 16, 1)" << false << QList<int>{50000}
            << 0LL;
        QTest::newRow("update, then an error")
            << "exec update_then_error"
            << "declare @t table (n int primary key); insert @t values (1), (2); insert @t values (1)"
            << false << QList<int>{547, 2627} << 0LL;
        QTest::newRow("truncation: 8152, not the 3621 after it")
            << "exec truncation"
            << "declare @t table (s varchar(2)); insert @t values ('abc')" << false << QList<int>{8152, 2628}
            << 0LL;
        QTest::newRow("an error with its number")
            << "exec raise_245"
            << "select cast('x' as int) as n" << false << QList<int>{245} << 0LL;
    }
    void batches()
    {
        QFETCH(QString, loopback);
        QFETCH(QString, liveText);
        QFETCH(bool, succeeds);
        QFETCH(QList<int>, numbers);
        QFETCH(qlonglong, firstValue);
        for (const QString& driver : drivers) {
            ResultSet rs;
            DbError e;
            const bool ok = runOn(driver, isLive ? liveText : loopback, &rs, &e);
            QVERIFY2(ok == succeeds, where(driver, qPrintable(e.message)));
            if (succeeds) {
                QCOMPARE(rs.columns, QStringList{QStringLiteral("n")});
                QCOMPARE(rs.rows.size(), 1);
                QCOMPARE(rs.rows[0][0], QVariant(firstValue));
            } else {
                QVERIFY2(numbers.contains(e.nativeCode),
                         where(driver, qPrintable(QString::number(e.nativeCode))));
                QVERIFY(!e.message.isEmpty());
                QVERIFY2(!e.message.startsWith(QLatin1Char('[')), qPrintable(e.message));
                QVERIFY(!rs.hasColumns());
            }
        }
    }

    // NUMERIC and DECIMAL come typed as the embedded engine types them: no decimals, a whole number
    // (exact beyond 15 digits); decimals, a double read from the exact text.
    void numbersKeepTheirType()
    {
        const QString text =
            isLive
                ? QStringLiteral("select cast(1234567890123456789 as numeric(19,0)) as entero, "
                                 "cast(12345678901234567890123456789012345678 as numeric(38,0)) as grande, "
                                 "cast(12345678.91 as numeric(10,2)) as importe, cast(-1234.5678 as "
                                 "numeric(12,4)) as negativo, cast(null as numeric(10,0)) as nulo")
                : QStringLiteral("select numbers");
        for (const QString& driver : drivers) {
            ResultSet rs;
            DbError e;
            QVERIFY2(runOn(driver, text, &rs, &e), where(driver, qPrintable(e.message)));
            const QVariantList& row = rs.rows.value(0);
            QCOMPARE(row.size(), 5);
            QCOMPARE(row[0].typeId(), int(QMetaType::LongLong));
            QCOMPARE(row[0].toLongLong(), 1234567890123456789LL);
            QCOMPARE(row[1].typeId(), int(QMetaType::Double)); // beyond a whole number's range
            QCOMPARE(row[1].toDouble(), 12345678901234567890123456789012345678.0);
            QCOMPARE(row[2].typeId(), int(QMetaType::Double));
            QCOMPARE(row[2].toDouble(), 12345678.91);
            QCOMPARE(row[3].toDouble(), -1234.5678);
            QVERIFY(row[4].isNull());
        }
    }

    // The widths a window checks come from the server's catalogue: dbo's table, NULL for a column that
    // is not text, -1 (max) limiting nothing.
    void widthsFromTheServersCatalogue()
    {
        if (isLive)
            QSKIP("the stand-in's catalogue");
        for (const QString& driver : drivers) {
            DataSource source;
            source.useEngine(std::make_unique<OdbcEngine>(target(driver)));
            const ColumnWidths w = ColumnWidths::of(&source, QStringLiteral("usuarios"));
            QVERIFY2(w.known(), where(driver, "catalogue read"));
            for (const auto& [column, limit] : {std::pair{"usuario", 30}, std::pair{"DESCRIPCION", 10},
                                                std::pair{"expiracion", 0}, std::pair{"notas", 0}})
                QCOMPARE(w.limit(QLatin1String(column)), limit);
        }
    }

    // Values with braces, separators, blanks and letters outside ASCII reach the server as typed.
    void valuesReachTheServerIntact_data()
    {
        QTest::addColumn<QString>("password");
        for (const char* p :
             {"p}w", "{llave}", "a;b", "c=d", " con blancos ", "ñandú", "€uro", "x}}y", "fin}", "}{;= ñ€"})
            QTest::newRow(p) << QString::fromUtf8(p);
    }
    void valuesReachTheServerIntact()
    {
        QFETCH(QString, password);
        for (const QString& driver : drivers) {
            if (isLive) {
                loginWithPasswordOnLiveServer(driver, password);
                continue;
            }
            ConnectionTarget t = target(driver);
            t.password = password;
            t.database = QStringLiteral("EMP}RESA ñ");
            OdbcEngine engine(t);
            DbError e;
            QVERIFY2(engine.open(&e), where(driver, qPrintable(e.message)));
            const QJsonObject login = lastLogin();
            QCOMPARE(login.value(QStringLiteral("password")).toString(), password);
            QCOMPARE(login.value(QStringLiteral("database")).toString(), t.database);
            QCOMPARE(login.value(QStringLiteral("user")).toString(), QStringLiteral("sa"));
        }
    }

private:
    // A throw-away SQL Server login with that password (needs ALTER ANY LOGIN), logged in with and dropped.
    void loginWithPasswordOnLiveServer(const QString& driver, const QString& password)
    {
        const QString name = QStringLiteral("zv_test_password");
        const QString quoted = QStringLiteral("N'") +
                               QString(password).replace(QLatin1Char('\''), QStringLiteral("''")) +
                               QLatin1Char('\'');
        OdbcEngine admin(target(driver));
        ResultSet rs;
        DbError e;
        admin.run(QStringLiteral("if suser_id('%1') is not null drop login [%1]").arg(name), &rs, &e);
        if (!admin.run(
                QStringLiteral("create login [%1] with password = %2, check_policy = off").arg(name, quoted),
                &rs, &e))
            QSKIP(qPrintable(QStringLiteral("This login may not create logins: ") + e.message));
        ConnectionTarget t = target(driver);
        t.user = name;
        t.password = password;
        t.database.clear();
        OdbcEngine engine(t);
        const bool ok = engine.run(QStringLiteral("select suser_sname() as n"), &rs, &e);
        const QVariant who = rs.rows.value(0).value(0);
        engine.close();
        admin.run(QStringLiteral("drop login [%1]").arg(name), &rs, &e);
        QVERIFY2(ok, where(driver, qPrintable(e.message)));
        QCOMPARE(who.toString(), name);
    }

private slots:
    // FreeTDS 1.3 cannot read "};" inside a value: the log-in says so instead of sending a wrong password.
    void oldFreeTdsRefusesWhatItCannotPass()
    {
        if (isLive || !drivers.contains(QStringLiteral("FreeTDS")) ||
            OdbcEngine::installedFreeTdsVersion() >= 104)
            QSKIP("Only FreeTDS before 1.4 has this limit");
        ConnectionTarget t = target(QStringLiteral("FreeTDS"));
        t.password = QStringLiteral("a};b");
        const int before = logins();
        DbError e;
        QVERIFY(!OdbcEngine(t).open(&e));
        QVERIFY2(e.message.contains(QStringLiteral("\"};\"")), qPrintable(e.message));
        QCOMPARE(logins(), before);
    }

    // The stand-in declines encryption: by default it is sent the log-in (and reads the password, as
    // valuesReachTheServerIntact shows); with Encrypt=strict FreeTDS refuses to log in at all.
    void strictEncryptionKeepsThePasswordFromAServerThatDeclines()
    {
        if (isLive || !drivers.contains(QStringLiteral("FreeTDS")))
            QSKIP("The stand-in, which declines encryption, through FreeTDS");
        ConnectionTarget t = target(QStringLiteral("FreeTDS"));
        t.odbc.encrypt = QStringLiteral("strict");
        const int before = logins();
        DbError e;
        QVERIFY(!OdbcEngine(t).open(&e));
        QCOMPARE(logins(), before);
    }

    // The session keeps the login's own language unless config.ini's [ODBC] Language= names one.
    void languageIsTheLoginsUnlessConfigured()
    {
        for (const QString& driver : drivers) {
            if (isLive) {
                ResultSet rs;
                DbError e;
                QVERIFY2(runOn(driver,
                               QStringLiteral("select @@language as l, (select default_language_name from "
                                              "sys.server_principals where name = suser_sname()) as d"),
                               &rs, &e),
                         qPrintable(e.message));
                QCOMPARE(rs.rows.value(0).value(0), rs.rows.value(0).value(1));
                continue;
            }
            ConnectionTarget t = target(driver);
            DbError e;
            QVERIFY2(OdbcEngine(t).open(&e), qPrintable(e.message));
            QCOMPARE(lastLogin().value(QStringLiteral("language")).toString(), QString());
            t.odbc.language = QStringLiteral("Español");
            QVERIFY2(OdbcEngine(t).open(&e), qPrintable(e.message));
            QCOMPARE(lastLogin().value(QStringLiteral("language")).toString(), QStringLiteral("Español"));
        }
    }

    // A connection that drops is reported as lost on the first failure; the next statement logs in again.
    void lostConnectionIsSaidAndReopened_data()
    {
        QTest::addColumn<bool>("duringTheStatement");
        QTest::newRow("during the statement") << true;
        QTest::newRow("between two statements") << false;
    }
    void lostConnectionIsSaidAndReopened()
    {
        QFETCH(bool, duringTheStatement);
        if (isLive)
            QSKIP("A live server is not asked to drop a connection");
        for (const QString& driver : drivers) {
            OdbcEngine engine(target(driver));
            ResultSet rs;
            DbError e;
            QVERIFY2(engine.run(QStringLiteral("exec count_then_select"), &rs, &e), qPrintable(e.message));
            const int before = logins();
            if (!duringTheStatement)
                QVERIFY2(engine.run(QStringLiteral("exec close_after_reply"), &rs, &e),
                         qPrintable(e.message));
            QVERIFY(!engine.run(duringTheStatement ? QStringLiteral("exec drop_connection")
                                                   : QStringLiteral("exec count_then_select"),
                                &rs, &e));
            QVERIFY2(e.message.contains(QStringLiteral("connection to the server was lost")),
                     where(driver, qPrintable(e.message)));
            QVERIFY(!engine.isOpen());
            qInfo() << driver << e.nativeCode << e.message;
            QVERIFY2(engine.run(QStringLiteral("exec count_then_select"), &rs, &e), qPrintable(e.message));
            QCOMPARE(rs.rows.value(0).value(0), QVariant(7LL));
            QCOMPARE(logins(), before + 1);
        }
    }

    // A server that stops answering does not hold the program: the statement is cancelled after the
    // query time-out, the failure says so, and the next statement runs on a connection that works
    // (the same one when the server took the cancel, a new one when it never answered).
    void statementsThatStallEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("newConnection");
        QTest::newRow("a dead server") << "exec stall_dead" << true;
        QTest::newRow("a statement waiting on a lock") << "exec stall_blocked" << false;
        QTest::newRow("a reply that stops half way") << "select half_reply" << true;
    }
    void statementsThatStallEnd()
    {
        QFETCH(QString, text);
        QFETCH(bool, newConnection);
        if (isLive)
            QSKIP("A live server is not asked to stall");
        for (const QString& driver : drivers) {
            ConnectionTarget t = target(driver);
            t.odbc.queryTimeout = 2;
            DataSource source;
            source.useEngine(std::make_unique<OdbcEngine>(t));
            ResultSet rs;
            QVERIFY2(source.run(QStringLiteral("exec count_then_select"), &rs),
                     qPrintable(source.lastError().message));
            const int before = logins();
            ErrorCapture shown;
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!source.run(text, &rs));
            // The time-out, and for a server that takes no cancel either, as long again for that.
            QVERIFY2(clock.elapsed() < 9000, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(shown.errors.size(), 1);
            QCOMPARE(shown.errors[0].message, QStringLiteral("El servidor no respondió en 2 segundos."));
            QVERIFY(!rs.hasColumns());
            QVERIFY2(source.run(QStringLiteral("exec count_then_select"), &rs),
                     where(driver, qPrintable(source.lastError().message)));
            QCOMPARE(rs.rows.value(0).value(0), QVariant(7LL));
            QCOMPARE(logins(), before + (newConnection ? 1 : 0));
            QCOMPARE(shown.errors.size(), 1);
        }
    }

    // cancel() from another thread stops a statement that would otherwise wait without end (no time-out
    // set), and the connection serves on.
    void cancelStopsTheRunningStatement()
    {
        if (isLive)
            QSKIP("A live server is not asked to stall");
        for (const QString& driver : drivers) {
            ConnectionTarget t = target(driver);
            t.odbc.queryTimeout = 0;
            OdbcEngine engine(t);
            DbError e;
            QVERIFY2(engine.open(&e), qPrintable(e.message));
            ResultSet rs;
            std::atomic<bool> done{false};
            bool ok = true;
            std::thread running([&] {
                ok = engine.run(QStringLiteral("exec stall_blocked"), &rs, &e);
                done = true;
            });
            QTest::qWait(500);
            QVERIFY(!done);
            engine.cancel();
            QElapsedTimer clock;
            clock.start();
            while (!done && clock.elapsed() < 10000)
                QTest::qWait(20);
            if (!done)
                qFatal("cancel() did not stop the statement"); // the thread cannot be ended otherwise
            running.join();
            QVERIFY(!ok);
            qInfo() << driver << "cancelled:" << e.message;
            QVERIFY(!e.message.isEmpty());
            QVERIFY2(engine.run(QStringLiteral("exec count_then_select"), &rs, &e), qPrintable(e.message));
            QCOMPARE(rs.rows.value(0).value(0), QVariant(7LL));
        }
    }

    // "Cancelar" on a statement the server does not finish: SQLCancel from the waiting thread. A server
    // that takes the cancel keeps the connection, and the transaction the statement was part of is
    // rolled back by a statement of the data layer (a cancel leaves it open on SQL Server); one that
    // answers nothing more is given up, and the next statement logs in anew.
    void cancelStopsAStatementTheServerHolds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("serverHearsCancel");
        QTest::newRow("a statement waiting on a lock") << "exec stall_blocked" << true;
        QTest::newRow("a dead server") << "exec stall_dead" << false;
    }
    void cancelStopsAStatementTheServerHolds()
    {
        QFETCH(QString, text);
        QFETCH(bool, serverHearsCancel);
        if (isLive)
            QSKIP("A live server is not asked to stall");
        struct Canceller : StatementWaiter
        {
            bool armed = false;
            void wait(RunningStatement& statement) override
            {
                while (armed && !statement.waitFinished(20))
                    statement.cancel();
                statement.waitFinished();
            }
        } waiter;
        StatementWait::install(&waiter);
        const auto uninstall = qScopeGuard([] { StatementWait::install(nullptr); });
        for (const QString& driver : drivers) {
            ConnectionTarget t = target(driver);
            t.odbc.queryTimeout = 2;
            DataSource source;
            source.useEngine(std::make_unique<OdbcEngine>(t));
            ErrorCapture shown;
            QVERIFY(source.Execute(QStringLiteral("BEGIN TRAN")));
            const int before = logins();
            const qsizetype sentBefore = sent().size();
            waiter.armed = true;
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!source.Execute(text));
            waiter.armed = false;
            QVERIFY2(clock.elapsed() < 9000, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(shown.errors.size(), 1);
            QCOMPARE(shown.errors[0].message, QStringLiteral("Consulta cancelada."));
            QStringList after;
            const auto all = sent();
            for (qsizetype i = sentBefore; i < all.size(); ++i)
                if (all[i].contains(QStringLiteral("attention")))
                    after << QStringLiteral("attention");
                else if (all[i].contains(QStringLiteral("batch")))
                    after << all[i].value(QStringLiteral("batch")).toString().trimmed();
            if (serverHearsCancel)
                QCOMPARE(after, (QStringList{text, QStringLiteral("attention"),
                                             QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION")}));
            else
                QCOMPARE(after, QStringList{text}); // the connection is gone, and its transaction with it
            ResultSet rs;
            QVERIFY2(source.run(QStringLiteral("exec count_then_select"), &rs),
                     where(driver, qPrintable(source.lastError().message)));
            QCOMPARE(rs.rows.value(0).value(0), QVariant(7LL));
            QCOMPARE(logins(), before + (serverHearsCancel ? 0 : 1));
        }
    }

    // A failure the driver reports without a diagnostic record is a failure: no rows passed off as
    // the whole result, and no COMMIT taken as done.
    void failureWithoutMessageIsAFailure_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("error flag, no error token") << "exec error_flag_only";
        QTest::newRow("rows, then the error flag") << "select rows_then_error_flag";
        QTest::newRow("a COMMIT that failed") << "COMMIT /* error_flag_only */";
    }
    void failureWithoutMessageIsAFailure()
    {
        QFETCH(QString, text);
        if (isLive)
            QSKIP("A live server always says why");
        for (const QString& driver : drivers) {
            OdbcEngine engine(target(driver));
            ResultSet rs;
            DbError e;
            QVERIFY2(!engine.run(text, &rs, &e), where(driver, "taken for success"));
            QCOMPARE(e.message, QStringLiteral("The ODBC driver reported a failure without a message."));
            QVERIFY(!rs.hasColumns());
            QVERIFY(rs.rows.isEmpty());
            QVERIFY2(engine.run(QStringLiteral("exec count_then_select"), &rs, &e), qPrintable(e.message));
            QCOMPARE(rs.rows.value(0).value(0), QVariant(7LL));
        }
    }

    // A password whose encoding holds U+0000 (÷, ø, ö where the encoding adds 9, 8, 10) reaches the
    // log-in's procedure whole, and so does every argument after it.
    void passwordWithNulReachesTheServerWhole_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("ö third") << QStringLiteral("Kröger#1");
        QTest::newRow("÷ first, ø fifth, then byte 0x81") << QStringLiteral("÷abcø'x");
        QTest::newRow("three in a row") << QStringLiteral("÷øö'÷øö");
    }
    void passwordWithNulReachesTheServerWhole()
    {
        QFETCH(QString, password);
        if (isLive)
            QSKIP("The stand-in shows what it received");
        const QString encoded = PasswordCodec::encode(password);
        QVERIFY(encoded.contains(QChar(0)));
        const QString statement = QStringLiteral(" exec usuariosRevisaIntentos ") +
                                  Sql::quote(QStringLiteral("BJORN")) + QLatin1Char(',') +
                                  Sql::quote(encoded) + QStringLiteral(",'US'");
        for (const QString& driver : drivers) {
            ResultSet rs;
            DbError e;
            QVERIFY2(runOn(driver, statement, &rs, &e), where(driver, qPrintable(e.message)));
            const QJsonObject call = lastCall();
            QCOMPARE(call.value(QStringLiteral("procedure")).toString(),
                     QStringLiteral("usuariosRevisaIntentos"));
            QCOMPARE(call.value(QStringLiteral("arguments")).toVariant().toStringList(),
                     (QStringList{QStringLiteral("BJORN"), encoded, QStringLiteral("US")}));
        }
    }

    // "zeviroveraze --sql" ends against a server that stops answering after the log-in, and fails
    // (exit 1) on a failure without a message.
    void commandLineEnds_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("said");
        QTest::newRow("server hangs after the log-in") << "sinrespuesta"
                                                       << "select 1"
                                                       << "El servidor no respondió en 2 segundos.";
        QTest::newRow("failure without a message") << "sa"
                                                   << "exec error_flag_only"
                                                   << "The ODBC driver reported a failure without a message.";
    }
    void commandLineEnds()
    {
        QFETCH(QString, user);
        QFETCH(QString, statement);
        QFETCH(QString, said);
        if (isLive || !drivers.contains(QStringLiteral("FreeTDS")))
            QSKIP("Against the stand-in through FreeTDS");
        QTemporaryDir work;
        QFile ini(work.filePath(QStringLiteral("config.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[CONFIG]\nSERVER=127.0.0.1,%1\nBD=EMPRESA\nID=%2\nPWD=x\nAUTOWIN=.F.\n"
                                 "[ODBC]\nDriver=FreeTDS\nQueryTimeout=2\n")
                      .arg(port)
                      .arg(user)
                      .toUtf8());
        ini.close();
        QProcess program;
        program.start(QStringLiteral(ZV_BINARY),
                      {QStringLiteral("--workdir"), work.path(), QStringLiteral("--sql"), statement});
        QVERIFY(program.waitForStarted());
        const bool ended = program.waitForFinished(30000);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, "--sql still waits after 30 s");
        QCOMPARE(program.exitCode(), 1);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(err.contains(said), qPrintable(err));
    }

    // Windows authentication from Linux needs a Kerberos ticket; without one the error says so.
    void windowsAuthenticationWithoutTicketSaysKerberos()
    {
        if (isLive)
            QSKIP("Depends on the live site's Kerberos set-up");
        const QString klist = QStandardPaths::findExecutable(QStringLiteral("klist"));
        if (!klist.isEmpty() && QProcess::execute(klist, {QStringLiteral("-s")}) == 0)
            QSKIP("This session holds a Kerberos ticket");
        for (const QString& driver : drivers) {
            ConnectionTarget t = target(driver);
            t.trusted = true;
            OdbcEngine engine(t);
            DbError e;
            if (engine.open(&e))
                QSKIP("The driver logged in without Kerberos");
            QVERIFY2(e.message.contains(QStringLiteral("Kerberos")) &&
                         e.message.contains(QStringLiteral("klist")),
                     qPrintable(e.message));
        }
    }
};

QTEST_GUILESS_MAIN(TestOdbcTds)
#include "tst_odbctds.moc"
