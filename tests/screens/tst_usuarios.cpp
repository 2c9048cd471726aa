/*
 * Drives the users window through its buttons, grids and menu against a small database that is
 * built again before each test, and checks what the window shows, asks, runs and writes. `init`
 * creates the fixture and calls `population`. `open` initialises a window, attaches the statement
 * log to its connection, and empties both the log and the `MessageBox` record, so each test sees
 * only what its own clicks cause. Tests pick rows with `selectUser`/`selectProfile`, queue answers
 * with `MessageBox::setNextAnswer`, and install `WindowOpener::expect` callbacks to inspect child
 * windows. They then compare recorded boxes, logged statements, database counts and grid columns.
 * Data-driven tests pass the button to press as a `Click` lambda in their data rows.
 */
#include "domain/clsUsuario.h"
#include "domain/mdlOperacion.h"
#include "reports/frmFiltroBitacoraFecha.h"
#include "reports/frmFiltroBitacoraUsuario.h"
#include "reports/frmReportes.h"
#include "screens/users/frmConfig.h"
#include "screens/users/frmUsuarioDetalle.h"
#include "screens/users/frmUsuarios.h"
#include "screens/users/frmVentanaPendiente.h"
#include "support/SuiteFixture.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/PrintDialog.h"
#include "ui/WindowOpener.h"

#include "support/WindowTests.h"
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

#include <QTest>
#include <QUrl>

using Click = std::function<void(TUsuarios&)>;
// Registers the `std::function` type with the meta-type system, which `QTest::addColumn<Click>`
// and `QFETCH(Click, …)` need in order to store the lambdas in data rows.
Q_DECLARE_METATYPE(Click)

// Receives what the window asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL passed to the handler, in arrival order; `manualOpensItsAddress` expects exactly
    // one.
    QList<QUrl> urls;
public slots:
    // `QDesktopServices::setUrlHandler` calls this slot by the name given as a string, so it must
    // stay a slot named `open`.
    void open(const QUrl& url) { urls << url; }
};

namespace {

using WindowTests::texts;

// Takes a grid and a column number and returns the texts shown in that column; column 1 of the
// users grid holds the same names that `selectUser` reads from model column 0.
const auto column = WindowTests::shownColumn;

// As the user does it: the grid's current row moves to the user named.
void selectUser(TUsuarios& w, const QString& name)
{
    // Moves the current row through the view rather than the data, so the window's row-change
    // handling runs as it would for a mouse click.
    ArrayGrid* g = w.arrayEmpleados;
    // Linear scan of the model rows; the first row whose column 0 equals the name exactly, case
    // included, wins, so "ADMINISTRADOR" never matches "Administrador2".
    for (int p = 0; p < g->model()->rowCount(); ++p)
        if (g->model()->index(p, 0).data().toString() == name) {
            // Setting the current index is what fires the profile reload; the log then shows one
            // `usuariosPerfilesAsignadosAUsuarios` statement.
            g->setCurrentIndex(g->model()->index(p, 0));
            return;
        }
    // QFAIL records the failure and returns only from this helper, so the calling test goes on
    // with whatever row was current.
    QFAIL(qPrintable(QStringLiteral("no row for ") + name));
}

// `row` counts from 1, like the grids' `currentRow()`; 2 gives model row 1. There is no range
// check.
void selectProfile(TUsuarios& w, int row)
{
    ArrayGrid* g = w.arrayPerfiles;
    g->setCurrentIndex(g->model()->index(row - 1, 0));
}

} // namespace

// The main users window driven through its controls on a small suite database: an administrator with
// every permission and a user in each state.
class TestUsuarios : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // Profile ids are returned by the fixture; `removeProfile` uses them to assign profiles to
    // extra users and to build the expected delete statement.
    qlonglong nominaId = 0;
    qlonglong rhId = 0;

    // Seeds one administrator with every option and one user in each state the grid distinguishes:
    // locked, deactivated, expired, with a reason, and locked again. JPEREZ gets both profiles.
    void population()
    {
        QVERIFY(s->setRules(90, 0, 0, 0, 0, 0, 0, 15));
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        // Only the administrator is granted options here; other users get rights only where a test
        // grants them.
        QVERIFY(s->grant(QStringLiteral("ADMINISTRADOR"), SuiteFixture::allOptions()));
        SuiteFixture::User u;
        // A locked user whose name begins like the administrator's, used to check that the button
        // rules do not treat it as the administrator.
        u.name = QStringLiteral("Administrador2");
        u.locked = true;
        QVERIFY(s->addUser(u));
        // Resetting `u` to defaults keeps the previous user's flags from carrying over to the next
        // one.
        u = {};
        u.name = QStringLiteral("AMARTINEZ");
        u.active = false;
        QVERIFY(s->addUser(u));
        u = {};
        u.name = QStringLiteral("CTORRES");
        // The expiry is set relative to today, so CTORRES shows "Expirado" whatever day the suite
        // runs.
        u.expires = QDate::currentDate().addDays(-12);
        QVERIFY(s->addUser(u));
        u = {};
        u.name = QStringLiteral("JPEREZ");
        // This reason is what column 5 shows for JPEREZ instead of a state word.
        u.motivo = QStringLiteral("Cambio de puesto");
        QVERIFY(s->addUser(u));
        u = {};
        u.name = QStringLiteral("RSANCHEZ");
        u.locked = true;
        QVERIFY(s->addUser(u));
        nominaId = s->addProfile(QStringLiteral("Nómina general"), QStringLiteral("NM"));
        rhId = s->addProfile(QStringLiteral("Recursos humanos"), QStringLiteral("RH"));
        // The `sistema` rows supply the system names that the profile grid shows in column 1,
        // NOMINA and RECURSOS HUMANOS.
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('NM', 'NOMINA')")));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('RH', 'RECURSOS HUMANOS')")));
        // Both assignments are needed: tests select the second profile, and `removeProfile`
        // expects one to remain.
        QVERIFY(s->assign(nominaId, QStringLiteral("JPEREZ")));
        QVERIFY(s->assign(rhId, QStringLiteral("JPEREZ")));
    }

    // The window initialised, then watched: every statement of the handlers goes to the log.
    std::unique_ptr<TUsuarios> open()
    {
        // Returns null when `initialize` fails, so callers stop at their `QVERIFY(w)`.
        auto w = std::make_unique<TUsuarios>();
        if (!w->initialize())
            return nullptr;
        // The log is attached only after initialisation, then emptied, so startup statements and
        // startup boxes never reach a test's comparisons.
        s->observe(w->oAdoDTS);
        s->log.take();
        MessageBox::clear();
        return w;
    }

private slots:
    // Runs once per test class, before any test function.
    void initTestCase() { WindowTests::enter(); }
    void init()
    {
        // Clears the shared window-test state, then builds a fresh fixture and repopulates it, so
        // no test sees another's writes.
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        // A fixture that failed to set up stops the test before `population` writes to it.
        QVERIFY(s->ready);
        population();
    }
    void cleanup()
    {
        // Drops pending `WindowOpener` expectations so a callback left unused by one test cannot
        // fire in the next; destroying the fixture follows.
        WindowOpener::clear();
        s.reset();
    }

    // The retired scripts go whatever the letter case of their names and of the folder, from the folder
    // the update reads; other scripts stay.
    void retiredScriptsGoInAnyLetterCase_data()
    {
        // Each row pairs a folder name with one retired script name, both in differing letter
        // case.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("retired");
        QTest::newRow("extension in other case") << "ActualizaDB"
                                                 << "ActualizaDB_BaseA.Sql";
        QTest::newRow("folder in other case") << "actualizadb"
                                              << "ActualizaDB_usuariosEmpleados.sql";
        QTest::newRow("both") << "ACTUALIZADB"
                              << "actualizadb_USUARIOSZK.SQL";
    }
    void retiredScriptsGoInAnyLetterCase()
    {
        QFETCH(QString, folder);
        QFETCH(QString, retired);
        // `mkpath` succeeds when the folder already exists, so a folder left by an earlier row
        // does not stop this one.
        QVERIFY(QDir().mkpath(folder));
        // A retired script and a script that must survive are both created empty; only their names
        // matter.
        for (const QString& f : {retired, QStringLiteral("ActualizaDB_Otro.sql")}) {
            QFile file(folder + QLatin1Char('/') + f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // `initialize` is where the cleanup happens; no statement log is attached, because only
        // the files are checked.
        TUsuarios w;
        QVERIFY(w.initialize());
        // An exact list comparison: the retired script is gone and the other one is untouched.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"ActualizaDB_Otro.sql"});
        // Removes the folder so later rows and tests start without it.
        QVERIFY(QDir(folder).removeRecursively());
    }

    // The window sets up the session: its own connection, the operations module, the session user
    // from config.ini (not the object the opener handed over), the list of every user, the first row's
    // profiles, the menu; and it removes the retired update scripts, nothing else.
    void initialisesTheSession()
    {
        // All three retired scripts plus one other are created, and only the retired ones must
        // vanish.
        QDir().mkpath(QStringLiteral("ActualizaDB"));
        const QStringList retired{"ActualizaDB_BaseA.sql", "ActualizaDB_usuariosEmpleados.sql",
                                  "ActualizaDB_usuariosZK.sql"};
        for (const QString& f : retired + QStringList{"ActualizaDB_Otro.sql"}) {
            QFile file(QStringLiteral("ActualizaDB/") + f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TUsuarios w;
        // An object set before `initialize`, with another user name, to show that initialisation
        // replaces it with one read from config.ini.
        auto handed = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
        handed->SetUsuario(QStringLiteral("OTRO"));
        w.objUsuario = handed;
        QObject cnx;
        // In contrast, a connection object handed in before initialisation must survive unchanged.
        w.oCnx = &cnx;
        QVERIFY(w.initialize());

        // The window's connection is also published as the application-wide data source.
        QCOMPARE(AppData::dataSource(), w.oAdoDTS);
        QVERIFY(w.oAdoDTS->isConnected());
        QVERIFY(qobject_cast<mdlOperacion*>(AppData::object(QStringLiteral("oOperacion"))));
        QCOMPARE(AppData::value(QStringLiteral("cDataBase")).toString(), SuiteFixture::kDatabase);
        QVERIFY(w.objUsuario && w.objUsuario != handed);
        QCOMPARE(w.objUsuario->GetUsuario(), QStringLiteral("ADMINISTRADOR"));
        QCOMPARE(w.oCnx, &cnx);

        // All six users are listed because the default filter, 0, includes inactive users.
        QCOMPARE(column(w.arrayEmpleados, 1), (QStringList{"ADMINISTRADOR", "Administrador2", "AMARTINEZ",
                                                           "CTORRES", "JPEREZ", "RSANCHEZ"}));
        // Rows 3 to 5 (AMARTINEZ, CTORRES, JPEREZ) show their state in column 5, and a stored
        // reason takes the state's place.
        QCOMPARE(column(w.arrayEmpleados, 5).mid(2, 3),
                 (QStringList{"Desactivado", "Expirado", "Cambio de puesto"}));
        // Rows count from 1, so 1 is the first row, ADMINISTRADOR.
        QCOMPARE(w.arrayEmpleados->currentRow(), 1);
        QCOMPARE(w.arrayEmpleados->columns().size(), 7);
        QVERIFY(w.arrayEmpleados->columns()[3].hidden);
        QCOMPARE(w.arrayEmpleados->columns()[5].toolTip, QStringLiteral("Bloqueado por intentos fallidos"));
        QVERIFY(w.arrayEmpleados->hasFilterBar());
        // The administrator's single profile comes from the fixture's `grant`.
        QCOMPARE(w.arrayPerfiles->array().count(), 1); // ADMINISTRADOR's permissions profile
        QCOMPARE(w.lblPerfilAsignadoA->text(), QStringLiteral("Perfil asignado a: ADMINISTRADOR"));
        // With "inactive" checked, `filtro()` is 0; `filterIsKeptAcrossReloads` shows 1 for
        // "active only".
        QVERIFY(w.optInactivos->isChecked());
        QCOMPARE(w.filtro(), 0);
        QVERIFY(MessageBox::shown().isEmpty());

        for (const QString& f : retired)
            QVERIFY2(!QFile::exists(QStringLiteral("ActualizaDB/") + f), qPrintable(f));
        QVERIFY(QFile::exists(QStringLiteral("ActualizaDB/ActualizaDB_Otro.sql")));

        // The menu bar has a single "Archivo" menu: printer setup, security overview, a separator,
        // exit.
        QCOMPARE(w.oMenu->actions().size(), 1);
        QMenu* archivo = w.oMenu->actions()[0]->menu();
        QCOMPARE(w.oMenu->actions()[0]->text(), QStringLiteral("Archivo"));
        QCOMPARE(archivo->actions().size(), 4);
        QCOMPARE(archivo->actions()[0]->text(), QStringLiteral("&Configurar Impresora"));
        QCOMPARE(archivo->actions()[1]->text(), QStringLiteral("&Panorama de seguridad"));
        QVERIFY(archivo->actions()[2]->isSeparator());
        QCOMPARE(archivo->actions()[3]->text(), QStringLiteral("&Salir"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Usuarios"));
        QCOMPARE(w.backgroundImage(), QStringLiteral("fondousuarios"));
    }

    // The permissions of the logged-in user enable the guarded buttons; a missing one disables them.
    void permissions_data()
    {
        QTest::addColumn<QStringList>("granted");
        QTest::addColumn<QStringList>("disabled");
        // The seven buttons guarded by options; the names are kept as the window spells them.
        const QStringList guarded{"btnAgregarUsuario", "btnModificarUsuario", "btnEliminarUsuario",
                                  "btnAgregarP",       "btnElimiarPerfil",    "btnReportes",
                                  "btnConfiguracion"};
        // With no options granted, every guarded button is disabled.
        QTest::newRow("none") << QStringList{} << guarded;
        QTest::newRow("all") << SuiteFixture::allOptions() << QStringList{};
        // Each "without" row drops one option, and only its buttons must turn off; B4 guards two
        // buttons, adding and removing a profile.
        QTest::newRow("without B1") << QStringList{"B2", "B3", "B4", "R1", "C1"}
                                    << QStringList{"btnAgregarUsuario"};
        QTest::newRow("without B2") << QStringList{"B1", "B3", "B4", "R1", "C1"}
                                    << QStringList{"btnModificarUsuario"};
        QTest::newRow("without B3") << QStringList{"B1", "B2", "B4", "R1", "C1"}
                                    << QStringList{"btnEliminarUsuario"};
        QTest::newRow("without B4") << QStringList{"B1", "B2", "B3", "R1", "C1"}
                                    << QStringList{"btnAgregarP", "btnElimiarPerfil"};
        QTest::newRow("without R1") << QStringList{"B1", "B2", "B3", "B4", "C1"}
                                    << QStringList{"btnReportes"};
        QTest::newRow("without C1") << QStringList{"B1", "B2", "B3", "B4", "R1"}
                                    << QStringList{"btnConfiguracion"};
    }
    void permissions()
    {
        QFETCH(QStringList, granted);
        QFETCH(QStringList, disabled);
        // The session user is JPEREZ, whose profiles of other systems hold nothing of this one.
        s->fx.writeConfig(SuiteFixture::kDatabase, QStringLiteral("[VARIABLES]\nUsuario=JPEREZ\n"));
        // The "none" row grants nothing at all.
        if (!granted.isEmpty())
            QVERIFY(s->grant(QStringLiteral("JPEREZ"), granted));
        auto w = open();
        QVERIFY(w);
        // Profile removal also needs a current row with profiles, so selecting JPEREZ isolates the
        // permission as the only cause.
        selectUser(*w, QStringLiteral("JPEREZ")); // a row with profiles, so removal could be allowed
        for (const char* name : {"btnAgregarUsuario", "btnModificarUsuario", "btnEliminarUsuario",
                                 "btnAgregarP", "btnElimiarPerfil", "btnReportes", "btnConfiguracion"}) {
            auto* b = w->findChild<QPushButton*>(QLatin1String(name));
            QVERIFY2(b, name);
            // Checks enabled state both ways: a button that should be off but is on fails, and the
            // reverse fails too.
            QVERIFY2(b->isEnabled() == !disabled.contains(QLatin1String(name)), name);
        }
        // Buttons no permission guards stay available.
        QVERIFY(w->BtnPerfiles->isEnabled());
        QVERIFY(w->btnBitacora->isEnabled());
    }

    // Activar, Desactivar and Desbloquear follow the current row.
    void buttonsFollowTheRow_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("activar");
        QTest::addColumn<bool>("desactivar");
        QTest::addColumn<bool>("desbloquear");
        // The administrator row hides all three state buttons.
        QTest::newRow("the administrator") << "ADMINISTRADOR" << false << false << false;
        // Only "Desbloquear" shows for this locked user, while RSANCHEZ, also locked, shows
        // "Desactivar" too.
        QTest::newRow("a name beginning like it, locked") << "Administrador2" << false << false << true;
        QTest::newRow("deactivated") << "AMARTINEZ" << true << false << false;
        QTest::newRow("expired") << "CTORRES" << true << false << false;
        QTest::newRow("active") << "JPEREZ" << false << true << false;
        QTest::newRow("locked") << "RSANCHEZ" << false << true << true;
    }
    void buttonsFollowTheRow()
    {
        QFETCH(QString, user);
        auto w = open();
        QVERIFY(w);
        // RSANCHEZ shows "Desactivar" and "Desbloquear", and AMARTINEZ then shows only "Activar".
        // Each of the three buttons has therefore been shown and hidden once before the row under
        // test, so a visibility that fails to update would be caught.
        selectUser(*w, QStringLiteral("RSANCHEZ")); // start from the opposite of most rows
        selectUser(*w, QStringLiteral("AMARTINEZ"));
        selectUser(*w, user);
        // `QTEST` compares with the data column of the given name; visibility is read from
        // `isHidden`, not from being enabled.
        QTEST(!w->btnActivarUsuario->isHidden(), "activar");
        QTEST(!w->btnDesactivar->isHidden(), "desactivar");
        QTEST(!w->btnDesbloquea->isHidden(), "desbloquear");
        // The label follows the row as well.
        QCOMPARE(w->lblPerfilAsignadoA->text(), QStringLiteral("Perfil asignado a: ") + user);
    }

    // Moving to a user shows its profiles; a filter that leaves no user leaves no action to take, and the
    // profile grid and its label keep what they showed.
    void profilesAndEmptyGrid()
    {
        auto w = open();
        QVERIFY(w);
        selectUser(*w, QStringLiteral("JPEREZ"));
        // Moving to a row runs exactly one statement, with a leading space, and quotes the user
        // name.
        QCOMPARE(s->log.take(), QStringList{" exec usuariosPerfilesAsignadosAUsuarios 'JPEREZ'"});
        QCOMPARE(column(w->arrayPerfiles, 1), (QStringList{"NOMINA", "RECURSOS HUMANOS"}));
        QCOMPARE(column(w->arrayPerfiles, 3), (QStringList{"Nómina general", "Recursos humanos"}));
        // Column 1 of the profile grid carries a ten-digit picture.
        QCOMPARE(w->arrayPerfiles->columns()[1].picture, QStringLiteral("9999999999"));
        QVERIFY(w->btnElimiarPerfil->isEnabled());

        // A filter that matches nobody leaves no current row, and `currentRow()` reports 0.
        w->arrayEmpleados->setFilterText(1, QStringLiteral("NADIE"));
        QCOMPARE(w->arrayEmpleados->currentRow(), 0);
        // The profile grid and its label keep JPEREZ's data instead of being cleared.
        QCOMPARE(column(w->arrayPerfiles, 3), (QStringList{"Nómina general", "Recursos humanos"}));
        QCOMPARE(w->lblPerfilAsignadoA->text(), QStringLiteral("Perfil asignado a: JPEREZ"));
        // Every action that needs a selected row is disabled, while adding a user stays possible.
        for (QPushButton* b :
             {static_cast<QPushButton*>(w->btnModificarUsuario),
              static_cast<QPushButton*>(w->btnEliminarUsuario), static_cast<QPushButton*>(w->btnAgregarP),
              static_cast<QPushButton*>(w->btnElimiarPerfil), static_cast<QPushButton*>(w->btnDesactivar),
              static_cast<QPushButton*>(w->btnActivarUsuario), static_cast<QPushButton*>(w->btnDesbloquea)})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(w->btnAgregarUsuario->isEnabled());
        // Clicking a disabled button does nothing in Qt, so no box and no window may appear.
        w->btnEliminarUsuario->click();
        w->btnModificarUsuario->click();
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(WindowOpener::opened().isEmpty());

        // Clearing the filter brings back a current row and re-enables the row actions.
        w->arrayEmpleados->setFilterText(1, QString());
        QVERIFY(w->arrayEmpleados->currentRow() > 0);
        QVERIFY(w->btnModificarUsuario->isEnabled());
    }

    // A database without users: the window opens with an empty list, and nothing is allowed.
    void emptyList()
    {
        // Deleting every user also removes the administrator, so the session user has no options
        // left.
        QVERIFY(s->exec(QStringLiteral("delete from usuarios")));
        auto w = open();
        QVERIFY(w);
        QCOMPARE(w->arrayEmpleados->array().count(), 0);
        QVERIFY(!w->btnModificarUsuario->isEnabled());
        // Even adding a user is off, since no option can be found for the session user.
        QVERIFY(!w->btnAgregarUsuario->isEnabled());
        // Checking times on an empty list must not show a message.
        w->btnVerificarTiempo->click();
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // A database that cannot be reached: the failure is shown once and every guarded action is off.
    void unreachableDatabase()
    {
        // Points the configuration at a database name the server does not have.
        s->fx.writeConfig(QStringLiteral("NOEXISTE"), QStringLiteral("[VARIABLES]\nUsuario=ADMINISTRADOR\n"));
        TUsuarios w;
        // `initialize` still returns true; the failure is reported, not returned.
        QVERIFY(w.initialize());
        const auto boxes = MessageBox::takeShown();
        // Exactly one box, of the Stop kind, so the error is not repeated per failing step.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, MessageBox::Stop);
        QVERIFY(!w.btnAgregarUsuario->isEnabled());
        QVERIFY(!w.btnConfiguracion->isEnabled());
        QVERIFY(!w.btnReportes->isEnabled());
    }

    // Deactivate, activate and unlock: asked first, one procedure call, its message, and the list reloaded
    // with the same filter, back on its first row; no audit row.
    void stateChanges_data()
    {
        QTest::addColumn<Click>("click");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("questionKind");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("done");
        // The checking query counts the row in its changed state: 0 before the change, 1 after.
        QTest::addColumn<QString>("check"); // a query whose answer is "1" once the change is made
        // The question texts are compared exactly, including leading spaces, the `\r` separators
        // and differing punctuation.
        QTest::newRow("deactivate") << Click([](TUsuarios& w) { w.btnDesactivar->click(); }) << "JPEREZ"
                                    << " \rSeguro que desea desactivar al usuario 'JPEREZ'"
                                    << int(MessageBox::QuestionYesDefault)
                                    << " exec usuariosDesactivar 'JPEREZ'"
                                    << "Usuario Desactivado"
                                    << "select count(*) from usuarios where usuario='JPEREZ' and activo=0";
        QTest::newRow("activate") << Click([](TUsuarios& w) { w.btnActivarUsuario->click(); }) << "AMARTINEZ"
                                  << "\r¿Seguro que desea activar al usuario: 'AMARTINEZ'?"
                                  << int(MessageBox::QuestionYesDefault)
                                  << " exec usuariosActivar 'AMARTINEZ'"
                                  << "Usuario Activado"
                                  << "select count(*) from usuarios where usuario='AMARTINEZ' and activo=1";
        QTest::newRow("unlock") << Click([](TUsuarios& w) { w.btnDesbloquea->click(); }) << "RSANCHEZ"
                                << "El usuario fue bloqueado por llegar al límite de intentos fallidos de "
                                   "registro.\r¿Seguro que desea desbloquear al usuario 'RSANCHEZ'?"
                                << int(MessageBox::QuestionYesDefault)
                                << " exec usuariosDesbloquear 'RSANCHEZ'"
                                << "Usuario Desbloqueado"
                                << "select count(*) from usuarios where usuario='RSANCHEZ' and "
                                   "bloqueadoPorIntentos='0'";
    }
    void stateChanges()
    {
        QFETCH(Click, click);
        QFETCH(QString, user);
        QFETCH(QString, question);
        QFETCH(int, questionKind);
        QFETCH(QString, statement);
        QFETCH(QString, done);
        QFETCH(QString, check);
        auto w = open();
        QVERIFY(w);

        // No: nothing runs.
        selectUser(*w, user);
        // Discards the statement that selecting the row logged, so that only the click's
        // statements remain.
        s->log.take();
        // Answering No must leave both the log and the table unchanged.
        MessageBox::setNextAnswer(MessageBox::No);
        click(*w);
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{question});
        QVERIFY(s->log.take().isEmpty());
        QCOMPARE(s->scalar(check).toInt(), 0);

        // Yes.
        MessageBox::setNextAnswer(MessageBox::Yes);
        click(*w);
        const auto boxes = MessageBox::takeShown();
        QCOMPARE(texts(boxes), (QStringList{question, done}));
        QCOMPARE(int(boxes[0].kind), questionKind);
        // The order is the state procedure, then the lock check, then the reload with an empty
        // search and filter 0; anything after the reload is not compared.
        QCOMPARE(s->log.take().mid(0, 3),
                 (QStringList{statement, "exec userRevisaBloqueos ", " exec usuariosListaInicial '', 0"}));
        QCOMPARE(s->scalar(check).toInt(), 1);
        // The reload puts the grid back on its first row, so the label names ADMINISTRADOR again.
        QCOMPARE(w->arrayEmpleados->currentRow(), 1);
        QCOMPARE(w->lblPerfilAsignadoA->text(), QStringLiteral("Perfil asignado a: ADMINISTRADOR"));
        // State changes write no audit rows, unlike deletions and profile removals.
        QCOMPARE(s->count(QStringLiteral("bitacora")), 0);
    }

    // A failing change says so and leaves the list as it was; a user deleted elsewhere meanwhile is
    // refused by the procedure the same way.
    void stateChangeFailure_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deactivate") << "JPEREZ"
                                    << "usuariosDesactivar" << false;
        QTest::newRow("activate") << "AMARTINEZ"
                                  << "usuariosActivar" << false;
        QTest::newRow("unlock") << "RSANCHEZ"
                                << "usuariosDesbloquear" << false;
        // The empty procedure name means no statement is forced to fail; the user is deleted
        // directly so that the deactivation procedure itself refuses.
        QTest::newRow("deactivate a user deleted meanwhile") << "JPEREZ"
                                                             << "" << true;
    }
    void stateChangeFailure()
    {
        QFETCH(QString, user);
        QFETCH(QString, procedure);
        QFETCH(bool, deleted);
        auto w = open();
        QVERIFY(w);
        selectUser(*w, user);
        // The grid as shown before the click, to check that nothing reloads.
        const QStringList listed = column(w->arrayEmpleados, 1);
        const QString stored = QStringLiteral("select activo, bloqueadoPorIntentos from usuarios");
        // The deletion goes straight to the database, so the window still lists JPEREZ.
        if (deleted)
            QVERIFY(s->exec(QStringLiteral("usuariosEliminaUsuario ") + Sql::quote(user)));
        else
            s->log.failWhen = [procedure](const QString& st) { return st.contains(procedure); };
        // Snapshot of every user's state, taken after any deletion, to prove the click changed
        // nothing.
        const auto before = s->table(stored);
        s->log.take();
        // Deactivation is the default, which also covers the deleted-user row whose procedure name
        // is empty.
        QPushButton* button = w->btnDesactivar;
        if (procedure == QLatin1String("usuariosActivar"))
            button = w->btnActivarUsuario;
        else if (procedure == QLatin1String("usuariosDesbloquear"))
            button = w->btnDesbloquea;
        QVERIFY(button->isEnabled() && !button->isHidden());
        button->click();
        // Only the last box is checked, after whatever question came first.
        QCOMPARE(texts(MessageBox::takeShown()).last(), QStringLiteral("El cambio no pudo realizarse"));
        // No reload follows a failed change.
        QCOMPARE(s->log.starting(QStringLiteral("exec usuariosListaInicial")).size(), 0);
        QCOMPARE(column(w->arrayEmpleados, 1), listed);
        // The grid's current row still gives the selected user.
        QCOMPARE(w->arrayEmpleados->GetValue(1).toString(), user);
        QCOMPARE(s->table(stored), before);
    }

    // "Ver solo activos" lists the active users and every reload after an action keeps it.
    void filterIsKeptAcrossReloads()
    {
        auto w = open();
        QVERIFY(w);
        // "Active only" sets filter 1 and drops the deactivated and expired users; locked users
        // are still listed.
        w->optActivos->click();
        QVERIFY(w->optActivos->isChecked());
        QCOMPARE(w->filtro(), 1);
        QCOMPARE(column(w->arrayEmpleados, 1),
                 (QStringList{"ADMINISTRADOR", "Administrador2", "JPEREZ", "RSANCHEZ"}));
        selectUser(*w, QStringLiteral("JPEREZ"));
        s->log.take();
        MessageBox::setNextAnswer(MessageBox::Yes);
        w->btnDesactivar->click();
        // The reload after deactivating passes filter 1, so JPEREZ disappears from the list rather
        // than showing as inactive.
        QCOMPARE(s->log.starting(QStringLiteral("exec usuariosListaInicial")),
                 QStringList{" exec usuariosListaInicial '', 1"});
        QCOMPARE(column(w->arrayEmpleados, 1), (QStringList{"ADMINISTRADOR", "Administrador2", "RSANCHEZ"}));
        s->log.take();
        // The time check reloads with the same filter.
        w->btnVerificarTiempo->click();
        QCOMPARE(s->log.starting(QStringLiteral("exec usuariosListaInicial")),
                 QStringList{" exec usuariosListaInicial '', 1"});
        w->optInactivos->click();
        // Switching back to "inactive" restores all six users.
        QCOMPARE(w->arrayEmpleados->array().count(), 6);
    }

    // Deleting: asked with No as the default, the administrator refused after the question, the user
    // deleted through its own record; the audit row is the administrator's and names the deleted user.
    void deleteUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("answer");
        // Boxes expected after the question; the question itself is checked separately.
        QTest::addColumn<QStringList>("messages"); // after the question
        QTest::addColumn<bool>("deleted");
        QTest::newRow("no") << "JPEREZ" << int(MessageBox::No) << QStringList{} << false;
        QTest::newRow("yes") << "JPEREZ" << int(MessageBox::Yes) << QStringList{"Datos Eliminados"} << true;
        // The administrator is refused only after the user has answered Yes.
        QTest::newRow("the administrator")
            << "ADMINISTRADOR" << int(MessageBox::Yes)
            << QStringList{"El usuario ADMINISTRADOR no puede ser borrado."} << false;
        // RSANCHEZ is the last row, so deleting it checks that the grid does not stay on a row
        // that no longer exists.
        QTest::newRow("the last row")
            << "RSANCHEZ" << int(MessageBox::Yes) << QStringList{"Datos Eliminados"} << true;
    }
    void deleteUser()
    {
        QFETCH(QString, user);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, deleted);
        auto w = open();
        QVERIFY(w);
        selectUser(*w, user);
        s->log.take();
        MessageBox::setNextAnswer(MessageBox::Answer(answer));
        w->btnEliminarUsuario->click();
        const auto boxes = MessageBox::takeShown();
        // Deletion asks with No as the default, unlike the state changes.
        QCOMPARE(boxes[0].kind, MessageBox::QuestionNoDefault);
        QCOMPARE(boxes[0].text, QStringLiteral("¿Seguro que desea eliminar el usuario?"));
        QCOMPARE(texts(boxes).mid(1), messages);
        // The user's row must be gone or still present according to the `deleted` column.
        QCOMPARE(s->scalar(QStringLiteral("select count(*) from usuarios where usuario=") + Sql::quote(user))
                     .toInt(),
                 deleted ? 0 : 1);
        QCOMPARE(column(w->arrayEmpleados, 1).contains(user), !deleted);
        if (deleted) {
            QCOMPARE(s->log.starting(QStringLiteral("usuariosEliminaUsuario")),
                     QStringList{"usuariosEliminaUsuario " + Sql::quote(user)});
            // The audit row gives the action code B3, the deleted user, the session user as actor,
            // and "US".
            QCOMPARE(s->audit(), (QList<QStringList>{{"B", "B3", user, "ADMINISTRADOR", "US"}}));
            // After deletion the grid returns to its first row.
            QCOMPARE(w->arrayEmpleados->currentRow(), 1);
        } else {
            QVERIFY(s->log.starting(QStringLiteral("usuariosEliminaUsuario")).isEmpty());
            QCOMPARE(s->count(QStringLiteral("bitacora")), 0);
        }
        // The session user is never replaced by the user acted on.
        QCOMPARE(w->objUsuario->GetUsuario(), QStringLiteral("ADMINISTRADOR"));
    }

    // Deleted by someone else meanwhile: the refusal is shown, nothing claims success, the list reloads.
    void deleteUserDeletedMeanwhile()
    {
        auto w = open();
        QVERIFY(w);
        selectUser(*w, QStringLiteral("JPEREZ"));
        // Removed with the same procedure the window uses, so the window's own call then finds
        // nothing to delete.
        QVERIFY(s->exec(QStringLiteral("usuariosEliminaUsuario 'JPEREZ'")));
        MessageBox::setNextAnswer(MessageBox::Yes);
        w->btnEliminarUsuario->click();
        const auto boxes = MessageBox::takeShown();
        // The question and one Stop box; no "Datos Eliminados" message.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].kind, MessageBox::Stop);
        QCOMPARE(s->count(QStringLiteral("bitacora")), 0);
        // The list is reloaded even though the deletion failed.
        QVERIFY(!column(w->arrayEmpleados, 1).contains(QStringLiteral("JPEREZ")));
    }

    // Removing a profile: the statement, the message with upper-cased names, the audit row signed by the
    // administrator and naming the user, the profiles read again.
    void removeProfile_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("fail");
        QTest::newRow("removed") << "JPEREZ" << false;
        // A name containing a quote checks that the statement and the count queries quote it.
        QTest::newRow("a quote in the name") << "O'HARA" << false;
        QTest::newRow("failure") << "JPEREZ" << true;
    }
    void removeProfile()
    {
        QFETCH(QString, user);
        QFETCH(bool, fail);
        // Users other than JPEREZ are created here and given the same two profiles.
        if (user != QLatin1String("JPEREZ")) {
            QVERIFY(s->addUser(user));
            QVERIFY(s->assign(nominaId, user));
            QVERIFY(s->assign(rhId, user));
        }
        auto w = open();
        QVERIFY(w);
        selectUser(*w, user);
        // The second profile, RECURSOS HUMANOS, whose id is `rhId`.
        selectProfile(*w, 2);
        if (fail)
            s->log.failWhen = [](const QString& st) { return st.contains(QLatin1String("Delete from")); };
        s->log.take();
        MessageBox::setNextAnswer(MessageBox::Yes);
        w->btnElimiarPerfil->click();
        const auto boxes = MessageBox::takeShown();
        QCOMPARE(boxes[0].kind, MessageBox::QuestionYesDefault);
        QCOMPARE(boxes[0].text, QStringLiteral("Seguro que desea eliminar el perfil"));
        // The expected text is exact: a leading space, two spaces before "and", the id formatted
        // by `picture8`, and the quoted user.
        const QString statement = QStringLiteral(" Delete from perfil_usuarios where idPerfil= ") +
                                  Values::picture8(rhId) + QStringLiteral("  and usuario= ") +
                                  Sql::quote(user);
        // The log was emptied just before the click, so the delete is the first statement.
        QCOMPARE(s->log.statements.first(), statement);
        if (fail) {
            // On failure the message names the profile, there is no audit row, and both
            // assignments remain.
            QCOMPARE(texts(boxes).mid(1), QStringList{"El perfil RECURSOS HUMANOS no pudo ser eliminado. "});
            QCOMPARE(s->count(QStringLiteral("bitacora")), 0);
            QCOMPARE(s->count(QStringLiteral("perfil_usuarios where usuario=") + Sql::quote(user)), 2);
            return;
        }
        QCOMPARE(texts(boxes).mid(1),
                 QStringList{"El perfil RECURSOS HUMANOS fue eliminado del usuario " + user.toUpper()});
        // The audit row uses B4, the same option that guards the button.
        QCOMPARE(s->audit(), (QList<QStringList>{{"B", "B4", user, "ADMINISTRADOR", "US"}}));
        QCOMPARE(column(w->arrayPerfiles, 3), QStringList{"Nómina general"});
        QCOMPARE(s->count(QStringLiteral("perfil_usuarios where usuario=") + Sql::quote(user)), 1);
        // The profiles are read again, leaving the one that remains as the current row.
        QVERIFY(w->arrayPerfiles->currentRow() == 1);
    }

    // The new and edit windows get the session's object and what identifies the user; the list is read
    // again after each.
    void opensTheDetailWindow_data()
    {
        QTest::addColumn<Click>("click");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("id");
        // A new user is opened with an empty id; editing passes the selected user's name.
        QTest::newRow("new") << Click([](TUsuarios& w) { w.btnAgregarUsuario->click(); }) << "Nuevo"
                             << "";
        QTest::newRow("edit") << Click([](TUsuarios& w) { w.btnModificarUsuario->click(); }) << "Modificar"
                              << "CTORRES";
    }
    void opensTheDetailWindow()
    {
        QFETCH(Click, click);
        auto w = open();
        QVERIFY(w);
        selectUser(*w, QStringLiteral("CTORRES"));
        QObject cnx;
        w->oCnx = &cnx;
        bool seen = false;
        // Runs on the window the click opens, before the click returns; `QTEST` inside the lambda
        // reads the current data row.
        WindowOpener::expect([&](Form& f) {
            auto* d = qobject_cast<TUsuarioDetalle*>(&f);
            QVERIFY(d);
            seen = true;
            QTEST(d->tipo, "tipo");
            QTEST(d->IdUsuario, "id");
            // The child gets the same shared object, not a copy, and the connection set above.
            QCOMPARE(d->objUsuario, w->objUsuario);
            QCOMPARE(d->oCnx, &cnx);
        });
        s->log.take();
        click(*w);
        QVERIFY(seen);
        // Exactly one reload after the detail window returns, leaving the first row current.
        QCOMPARE(s->log.starting(QStringLiteral("exec usuariosListaInicial")).size(), 1);
        QCOMPARE(w->arrayEmpleados->currentRow(), 1);
    }

    // The fault this guards against: once a user had been created, later audit rows carried that user's
    // name instead of the administrator's.
    void auditRowsKeepTheActorAfterCreatingAUser()
    {
        auto w = open();
        QVERIFY(w);
        // Fills the new-user form and saves it from inside the open call, as a user would.
        WindowOpener::expect([](Form& f) {
            auto& d = static_cast<TUsuarioDetalle&>(f);
            d.txtUsuario->setText(QStringLiteral("NUEVO1"));
            d.txtDescripcion->setText(QStringLiteral("Usuario nuevo"));
            d.txtPassword->setText(QStringLiteral("Nuevo#2025"));
            d.txtConfirmacion->setText(QStringLiteral("Nuevo#2025"));
            d.btnGuardarU->click();
        });
        w->btnAgregarUsuario->click();
        // The new user shows up after the reload.
        QVERIFY(column(w->arrayEmpleados, 1).contains(QStringLiteral("NUEVO1")));
        selectUser(*w, QStringLiteral("JPEREZ"));
        // Removes NOMINA from JPEREZ, which produces a second audit row.
        selectProfile(*w, 1);
        MessageBox::setNextAnswer(MessageBox::Yes);
        w->btnElimiarPerfil->click();
        // Both rows are signed by ADMINISTRADOR: B1 names the created user and B4 names JPEREZ.
        QCOMPARE(s->audit(), (QList<QStringList>{{"B", "B1", "NUEVO1", "ADMINISTRADOR", "US"},
                                                 {"B", "B4", "JPEREZ", "ADMINISTRADOR", "US"}}));
        QCOMPARE(w->objUsuario->GetUsuario(), QStringLiteral("ADMINISTRADOR"));
    }

    // The audit-log windows and the reports menu open with the session handed over, and read their lists.
    void opensTheReportWindows_data()
    {
        QTest::addColumn<Click>("click");
        QTest::addColumn<QString>("window");
        QTest::newRow("audit by date")
            << Click([](TUsuarios& w) { w.btnBitacora->click(); }) << "TFiltroBitacoraFecha";
        QTest::newRow("audit by user")
            << Click([](TUsuarios& w) { w.btnBitacoraUsuario->click(); }) << "TFiltroBitacoraUsuario";
        QTest::newRow("reports") << Click([](TUsuarios& w) { w.btnReportes->click(); }) << "TReportes";
    }
    void opensTheReportWindows()
    {
        QFETCH(Click, click);
        QFETCH(QString, window);
        auto w = open();
        QVERIFY(w);
        // Discards windows recorded during opening, so only the click's window is compared.
        WindowOpener::takeOpened();
        std::shared_ptr<clsUsuario> handed;
        WindowOpener::expect([&](Form& f) {
            // Each window type keeps the session object in a differently named field.
            if (auto* r = qobject_cast<TReportes*>(&f))
                handed = r->objUsuario;
            else if (auto* d = qobject_cast<TFiltroBitacoraFecha*>(&f))
                handed = d->objusuario;
            else if (auto* u = qobject_cast<TFiltroBitacoraUsuario*>(&f))
                handed = u->objusuario;
        });
        click(*w);
        // Pointer equality: the same session object is handed over.
        QCOMPARE(handed, w->objUsuario);
        // Exactly one window is opened, identified by its class name.
        QCOMPARE(WindowOpener::takeOpened(), QStringList{window});
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void opensThePolicyWindowWithTheSession()
    {
        auto w = open();
        QVERIFY(w);
        bool seen = false;
        WindowOpener::expect([&](Form& f) {
            // The configuration button must open a `TConfig` that receives the session object.
            auto* c = qobject_cast<TConfig*>(&f);
            QVERIFY(c);
            seen = true;
            QCOMPARE(c->objusuario, w->objUsuario);
        });
        w->btnConfiguracion->click();
        QVERIFY(seen);
    }

    void manualOpensItsAddress()
    {
        auto w = open();
        QVERIFY(w);
        UrlCatcher catcher;
        // Routes https links to the catcher instead of a browser; the handler is removed straight
        // away, before `catcher` is destroyed.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        w->oBtnBmp1->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls.size(), 1);
        QVERIFY(catcher.urls[0].isValid());
        // Only the path's ending is checked, not the host.
        QVERIFY(catcher.urls[0].path().endsWith(QLatin1String("/ManualControlDeUsuarios.pdf")));
    }

    void menuPrinterAndExit()
    {
        auto w = open();
        QVERIFY(w);
        // Shown first, so the exit action has an open window to close.
        w->show();
        w->mnuImpresora->trigger();
        // The printer action shows exactly one print dialog with this title.
        const auto dialogs = PrintDialog::takeShown();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("Configurar Impresora"));
        w->mnuSalir->trigger();
        QVERIFY(w->isClosed());
    }
};

// Creates the application object and runs every private slot; the `.moc` include is needed because
// both `Q_OBJECT` classes are declared in this file.
QTEST_MAIN(TestUsuarios)
#include "tst_usuarios.moc"
