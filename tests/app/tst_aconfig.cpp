/*
 * Tests the settings window TAConfig and the startup's choice of first window. Each test writes
 * config.ini in the fixture's work folder and makes that folder current, so the window and the
 * relative reads here find the same file. Each test then builds the window, drives its controls
 * and checks three things: the settings read back through IniFile, the message boxes recorded by
 * MessageBox, and the windows recorded by WindowOpener. init creates EMPRESA1, which has
 * capa_lugar, and OTRA, which does not, so a listing of only EMPRESA1 shows that the window
 * filters by that table.
 */
#include "app/Startup.h"
#include "app/frmAConfig.h"
#include "domain/AppData.h"
#include "domain/IniFile.h"
#include "support/EmbeddedFixture.h"
#include "support/WindowTests.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>

namespace {

// The text expected in the last box when the server cannot be reached; its two sentences are
// joined by a bare carriage return.
const QString kNoConnection =
    QStringLiteral("No pudo realizarse la conexión con el servidor.\r"
                   "Revise que los datos Nombre de Servidor, Usuario y Password sean correctos.");

QString config(const QString& key)
{
    return IniFile::config().read(QStringLiteral("CONFIG"), key, QStringLiteral("<none>"));
}

QStringList listed(const TAConfig& w)
{
    QStringList names;
    // The grid's RowArray counts from 1, and column 1 holds the database name, so the loop runs
    // from 1 to count() inclusive.
    const RowArray& rows = w.arrayEmpresas->array();
    for (int r = 1; r <= rows.count(); ++r)
        names << rows.at(r, 1).toString();
    return names;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // The open result is not checked, so a missing file reads as empty bytes. The tests compare
    // whole files, which catches any rewrite of config.ini, even a reformatting.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// The settings window driven through its controls against an embedded server folder holding one
// database of the suite (it has capa_lugar) and one other.
class TestAConfig : public QObject
{
    Q_OBJECT

    std::unique_ptr<EmbeddedFixture> fx;

    void writeIni(const QString& text)
    {
        QFile f(fx->workDir() + QStringLiteral("/config.ini"));
        // Truncate makes the file hold exactly this text, whatever an earlier test left in it.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        // The tests later read "config.ini" by a relative path, which only works from this folder.
        QDir::setCurrent(fx->workDir());
    }

    void addSuiteDatabase(const QString& name)
    {
        QVERIFY(fx->createDatabase(name));
        // A database counts as part of the suite when it has a capa_lugar table, and the listing
        // looks for exactly that.
        QVERIFY(fx->connect(name)->Execute(QStringLiteral("create table capa_lugar (id int)")));
    }

private slots:
    void initTestCase() { WindowTests::enter(); }

    void init()
    {
        WindowTests::reset();
        // A new fixture for every test, so databases added by one test never appear in another
        // test's listing.
        fx = std::make_unique<EmbeddedFixture>();
        addSuiteDatabase(QStringLiteral("EMPRESA1"));
        QVERIFY(fx->createDatabase(QStringLiteral("OTRA")));
    }

    void cleanup() { fx.reset(); }

    // Opening reads the settings, writes them back and lists the suite's databases only.
    void opensWithTheServersCompanies()
    {
        writeIni(QStringLiteral("[Config]\nServer=%1\nid=sa\npwd=secreto\n").arg(fx->server()));
        TAConfig w;
        QVERIFY(w.initialize());
        QCOMPARE(w.txtServidor->text(), fx->server());
        QCOMPARE(w.txtUsuario->text(), QStringLiteral("sa"));
        QCOMPARE(w.txtPassword->text(), QStringLiteral("secreto"));
        QCOMPARE(w.txtPassword->echoMode(), QLineEdit::Password);
        QVERIFY(!w.chkAutentificacion->isChecked());
        QCOMPARE(listed(w), QStringList{QStringLiteral("EMPRESA1")});
        QCOMPARE(w.arrayEmpresas->currentRow(), 1);
        QVERIFY(MessageBox::shown().isEmpty());
        // Opening writes the settings back: AUTOWIN is added as ".F." when it is missing, but BD
        // is left missing.
        QCOMPARE(config(QStringLiteral("AUTOWIN")), QStringLiteral(".F."));
        QCOMPARE(config(QStringLiteral("BD")), QStringLiteral("<none>"));
        QCOMPARE(AppData::dataSource(), w.oAdoDTS);
        // The window places itself at a fixed position, whatever the screen size.
        QCOMPARE(w.pos(), QPoint(300, 250));
    }

    void windowsAuthenticationBoxFollowsTheSetting_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("ticked");
        // Only ".T." ticks the box, in any case, and the key name is also matched in any case. A
        // missing key or any other value, such as "T", leaves the box unticked, and opening then
        // writes ".F.".
        QTest::newRow(".T.") << "AutoWin=.T." << true;
        QTest::newRow("lower case") << "autowin=.t." << true;
        QTest::newRow(".F.") << "AUTOWIN=.F." << false;
        QTest::newRow("missing") << "" << false;
        QTest::newRow("anything else") << "AUTOWIN=T" << false;
    }
    void windowsAuthenticationBoxFollowsTheSetting()
    {
        QFETCH(QString, line);
        QFETCH(bool, ticked);
        writeIni(QStringLiteral("[CONFIG]\nSERVER=%1\n%2\n").arg(fx->server(), line));
        TAConfig w;
        w.initialize();
        QCOMPARE(w.chkAutentificacion->isChecked(), ticked);
        // AUTOWIN is written back in normal form: for example, "autowin=.t." comes back as ".T.".
        QCOMPARE(config(QStringLiteral("AUTOWIN")), ticked ? QStringLiteral(".T.") : QStringLiteral(".F."));
    }

    // Whatever the server answers, what was typed is saved first.
    void cargarSavesTheSettingsThenLists_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("companies");
        QTest::addColumn<QList<int>>("kinds"); // boxes shown, in order
        QTest::addColumn<QString>("lastText");
        // In each row, {server}, {empty} and {missing} are replaced when the test runs, because
        // the fixture's paths are only known then. kinds is empty when no box is expected.
        QTest::newRow("the suite's server")
            << "{server}" << QStringList{"EMPRESA1"} << QList<int>{} << QString();
        QTest::newRow("a server without the suite")
            << "{empty}" << QStringList{} << QList<int>{} << QString();
        // A folder that does not exist gives a Stop box and then an Information box; the text of
        // the last one is kNoConnection.
        QTest::newRow("no such server")
            << "sqlite:{missing}" << QStringList{} << QList<int>{MessageBox::Stop, MessageBox::Information}
            << kNoConnection;
    }
    void cargarSavesTheSettingsThenLists()
    {
        QFETCH(QString, server);
        QFETCH(QStringList, companies);
        QFETCH(QList<int>, kinds);
        QFETCH(QString, lastText);
        // An empty folder is a server that answers but has no databases, so the listing comes back
        // empty with no message.
        QDir(fx->workDir()).mkpath(QStringLiteral("empty"));
        server.replace(QLatin1String("{server}"), fx->server())
            .replace(QLatin1String("{empty}"),
                     QStringLiteral("sqlite:") + fx->workDir() + QStringLiteral("/empty"))
            .replace(QLatin1String("{missing}"), fx->workDir() + QStringLiteral("/missing"));

        writeIni(QStringLiteral("[CONFIG]\nSERVER=%1\n").arg(fx->server()));
        TAConfig w;
        w.initialize();
        w.show();
        // Clears the boxes left from opening, so only those shown by Cargar are counted.
        MessageBox::clear();
        // The text is selected so the typed keys replace the server name. Typing, rather than
        // setText, sends the input through the same path a user's input takes.
        w.txtServidor->selectAll();
        QTest::keyClicks(w.txtServidor, server);
        QTest::keyClicks(w.txtUsuario, "admin");
        // The quote checks that the password is saved exactly as typed.
        QTest::keyClicks(w.txtPassword, "p'w");
        // AUTOWIN is missing, so the box starts unticked. This click ticks it, and the write below
        // only expects ".T." because the click itself is what writes the value.
        QTest::mouseClick(w.chkAutentificacion, Qt::LeftButton);
        QTest::mouseClick(w.btnbuscar, Qt::LeftButton);

        // These settings are saved before the server is tried, so they hold even in the row where
        // the connection fails.
        QCOMPARE(config(QStringLiteral("SERVER")), server);
        QCOMPARE(config(QStringLiteral("ID")), QStringLiteral("admin"));
        QCOMPARE(config(QStringLiteral("PWD")), QStringLiteral("p'w"));
        QCOMPARE(config(QStringLiteral("AUTOWIN")), QStringLiteral(".T."));
        QCOMPARE(listed(w), companies);
        const auto shown = MessageBox::takeShown();
        QList<int> shownKinds;
        for (const auto& box : shown)
            shownKinds << box.kind;
        QCOMPARE(shownKinds, kinds);
        if (!shown.isEmpty()) {
            QCOMPARE(shown.last().text, lastText);
            QCOMPARE(shown.last().title, QStringLiteral("ZEVIroveraze"));
        }
    }

    void cargarWithoutServer()
    {
        writeIni(QStringLiteral("[CONFIG]\nSERVER=%1\n").arg(fx->server()));
        TAConfig w;
        w.initialize();
        w.show();
        // A server made only of blanks counts as empty. The window shows one Information box,
        // writes nothing, and keeps the listing it made on opening.
        w.txtServidor->setText(QStringLiteral("   "));
        QTest::mouseClick(w.btnbuscar, Qt::LeftButton);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Information);
        QCOMPARE(shown[0].text, QStringLiteral("Debe indicar un servidor."));
        QCOMPARE(config(QStringLiteral("SERVER")), fx->server());
        QCOMPARE(listed(w), QStringList{QStringLiteral("EMPRESA1")});
    }

    // A database the login cannot open is passed over without a message, and those after it are still
    // examined.
    void unreadableDatabaseIsPassedOver()
    {
        // The file is 4096 bytes of 'x' and cannot be opened as a database. Its name sorts before
        // the others, and ZETA is listed after it, which shows that the scan carries on past the
        // failure.
        QFile broken(fx->folder() + QStringLiteral("/AAA_DANADA.sqlite"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, 'x'));
        broken.close();
        addSuiteDatabase(QStringLiteral("ZETA"));
        writeIni(QStringLiteral("[CONFIG]\nSERVER=%1\n").arg(fx->server()));
        TAConfig w;
        w.initialize();
        QCOMPARE(listed(w), (QStringList{QStringLiteral("EMPRESA1"), QStringLiteral("ZETA")}));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // "Probar conexión" tries what is typed, without saving it, and says what happened in plain words.
    void probarConexion_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("bd");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("phrases");
        QTest::newRow("answers") << "{server}"
                                 << "EMPRESA1" << int(MessageBox::Information)
                                 << QStringList{"Conexión correcta", "motor integrado (SQLite)", "EMPRESA1"};
        // When the database does not exist, the box names the likely cause and also the provider's
        // own detail, which mentions the database's file.
        QTest::newRow("database missing") << "{server}"
                                          << "BORRADA" << int(MessageBox::Stop)
                                          << QStringList{"No pudo realizarse la conexión", "Causa probable",
                                                         "la base de datos \"BORRADA\" no existe",
                                                         "Detalle del proveedor", "BORRADA.sqlite"};
        QTest::newRow("no such server") << "sqlite:{missing}"
                                        << "EMPRESA1" << int(MessageBox::Stop)
                                        << QStringList{"No existe la carpeta del servidor integrado"};
    }
    void probarConexion()
    {
        QFETCH(QString, server);
        QFETCH(QString, bd);
        QFETCH(int, kind);
        QFETCH(QStringList, phrases);
        // The file already holds a server, a database and the password "viejo". The test types
        // "nuevo" and then checks that the file has not changed.
        writeIni(QStringLiteral("[CONFIG]\nSERVER=%1\nBD=%2\nID=sa\nPWD=viejo\n").arg(fx->server(), bd));
        TAConfig w;
        QVERIFY(w.initialize());
        MessageBox::clear();
        // Taken after initialize(), because opening the window itself writes the settings back.
        const QByteArray before = fileBytes(fx->workDir() + QStringLiteral("/config.ini"));
        server.replace(QStringLiteral("{server}"), fx->server());
        server.replace(QStringLiteral("{missing}"), fx->workDir() + QStringLiteral("/nada"));
        w.txtServidor->setText(server);
        w.txtPassword->setText(QStringLiteral("nuevo"));
        QTest::mouseClick(w.btnProbar, Qt::LeftButton);
        const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(int(boxes[0].kind), kind);
        for (const QString& phrase : phrases)
            QVERIFY2(boxes[0].text.contains(phrase), qPrintable(boxes[0].text));
        QCOMPARE(fileBytes(fx->workDir() + QStringLiteral("/config.ini")), before);
    }

    void probarConexionWithoutServer()
    {
        writeIni(QStringLiteral("[CONFIG]\nSERVER=%1\n").arg(fx->server()));
        TAConfig w;
        QVERIFY(w.initialize());
        MessageBox::clear();
        w.txtServidor->setText(QStringLiteral("  "));
        QTest::mouseClick(w.btnProbar, Qt::LeftButton);
        const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Debe indicar un servidor."));
    }

    void checkBoxWritesOnTheUsersClickOnly()
    {
        writeIni(QStringLiteral("[CONFIG]\nSERVER=%1\nAUTOWIN=.F.\n").arg(fx->server()));
        TAConfig w;
        w.initialize();
        w.show();
        // setChecked from code changes the box without a user click, and AUTOWIN stays ".F.". The
        // box is then unticked again, so the next click ticks it and writes ".T.", and the click
        // after that writes ".F.".
        w.chkAutentificacion->setChecked(true);
        QCOMPARE(config(QStringLiteral("AUTOWIN")), QStringLiteral(".F."));
        w.chkAutentificacion->setChecked(false);
        QTest::mouseClick(w.chkAutentificacion, Qt::LeftButton);
        QCOMPARE(config(QStringLiteral("AUTOWIN")), QStringLiteral(".T."));
        QTest::mouseClick(w.chkAutentificacion, Qt::LeftButton);
        QCOMPARE(config(QStringLiteral("AUTOWIN")), QStringLiteral(".F."));
    }

    // "Aceptar" saves the chosen company, opens the first window again and closes.
    void aceptarChoosesTheSelectedCompany()
    {
        // A second suite database, so there is a row to pick besides the first one. The file
        // starts with BD=master.
        addSuiteDatabase(QStringLiteral("EMPRESA2"));
        writeIni(QStringLiteral("[CONFIG]\nSERVER=%1\nBD=master\n").arg(fx->server()));
        TAConfig w;
        w.initialize();
        w.show();
        QCOMPARE(listed(w), (QStringList{QStringLiteral("EMPRESA1"), QStringLiteral("EMPRESA2")}));
        // The view's model counts rows from 0, so index(1, 0) is the second row, the one shown as
        // row 2 of the RowArray.
        const QRect second = w.arrayEmpresas->visualRect(w.arrayEmpresas->model()->index(1, 0));
        QTest::mouseClick(w.arrayEmpresas->viewport(), Qt::LeftButton, {}, second.center());
        // The login window that opens brings the chosen database up to date first.
        QString shownDatabase;
        // Two windows open, so two handlers are queued. The first does nothing, and the second
        // records the lblempresa text of the window it receives, if that window has one. Which
        // window receives which handler depends on the order in which intercept reaches each one.
        WindowOpener::expect([](Form&) {});
        WindowOpener::expect([&](Form& next) {
            if (auto* label = next.findChild<QLabel*>(QStringLiteral("lblempresa")))
                shownDatabase = label->text();
        });
        QTest::mouseClick(w.btnEmpresa, Qt::LeftButton);
        QCOMPARE(config(QStringLiteral("BD")), QStringLiteral("EMPRESA2"));
        // The login window and then the update window, and nothing else.
        QCOMPARE(WindowOpener::takeOpened(),
                 (QStringList{QStringLiteral("TLogin"), QStringLiteral("TActualiza")}));
        QCOMPARE(shownDatabase, QStringLiteral("EMPRESA2"));
        QVERIFY(w.isClosed());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // A database whose name holds a line break (SQL Server allows it, and so does a file name) would be
    // written as several lines, the later ones keys of their own: it is refused, naming the key, and
    // config.ini stays as it was.
    void aceptarRefusesANameConfigIniCannotHold()
    {
        // If written as is, this name would add SERVER and BD lines of its own to config.ini.
        const QString name = QStringLiteral("EMPRESA2\nSERVER=otro\nBD=EMPRESA1");
        addSuiteDatabase(name);
        writeIni(QStringLiteral("[CONFIG]\nSERVER=%1\nBD=master\n").arg(fx->server()));
        TAConfig w;
        w.initialize();
        w.show();
        // The listing keeps the name whole, line breaks included; only saving it is refused.
        QCOMPARE(listed(w), (QStringList{QStringLiteral("EMPRESA1"), name}));
        const QByteArray before = fileBytes(QStringLiteral("config.ini"));
        const QRect second = w.arrayEmpresas->visualRect(w.arrayEmpresas->model()->index(1, 0));
        QTest::mouseClick(w.arrayEmpresas->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseClick(w.btnEmpresa, Qt::LeftButton);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Stop);
        // The refusal text comes from IniFile and names the key BD, surrounded by spaces.
        QCOMPARE(shown[0].text, IniFile::refusal(QStringLiteral("BD"), name));
        QVERIFY(shown[0].text.contains(QStringLiteral(" BD ")));
        QCOMPARE(fileBytes(QStringLiteral("config.ini")), before);
        // After the refusal the window stays open and no other window opens.
        QVERIFY(w.isVisible());
        QVERIFY(WindowOpener::opened().isEmpty());
    }

    // "Cargar" with a pasted line break in a field writes none of the fields and looks for nothing.
    void cargarRefusesALineBreak_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::newRow("server") << "txtServidor"
                                << "SERVER";
        QTest::newRow("user") << "txtUsuario"
                              << "ID";
        QTest::newRow("password") << "txtPassword"
                                  << "PWD";
    }
    void cargarRefusesALineBreak()
    {
        QFETCH(QString, field);
        QFETCH(QString, key);
        writeIni(QStringLiteral("[CONFIG]\nSERVER=%1\nBD=master\nID=sa\nPWD=x\n").arg(fx->server()));
        TAConfig w;
        w.initialize();
        w.show();
        MessageBox::clear();
        const QByteArray before = fileBytes(QStringLiteral("config.ini"));
        auto* edit = w.findChild<QLineEdit*>(field);
        QVERIFY(edit);
        // setText keeps the line break in the edit, and the QVERIFY below confirms that the text
        // really holds it.
        edit->setText(edit->text() + QStringLiteral("\r\nSERVER=otro"));
        QVERIFY(edit->text().contains(QLatin1Char('\n')));
        QTest::mouseClick(w.btnbuscar, Qt::LeftButton);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Stop);
        // The message names the key of the field that was refused.
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("El valor de %1 ").arg(key)),
                 qPrintable(shown[0].text));
        // The file is unchanged, so none of the three fields was written, not even the ones that
        // were valid.
        QCOMPARE(fileBytes(QStringLiteral("config.ini")), before);
        // The grid is left empty, not holding the listing from opening, so the earlier listing is
        // dropped and no new search is made.
        QCOMPARE(listed(w), QStringList());
    }

    void aceptarWithNothingToChoose()
    {
        QDir(fx->workDir()).mkpath(QStringLiteral("empty"));
        // The server is an empty folder, so the grid has no rows to choose from.
        writeIni(QStringLiteral("[CONFIG]\nSERVER=sqlite:%1/empty\nBD=master\n").arg(fx->workDir()));
        TAConfig w;
        w.initialize();
        w.show();
        QCOMPARE(w.arrayEmpresas->array().count(), 0);
        QTest::mouseClick(w.btnEmpresa, Qt::LeftButton);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Information);
        QCOMPARE(shown[0].text, QStringLiteral("Seleccione una empresa."));
        // Nothing was chosen, so BD keeps its old value and the window stays open.
        QCOMPARE(config(QStringLiteral("BD")), QStringLiteral("master"));
        QVERIFY(w.isVisible());
        QVERIFY(WindowOpener::opened().isEmpty());
    }

    void salirWritesNothing()
    {
        writeIni(QStringLiteral("[CONFIG]\nSERVER=%1\nBD=master\n").arg(fx->server()));
        TAConfig w;
        w.initialize();
        w.show();
        const QByteArray before = fileBytes(QStringLiteral("config.ini"));
        // An edit that was made but not saved; Salir must not write it.
        w.txtUsuario->setText(QStringLiteral("otro"));
        QTest::mouseClick(w.btnSalir, Qt::LeftButton);
        QVERIFY(w.isClosed());
        QCOMPARE(fileBytes(QStringLiteral("config.ini")), before);
        QVERIFY(WindowOpener::opened().isEmpty());
    }

    // With no company database chosen the login window hands over to the settings window at once.
    void firstWindow_data()
    {
        QTest::addColumn<QString>("bdLine");
        QTest::addColumn<QStringList>("windows");
        const QStringList settings{QStringLiteral("TLogin"), QStringLiteral("TAConfig")};
        // A missing BD, an empty BD and "master" all count as no company chosen. Only a real
        // database name leads from the login window to the update window.
        QTest::newRow("BD missing") << "" << settings;
        QTest::newRow("BD empty") << "BD=" << settings;
        QTest::newRow("BD master") << "BD=master" << settings;
        QTest::newRow("BD chosen") << "BD=EMPRESA1"
                                   << QStringList{QStringLiteral("TLogin"), QStringLiteral("TActualiza")};
    }
    void firstWindow()
    {
        QFETCH(QString, bdLine);
        QFETCH(QStringList, windows);
        writeIni(QStringLiteral("[CONFIG]\nSERVER=%1\n%2\n").arg(fx->server(), bdLine));
        QStringList companies;
        // One handler only: it records the listing if the window it receives is the settings
        // window. Any window after that finds no handler and is closed at once.
        WindowOpener::expect([&](Form& first) {
            if (auto* w = qobject_cast<TAConfig*>(&first))
                companies = listed(*w);
        });
        Startup::showFirstWindow();
        QCOMPARE(WindowOpener::takeOpened(), windows);
        // The listing is only checked in the rows that end in the settings window.
        if (windows.last() == QLatin1String("TAConfig"))
            QCOMPARE(companies, QStringList{QStringLiteral("EMPRESA1")});
    }
};

QTEST_MAIN(TestAConfig)
#include "tst_aconfig.moc"
