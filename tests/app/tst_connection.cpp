/*
 * Checks the start-up code, the Conecta routine and clsConexion against config.ini files that each
 * test writes into a fresh EmbeddedFixture folder. None of these calls is given a path, so each
 * test first makes the fixture's folder the current directory, and that choice decides which
 * config.ini is read. init puts MessageBox in test mode and empties it before every slot, so a
 * test can assert on MessageBox::shown() instead of meeting a dialog. AppData's named slots are
 * global state shared across slots: Conecta leaves the database name and its data source there,
 * and the tests read them back.
 */
#include "app/Startup.h"
#include "data/Recordset.h"
#include "domain/AppData.h"
#include "domain/Conecta.h"
#include "domain/IniFile.h"
#include "domain/clsConexion.h"
#include "support/EmbeddedFixture.h"
#include "support/OverDriver.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QTest>

// Start-up's slots and settings repair, the form data source's Conecta and the connection class.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // QtTest calls init before every slot; clearing drops what an earlier slot recorded, so
        // each test's checks of shown() start from empty.
        MessageBox::setTestMode(true);
        MessageBox::clear();
    }

    void startupSlotsInOrder()
    {
        // The expected list is the slots in creation order. String slots start as blank-padded
        // fixed widths (50 for cDataBase, 250 for cNombre.Empresa, 20 for cRP.Empresa), and object
        // slots start as null.
        AppData::createStartupSlots();
        QCOMPARE(AppData::names(),
                 (QStringList{"oAdo", "oConexion", "oOperacion", "oTipo", "oUsuario", "oEmpresa", "cDataBase",
                              "cNombre.Empresa", "cRFC.Empresa", "cRP.Empresa"}));
        QCOMPARE(AppData::value(QStringLiteral("cDataBase")).toString(), QString(50, QLatin1Char(' ')));
        QCOMPARE(AppData::value(QStringLiteral("cNombre.Empresa")).toString().size(), 250);
        QCOMPARE(AppData::value(QStringLiteral("cRP.Empresa")).toString(), QString(20, QLatin1Char(' ')));
        QVERIFY(AppData::object(QStringLiteral("oAdo")) == nullptr);
    }

    void slotForgetsADestroyedObject()
    {
        auto* ds = new DataSource;
        AppData::setObject(QStringLiteral("oAdo"), ds);
        QCOMPARE(AppData::dataSource(), ds);
        // Once the object is deleted, the slot must read null rather than keep a dangling pointer.
        delete ds;
        QVERIFY(AppData::dataSource() == nullptr);
    }

    // Each row is the config.ini content before the repair, where an empty array means no file is
    // written, and the webservice value expected after it. A missing or blank value becomes .F.,
    // an existing .T. is kept, and section and key match whatever their case.
    void webserviceRepair_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("no file") << QByteArray() << ".F.";
        QTest::newRow("blanks") << QByteArray("[VARIABLES]\nwebservice=   \n") << ".F.";
        QTest::newRow("set stays") << QByteArray("[Variables]\nWebService=.T.\n") << ".T.";
    }
    void webserviceRepair()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, after);
        EmbeddedFixture fx;
        QDir::setCurrent(fx.workDir());
        if (!before.isEmpty()) {
            QFile f(QStringLiteral("config.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        Startup::repairConfig();
        QCOMPARE(IniFile::config().read(QStringLiteral("VARIABLES"), QStringLiteral("webservice")), after);
    }

    // The rows differ only in authentication. With AUTOWIN missing or .f. (case and blanks
    // ignored), Conecta uses a SQL login. With .T. it adds Trusted_Connection=yes but still keeps
    // User ID. The tail after the user is the same in every row.
    void conectaBuildsTheSuiteConnectionString_data()
    {
        QTest::addColumn<QString>("autowin");
        QTest::addColumn<QString>("expected");
        const QString tail = QStringLiteral(
            ";Initial Catalog=EMPRESA;Data Source=srv\\SQL;Use Procedure for Prepare=1;Auto "
            "Translate=True;Packet "
            "Size=4096;  Use Encryption for Data=False;Tag with column collation when possible=False");
        QTest::newRow("missing: SQL login")
            << QString()
            << QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa") + tail;
        QTest::newRow("lower-case .f.")
            << "AUTOWIN= .f. \n"
            << QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa") + tail;
        QTest::newRow("windows authentication keeps the user")
            << "autowin=.T.\n"
            << QStringLiteral(
                   "Provider=SQLOLEDB.1;Persist Security Info=False;Trusted_Connection=yes;User ID=sa") +
                   tail;
    }
    void conectaBuildsTheSuiteConnectionString()
    {
        QFETCH(QString, autowin);
        QFETCH(QString, expected);
        EmbeddedFixture fx;
        QDir::setCurrent(fx.workDir());
        QFile f(QStringLiteral("config.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The row's AUTOWIN line is appended to [Config], so an empty row leaves the key out
        // altogether.
        f.write(("[Config]\nSERVER=srv\\SQL\nBD=EMPRESA\nID=sa\nPWD=secreto\n" + autowin).toUtf8());
        f.close();
        DataSource ds;
        ErrorCapture noServerHere; // the connection itself is not what this checks
        Conecta(&ds);
        QCOMPARE(ds.connectionString(), expected);
        QCOMPARE(ds.user(), QStringLiteral("sa"));
        // The user appears in the connection string, but the PWD value must not.
        QVERIFY(!ds.connectionString().contains(QStringLiteral("secreto")));
        // Conecta copies BD into cDataBase and registers ds as AppData's data source, even though
        // no server answered.
        QCOMPARE(AppData::value(QStringLiteral("cDataBase")).toString(), QStringLiteral("EMPRESA"));
        QCOMPARE(AppData::dataSource(), &ds);
    }

    void conectaHandsTheOdbcSectionToTheDataSource()
    {
        EmbeddedFixture fx;
        QDir::setCurrent(fx.workDir());
        QFile f(QStringLiteral("config.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Config]\nSERVER=srv\\SQL\nBD=EMPRESA\nID=sa\nPWD=x\n[ODBC]\nDriver=FreeTDS\nLanguage="
                "Spanish\n");
        f.close();
        DataSource ds;
        ErrorCapture noServerHere;
        Conecta(&ds);
        // Keys of the optional [ODBC] section reach the data source's target. With no Encrypt key
        // given, encrypt stays false.
        QCOMPARE(ds.target().odbc.driver, QStringLiteral("FreeTDS"));
        QCOMPARE(ds.target().odbc.language, QStringLiteral("Spanish"));
        QVERIFY(!ds.target().encrypt);
    }

    void conectaOnTheEmbeddedEngine()
    {
        // Here the embedded database exists and the config points at it, so Conecta must really
        // connect and run a statement without raising any message box.
        EmbeddedFixture fx;
        QVERIFY(fx.createDatabase(QStringLiteral("EMPRESA")));
        fx.writeConfig(QStringLiteral("EMPRESA"));
        DataSource ds;
        Conecta(&ds);
        QVERIFY(ds.isConnected());
        QVERIFY(ds.Execute(QStringLiteral("create table t (a int)")));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void connectionClassFailsThenRetries()
    {
        ZV_SKIP_OVER_DRIVER("an invented login");
        EmbeddedFixture fx;
        fx.writeConfig(QStringLiteral("AUN_NO"), QStringLiteral("AUTOWIN=.f.\nID=sa\nPWD=x\n"));
        clsConexion c;
        // The database AUN_NO does not exist yet, so Conexion returns null. It keeps the
        // connection string it tried and records the failure rather than showing it.
        QVERIFY(c.Conexion() == nullptr);
        // Unlike Conecta's string, clsConexion's string carries the password and takes the server
        // from the fixture.
        QCOMPARE(c.connectionString(), QStringLiteral("provider=SQLOLEDB;OLE DB Services= -2;server=") +
                                           fx.server() + QStringLiteral(";database=AUN_NO;uid=sa;pwd=x;"));
        QVERIFY(MessageBox::shown().isEmpty()); // the caller shows it
        QCOMPARE(c.failure().kind, Notice::Information);
        QCOMPARE(c.failure().title, QStringLiteral("CONEXION NO REALIZADA."));
        // The failure text has exactly two lines.
        QCOMPARE(c.failure().text.count(QLatin1Char('\n')), 1);

        // Once the database exists, the next call connects; the record set reads forward by position.
        QVERIFY(fx.createDatabase(QStringLiteral("AUN_NO")));
        // The same object tries again on the next call instead of keeping its earlier failure.
        Connection* cn = c.Conexion();
        QVERIFY(cn != nullptr);
        DbError e;
        ResultSet ignored;
        QVERIFY(
            cn->run(QStringLiteral("create table s (codigo varchar(10), nombre varchar(40))"), &ignored, &e));
        Recordset rs;
        QVERIFY(rs.Open(QStringLiteral("select codigo, nombre from s"), cn));
        // Opening a query on the still-empty table leaves the record set at Eof.
        QVERIFY(rs.Eof());
        QVERIFY(cn->run(QStringLiteral("insert into s values ('US','Usuarios')"), &ignored, &e));
        QVERIFY(cn->run(QStringLiteral("insert into s values ('TP','Portal')"), &ignored, &e));
        // Reopening the same Recordset runs the new query. Ordering by codigo puts TP before US,
        // whatever the insert order was.
        QVERIFY(rs.Open(QStringLiteral("select codigo, nombre from s order by codigo"), cn));
        QStringList read;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            read << rs.Fields(0).toString() + QLatin1Char('=') + rs.Fields(1).toString();
        QCOMPARE(read, (QStringList{"TP=Portal", "US=Usuarios"}));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void connectionClassMissingAutowinMeansWindowsAuthentication()
    {
        ZV_SKIP_OVER_DRIVER("Windows authentication");
        EmbeddedFixture fx;
        fx.writeConfig(QStringLiteral("X"));
        clsConexion c;
        // With no AUTOWIN key, clsConexion chooses Windows authentication, which is the opposite
        // of Conecta's default for a missing key.
        c.Conectar();
        QVERIFY(c.connectionString().endsWith(QStringLiteral(";Trusted_Connection=yes")));
    }
};

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
