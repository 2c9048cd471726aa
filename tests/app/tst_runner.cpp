/*
 * Runs the program's binary with --sql in a working folder holding config.ini and an embedded
 * database, and checks its exit codes and the tab-separated text it prints.
 * StatementRunner::format is tested on its own. Before every test, init builds a fresh EMPRESA
 * database with one usuarios row, and zevi starts the binary in that folder and collects its
 * output.
 */
#include "app/StatementRunner.h"
#include "support/EmbeddedFixture.h"

#include <QProcess>
#include <QTest>

// "zeviroveraze --sql" as administrators and scripts use it: the real binary in a folder with a config.ini.
class TestRunner : public QObject
{
    Q_OBJECT

    struct Run
    {
        // -1 when the process did not finish within the wait.
        int exitCode;
        QString out;
        QString err;
    };

    Run zevi(const QStringList& args, const QString& workDir)
    {
        QProcess p;
        p.setWorkingDirectory(workDir);
        p.start(QStringLiteral(ZV_BINARY), args);
        // Waits sixty seconds; on a timeout, err says so and out stays empty.
        if (!p.waitForFinished(60000))
            return {-1, QString(), QStringLiteral("timed out")};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Recreated by init, so each test gets its own folder and database.
    std::unique_ptr<EmbeddedFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<EmbeddedFixture>();
        QVERIFY(fx->createDatabase(QStringLiteral("EMPRESA")));
        auto db = fx->connect(QStringLiteral("EMPRESA"));
        QVERIFY(
            db->Execute(QStringLiteral("create table usuarios (usuario varchar(20), alta datetime, dia date, "
                                       "nota varchar(40), monto numeric(10,2))")));
        // The note is NULL so that the output shows how nulls print.
        QVERIFY(db->Execute(QStringLiteral(
            "insert into usuarios values ('ANA', '2026-12-01 08:30:00', '20261201', NULL, 2.5)")));
        fx->writeConfig(QStringLiteral("EMPRESA"));
    }

    void listsDatabasesWithATabInTheStatement()
    {
        // Leading blanks and a tab inside the statement are accepted; the output is a header line,
        // then one line per row.
        const Run r =
            zevi({QStringLiteral("--sql"), QStringLiteral(" select name\tfrom master.sys.databases ")},
                 fx->workDir());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("name\nmaster\nEMPRESA\n"));
    }

    void headerOnlyWhenNoRow()
    {
        const Run r = zevi(
            {QStringLiteral("--sql"), QStringLiteral(" Select usuario from usuarios where usuario='nadie'")},
            fx->workDir());
        QCOMPARE(r.exitCode, 0);
        // With no rows, only the header line is printed.
        QCOMPARE(r.out, QStringLiteral("usuario\n"));
    }

    void valuesPrintedAsText()
    {
        const Run r =
            zevi({QStringLiteral("--sql"), QStringLiteral("select * from usuarios")}, fx->workDir());
        QCOMPARE(r.exitCode, 0);
        // Columns are joined by tabs, the datetime prints in ISO form, and NULL prints as nothing
        // between two tabs.
        QCOMPARE(
            r.out,
            QStringLiteral("usuario\talta\tdia\tnota\tmonto\nANA\t2026-12-01T08:30:00\t2026-12-01\t\t2.5\n"));
    }

    void statementWithoutRowsPrintsNothing()
    {
        const Run r =
            zevi({QStringLiteral("--sql"), QStringLiteral("update usuarios set nota = 'x'")}, fx->workDir());
        QCOMPARE(r.exitCode, 0);
        // A statement that returns no result set prints nothing, not even a header.
        QCOMPARE(r.out, QString());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("mentions");
        // A null config keeps init's config.ini; failures exit with 1, leave stdout empty and
        // report on stderr.
        QTest::newRow("unknown table") << QString() << "select * from nada"
                                       << "Invalid object name 'nada'.\nNative error: 208";
        QTest::newRow("missing database") << "NOHAY"
                                          << "select 1"
                                          << "NOHAY";
    }
    void failures()
    {
        QFETCH(QString, config);
        QFETCH(QString, statement);
        QFETCH(QString, mentions);
        if (!config.isEmpty())
            fx->writeConfig(config);
        const Run r = zevi({QStringLiteral("--sql"), statement}, fx->workDir());
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(mentions), qPrintable(r.err));
    }

    void helpVersionAndBadOptions()
    {
        Run r = zevi({QStringLiteral("--help")}, fx->workDir());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("--sql STATEMENT")));
        r = zevi({QStringLiteral("--version")}, fx->workDir());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith(QStringLiteral("zeviroveraze ")));
        r = zevi({QStringLiteral("--nada")}, fx->workDir());
        // An unknown option and --sql without its statement both exit with 2.
        QCOMPARE(r.exitCode, 2);
        r = zevi({QStringLiteral("--sql")}, fx->workDir());
        QCOMPARE(r.exitCode, 2);
    }

    void formatting_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("date-time with milliseconds")
            << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 600))) << "2026-01-02T03:04:05.600";
        // Tabs and line ends inside a value are escaped, so they cannot break the column layout.
        QTest::newRow("tab and line end") << QVariant(QStringLiteral("a\tb\nc")) << "a\\tb\\nc";
        QTest::newRow("integer") << QVariant(12LL) << "12";
    }
    void formatting()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(StatementRunner::format(value), text);
    }
};

QTEST_GUILESS_MAIN(TestRunner)
#include "tst_runner.moc"
