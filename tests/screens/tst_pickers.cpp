/*
 * Qt Test cases for the three picker windows (TBusPerfil, TBusPerfiles and TBusEmpresas) and for
 * how the user window opens one of them, run against a suite database that init builds fresh for
 * every test. init resets the window state, makes and publishes a SuiteFixture, adds three systems
 * and five profiles, and then drains the statement log. After that, each test's log holds only
 * what its own clicks and keys sent. Tests drive a window through its buttons, mouse and keys.
 * They then compare the statements in s->log, the grid contents, the message boxes taken from
 * MessageBox, and the rows stored in perfil_usuarios and the audit table. cleanup drops pending
 * WindowOpener expectations before the fixture goes, so a callback left by one test never reaches
 * the next.
 */
#include "domain/clsUsuario.h"
#include "screens/pickers/frmBusEmpresas.h"
#include "screens/pickers/frmBusPerfil.h"
#include "screens/pickers/frmBusPerfiles.h"
#include "screens/users/frmUsuarios.h"
#include "support/SuiteFixture.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/PickerForm.h"
#include "ui/WindowOpener.h"

#include "support/WindowTests.h"

#include <QTest>

namespace {

using WindowTests::texts;

// column(grid, n) gives the texts a grid shows in column n, counted from 1 as in selectRow;
// column(w.arrayEmpleados, 2) is compared with profile descriptions.
const auto column = WindowTests::shownColumn;

// The window's own current row moves to the row showing `text` in column `col`.
void selectRow(ArrayGrid* g, int col, const QString& text)
{
    // Columns are counted from 1, hence col - 1. The text is trimmed, so padded cells still match.
    // The first matching row wins when two rows show the same text.
    for (int p = 0; p < g->model()->rowCount(); ++p)
        if (g->model()->index(p, col - 1).data().toString().trimmed() == text) {
            g->setCurrentIndex(g->model()->index(p, col - 1));
            return;
        }
    // QFAIL returns from this helper only: the failure is recorded and the calling test carries on
    // from the next line.
    QFAIL(qPrintable(QStringLiteral("no row for ") + text));
}

} // namespace

// The pickers on a small suite database: profiles of several systems, companies with missing values.
class TestPickers : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // Ids returned by addProfile in population. A zero left here means the insert failed, which
    // the QVERIFY at the end of population catches.
    qlonglong nomina = 0, nomina2 = 0, portal = 0, portal2 = 0, usuarios = 0;

    void population()
    {
        // ADMINISTRADOR is the session user that busPerfiles signs in with. The audit rows name
        // this user as the signer.
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('US', 'CONTROL DE USUARIOS')")));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('NM', 'NOMINA')")));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('TP', 'PORTAL DEL TRABAJADOR')")));
        // Insertion order sets the unsorted row order the tests expect. The order is US, NM, TP,
        // NM, TP. So "PORTAL OPERATIVOS" comes before "PORTAL GERENTES", and NOMINA GENERAL is
        // array row 2.
        usuarios = s->addProfile(QStringLiteral("ADMINISTRADOR DE USUARIOS"), QStringLiteral("US"));
        nomina = s->addProfile(QStringLiteral("NOMINA GENERAL"), QStringLiteral("NM"));
        portal = s->addProfile(QStringLiteral("PORTAL OPERATIVOS"), QStringLiteral("TP"));
        nomina2 = s->addProfile(QStringLiteral("NOMINA CONSULTA"), QStringLiteral("NM"));
        portal2 = s->addProfile(QStringLiteral("PORTAL GERENTES"), QStringLiteral("TP"));
        QVERIFY(usuarios && nomina && portal && nomina2 && portal2);
    }

private slots:
    void initTestCase() { WindowTests::enter(); }
    void init()
    {
        // Order matters here. The fixture is published before population, and its log is drained
        // last, so setup statements never appear in a test's comparison.
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        s->publish();
        population();
        s->log.take();
    }
    void cleanup()
    {
        // Expectations are cleared before the fixture is dropped, so a callback waiting for a
        // window the test never opened is not carried into the next test.
        WindowOpener::clear();
        s.reset();
    }

    // ---- TBusPerfil ----

    void busPerfilLists_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("profiles");
        const QString all = QStringLiteral("select idperfil, descripcion from perfiles");
        // vtipo chooses the statement. "Portal", and a longer text starting with it, add the TP
        // filter. "Perfiles", and "portal" in lower case, get the bare statement, so the prefix
        // comparison is case sensitive.
        QTest::newRow("portal") << "Portal" << all + " where sistema='TP'"
                                << QStringList{"PORTAL OPERATIVOS", "PORTAL GERENTES"};
        QTest::newRow("begins with Portal") << "Portal del Trabajador" << all + " where sistema='TP'"
                                            << QStringList{"PORTAL OPERATIVOS", "PORTAL GERENTES"};
        QTest::newRow("profile editor")
            << "Perfiles" << all
            << QStringList{"ADMINISTRADOR DE USUARIOS", "NOMINA GENERAL", "PORTAL OPERATIVOS",
                           "NOMINA CONSULTA", "PORTAL GERENTES"};
        QTest::newRow("lower case is not the portal")
            << "portal" << all
            << QStringList{"ADMINISTRADOR DE USUARIOS", "NOMINA GENERAL", "PORTAL OPERATIVOS",
                           "NOMINA CONSULTA", "PORTAL GERENTES"};
    }
    void busPerfilLists()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, statement);
        QFETCH(QStringList, profiles);
        TBusPerfil w;
        w.vtipo = tipo;
        QVERIFY(w.initialize());
        // Exactly one statement is expected from initialize for every vtipo.
        QCOMPARE(s->log.take(), QStringList{statement});
        QCOMPARE(column(w.arrayEmpleados, 2), profiles);
        QCOMPARE(w.windowTitle(), QStringLiteral("Perfiles"));
        QCOMPARE(w.arrayEmpleados->columns().size(), 2);
        QVERIFY(w.arrayEmpleados->hasFilterBar());
        QVERIFY(w.arrayEmpleados->isSortingEnabled());
        // No message box appears, even when the list is unfiltered.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Every way of taking a row gives the number in eight positions and the description, and closes.
    void busPerfilTakesTheRow_data()
    {
        QTest::addColumn<int>("how");
        // how picks the way the row is taken: 0 is the Aceptar button, 1 is a double click on the
        // current cell, and 2 is Return in the grid.
        QTest::newRow("Aceptar") << 0;
        QTest::newRow("double click") << 1;
        QTest::newRow("Enter") << 2;
    }
    void busPerfilTakesTheRow()
    {
        QFETCH(int, how);
        TBusPerfil w;
        w.vtipo = QStringLiteral("Portal");
        QVERIFY(w.initialize());
        w.show();
        selectRow(w.arrayEmpleados, 2, QStringLiteral("PORTAL GERENTES"));
        if (how == 0) {
            w.btnAceptar->click();
        } else if (how == 1) {
            const QModelIndex i = w.arrayEmpleados->currentIndex();
            // The single click comes before the double click on the same cell, as a user's clicks
            // would.
            QTest::mouseClick(w.arrayEmpleados->viewport(), Qt::LeftButton, {},
                              w.arrayEmpleados->visualRect(i).center());
            QTest::mouseDClick(w.arrayEmpleados->viewport(), Qt::LeftButton, {},
                               w.arrayEmpleados->visualRect(i).center());
        } else {
            QTest::keyClick(w.arrayEmpleados, Qt::Key_Return);
        }
        // The key is the id passed through Values::picture8, eight characters wide whatever the
        // id. A small id is padded up to that width, in the same way a company key reads "
        // 3" below.
        QCOMPARE(w.vClave, Values::picture8(portal2));
        QCOMPARE(w.vClave.size(), 8);
        QCOMPARE(w.vNombre, QStringLiteral("PORTAL GERENTES"));
        QVERIFY(w.isClosed());
    }

    // "Salir" (and Escape) forgets an earlier choice.
    void busPerfilSalirEmptiesBoth_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Salir") << false;
        QTest::newRow("Escape") << true;
    }
    void busPerfilSalirEmptiesBoth()
    {
        QFETCH(bool, escape);
        TBusPerfil w;
        w.vtipo = QStringLiteral("Portal");
        QVERIFY(w.initialize());
        w.show();
        // No row is selected, so Aceptar takes the grid's current row. Accepting first gives
        // vClave a value, which proves that Salir and Escape clear an earlier choice and do not
        // merely leave it empty.
        w.btnAceptar->click();
        QVERIFY(!w.vClave.isEmpty());
        // Shown again because the Aceptar click closed the window.
        w.show();
        if (escape)
            QTest::keyClick(w.arrayEmpleados, Qt::Key_Escape);
        else
            w.btnSalir->click();
        QCOMPARE(w.vClave, QString());
        QCOMPARE(w.vNombre, QString());
        QVERIFY(w.isClosed());
    }

    // With no row shown there is nothing to take: the window stays open and says nothing.
    void busPerfilWithoutARow_data()
    {
        QTest::addColumn<bool>("emptyList");
        // Two ways to have no row: the table has no TP profile, or the filter bar hides every
        // loaded row.
        QTest::newRow("no portal profile") << true;
        QTest::newRow("filter leaves none") << false;
    }
    void busPerfilWithoutARow()
    {
        QFETCH(bool, emptyList);
        if (emptyList)
            QVERIFY(s->exec(QStringLiteral("delete from perfiles where sistema='TP'")));
        TBusPerfil w;
        w.vtipo = QStringLiteral("Portal");
        QVERIFY(w.initialize());
        w.show();
        if (!emptyList)
            w.arrayEmpleados->setFilterText(2, QStringLiteral("ninguno"));
        // QTRY_COMPARE polls until the shown count reaches zero rather than checking once.
        QTRY_COMPARE(w.arrayEmpleados->shownCount(), 0);
        // Both Aceptar and Return are tried; neither may close the window, fill vClave or show a
        // message.
        w.btnAceptar->click();
        QTest::keyClick(w.arrayEmpleados, Qt::Key_Return);
        QVERIFY(!w.isClosed());
        QCOMPARE(w.vClave, QString());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // A number wider than the picture is given whole, never as asterisks.
    void busPerfilWideNumber()
    {
        // Only the one profile remains, so Aceptar with no selection takes it. 123456789 has nine
        // digits, one more than picture8's eight positions, and must come back whole.
        QVERIFY(s->exec(QStringLiteral("delete from perfiles")));
        QVERIFY(s->exec(QStringLiteral("insert into perfiles (idPerfil, descripcion, sistema) "
                                       "values (123456789, 'PORTAL GRANDE', 'TP')")));
        MessageBox::clear();
        TBusPerfil w;
        w.vtipo = QStringLiteral("Portal");
        QVERIFY(w.initialize());
        w.btnAceptar->click();
        QCOMPARE(w.vClave, QStringLiteral("123456789"));
    }

    // ---- TBusPerfiles ----

    // The picker as the main window opens it: the session's administrator, the user receiving.
    std::unique_ptr<TBusPerfiles> busPerfiles(const QString& usuario)
    {
        // Builds the picker as the user window does. It gets a shared clsUsuario reading from the
        // application data source, the session user ADMINISTRADOR, and vId as the user who
        // receives the profile. It returns null when initialize fails, which callers QVERIFY. Its
        // listing statement is drained, so tests see only what their own clicks send.
        auto w = std::make_unique<TBusPerfiles>();
        w->objUsuario = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
        w->objUsuario->SetUsuario(QStringLiteral("ADMINISTRADOR"));
        w->vId = usuario;
        if (!w->initialize())
            return nullptr;
        w->show();
        s->log.take();
        return w;
    }
    QStringList perfilesDe(const QString& usuario)
    {
        QStringList out;
        // Ids come back in ascending order, and Sql::quote keeps names such as O'HARA valid inside
        // the literal.
        for (const QVariantList& r :
             s->table(QStringLiteral("select idPerfil from perfil_usuarios where usuario=") +
                      Sql::quote(usuario) + QStringLiteral(" order by idPerfil")))
            out << r[0].toString();
        return out;
    }

    void busPerfilesLists()
    {
        auto w = busPerfiles(QStringLiteral("JPEREZ"));
        QVERIFY(w);
        // busPerfiles already drained its own listing statement, so this second, bare instance is
        // what puts the statement back in the log for comparison. It also shows that the statement
        // does not depend on objUsuario or vId.
        TBusPerfiles again;
        QVERIFY(again.initialize());
        QCOMPARE(
            s->log.take(),
            QStringList{" Select p.idPerfil, p.Descripcion, s.nombre, p.actualizar, p.sueldo, s.sistema   "
                        "from perfiles p, sistema s where p.sistema=s.sistema"});
        QCOMPARE(w->windowTitle(), QStringLiteral("Busqueda de Perfiles"));
        QCOMPARE(w->arrayPerfiles->array().count(), 5);
        // Array rows count from 1. Row 2 is NOMINA GENERAL, the second profile inserted, with "N"
        // in the two flag columns and its system code last.
        QCOMPARE(w->arrayPerfiles->array().row(2),
                 (QVariantList{nomina, "NOMINA GENERAL", "NOMINA", "N", "N", "NM"}));
        QCOMPARE(w->arrayPerfiles->columns().size(), 6);
        // The fifth of the six columns is hidden; the others are not checked here.
        QVERIFY(w->arrayPerfiles->columns()[4].hidden);
        QVERIFY(w->arrayPerfiles->hasFilterBar());
    }

    // A profile held already, or another of its system, is refused and the list stays open for another
    // choice; nothing is written.
    void busPerfilesRefuses_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("chosen");
        // held is the profile given directly; chosen is what the user takes. The rows cover the
        // very same profile, or a different profile of the same NM system.
        QTest::newRow("the same profile") << "NOMINA GENERAL"
                                          << "NOMINA GENERAL";
        QTest::newRow("a second of the system") << "NOMINA CONSULTA"
                                                << "NOMINA GENERAL";
    }
    void busPerfilesRefuses()
    {
        QFETCH(QString, held);
        QFETCH(QString, chosen);
        QVERIFY(s->addUser(QStringLiteral("JPEREZ")));
        // The held profile is assigned through the fixture, not the window, so the refusal is the
        // first thing the window does.
        QVERIFY(
            s->assign(held == QLatin1String("NOMINA GENERAL") ? nomina : nomina2, QStringLiteral("JPEREZ")));
        auto w = busPerfiles(QStringLiteral("JPEREZ"));
        QVERIFY(w);
        selectRow(w->arrayPerfiles, 2, chosen);
        w->btnAceptar->click();
        QCOMPARE(texts(MessageBox::takeShown()),
                 QStringList{"Ese perfil ya lo tiene asignado o ya tiene un perfil para ese sistema"});
        QVERIFY(!w->isClosed());
        QCOMPARE(perfilesDe(QStringLiteral("JPEREZ")).size(), 1);
        QVERIFY(s->audit().isEmpty());
        // Nothing was written: there is still one profile, no audit row and no insert statement.
        // The refusal comes from the two look-ups alone.
        QVERIFY(s->log.starting(QStringLiteral("insert")).isEmpty());

        // Another choice in the same window goes through.
        selectRow(w->arrayPerfiles, 2, QStringLiteral("PORTAL OPERATIVOS"));
        w->btnAceptar->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Perfil asignado"});
        QVERIFY(w->isClosed());
        QCOMPARE(perfilesDe(QStringLiteral("JPEREZ")).size(), 2);
    }

    // The statements in their order, the row stored as the user's name stands, and the audit row signed by
    // the administrator naming the user who received the profile. A quote in the name breaks nothing.
    void busPerfilesAssigns_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::newRow("plain") << "JPEREZ";
        // O'HARA puts a quote into every statement and literal that carries the user name.
        QTest::newRow("quote") << "O'HARA";
    }
    void busPerfilesAssigns()
    {
        QFETCH(QString, usuario);
        QVERIFY(s->addUser(usuario));
        // The user already holds a TP profile. Because the choice is NM, the same-system look-up
        // finds nothing.
        QVERIFY(s->assign(portal, usuario)); // another system: no obstacle
        auto w = busPerfiles(usuario);
        QVERIFY(w);
        selectRow(w->arrayPerfiles, 2, QStringLiteral("NOMINA GENERAL"));
        const QString esc = Sql::escape(usuario);
        w->btnAceptar->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Perfil asignado"});
        QVERIFY(w->isClosed());
        QCOMPARE(perfilesDe(usuario), (QStringList{QString::number(nomina), QString::number(portal)}));
        // The audit row carries "B", "B4", the receiving user, the signing administrator and "US",
        // in that order.
        QCOMPARE(s->audit(), (QList<QStringList>{{"B", "B4", usuario, "ADMINISTRADOR", "US"}}));
        const QStringList sent = s->log.take();
        // The first four statements in order are: the same-profile look-up with the picture8 id,
        // and the same-system look-up for NM, whose double space is part of the expected text.
        // Then come BEGIN TRAN and the insert, which uses the picture9 id. The statements between
        // the insert and the final COMMIT are not compared.
        QCOMPARE(sent.mid(0, 4),
                 (QStringList{QStringLiteral(" Select idPerfil from perfil_usuarios where idperfil=") +
                                  Values::picture8(nomina) + QStringLiteral(" and usuario='") + esc + "'",
                              QStringLiteral(" Select idPerfil from perfil_usuarios where  usuario='") + esc +
                                  "' and idperfil in (select idperfil from perfiles where sistema='NM')",
                              "BEGIN TRAN",
                              QStringLiteral(" insert into perfil_usuarios values (") +
                                  Values::picture9(nomina) + ", '" + esc + "')"}));
        QVERIFY(sent.last() == QLatin1String("COMMIT"));
    }

    // Whatever fails, the assignment and its audit row are both stored or neither, one message says which,
    // and the window closes.
    void busPerfilesFailure_data()
    {
        QTest::addColumn<QString>("failing");
        // Each prefix is matched against the trimmed statement, so the leading space that the
        // window's Select statements carry does not stop a match.
        QTest::newRow("look-up") << "Select idPerfil from perfil_usuarios";
        QTest::newRow("insert") << "insert into perfil_usuarios";
        QTest::newRow("audit row") << "Insert into bitacora";
        QTest::newRow("commit") << "COMMIT";
    }
    void busPerfilesFailure()
    {
        QFETCH(QString, failing);
        QVERIFY(s->addUser(QStringLiteral("JPEREZ")));
        auto w = busPerfiles(QStringLiteral("JPEREZ"));
        QVERIFY(w);
        selectRow(w->arrayPerfiles, 2, QStringLiteral("NOMINA GENERAL"));
        // The failure is armed only around the click and removed right after, so perfilesDe and
        // the later statements run normally.
        s->log.failWhen = [failing](const QString& st) { return st.trimmed().startsWith(failing); };
        w->btnAceptar->click();
        s->log.failWhen = nullptr;
        // Each of the four failure points gives this single message and closes the window, with
        // neither the assignment nor the audit row stored.
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"El perfil no puede ser asignado"});
        QVERIFY(w->isClosed());
        QVERIFY(perfilesDe(QStringLiteral("JPEREZ")).isEmpty());
        QVERIFY(s->audit().isEmpty());
        // No transaction is left open behind the window.
        QVERIFY(s->exec(QStringLiteral("insert into perfil_usuarios values (1, 'X')")));
        QCOMPARE(s->count(QStringLiteral("perfil_usuarios")), 1);
    }

    void busPerfilesWithoutARow()
    {
        QVERIFY(s->addUser(QStringLiteral("JPEREZ")));
        auto w = busPerfiles(QStringLiteral("JPEREZ"));
        QVERIFY(w);
        w->arrayPerfiles->setFilterText(2, QStringLiteral("ninguno"));
        QTRY_COMPARE(w->arrayPerfiles->shownCount(), 0);
        // With no row shown, Aceptar sends no statement at all and shows no message. The window
        // stays open until Salir.
        w->btnAceptar->click();
        QVERIFY(!w->isClosed());
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(s->log.take().isEmpty());
        w->btnSalir->click();
        QVERIFY(w->isClosed());
        QVERIFY(perfilesDe(QStringLiteral("JPEREZ")).isEmpty());
    }

    // "Agregar Perfil al Usuario" hands the picker the session and the user, and shows the profile given.
    void mainWindowOpensTheProfilePicker()
    {
        QVERIFY(s->addUser(QStringLiteral("JPEREZ")));
        // ADMINISTRADOR gets every option before TUsuarios initializes.
        QVERIFY(s->grant(QStringLiteral("ADMINISTRADOR"), SuiteFixture::allOptions()));
        TUsuarios main;
        QVERIFY(main.initialize());
        // The user grid shows the user name in column 1.
        selectRow(main.arrayEmpleados, 1, QStringLiteral("JPEREZ"));
        MessageBox::clear();
        bool seen = false;
        // seen is set only after the cast check, so if another window opens, the QVERIFY leaves
        // the lambda early and the check on seen below fails.
        WindowOpener::expect([&](Form& f) {
            auto* p = qobject_cast<TBusPerfiles*>(&f);
            QVERIFY(p);
            seen = true;
            QCOMPARE(p->vId.trimmed(), QStringLiteral("JPEREZ"));
            // The picker gets the main window's own clsUsuario object, the same shared pointer and
            // not another instance.
            QCOMPARE(p->objUsuario, main.objUsuario);
            selectRow(p->arrayPerfiles, 2, QStringLiteral("NOMINA GENERAL"));
            p->btnAceptar->click();
        });
        main.btnAgregarP->click();
        QVERIFY(seen);
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Perfil asignado"});
        // After the picker closes, the main window's profile grid is reloaded and shows the new
        // description in column 3.
        QVERIFY(column(main.arrayPerfiles, 3).contains(QStringLiteral("NOMINA GENERAL")));
        QCOMPARE(s->audit().last(), (QStringList{"B", "B4", "JPEREZ", "ADMINISTRADOR", "US"}));
    }

    // ---- TBusEmpresas ----

    // Enter on a focused button presses that button; Enter in the list keeps meaning "Aceptar".
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<int>("tabs"); // where Enter is pressed: 0 the list, 1 "Aceptar", 2 "Salir"
        // Nine rows in all: three pickers by three focus positions. The picker string is also the
        // window title checked below.
        for (const char* picker : {"Perfiles", "Busqueda de Perfiles", "Busqueda de Empresas"}) {
            QTest::addRow("%s, Enter in the list", picker) << QString::fromUtf8(picker) << 0;
            QTest::addRow("%s, Enter on Aceptar", picker) << QString::fromUtf8(picker) << 1;
            QTest::addRow("%s, Enter on Salir", picker) << QString::fromUtf8(picker) << 2;
        }
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, picker);
        QFETCH(int, tabs);
        // The company gives TBusEmpresas a row to take, and JPEREZ gives TBusPerfiles someone to
        // assign to.
        QVERIFY(s->exec(QStringLiteral("insert into empresas (empresa, nombre_empresa, referencia) "
                                       "values (3, 'CONSTRUCTORA ALTAMIRA', 'MONTERREY')")));
        QVERIFY(s->addUser(QStringLiteral("JPEREZ")));
        // Held through PickerForm. The grid pointer is taken per type because the grid member is
        // named differently in each picker.
        std::unique_ptr<PickerForm> w;
        ArrayGrid* list = nullptr;
        if (picker == QLatin1String("Perfiles")) {
            auto p = std::make_unique<TBusPerfil>();
            p->vtipo = QStringLiteral("Portal");
            list = p->arrayEmpleados;
            w = std::move(p);
        } else if (picker == QLatin1String("Busqueda de Perfiles")) {
            auto p = std::make_unique<TBusPerfiles>();
            p->objUsuario = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
            p->objUsuario->SetUsuario(QStringLiteral("ADMINISTRADOR"));
            p->vId = QStringLiteral("JPEREZ");
            list = p->arrayPerfiles;
            w = std::move(p);
        } else {
            auto p = std::make_unique<TBusEmpresas>();
            list = p->arrayPerfiles;
            w = std::move(p);
        }
        // The title is compared before initialize, so it is set when the window is constructed.
        QCOMPARE(w->windowTitle(), picker);
        QVERIFY(w->initialize());
        w->show();
        QVERIFY(list->array().count() > 0);
        // The buttons are found by object name through the PickerForm base.
        QWidget* focused = tabs == 0 ? static_cast<QWidget*>(list)
                                     : w->findChild<QPushButton*>(tabs == 1 ? QStringLiteral("btnAceptar")
                                                                            : QStringLiteral("btnSalir"));
        QVERIFY(focused);
        focused->setFocus();
        // Drains the listing statement, so that after Return only what the key sent remains.
        s->log.take();
        QTest::keyClick(focused, Qt::Key_Return);
        QVERIFY(w->isClosed());
        // Return in the list or on Aceptar accepts; only Salir (tabs 2) refuses.
        const bool accepted = tabs < 2;
        // The outcome is read per type: vClave for TBusPerfil, vIdEmpresa for TBusEmpresas, and
        // the message shown for TBusPerfiles.
        if (auto* p = qobject_cast<TBusPerfil*>(w.get()))
            QCOMPARE(p->vClave.isEmpty(), !accepted);
        else if (auto* e = qobject_cast<TBusEmpresas*>(w.get()))
            QCOMPARE(e->vIdEmpresa.isEmpty(), !accepted);
        else
            QCOMPARE(texts(MessageBox::takeShown()),
                     accepted ? QStringList{"Perfil asignado"} : QStringList{});
        // Only an accepted TBusPerfiles writes anything: one profile and one audit row for JPEREZ.
        // Every other case writes nothing.
        QCOMPARE(perfilesDe(QStringLiteral("JPEREZ")).size(),
                 picker == QLatin1String("Busqueda de Perfiles") && accepted ? 1 : 0);
        QCOMPARE(s->audit().size(), picker == QLatin1String("Busqueda de Perfiles") && accepted ? 1 : 0);
        // Salir sends no statement at all.
        if (!accepted)
            QVERIFY(s->log.take().isEmpty());
    }

    void busEmpresas_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("razon");
        QTest::addColumn<QString>("referencia");
        QTest::newRow("complete") << "CONSTRUCTORA"
                                  << "       3"
                                  << "CONSTRUCTORA ALTAMIRA"
                                  << "MONTERREY";
        // The row of NULLs reads back as key "       0" and empty texts, because the statement
        // replaces NULL with 0 or '' through isnull.
        QTest::newRow("nulls") << ""
                               << "       0"
                               << ""
                               << "";
    }
    void busEmpresas()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, clave);
        QFETCH(QString, razon);
        QFETCH(QString, referencia);
        QVERIFY(s->exec(QStringLiteral("insert into empresas (empresa, nombre_empresa, referencia) "
                                       "values (3, 'CONSTRUCTORA ALTAMIRA', 'MONTERREY')")));
        QVERIFY(s->exec(QStringLiteral("insert into empresas (empresa, nombre_empresa, referencia) "
                                       "values (NULL, NULL, NULL)")));
        s->log.take();
        TBusEmpresas w;
        QVERIFY(w.initialize());
        w.show();
        // One statement is expected, including its trailing space.
        QCOMPARE(s->log.take(), QStringList{" Select isnull(empresa,0), isnull(nombre_empresa,''), "
                                            "isnull(referencia,'') from empresas "});
        QCOMPARE(w.windowTitle(), QStringLiteral("Busqueda de Empresas"));
        QCOMPARE(w.arrayPerfiles->array().count(), 2);
        // The NULL row has no name to search for, so it is chosen by position: it is the second
        // row inserted.
        if (nombre.isEmpty())
            w.arrayPerfiles->setCurrentRow(2);
        else
            selectRow(w.arrayPerfiles, 2, razon);
        w.btnAceptar->click();
        QVERIFY(w.isClosed());
        QCOMPARE(w.vIdEmpresa, clave);
        QCOMPARE(w.vNombre, razon);
        QCOMPARE(w.vReferencia, referencia);

        // The window is opened again and left with Salir, which must clear all three values set by
        // the earlier Aceptar.
        w.show();
        w.btnSalir->click();
        QVERIFY(w.isClosed());
        QCOMPARE(w.vIdEmpresa, QString());
        QCOMPARE(w.vNombre, QString());
        QCOMPARE(w.vReferencia, QString());
        QVERIFY(MessageBox::shown().isEmpty());
    }
};

// QTEST_MAIN creates the application object and runs every private slot in declaration order, with
// init and cleanup around each one.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
