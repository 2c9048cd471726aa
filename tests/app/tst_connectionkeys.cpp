/*
 * Checks ConnectionKeys, which reads the server, database, user, password and AUTOWIN from
 * [Config], and the settings of an optional [ODBC] section, from the config.ini in the current
 * directory. The two callers share one read function and differ only in the MissingAutowin
 * argument, which decides what a missing AUTOWIN key means. writeConfig switches into a temporary
 * folder that lives as long as the test object and truncates config.ini there, so each slot
 * replaces whatever the previous slot wrote.
 */
#include "domain/ConnectionKeys.h"
#include "domain/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The one reader of config.ini's connection keys, as the form data sources and the connection class
// use it, and the optional [ODBC] section.
class TestConnectionKeys : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    void writeConfig(const QByteArray& content)
    {
        // read and odbc take no path, so changing the current directory is what points them at
        // this file.
        QDir::setCurrent(dir.path());
        QFile f(QStringLiteral("config.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private slots:
    // A missing AUTOWIN follows each reader's default: SQL login for the form, Windows
    // authentication for the class. An empty value means Windows authentication for both. .F., in
    // any case and with blanks, means SQL login for both. .T. means SQL login for neither.
    void autowinPerReader_data()
    {
        QTest::addColumn<QByteArray>("autowin");
        QTest::addColumn<bool>("formSqlLogin");
        QTest::addColumn<bool>("classSqlLogin");
        QTest::newRow("missing") << QByteArray() << true << false;
        QTest::newRow("empty") << QByteArray("AUTOWIN=\n") << false << false;
        QTest::newRow(".F.") << QByteArray("autowin=.F.\n") << true << true;
        QTest::newRow(".f. with blanks") << QByteArray("Autowin=  .f. \n") << true << true;
        QTest::newRow(".T.") << QByteArray("AUTOWIN=.T.\n") << false << false;
    }
    void autowinPerReader()
    {
        QFETCH(QByteArray, autowin);
        QFETCH(bool, formSqlLogin);
        QFETCH(bool, classSqlLogin);
        // The password contains a semicolon and a closing brace, which are characters with meaning
        // in connection strings, and it must come back unchanged.
        writeConfig("[Config]\nSERVER=srv\\SQL\nBD=EMPRESA\nID=sa\nPWD=se;cr}eto\n" + autowin);
        using ConnectionKeys::MissingAutowin;
        const auto form = ConnectionKeys::read(MissingAutowin::SqlLogin);
        const auto cls = ConnectionKeys::read(MissingAutowin::WindowsAuthentication);
        QCOMPARE(form.sqlLogin, formSqlLogin);
        QCOMPARE(cls.sqlLogin, classSqlLogin);
        // The other four keys read the same whichever default for AUTOWIN was asked for.
        for (const auto& k : {form, cls}) {
            QCOMPARE(k.server, QStringLiteral("srv\\SQL"));
            QCOMPARE(k.database, QStringLiteral("EMPRESA"));
            QCOMPARE(k.user, QStringLiteral("sa"));
            QCOMPARE(k.password, QStringLiteral("se;cr}eto"));
        }
    }

    void odbcSectionIsOptional()
    {
        // Without an [ODBC] section, every field of the result is empty.
        writeConfig("[CONFIG]\nSERVER=srv\n");
        const OdbcSettings none = ConnectionKeys::odbc();
        QVERIFY(none.driver.isEmpty() && none.encrypt.isEmpty() && none.trustServerCertificate.isEmpty() &&
                none.language.isEmpty());
        // Section and key names match regardless of case, as [odbc], driver and ENCRYPT show.
        writeConfig("[CONFIG]\nSERVER=srv\n[odbc]\ndriver=ODBC Driver 18 for SQL Server\nENCRYPT=yes\n"
                    "TrustServerCertificate=no\nLanguage=us_english\n");
        // The bytes are captured before the read so that the final comparison proves odbc() only
        // reads and never rewrites the file.
        const QByteArray before = [] {
            QFile f(QStringLiteral("config.ini"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const OdbcSettings set = ConnectionKeys::odbc();
        QCOMPARE(set.driver, QStringLiteral("ODBC Driver 18 for SQL Server"));
        QCOMPARE(set.encrypt, QStringLiteral("yes"));
        QCOMPARE(set.trustServerCertificate, QStringLiteral("no"));
        QCOMPARE(set.language, QStringLiteral("us_english"));
        QFile f(QStringLiteral("config.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // A statement waits 120 s by default; [ODBC] QueryTimeout= changes it (0: without end), and a
    // value that is not whole seconds up to a day keeps the default rather than waiting forever.
    void queryTimeout_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<int>("seconds");
        QTest::newRow("no section") << QByteArray() << 120;
        QTest::newRow("no key") << QByteArray("[ODBC]\nDriver=FreeTDS\n") << 120;
        QTest::newRow("seconds") << QByteArray("[ODBC]\nQueryTimeout=30\n") << 30;
        QTest::newRow("blanks, key in other case") << QByteArray("[odbc]\nquerytimeout= 45 \n") << 45;
        QTest::newRow("zero: without end") << QByteArray("[ODBC]\nQueryTimeout=0\n") << 0;
        QTest::newRow("a day") << QByteArray("[ODBC]\nQueryTimeout=86400\n") << 86400;
        // 86400 is the largest accepted value, one day; a single second more falls back to 120.
        QTest::newRow("more than a day") << QByteArray("[ODBC]\nQueryTimeout=86401\n") << 120;
        // Negative, non-numeric, fractional and empty values all fall back to 120; they are not
        // rounded or clamped.
        QTest::newRow("negative") << QByteArray("[ODBC]\nQueryTimeout=-1\n") << 120;
        QTest::newRow("not a number") << QByteArray("[ODBC]\nQueryTimeout=dos\n") << 120;
        QTest::newRow("fraction") << QByteArray("[ODBC]\nQueryTimeout=2.5\n") << 120;
        QTest::newRow("empty") << QByteArray("[ODBC]\nQueryTimeout=\n") << 120;
    }
    void queryTimeout()
    {
        QFETCH(QByteArray, section);
        QFETCH(int, seconds);
        // The row's section, if any, follows [CONFIG], so an empty row tests a file with no [ODBC]
        // section at all.
        writeConfig("[CONFIG]\nSERVER=srv\n" + section);
        QCOMPARE(ConnectionKeys::odbc().queryTimeout, seconds);
    }
};

QTEST_GUILESS_MAIN(TestConnectionKeys)
#include "tst_connectionkeys.moc"
