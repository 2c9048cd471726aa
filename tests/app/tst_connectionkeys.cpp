#include "app/ConnectionKeys.h"
#include "app/IniFile.h"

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
        QDir::setCurrent(dir.path());
        QFile f(QStringLiteral("config.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private slots:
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
        writeConfig("[Config]\nSERVER=srv\\SQL\nBD=EMPRESA\nID=sa\nPWD=se;cr}eto\n" + autowin);
        using ConnectionKeys::MissingAutowin;
        const auto form = ConnectionKeys::read(MissingAutowin::SqlLogin);
        const auto cls = ConnectionKeys::read(MissingAutowin::WindowsAuthentication);
        QCOMPARE(form.sqlLogin, formSqlLogin);
        QCOMPARE(cls.sqlLogin, classSqlLogin);
        for (const auto& k : {form, cls}) {
            QCOMPARE(k.server, QStringLiteral("srv\\SQL"));
            QCOMPARE(k.database, QStringLiteral("EMPRESA"));
            QCOMPARE(k.user, QStringLiteral("sa"));
            QCOMPARE(k.password, QStringLiteral("se;cr}eto"));
        }
    }

    void odbcSectionIsOptional()
    {
        writeConfig("[CONFIG]\nSERVER=srv\n");
        const OdbcSettings none = ConnectionKeys::odbc();
        QVERIFY(none.driver.isEmpty() && none.encrypt.isEmpty() && none.trustServerCertificate.isEmpty() &&
                none.language.isEmpty());
        writeConfig("[CONFIG]\nSERVER=srv\n[odbc]\ndriver=ODBC Driver 18 for SQL Server\nENCRYPT=yes\n"
                    "TrustServerCertificate=no\nLanguage=us_english\n");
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
};

QTEST_GUILESS_MAIN(TestConnectionKeys)
#include "tst_connectionkeys.moc"
