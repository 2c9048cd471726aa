/*
 * Drives the login window through its widgets against a small suite database held by SuiteFixture.
 * Each test checks what a log-in shows, whether the main window opens, what config.ini remembers
 * and how many statements reach the server. Each test builds a fresh fixture and writes config.ini
 * with writeConfig. It then opens the window with openLogin, which attaches the fixture's
 * statement log to the window's connection and empties it. initTestCase puts message boxes and
 * window opening into test mode and hands the engine clockNow as its clock; init resets that clock
 * before every test, so expiry and lock-out follow a fixed instant that tests move by hand.
 */
#include "app/Startup.h"
#include "app/frmLogin.h"
#include "domain/IniFile.h"
#include "domain/clsUsuario.h"
#include "screens/users/frmUsuarios.h"
#include "support/LoginTexts.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

namespace {

// Fixed instant the embedded engine reads as its clock; the expiry dates in verdicts are set
// relative to its date.
const QDateTime kNow(QDate(2025, 6, 10), QTime(9, 30, 0));
// Read by the clock lambda installed in initTestCase; the lock-out test moves it forward, and init
// puts it back to kNow before each test.
QDateTime clockNow = kNow;

using namespace LoginTexts;

using WindowTests::texts;

} // namespace

// The login window driven through its controls on a small suite database: every verdict of the server
// procedures and its messages in order, the lock-out, the settings-window paths and the update at start.
class TestLogin : public QObject
{
    Q_OBJECT

    // config.ini of the fixture with the given BD line (none for a null text) and a remembered user.
    static void writeConfig(SuiteFixture& s, const QString& bd)
    {
        // config.ini lives in the fixture's working directory; Truncate replaces any earlier file
        // entirely.
        QFile f(s.fx.workDir() + QStringLiteral("/config.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Lines end in CRLF, and SERVER points at the fixture's own server so the login connects
        // there.
        QByteArray text = "[CONFIG]\r\nSERVER=" + s.fx.server().toUtf8() + "\r\n";
        // A null text leaves the BD key out, unlike an empty one, which writes "BD=" with no
        // value; start() checks both cases.
        if (!bd.isNull())
            text += "BD=" + bd.toUtf8() + "\r\n";
        // Usuario=PREVIO is the remembered name; tests read it afterwards to tell whether a log-in
        // overwrote it.
        text += "[VARIABLES]\r\nUsuario=PREVIO\r\nwebservice=.F.\r\n";
        f.write(text);
    }

    // The login as the program opens it; its statements from here on are in s.log.
    static std::unique_ptr<TLogin> openLogin(SuiteFixture& s)
    {
        // When initialize returns false the window is neither shown nor observed; callers then
        // check isClosed or isVisible themselves.
        auto w = std::make_unique<TLogin>();
        if (w->initialize()) {
            w->show();
            s.observe(w->oAdoDTS);
        }
        // Empties the log so that statement counts in the tests start with what follows the
        // opening.
        s.log.take();
        return w;
    }

    static void logIn(TLogin& w, const QString& user, const QString& password)
    {
        // Fills both fields and clicks Entrar; QTest::mouseClick delivers the events
        // synchronously, so boxes and window changes are in place when it returns.
        w.findChild<QLineEdit*>(QStringLiteral("txtUsuario"))->setText(user);
        w.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(password);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnEntrar")), Qt::LeftButton);
    }

    static bool entered(const TLogin& w)
    {
        // A log-in counts as entered only if the login closed and TUsuarios was asked to open;
        // closing alone, as with the exit or settings buttons, does not count.
        return w.isClosed() && WindowOpener::opened().contains(QStringLiteral("TUsuarios"));
    }

    static QString iniValue(const QString& section, const QString& key)
    {
        return IniFile::config().read(section, key, QStringLiteral("<none>"));
    }

    static int tablesNamed(SuiteFixture& s, const QString& name)
    {
        // Counts database objects of that name in sysobjects, used to see whether the update has
        // created its ActualizaDB table.
        return s
            .scalar(QStringLiteral("select count(*) from dbo.sysobjects where name = ") + Sql::quote(name))
            .toInt();
    }

private slots:
    void initTestCase()
    {
        // Boxes are recorded instead of shown, and window opens are recorded by class name, so
        // tests read them back from MessageBox and WindowOpener.
        MessageBox::setTestMode(true);
        MessageBox::installDataErrorHandler();
        WindowOpener::setTestMode(true);
        // After a successful log-in the program opens TUsuarios through afterLogin, which is what
        // entered() looks for.
        Startup::setMainWindow(&TUsuarios::afterLogin);
        // The engine reads the time through clockNow, so expiry and lock-out follow the test's
        // clock.
        EmbeddedEngine::setClock([] { return clockNow; });
    }
    // Clears the clock function installed in initTestCase.
    void cleanupTestCase() { EmbeddedEngine::setClock({}); }
    void init()
    {
        // Each test starts at kNow with no recorded boxes or windows, whatever the previous test
        // left behind.
        clockNow = kNow;
        MessageBox::clear();
        WindowOpener::clear();
    }

    void verdicts_data()
    {
        // setup picks the state ANA is created in, and messages are the box texts in order.
        // remembered is the Usuario expected in config.ini afterwards, and statements is the
        // number logged after opening.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("enters");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<int>("statements");
        const QString ok = QStringLiteral("Clave#1");
        // A successful log-in runs four statements: the attempt check, the temporary cleanup, the
        // validation and the permission check, as statementsOfALogIn spells out.
        QTest::newRow("right password") << "active"
                                        << "ANA" << ok << QStringList{} << true << "ANA" << 4;
        // Trailing blanks do not stop the log-in, and the name is remembered without them.
        QTest::newRow("name with trailing blanks") << "active"
                                                   << "ANA  " << ok << QStringList{} << true << "ANA" << 4;
        // A refusal at the attempt check stops after one statement and keeps the previously
        // remembered name.
        QTest::newRow("wrong password") << "active"
                                        << "ANA"
                                        << "Clave#2" << QStringList{incorrecto} << false << "PREVIO" << 1;
        QTest::newRow("unknown user") << "active"
                                      << "NADIE" << ok << QStringList{incorrecto} << false << "PREVIO" << 1;
        QTest::newRow("deactivated") << "deactivated"
                                     << "ANA" << ok << QStringList{desactivado} << false << "PREVIO" << 1;
        // Expiry is reported only after the name was remembered and all four statements ran,
        // unlike the refusals above.
        QTest::newRow("expired: name remembered all the same")
            << "expired"
            << "ANA" << ok << QStringList{expirado} << false << "ANA" << 4;
        // Expiry two days ahead falls inside the five warning days set in verdicts, so a warning
        // shows and the log-in goes on.
        QTest::newRow("about to expire: warned, then in")
            << "expiring"
            << "ANA" << ok << QStringList{porExpirar} << true << "ANA" << 4;
        QTest::newRow("no permission") << "no permission"
                                       << "ANA" << ok << QStringList{sinPermiso} << false << "ANA" << 4;
        // A grant under system NM does not count; only a grant under US, the code sent in the
        // statements, lets the user in.
        QTest::newRow("permission in another system only")
            << "other system"
            << "ANA" << ok << QStringList{sinPermiso} << false << "ANA" << 4;
        // With no permission and an expired password, only the permission refusal shows.
        QTest::newRow("no permission is told before expiry")
            << "expired, no permission"
            << "ANA" << ok << QStringList{sinPermiso} << false << "ANA" << 4;
        // Empty fields are refused by the window itself, so no statement reaches the server.
        QTest::newRow("no user") << "active"
                                 << "" << ok << QStringList{"Debe indicar un usuario."} << false << "PREVIO"
                                 << 0;
        QTest::newRow("no password") << "active"
                                     << "ANA"
                                     << "" << QStringList{"Debe indicar su clave."} << false << "PREVIO" << 0;
        // Blanks alone are not taken as empty: they reach the server and fail as an unknown user.
        QTest::newRow("blanks are a name")
            << "active"
            << "   " << ok << QStringList{incorrecto} << false << "PREVIO" << 1;
        // A password the Windows-1252 encoding cannot hold is refused before anything runs, with a
        // text clsUsuario builds for that password.
        QTest::newRow("password outside Windows-1252")
            << "active"
            << "ANA" << QStringLiteral("Clave#1ā")
            << QStringList{clsUsuario::unencodableRefusal(QStringLiteral("Clave#1ā"))} << false << "PREVIO"
            << 0;
        // Remembered in config.ini, a line break would have written keys of its own after Usuario.
        QTest::newRow("a line break in the name")
            << "active"
            << "ANA\n[CONFIG]\nSERVER=otro" << ok
            << QStringList{IniFile::refusal(QStringLiteral("Usuario"), QStringLiteral("\n"))} << false
            << "PREVIO" << 0;
        // Quotes and comment marks in the name or password travel as data. Each is refused as a
        // wrong password after one statement, and the last check of verdicts finds the users table
        // still at one row.
        QTest::newRow("quote and comment in the name")
            << "active"
            << "ANA' --" << ok << QStringList{incorrecto} << false << "PREVIO" << 1;
        QTest::newRow("a statement in the name")
            << "active"
            << "x'; delete from usuarios; --" << ok << QStringList{incorrecto} << false << "PREVIO" << 1;
        QTest::newRow("a quote in the password")
            << "active"
            << "ANA"
            << "' or '1'='1" << QStringList{incorrecto} << false << "PREVIO" << 1;
        // Typed so that its encoded form carries the quote and the comment mark.
        QTest::newRow("a quote in the encoded password")
            << "active"
            << "ANA" << PasswordCodec::decode(QStringLiteral("x';--")) << QStringList{incorrecto} << false
            << "PREVIO" << 1;
    }
    void verdicts()
    {
        QFETCH(QString, setup);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QStringList, messages);
        QFETCH(bool, enters);
        SuiteFixture s;
        QVERIFY(s.ready);
        writeConfig(s, QStringLiteral("EMPRESA"));
        SuiteFixture::Policy policy;
        // Five warning days and three attempts; the single wrong try in each row stays below the
        // lock-out.
        policy.diasAviso = 5;
        policy.intentos = 3;
        QVERIFY(s.setPolicy(policy));
        const QDate today = kNow.date();
        // Setups starting with "expired" get yesterday, "expiring" gets two days ahead, and all
        // others sixty days ahead; "expired, no permission" takes the first branch.
        const QDate expiry = setup.startsWith(QLatin1String("expired")) ? today.addDays(-1)
                             : setup == QLatin1String("expiring")       ? today.addDays(2)
                                                                        : today.addDays(60);
        // The last argument is whether the user is active, and it is false only for "deactivated".
        QVERIFY(s.addUser(QStringLiteral("ANA"), QStringLiteral("Clave#1"), expiry, setup != "deactivated"));
        // Two setups get no grant at all; "other system" gets B1 under NM instead of US.
        if (setup != QLatin1String("no permission") && setup != QLatin1String("expired, no permission"))
            QVERIFY(s.grant(QStringLiteral("ANA"), {QStringLiteral("B1")},
                            setup == QLatin1String("other system") ? QStringLiteral("NM")
                                                                   : QStringLiteral("US")));

        auto w = openLogin(s);
        QVERIFY(w->isVisible());
        logIn(*w, user, password);

        const auto boxes = MessageBox::takeShown();
        QCOMPARE(texts(boxes), messages);
        // Every box a verdict shows is of the Information kind, warnings and refusals alike.
        for (const MessageBox::Shown& b : boxes)
            QCOMPARE(b.kind, MessageBox::Information);
        // Entering must both open TUsuarios and close the login, and a refusal must leave the
        // login open.
        QCOMPARE(entered(*w), enters);
        QCOMPARE(w->isClosed(), enters);
        // QTEST compares against the "remembered" column of the current row.
        QTEST(iniValue(QStringLiteral("VARIABLES"), QStringLiteral("Usuario")), "remembered");
        // Counts only the statements logged since openLogin emptied the log.
        QTEST(int(s.log.take().size()), "statements");
        // The users table still holds only ANA, so none of the quoted inputs changed it.
        QCOMPARE(s.count(QStringLiteral("usuarios")), 1);
    }

    // As the program starts: the window is painted before the database is brought up to date, and a
    // log-in pressed before that brings it up to date first.
    void updateAfterTheFirstPaint_data()
    {
        QTest::addColumn<bool>("pressedAtOnce");
        QTest::newRow("painted, then the update") << false;
        QTest::newRow("Entrar pressed before the first paint") << true;
    }
    void updateAfterTheFirstPaint()
    {
        QFETCH(bool, pressedAtOnce);
        SuiteFixture s;
        QVERIFY(s.ready);
        writeConfig(s, QStringLiteral("EMPRESA"));
        QVERIFY(s.addUser(QStringLiteral("ANA"), QStringLiteral("Clave#1")));
        QVERIFY(s.grant(QStringLiteral("ANA")));
        // The static switch outlives this test, so the guard sets it back even when a QVERIFY
        // returns early.
        TLogin::setUpdateAfterFirstPaint(true);
        const auto reset = qScopeGuard([] { TLogin::setUpdateAfterFirstPaint(false); });
        auto w = std::make_unique<TLogin>();
        QVERIFY(w->initialize());
        // The database is opened with the update, not before the window shows.
        QVERIFY(!w->oAdoDTS->isConnected());
        w->show();
        s.observe(w->oAdoDTS);
        s.log.take();
        QVERIFY(w->isVisible());
        // Nothing has opened yet and there is no ActualizaDB table, so the update has not run at
        // show().
        QVERIFY(WindowOpener::opened().isEmpty());
        QCOMPARE(tablesNamed(s, QStringLiteral("ActualizaDB")), 0);
        if (pressedAtOnce) {
            // Pressing before the first paint makes the log-in bring the database up to date
            // first, so the first logged statement concerns ActualizaDB.
            logIn(*w, QStringLiteral("ANA"), QStringLiteral("Clave#1"));
            const QStringList statements = s.log.take();
            QVERIFY(!statements.isEmpty());
            QVERIFY2(statements.first().contains(QLatin1String("ActualizaDB")),
                     qPrintable(statements.first()));
            QVERIFY(entered(*w));
        } else {
            // QTRY_COMPARE keeps processing events until the paint has led to the update window,
            // or its timeout expires.
            QTRY_COMPARE(WindowOpener::opened(), QStringList{QStringLiteral("TActualiza")});
        }
        // Both paths open the update window exactly once and create the ActualizaDB table.
        QCOMPARE(WindowOpener::opened().count(QStringLiteral("TActualiza")), 1);
        QCOMPARE(tablesNamed(s, QStringLiteral("ActualizaDB")), 1);
        QVERIFY(w->oAdoDTS->isConnected());
        // Painted again, the window does not update twice.
        if (!w->isClosed()) {
            // repaint paints at once, and the short wait lets any queued work run, so a second
            // update would be counted here.
            w->repaint();
            QTest::qWait(50);
            QCOMPARE(WindowOpener::opened().count(QStringLiteral("TActualiza")), 1);
        }
        // Neither path shows a box.
        QCOMPARE(MessageBox::shown().size(), 0);
    }

    // A database that cannot be opened says so in the same words either way; painted first, the window
    // is up before the message.
    void failedConnectionSaysSo_data()
    {
        QTest::addColumn<bool>("afterPaint");
        QTest::newRow("connected before the window shows") << false;
        QTest::newRow("painted first, connected after") << true;
    }
    void failedConnectionSaysSo()
    {
        QFETCH(bool, afterPaint);
        SuiteFixture s;
        QVERIFY(s.ready);
        // NOEXISTE names a database the server does not have, so connecting fails.
        writeConfig(s, QStringLiteral("NOEXISTE"));
        TLogin::setUpdateAfterFirstPaint(afterPaint);
        const auto reset = qScopeGuard([] { TLogin::setUpdateAfterFirstPaint(false); });
        auto w = std::make_unique<TLogin>();
        QVERIFY(w->initialize());
        // Without the after-paint switch the failure happens inside initialize, so a box is
        // already shown; with the switch, none is yet.
        QCOMPARE(MessageBox::shown().isEmpty(), afterPaint);
        w->show();
        // Waiting until the update window opens gives the painted case time to attempt its
        // connection.
        QTRY_COMPARE(WindowOpener::opened().count(QStringLiteral("TActualiza")), 1);
        const QStringList shown = texts(MessageBox::shown());
        QVERIFY(!shown.isEmpty());
        // Every box carries the server's own message naming the database, in both orders.
        for (const QString& text : shown)
            QVERIFY2(text.contains(QLatin1String("Cannot open database \"NOEXISTE\"")), qPrintable(text));
    }

    // The statements of a log-in, in order; the name quoted wherever it goes, trimmed where it is cleared.
    void statementsOfALogIn()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        writeConfig(s, QStringLiteral("EMPRESA"));
        QVERIFY(s.addUser(QStringLiteral("ANA LOPEZ"), QStringLiteral("Clave#1")));
        QVERIFY(s.grant(QStringLiteral("ANA LOPEZ")));
        auto w = openLogin(s);
        // The trailing blank is there on purpose: it shows which statements get the name as typed
        // and which get it trimmed.
        logIn(*w, QStringLiteral("ANA LOPEZ "), QStringLiteral("Clave#1"));
        // The password reaches the server only in its PasswordCodec form.
        const QString enc = PasswordCodec::encode(QStringLiteral("Clave#1"));
        // The order is the attempt check with the system code, the cleanup with the trimmed name,
        // the validation, then the module permission; the leading blanks belong to the expected
        // texts.
        QCOMPARE(s.log.take(), (QStringList{" exec usuariosRevisaIntentos 'ANA LOPEZ ','" + enc + "','US'",
                                            "exec usuariosEliminaTemporalUsuarios 'ANA LOPEZ','US'",
                                            " exec usuariosValidaUsuario 'ANA LOPEZ ','" + enc + "'",
                                            " usuariosPermisoModuloUsuario 'ANA LOPEZ '"}));
        QVERIFY(entered(*w));
        QCOMPARE(MessageBox::shown().size(), 0);
    }

    // A name with a quote is a name like any other, through to the permission check.
    void quotedNameEnters()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        writeConfig(s, QStringLiteral("EMPRESA"));
        QVERIFY(s.addUser(QStringLiteral("O'HARA"), QStringLiteral("Clave#1")));
        QVERIFY(s.grant(QStringLiteral("O'HARA")));
        auto w = openLogin(s);
        // The quote is part of the stored name; entering shows that it reached every statement
        // intact.
        logIn(*w, QStringLiteral("O'HARA"), QStringLiteral("Clave#1"));
        QCOMPARE(MessageBox::shown().size(), 0);
        QVERIFY(entered(*w));
    }

    // The policy's attempts lock the user; while locked even the right password is refused; once the lock
    // time is over the user enters.
    void lockOutAfterThePolicysAttempts()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        writeConfig(s, QStringLiteral("EMPRESA"));
        SuiteFixture::Policy policy;
        // Three attempts and a fifteen-minute lock.
        policy.intentos = 3;
        policy.tiempoDeBloqueo = 15;
        QVERIFY(s.setPolicy(policy));
        QVERIFY(s.addUser(QStringLiteral("ANA"), QStringLiteral("Clave#1")));
        QVERIFY(s.grant(QStringLiteral("ANA")));
        auto w = openLogin(s);
        // The third wrong password locks the user with bloqueadoAhora, and the right password
        // right after is refused with bloqueado.
        const QList<QPair<QString, QStringList>> attempts{{"Mala#1", {incorrecto}},
                                                          {"Mala#2", {incorrecto}},
                                                          {"Mala#3", {bloqueadoAhora}},
                                                          {"Clave#1", {bloqueado}}};
        for (const auto& [password, messages] : attempts) {
            logIn(*w, QStringLiteral("ANA"), password);
            QCOMPARE(texts(MessageBox::takeShown()), messages);
        }
        // Fourteen minutes after kNow is still inside the fifteen-minute lock; sixteen minutes is
        // past it.
        clockNow = kNow.addSecs(14 * 60);
        logIn(*w, QStringLiteral("ANA"), QStringLiteral("Clave#1"));
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{bloqueado});
        clockNow = kNow.addSecs(16 * 60);
        logIn(*w, QStringLiteral("ANA"), QStringLiteral("Clave#1"));
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{});
        QVERIFY(entered(*w));
    }

    void deactivatedAndLockedShowsBothInOrder()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        writeConfig(s, QStringLiteral("EMPRESA"));
        SuiteFixture::Policy policy;
        // Two attempts, so the second wrong try both reports the deactivation and locks the user.
        policy.intentos = 2;
        policy.tiempoDeBloqueo = 15;
        QVERIFY(s.setPolicy(policy));
        // Inactive, with an expiry far ahead so that expiry plays no part.
        QVERIFY(s.addUser(QStringLiteral("ANA"), QStringLiteral("Clave#1"), QDate(2099, 1, 1), false));
        auto w = openLogin(s);
        logIn(*w, QStringLiteral("ANA"), QStringLiteral("Mala"));
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{desactivado});
        logIn(*w, QStringLiteral("ANA"), QStringLiteral("Mala"));
        // Both messages show, the deactivation first and then the lock.
        QCOMPARE(texts(MessageBox::takeShown()), (QStringList{desactivado, bloqueadoAhora}));
        QVERIFY(!w->isClosed());
    }

    // A permission check that fails refuses: the failure is shown and nobody enters.
    void failingPermissionCheckRefuses()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        writeConfig(s, QStringLiteral("EMPRESA"));
        QVERIFY(s.addUser(QStringLiteral("ANA"), QStringLiteral("Clave#1")));
        QVERIFY(s.grant(QStringLiteral("ANA")));
        auto w = openLogin(s);
        // failWhen makes the fixture fail only the permission statement, so the three before it
        // run normally.
        s.log.failWhen = [](const QString& statement) {
            return statement.contains(QStringLiteral("usuariosPermisoModuloUsuario"));
        };
        logIn(*w, QStringLiteral("ANA"), QStringLiteral("Clave#1"));
        const auto boxes = MessageBox::takeShown();
        QCOMPARE(boxes.size(), 1);
        // The failure shows as one Stop box with 2812 in its text, not as an Information refusal.
        QCOMPARE(boxes[0].kind, MessageBox::Stop);
        QVERIFY(boxes[0].text.contains(QStringLiteral("2812")));
        QVERIFY(!w->isClosed());
        QVERIFY(!WindowOpener::opened().contains(QStringLiteral("TUsuarios")));
    }

    // Enter in the password field presses "Entrar"; the main window gets the login's user object.
    void enterInThePasswordFieldEnters()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        writeConfig(s, QStringLiteral("EMPRESA"));
        QVERIFY(s.addUser(QStringLiteral("ANA"), QStringLiteral("Clave#1")));
        QVERIFY(s.grant(QStringLiteral("ANA")));
        auto w = openLogin(s);
        std::shared_ptr<clsUsuario> handed;
        QString title;
        // expect receives the form WindowOpener is asked to open, letting the test read the user
        // object and title that TUsuarios got.
        WindowOpener::expect([&](Form& f) {
            auto& main = dynamic_cast<TUsuarios&>(f);
            handed = main.objUsuario;
            title = main.windowTitle();
        });
        auto* password = w->findChild<QLineEdit*>(QStringLiteral("txtPassword"));
        // The password field masks what is typed.
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        w->findChild<QLineEdit*>(QStringLiteral("txtUsuario"))->setText(QStringLiteral("ANA"));
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral("Clave#1"));
        // Return in the password field acts as a click on Entrar.
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(entered(*w));
        // The main window acts for the user the login recorded in config.ini.
        QVERIFY(handed);
        QCOMPARE(handed->GetUsuario(), QStringLiteral("ANA"));
        QCOMPARE(title, QStringLiteral("Usuarios"));
    }

    // What the start decides from BD: the settings window without any update, or the update and the login.
    void start_data()
    {
        // bd is written to config.ini, with a null text leaving BD out. opened lists the windows
        // asked for, stays tells whether the login remains open, and bdAfter is the BD value
        // afterwards.
        QTest::addColumn<QString>("bd");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<QString>("bdAfter");
        QTest::newRow("company database") << "EMPRESA" << QStringList{"TActualiza"} << true << "EMPRESA";
        // master, an empty BD or a missing BD leads to the settings window TAConfig. The login
        // closes, no update runs, and BD ends as master.
        QTest::newRow("master") << "master" << QStringList{"TAConfig"} << false << "master";
        QTest::newRow("BD empty") << "" << QStringList{"TAConfig"} << false << "master";
        QTest::newRow("BD missing") << QString() << QStringList{"TAConfig"} << false << "master";
    }
    void start()
    {
        QFETCH(QString, bd);
        QFETCH(bool, stays);
        SuiteFixture s;
        QVERIFY(s.ready);
        writeConfig(s, bd);
        auto w = openLogin(s);
        QTEST(WindowOpener::opened(), "opened");
        QCOMPARE(!w->isClosed(), stays);
        QTEST(iniValue(QStringLiteral("CONFIG"), QStringLiteral("BD")), "bdAfter");
        // The update table exists only when the login stays, that is when the update ran.
        QCOMPARE(tablesNamed(s, QStringLiteral("ActualizaDB")), stays ? 1 : 0);
        if (stays) {
            // A login that stays shows the remembered user, the database name and its title.
            QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("txtUsuario"))->text(),
                     QStringLiteral("PREVIO"));
            QCOMPARE(w->findChild<QLabel*>(QStringLiteral("lblempresa"))->text(), QStringLiteral("EMPRESA"));
            QCOMPARE(w->windowTitle(), QStringLiteral("Administración de Usuarios"));
        }
        QCOMPARE(MessageBox::shown().size(), 0);
    }

    // A database that cannot be reached is reported; the window opens all the same and leads to the
    // settings window.
    void unreachableDatabaseStillOpensTheWindow()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        writeConfig(s, QStringLiteral("NOEXISTE"));
        auto w = openLogin(s);
        QVERIFY(!w->isClosed());
        const auto boxes = MessageBox::takeShown();
        QVERIFY(!boxes.isEmpty());
        // The first box names the database that could not be reached.
        QVERIFY(boxes[0].text.contains(QStringLiteral("NOEXISTE")));
        // Cleared so that only what the button opens is checked.
        WindowOpener::clear();
        // Configurar BD opens TAConfig, closes the login and sets BD to master.
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnConfigurarBD")), Qt::LeftButton);
        QCOMPARE(WindowOpener::opened(), QStringList{"TAConfig"});
        QVERIFY(w->isClosed());
        QCOMPARE(iniValue(QStringLiteral("CONFIG"), QStringLiteral("BD")), QStringLiteral("master"));
    }

    void salirCloses()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        writeConfig(s, QStringLiteral("EMPRESA"));
        auto w = openLogin(s);
        WindowOpener::clear();
        // Clicking oBtnBmp1 closes the login without opening any window and leaves BD as written.
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("oBtnBmp1")), Qt::LeftButton);
        QVERIFY(w->isClosed());
        QCOMPARE(WindowOpener::opened(), QStringList{});
        QCOMPARE(iniValue(QStringLiteral("CONFIG"), QStringLiteral("BD")), QStringLiteral("EMPRESA"));
    }

    // Scripts dropped beside the program run once, at the next start, over the login's connection.
    void scriptsRunOnceAtStart()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        writeConfig(s, QStringLiteral("EMPRESA"));
        // Scripts are read from an ActualizaDB folder beside config.ini.
        QVERIFY(QDir(s.fx.workDir()).mkdir(QStringLiteral("ActualizaDB")));
        QFile script(s.fx.workDir() + QStringLiteral("/ActualizaDB/ActualizaDB_001.Sql"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Two batches separated by GO lines; if the script ran twice, the insert would add a
        // second row.
        script.write("create table nuevas (x int)\r\nGO\r\ninsert into nuevas values (1)\r\nGO\r\n");
        script.close();
        // Two starts in a row, the second of which must skip the script already applied.
        for (int run = 0; run < 2; ++run) {
            auto w = openLogin(s);
            QVERIFY(w->isVisible());
        }
        // One row in nuevas shows a single run, and the ActualizaDB table also holds a single row.
        QCOMPARE(s.count(QStringLiteral("nuevas")), 1);
        QCOMPARE(s.count(QStringLiteral("ActualizaDB")), 1);
        QCOMPARE(MessageBox::shown().size(), 0);
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
