/*
 * Qt Test cases for TPortalTrabajador, which assigns employees to a portal profile and removes
 * them, with an mdlOperacion published under "oOperacion" for the window to use. Tests act as the
 * user. The nested profile and company pickers are answered through WindowOpener::expect callbacks
 * (choose, chooseCompany), and each test then checks the statements in s->log, the rows in
 * perfil_empleados (stored), the rows each grid shows (shown) and the messages taken from
 * MessageBox. holdCandidates swaps in an engine that pauses the candidate statement after its
 * first rows. With OnFirstRows and StatementProgress installed, tests can act while the window is
 * still loading. init builds everything fresh each time, and cleanup unpublishes the operation
 * object before destroying it.
 */
#include "domain/clsUsuario.h"
#include "domain/mdlOperacion.h"
#include "screens/pickers/frmBusEmpresas.h"
#include "screens/pickers/frmBusPerfil.h"
#include "screens/users/frmPortalTrabajador.h"
#include "screens/users/frmUsuarios.h"
#include "support/SuiteFixture.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/StatementProgress.h"
#include "ui/WindowOpener.h"

#include "support/HeldEngine.h"
#include "support/WindowTests.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

namespace {

using WindowTests::texts;

// "empresa/codigo" of the rows a grid shows.
QStringList shown(const ArrayGrid* grid)
{
    // shownRows gives array row numbers in the order the grid shows them after filtering and
    // sorting. Array columns 1 and 2 hold the company and code, giving keys such as "2/9".
    QStringList out;
    for (int r : grid->shownRows())
        out << grid->array().at(r, 1).toString() + QLatin1Char('/') + grid->array().at(r, 2).toString();
    return out;
}

} // namespace

// The employee portal window on a small suite database: two companies, employees active and gone, two
// portal profiles and one of another system.
class TestPortal : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // Published as "oOperacion" in init. cleanup removes it from AppData before resetting it, so
    // the published pointer never outlives the object.
    std::unique_ptr<mdlOperacion> op;
    qlonglong portal = 0, portal2 = 0, nomina = 0;

    // Eight employees in total. Company 1 has codes 1, 2, 3, 4 and 15; company 2 has codes 1, 7
    // and 9. 1/3 and 2/7 have status 'B' and the rest 'A'. Four names contain GARCIA (1/1, 1/3,
    // 1/15 and 2/1), which the "garcia" filters below count on.
    void population()
    {
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('TP', 'PORTAL DEL TRABAJADOR')")));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('NM', 'NOMINA')")));
        portal = s->addProfile(QStringLiteral("PORTAL OPERATIVOS"), QStringLiteral("TP"));
        nomina = s->addProfile(QStringLiteral("NOMINA GENERAL"), QStringLiteral("NM"));
        portal2 = s->addProfile(QStringLiteral("PORTAL GERENTES"), QStringLiteral("TP"));
        QVERIFY(s->exec(QStringLiteral("insert into empresas (empresa, nombre_empresa, referencia) values "
                                       "(1, 'CONSTRUCTORA ALTAMIRA ', 'MONTERREY ')")));
        QVERIFY(s->exec(QStringLiteral("insert into empresas (empresa, nombre_empresa, referencia) values "
                                       "(2, 'TRANSPORTES DEL BAJIO', 'LEON')")));
        const char* const empleados[] = {
            "1, 1, 'ANA GARCIA LOPEZ', 'A'",  "1, 2, 'LUIS PEREZ SOTO', 'A'",
            "1, 3, 'MARIA GARCIA RUIZ', 'B'", "1, 4, 'PEDRO ROJAS', 'A'",
            "1, 15, 'JUAN GARCIA MENA', 'A'", "2, 1, 'ROSA GARCIA DIAZ', 'A'",
            "2, 7, 'CARLOS NUÑEZ', 'B'",      "2, 9, 'SOFIA O''BRIEN', 'A'",
        };
        for (const char* e : empleados)
            QVERIFY(
                s->exec(QStringLiteral("insert into empleados (empresa, codigo, nombre, estatus) values (") +
                        QString::fromUtf8(e) + QLatin1Char(')')));
    }

    // Same construction as the user window performs, with ADMINISTRADOR as the session user. The
    // statements sent on opening are drained.
    std::unique_ptr<TPortalTrabajador> open()
    {
        auto w = std::make_unique<TPortalTrabajador>();
        w->objUsuario = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
        w->objUsuario->SetUsuario(QStringLiteral("ADMINISTRADOR"));
        if (!w->initialize())
            return nullptr;
        w->show();
        s->log.take();
        return w;
    }
    // The profile chosen through the picker, as the user does it.
    void choose(TPortalTrabajador& w, qlonglong profile)
    {
        // Scans the picker's rows from 1 for the id in column 1 and makes that row current. If no
        // row matches, the picker's own current row is accepted.
        WindowOpener::expect([profile](Form& f) {
            auto& p = static_cast<TBusPerfil&>(f);
            for (int r = 1; r <= p.arrayEmpleados->array().count(); ++r)
                if (p.arrayEmpleados->array().at(r, 1).toLongLong() == profile)
                    p.arrayEmpleados->setCurrentRow(r);
            p.btnAceptar->click();
        });
        // The callback runs when the window opens the profile picker in response to this click.
        w.btnBuscaPerfil->click();
    }
    void chooseCompany(TPortalTrabajador& w, int row)
    {
        // Ticks the box only if it is unticked, because a click toggles it. The company button is
        // visible only while the box is ticked.
        if (!w.chkFiltrarPorEmpresa->isChecked())
            w.chkFiltrarPorEmpresa->click();
        WindowOpener::expect([row](Form& f) {
            auto& p = static_cast<TBusEmpresas&>(f);
            // row is the picker's row number: 1 is company 1 and 2 is company 2, in insertion
            // order.
            p.arrayPerfiles->setCurrentRow(row);
            p.btnAceptar->click();
        });
        w.btnBuscaEmpresa->click();
    }
    void load(TPortalTrabajador& w)
    {
        w.btnCargaEmpleado->click();
        // Every successful load ends with this message. The message and the load statements are
        // both cleared, so callers start from an empty log.
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Consulta terminada"});
        s->log.take();
    }
    // "Cargar Empleados"'s statement held open after its first rows, the window waiting for it
    // as it waits in the program; 1,200 more employees of company 2 make many more rows to come.
    HeldEngine* holdCandidates()
    {
        // Twelve batches of 100 codes, 1000 to 2199, all in company 2. That adds 1,200 employees
        // to the 8 from population, giving 1,208 candidates.
        for (int desde = 1000; desde < 2200; desde += 100) {
            QStringList filas;
            for (int c = desde; c < desde + 100; ++c)
                filas << QStringLiteral("(2, %1, 'EMPLEADO %1', 'A')").arg(c);
            if (!s->exec(QStringLiteral("insert into empleados (empresa, codigo, nombre, estatus) values ") +
                         filas.join(QLatin1Char(','))))
                return nullptr;
        }
        std::unique_ptr<Engine> inner;
        // The inner engine is OverDriver's when it is active, otherwise an embedded engine over
        // the fixture's folder and database.
        if (OverDriver::active())
            inner = OverDriver::engine(SuiteFixture::kDatabase);
        else
            inner = std::make_unique<EmbeddedEngine>(s->fx.folder(), SuiteFixture::kDatabase);
        // ObservedEngine keeps statements flowing into s->log, and HeldEngine wraps it. The raw
        // pointer is taken before publish() takes ownership, and stays valid while the fixture
        // holds the engine.
        auto engine =
            std::make_unique<HeldEngine>(std::make_unique<ObservedEngine>(std::move(inner), &s->log), true);
        HeldEngine* held = engine.get();
        s->publish()->useEngine(std::move(engine));
        s->publish()->setConnected(true);
        return held;
    }
    // The 8 population employees plus the 1,200 inserted by holdCandidates.
    static constexpr int kHeldCandidates = 1208;
    // The buttons and filters that would act on candidates not all there yet, or reload the assigned grid.
    static QList<QWidget*> heldControls(TPortalTrabajador& w)
    {
        // Every control that must be disabled while candidates are still arriving.
        return {w.btnBuscaPerfil,  w.comboEstatus, w.chkFiltrarPorEmpresa,    w.btnBuscaEmpresa, w.btnAgregar,
                w.btnAgregarTodos, w.btnTodos,     w.btnEliminarSeleccionado, w.btnEliminarTodos};
    }
    static QString enabledOnes(TPortalTrabajador& w)
    {
        // Object names of the enabled controls joined by spaces. The result is empty when all are
        // disabled, as the mid-load check expects.
        QStringList out;
        for (QWidget* c : heldControls(w))
            if (c->isEnabled())
                out << c->objectName();
        return out.join(QLatin1Char(' '));
    }
    QStringList stored(qlonglong profile)
    {
        QStringList out;
        for (const QVariantList& r :
             s->table(QStringLiteral("select empresa, codigo from perfil_empleados where "
                                     "idPerfil=%1 order by empresa, codigo")
                          .arg(profile)))
            out << r[0].toString() + QLatin1Char('/') + r[1].toString();
        return out;
    }

private slots:
    void initTestCase() { WindowTests::enter(); }
    void init()
    {
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        s->publish();
        // A new operation object for each test, published before population so the tests can
        // assign through op.
        op = std::make_unique<mdlOperacion>();
        AppData::setObject(QStringLiteral("oOperacion"), op.get());
        population();
        s->log.take();
    }
    void cleanup()
    {
        WindowOpener::clear();
        AppData::setObject(QStringLiteral("oOperacion"), nullptr);
        op.reset();
        s.reset();
    }

    void startsEmpty()
    {
        auto w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Portal de Trabajador"));
        QVERIFY(w->txtIdPerfil->text().isEmpty() && !w->txtIdPerfil->isEnabled());
        QVERIFY(!w->txtDescripcion->isEnabled());
        QCOMPARE(w->comboEstatus->currentText(), QStringLiteral("Todos"));
        QVERIFY(!w->chkFiltrarPorEmpresa->isChecked());
        QVERIFY(w->txtIdEmpresa->isHidden() && w->btnBuscaEmpresa->isHidden() &&
                w->txtNombreEmpresa->isHidden());
        for (ArrayGrid* g : {w->arrayTrabajadores, w->arrayRegistrados}) {
            QCOMPARE(g->array().count(), 0);
            QCOMPARE(g->columns().size(), 10);
            QCOMPARE(g->columns()[1].header, QStringLiteral("Código"));
            QCOMPARE(g->columns()[9].width, 93);
            QVERIFY(g->hasFilterBar());
            QVERIFY(g->isSortingEnabled());
            QVERIFY(g->alternatingRowColors());
        }
        QVERIFY(s->log.take().isEmpty());
        QVERIFY(MessageBox::shown().isEmpty());
        // The company controls follow the user's click only.
        w->chkFiltrarPorEmpresa->click();
        QVERIFY(w->txtIdEmpresa->isVisible() && w->btnBuscaEmpresa->isVisible() &&
                w->txtNombreEmpresa->isVisible());
        w->chkFiltrarPorEmpresa->click();
        QVERIFY(w->txtIdEmpresa->isHidden());
    }

    // The picker lists portal profiles; its choice fills the profile and shows what it holds; "Salir"
    // there empties both and the assigned grid.
    void choosingAProfile()
    {
        // portal2 holds 2/9 before the window opens, so choosing portal2 must bring that row into
        // the assigned grid.
        QVERIFY(op->AsignarPerfilEmpleado(portal2, 2, 9));
        auto w = open();
        QVERIFY(w);
        QString tipo;
        int listed = 0;
        WindowOpener::expect([&](Form& f) {
            auto& p = static_cast<TBusPerfil&>(f);
            tipo = p.vtipo;
            listed = p.arrayEmpleados->array().count();
            // Only the two TP profiles are listed, so row 2 is PORTAL GERENTES, the second one
            // inserted.
            p.arrayEmpleados->setCurrentRow(2);
            p.btnAceptar->click();
        });
        w->btnBuscaPerfil->click();
        QCOMPARE(tipo, QStringLiteral("Portal"));
        QCOMPARE(listed, 2);
        QCOMPARE(w->txtIdPerfil->text(), Values::picture8(portal2));
        QCOMPARE(w->txtDescripcion->text(), QStringLiteral("PORTAL GERENTES"));
        QCOMPARE(shown(w->arrayRegistrados), QStringList{"2/9"});

        // Leaving the picker with Salir clears the profile fields and empties the assigned grid.
        WindowOpener::expect([](Form& f) { static_cast<TBusPerfil&>(f).btnSalir->click(); });
        w->btnBuscaPerfil->click();
        QVERIFY(w->txtIdPerfil->text().isEmpty());
        QVERIFY(w->txtDescripcion->text().isEmpty());
        QCOMPARE(w->arrayRegistrados->array().count(), 0);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void loadingNeedsAProfile()
    {
        auto w = open();
        QVERIFY(w);
        // Without a profile nothing is sent, and the candidates grid stays empty.
        w->btnCargaEmpleado->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Debe indicar un perfil para consultar"});
        QVERIFY(s->log.take().isEmpty());
        QCOMPARE(w->arrayTrabajadores->array().count(), 0);
    }

    // The status and company chosen go to both procedures; the message comes after both grids are filled.
    void loading_data()
    {
        QTest::addColumn<QString>("estatus");
        QTest::addColumn<int>("companyRow"); // 0: no company filter
        QTest::addColumn<QString>("sentEstatus");
        QTest::addColumn<int>("sentCompany");
        QTest::addColumn<int>("candidates");
        // The status text maps to '0', '1' or '2'. Expected candidates: all 8; 6 active; the 2
        // with status 'B'; 3 in company 2; and 4 active in company 1 (codes 1, 2, 4 and 15).
        QTest::newRow("all") << "Todos" << 0 << "0" << 0 << 8;
        QTest::newRow("active") << "Activos" << 0 << "1" << 0 << 6;
        QTest::newRow("gone") << "Bajas" << 0 << "2" << 0 << 2;
        QTest::newRow("one company") << "Todos" << 2 << "0" << 2 << 3;
        QTest::newRow("active of one") << "Activos" << 1 << "1" << 1 << 4;
    }
    void loading()
    {
        QFETCH(QString, estatus);
        QFETCH(int, companyRow);
        QFETCH(QString, sentEstatus);
        QFETCH(int, sentCompany);
        QFETCH(int, candidates);
        // The two assignments are in different companies, so the assigned grid shows both without
        // a company filter and only one with it.
        QVERIFY(op->AsignarPerfilEmpleado(portal, 1, 2));
        QVERIFY(op->AsignarPerfilEmpleado(portal, 2, 1));
        auto w = open();
        QVERIFY(w);
        choose(*w, portal);
        if (companyRow)
            chooseCompany(*w, companyRow);
        w->comboEstatus->setCurrentText(estatus);
        // Drains what choosing the profile and company sent, leaving only the load's statements.
        s->log.take();
        w->btnCargaEmpleado->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Consulta terminada"});
        // The candidates statement gets the status quoted and the company number plain. The
        // assigned statement gets the picture8 profile, and the picture8 company or a literal 0.
        // It comes second.
        QCOMPARE(s->log.take(),
                 (QStringList{
                     QStringLiteral(" exec usuariosCargaEmpleados '%1',%2").arg(sentEstatus).arg(sentCompany),
                     QStringLiteral(" exec usuariosEmpleadosAsignadosAPerfil %1,%2")
                         .arg(Values::picture8(portal),
                              sentCompany ? Values::picture8(sentCompany) : QStringLiteral("0"))}));
        QCOMPARE(w->arrayTrabajadores->array().count(), candidates);
        QCOMPARE(w->arrayRegistrados->array().count(), sentCompany ? 1 : 2);
    }

    // Company filter on without a company: said on loading; the reloads after a change ask for every company.
    void companyFilterWithoutACompany()
    {
        auto w = open();
        QVERIFY(w);
        choose(*w, portal);
        // Box ticked but no company chosen.
        w->chkFiltrarPorEmpresa->click();
        s->log.take();
        w->btnCargaEmpleado->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Seleccione una empresa."});
        QVERIFY(s->log.take().isEmpty());
        w->btnTodos->click();
        QCOMPARE(
            s->log.take().last(),
            QStringLiteral(" exec usuariosEmpleadosAsignadosAPerfil %1,0").arg(Values::picture8(portal)));
        QCOMPARE(w->arrayRegistrados->array().count(), 8);
    }

    void companyPickerFillsTheFilter()
    {
        auto w = open();
        QVERIFY(w);
        chooseCompany(*w, 1);
        // The key is eight characters wide, and the name and reference are trimmed and joined with
        // " - ".
        QCOMPARE(w->txtIdEmpresa->text(), QStringLiteral("       1"));
        QCOMPARE(w->txtNombreEmpresa->text(), QStringLiteral("CONSTRUCTORA ALTAMIRA - MONTERREY"));
        WindowOpener::expect([](Form& f) { static_cast<TBusEmpresas&>(f).btnSalir->click(); });
        w->btnBuscaEmpresa->click();
        QVERIFY(w->txtIdEmpresa->text().isEmpty());
        QVERIFY(w->txtNombreEmpresa->text().isEmpty());
    }

    // What the filter bar leaves is what is assigned: no more, no fewer; the grid shows it once at the end.
    void agregarSeleccionAssignsTheRowsShown()
    {
        QVERIFY(op->AsignarPerfilEmpleado(portal, 1, 2)); // held already: stays, once
        auto w = open();
        QVERIFY(w);
        choose(*w, portal);
        load(*w);
        // The filter is lower case yet matches the upper-case names, leaving the four GARCIA rows.
        w->arrayTrabajadores->setFilterText(3, QStringLiteral("garcia"));
        QTRY_COMPARE(w->arrayTrabajadores->shownCount(), 4);
        // Sorting by name in descending order puts ROSA GARCIA DIAZ (2/1) first, so her assignment
        // is the first statement sent.
        w->arrayTrabajadores->sortBy(3, Qt::DescendingOrder);
        w->btnAgregarTodos->click();
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(stored(portal), (QStringList{"1/1", "1/2", "1/3", "1/15", "2/1"}));
        QCOMPARE(stored(portal2), QStringList());
        const QStringList sent = s->log.take();
        // Five statements: four assignments and one reload. 1/2, already held, is not among the
        // rows shown and is not sent again.
        QCOMPARE(sent.size(), 5);
        QCOMPARE(
            sent.first(),
            QStringLiteral("exec AsignarPerfilEmpleado %1,       2,       1").arg(Values::picture8(portal)));
        QVERIFY(sent.last().startsWith(QLatin1String(" exec usuariosEmpleadosAsignadosAPerfil")));
        QCOMPARE(w->arrayRegistrados->array().count(), 5);
    }

    // A long selection goes through the progress window: every row once, the grid read once at the end.
    void agregarSeleccionOfManyRows()
    {
        // 300 employees of company 2, codes 100 to 399. Their names alone contain "empleado", so
        // the filter below shows exactly them.
        for (int c = 100; c < 400; ++c)
            QVERIFY(s->exec(QStringLiteral("insert into empleados (empresa, codigo, nombre, estatus) values "
                                           "(2, %1, 'EMPLEADO %1', 'A')")
                                .arg(c)));
        auto w = open();
        QVERIFY(w);
        choose(*w, portal);
        load(*w);
        w->arrayTrabajadores->setFilterText(3, QStringLiteral("empleado"));
        QTRY_COMPARE(w->arrayTrabajadores->shownCount(), 300);
        w->btnAgregarTodos->click();
        QCOMPARE(stored(portal).size(), 300);
        // One assignment statement per row shown, and a single reload after all of them.
        QCOMPARE(s->log.starting(QStringLiteral("exec AsignarPerfilEmpleado")).size(), 300);
        QCOMPARE(s->log.starting(QStringLiteral("exec usuariosEmpleadosAsignadosAPerfil")).size(), 1);
        QCOMPARE(w->arrayRegistrados->array().count(), 300);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void addingOne()
    {
        auto w = open();
        QVERIFY(w);
        choose(*w, portal);
        load(*w);
        // Unsorted candidates keep load order, in which row 4 is 1/4.
        w->arrayTrabajadores->setCurrentRow(4);
        w->btnAgregar->click();
        QCOMPARE(stored(portal), QStringList{"1/4"});
        QCOMPARE(shown(w->arrayRegistrados), QStringList{"1/4"});
        // A filter that leaves no row leaves nothing to add.
        w->arrayTrabajadores->setFilterText(3, QStringLiteral("nadie"));
        QTRY_COMPARE(w->arrayTrabajadores->shownCount(), 0);
        s->log.take();
        w->btnAgregar->click();
        // Both add buttons are pressed with nothing shown; neither sends a statement or shows a
        // message.
        w->btnAgregarTodos->click();
        QVERIFY(s->log.take().isEmpty());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Without a profile nothing is assigned; the two that need one say so, "Agregar Todos" says nothing.
    void addingWithoutAProfile_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("messages");
        // The button index selects from the array below: 0 btnAgregar, 1 btnAgregarTodos, 2
        // btnTodos.
        QTest::newRow("Agregar Seleccionado") << 0 << QStringList{"Debe seleccionar un perfil."};
        QTest::newRow("Agregar Selección") << 1 << QStringList{"Debe seleccionar un perfil."};
        QTest::newRow("Agregar Todos") << 2 << QStringList{};
    }
    void addingWithoutAProfile()
    {
        QFETCH(int, button);
        QFETCH(QStringList, messages);
        auto w = open();
        QVERIFY(w);
        // Candidates are filled straight from op with status "0" and company 0, without the load
        // that requires a profile.
        w->arrayTrabajadores->SetArray(op->usuarioCargaEmpleadosTodos(QStringLiteral("0"), 0));
        s->log.take();
        QPushButton* const buttons[] = {w->btnAgregar, w->btnAgregarTodos, w->btnTodos};
        buttons[button]->click();
        QCOMPARE(texts(MessageBox::takeShown()), messages);
        QVERIFY(s->log.take().isEmpty());
        QCOMPARE(s->count(QStringLiteral("perfil_empleados")), 0);
    }

    // With a company chosen, every change leaves the assigned grid showing that company's employees.
    void companyFilterNarrowsTheAssignedGrid()
    {
        auto w = open();
        QVERIFY(w);
        choose(*w, portal);
        // Company row 2 is company 2, whose employees are 2/1, 2/7 and 2/9.
        chooseCompany(*w, 2);
        load(*w);
        w->btnTodos->click();
        QCOMPARE(stored(portal).size(), 8);
        QCOMPARE(shown(w->arrayRegistrados), (QStringList{"2/1", "2/7", "2/9"}));
        w->arrayRegistrados->setCurrentRow(2);
        // Row 2 of the assigned grid is 2/7. Removing it leaves 7 stored and two shown.
        w->btnEliminarSeleccionado->click();
        QCOMPARE(stored(portal).size(), 7);
        QCOMPARE(shown(w->arrayRegistrados), (QStringList{"2/1", "2/9"}));
        // Candidate row 2 is 2/7 again, since the candidates were loaded for company 2 only.
        w->arrayTrabajadores->setCurrentRow(2);
        w->btnAgregar->click();
        QCOMPARE(shown(w->arrayRegistrados), (QStringList{"2/1", "2/7", "2/9"}));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void removingOne()
    {
        // Two assignments in company 1, so the assigned grid's row 2 is 1/4.
        QVERIFY(op->AsignarPerfilEmpleado(portal, 1, 1));
        QVERIFY(op->AsignarPerfilEmpleado(portal, 1, 4));
        auto w = open();
        QVERIFY(w);
        choose(*w, portal);
        w->arrayRegistrados->setCurrentRow(2);
        s->log.take();
        w->btnEliminarSeleccionado->click();
        QCOMPARE(
            s->log.take().first(),
            QStringLiteral("exec EliminaPerfilEmpleado %1,       1,       4").arg(Values::picture8(portal)));
        QCOMPARE(stored(portal), QStringList{"1/1"});
        QCOMPARE(shown(w->arrayRegistrados), QStringList{"1/1"});
        // Nothing shown, nothing removed.
        w->arrayRegistrados->setFilterText(3, QStringLiteral("nadie"));
        QTRY_COMPARE(w->arrayRegistrados->shownCount(), 0);
        w->btnEliminarSeleccionado->click();
        QCOMPARE(stored(portal), QStringList{"1/1"});
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Both outcomes are reported; when the grid shows fewer than the profile holds (counted when the
    // button is pressed, whatever the company box says now), or that count cannot be read, the user is
    // asked first.
    void removingAll_data()
    {
        QTest::addColumn<int>("narrowed"); // 0 no, 1 filter bar, 2 company, 3 company box unticked after
                                           // loading, 4 company picker left with "Salir" after loading,
                                           // 5 nothing, but the count fails
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("gridAfter");
        const QString ask = QStringLiteral("Se eliminarán todos los empleados del perfil, también los que no "
                                           "se muestran. ¿Desea continuar?");
        const QString done = QStringLiteral("Empleados Eliminados");
        QTest::newRow("all shown") << 0 << false << false << QStringList{done} << 0 << 0;
        // The profile holds 1/1, 1/4 and 2/9. "garcia" shows only 1/1, and company 1 shows 1/1 and
        // 1/4, so on a No answer the grid keeps 3 or 2 rows. When the remove statement fails, all
        // 3 stay.
        QTest::newRow("fails") << 0 << false << true
                               << QStringList{"Algunos empleados no pudieron ser eliminados"} << 3 << 3;
        QTest::newRow("filtered, no") << 1 << false << false << QStringList{ask} << 3 << 3;
        QTest::newRow("filtered, yes") << 1 << true << false << QStringList{ask, done} << 0 << 0;
        QTest::newRow("one company, no") << 2 << false << false << QStringList{ask} << 3 << 2;
        QTest::newRow("one company, yes") << 2 << true << false << QStringList{ask, done} << 0 << 0;
        QTest::newRow("box unticked since, no") << 3 << false << false << QStringList{ask} << 3 << 2;
        QTest::newRow("box unticked since, yes") << 3 << true << false << QStringList{ask, done} << 0 << 0;
        QTest::newRow("company picker left, no") << 4 << false << false << QStringList{ask} << 3 << 2;
        QTest::newRow("count fails, no") << 5 << false << false << QStringList{ask} << 3 << 3;
    }
    void removingAll()
    {
        QFETCH(int, narrowed);
        QFETCH(bool, answerYes);
        QFETCH(bool, fails);
        QFETCH(QStringList, messages);
        QFETCH(int, left);
        QFETCH(int, gridAfter);
        // Three assignments for portal, plus one for portal2 that every row must leave untouched.
        for (auto [e, c] : std::initializer_list<std::pair<int, int>>{{1, 1}, {1, 4}, {2, 9}})
            QVERIFY(op->AsignarPerfilEmpleado(portal, e, c));
        QVERIFY(op->AsignarPerfilEmpleado(portal2, 1, 1));
        auto w = open();
        QVERIFY(w);
        choose(*w, portal);
        if (narrowed == 1) {
            w->arrayRegistrados->setFilterText(3, QStringLiteral("garcia"));
            QTRY_COMPARE(w->arrayRegistrados->shownCount(), 1);
        } else if (narrowed >= 2 && narrowed <= 4) {
            chooseCompany(*w, 1);
            // Loads with company 1 selected; clearing drops "Consulta terminada" so only this
            // test's boxes are compared.
            w->btnCargaEmpleado->click();
            MessageBox::clear();
            QCOMPARE(w->arrayRegistrados->shownCount(), 2);
            if (narrowed == 3)
                w->chkFiltrarPorEmpresa->click();
            if (narrowed == 4) {
                WindowOpener::expect([](Form& f) { static_cast<TBusEmpresas&>(f).btnSalir->click(); });
                w->btnBuscaEmpresa->click();
                QVERIFY(w->txtIdEmpresa->text().isEmpty());
            }
            QCOMPARE(w->arrayRegistrados->shownCount(), 2); // the grid is not reloaded by either
        }
        // Rows without Yes leave the question to MessageBox's default answer, which these rows
        // expect to refuse the removal.
        if (answerYes)
            MessageBox::setNextAnswer(MessageBox::Yes);
        if (fails)
            s->log.failWhen = [](const QString& st) {
                return st.startsWith(QLatin1String("exec EliminaTodo"));
            };
        // Fails the count of assigned employees that the button takes, forcing the question even
        // though nothing is narrowed.
        if (narrowed == 5)
            s->log.failWhen = [](const QString& st) {
                return st.contains(QLatin1String("usuariosEmpleadosAsignadosAPerfil"));
            };
        w->btnEliminarTodos->click();
        s->log.failWhen = nullptr;
        QList<MessageBox::Shown> boxes = MessageBox::takeShown();
        // The failure message comes first and is dropped, so that the question and outcome compare
        // like the other rows.
        if (narrowed == 5) {
            QVERIFY(boxes.size() > 1); // the failure, shown once, then the question
            boxes.removeFirst();
        }
        QCOMPARE(texts(boxes), messages);
        // Whenever the question is asked, it is the first box, and its kind is QuestionNoDefault.
        if (narrowed)
            QCOMPARE(boxes.first().kind, MessageBox::QuestionNoDefault);
        QCOMPARE(stored(portal).size(), left);
        QCOMPARE(stored(portal2), QStringList{"1/1"});
        QCOMPARE(w->arrayRegistrados->array().count(), gridAfter);
    }

    void removingAllWithoutAProfile()
    {
        QVERIFY(op->AsignarPerfilEmpleado(portal, 1, 1));
        auto w = open();
        QVERIFY(w);
        w->btnEliminarTodos->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Debe seleccionar un perfil."});
        QCOMPARE(stored(portal), QStringList{"1/1"});
    }

    // A failing single assignment is silent; the grid shows the truth.
    void failingAssignmentIsSilent()
    {
        auto w = open();
        QVERIFY(w);
        choose(*w, portal);
        load(*w);
        // Every assignment statement fails; the window shows nothing, and the reloaded grid stays
        // at zero rows.
        s->log.failWhen = [](const QString& st) {
            return st.startsWith(QLatin1String("exec AsignarPerfilEmpleado"));
        };
        w->btnAgregar->click();
        s->log.failWhen = nullptr;
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(w->arrayRegistrados->array().count(), 0);
    }

    // While the candidates arrive the window answers: the first rows show before the statement ends,
    // "Cargar Empleados" reads "Detener", and whatever would act on the candidates or the assigned grid
    // is disabled (a click there assigns nothing). Let to end: every row, the filter typed before applied,
    // the assigned grid, "Consulta terminada". "Detener": the rows that came stay, whole and filtered,
    // the assigned grid is read, no message. "Salir" or the close box: the window closes, nothing more
    // is sent or stored.
    void candidatesArriveWhileTheWindowAnswers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("let end") << "end" << false << QStringList{"Consulta terminada"};
        QTest::newRow("Detener") << "Detener" << false << QStringList{};
        QTest::newRow("Salir") << "Salir" << true << QStringList{};
        QTest::newRow("close box") << "frame" << true << QStringList{};
    }
    void candidatesArriveWhileTheWindowAnswers()
    {
        QFETCH(QString, action);
        QFETCH(bool, closes);
        QFETCH(QStringList, messages);
        // 1/2 is held before loading, so the assigned grid has one known row whenever it is read.
        QVERIFY(op->AsignarPerfilEmpleado(portal, 1, 2));
        StatementProgress::install();
        // The guard uninstalls the progress window even when a check leaves the test early.
        const auto uninstall = qScopeGuard([] { StatementProgress::uninstall(); });
        HeldEngine* held = holdCandidates();
        QVERIFY(held);
        auto w = open();
        QVERIFY(w);
        choose(*w, portal);
        // The filter is typed before the load begins, so it must apply to rows as they arrive.
        w->arrayTrabajadores->setFilterText(3, QStringLiteral("garcia"));
        // The enabled set before loading; it must come back once the load ends or stops.
        const QString allEnabled = enabledOnes(*w);
        s->log.take();
        QStringList during;
        int rowsDuring = 0;
        // Runs once the first rows have arrived while the statement is held. It records the
        // window's state, then presses two add buttons, which must send nothing, and finally takes
        // the row's action.
        OnFirstRows onRows(w->arrayTrabajadores, held, [&] {
            rowsDuring = w->arrayTrabajadores->array().count();
            during << w->btnCargaEmpleado->text() << enabledOnes(*w)
                   << (w->arrayTrabajadores->horizontalHeader()->isEnabled() ? "header answers"
                                                                             : "header waits")
                   << QString::number(w->arrayRegistrados->array().count());
            w->btnTodos->click();
            w->btnAgregarTodos->click();
            during << s->log.statements;
            if (action == QLatin1String("Detener"))
                w->btnCargaEmpleado->click();
            else if (action == QLatin1String("Salir"))
                w->btnExit->click();
            else if (action == QLatin1String("frame"))
                w->close();
            else
                held->release();
        });
        w->btnCargaEmpleado->click();
        QVERIFY(onRows.acted);
        const QString candidates = QStringLiteral(" exec usuariosCargaEmpleados '0',0");
        // Mid-load, the button reads "Detener", no held control is enabled, the header is
        // disabled, the assigned grid is still empty, and only the candidates statement has been
        // sent.
        QCOMPARE(during, (QStringList{"Detener", "", "header waits", "0", candidates}));
        QVERIFY(rowsDuring > 0);
        QVERIFY(rowsDuring < kHeldCandidates); // the first rows alone
        QCOMPARE(w->isClosed(), closes);
        QCOMPARE(texts(MessageBox::takeShown()), messages);
        QCOMPARE(stored(portal), QStringList{"1/2"});
        const QString assigned =
            QStringLiteral(" exec usuariosEmpleadosAsignadosAPerfil %1,0").arg(Values::picture8(portal));
        // A closed window sent nothing after the candidates statement. An open one also read the
        // assigned grid once.
        QCOMPARE(s->log.take(), closes ? QStringList{candidates} : (QStringList{candidates, assigned}));
        if (closes)
            return;
        QCOMPARE(w->btnCargaEmpleado->text(), QStringLiteral("Cargar Empleados"));
        QCOMPARE(enabledOnes(*w), allEnabled);
        QVERIFY(!w->arrayTrabajadores->isFilling());
        QVERIFY(w->arrayTrabajadores->horizontalHeader()->isEnabled());
        const int rows = w->arrayTrabajadores->array().count();
        if (action == QLatin1String("end"))
            QCOMPARE(rows, kHeldCandidates);
        else
            QCOMPARE(rows, rowsDuring);                  // no row came after "Detener"
        // 4 is the GARCIA employees of the original eight, whether the load ended or was stopped.
        QCOMPARE(w->arrayTrabajadores->shownCount(), 4); // the filter, on the rows that came
        QCOMPARE(shown(w->arrayRegistrados), QStringList{"1/2"});
    }

    // A load after a stopped one is whole: every candidate once, none left of the first.
    void loadAfterAStoppedOneIsWhole()
    {
        StatementProgress::install();
        const auto uninstall = qScopeGuard([] { StatementProgress::uninstall(); });
        HeldEngine* held = holdCandidates();
        QVERIFY(held);
        auto w = open();
        QVERIFY(w);
        choose(*w, portal);
        {
            // The inner block destroys the first OnFirstRows before the second is made. Its action
            // clicks "Detener" mid-load.
            OnFirstRows onRows(w->arrayTrabajadores, held, [&] { w->btnCargaEmpleado->click(); });
            w->btnCargaEmpleado->click();
            QVERIFY(onRows.acted);
        }
        QVERIFY(MessageBox::takeShown().isEmpty());
        QVERIFY(w->arrayTrabajadores->array().count() < kHeldCandidates);
        // The second load is released to run to its end.
        OnFirstRows onRows(w->arrayTrabajadores, held, [&] { held->release(); });
        w->btnCargaEmpleado->click();
        QVERIFY(onRows.acted);
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Consulta terminada"});
        const QStringList keys = shown(w->arrayTrabajadores);
        QCOMPARE(keys.size(), kHeldCandidates);
        // The set has as many keys as the list, so no candidate appears twice. The last code,
        // 2199, shows the load is complete.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), kHeldCandidates);
        QVERIFY(keys.contains(QStringLiteral("2/2199")));
        QCOMPARE(w->btnCargaEmpleado->text(), QStringLiteral("Cargar Empleados"));
    }

    void mainWindowOpensThePortal()
    {
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        TUsuarios main;
        QVERIFY(main.initialize());
        // TUsuarios published its own operation object while initializing, so the test's one is
        // published again.
        AppData::setObject(QStringLiteral("oOperacion"), op.get()); // the window made its own
        MessageBox::clear();
        bool seen = false;
        // The callback only checks the window: the portal receives the main window's own
        // clsUsuario object.
        WindowOpener::expect([&](Form& f) {
            auto* p = qobject_cast<TPortalTrabajador*>(&f);
            QVERIFY(p);
            seen = true;
            QCOMPARE(p->objUsuario, main.objUsuario);
        });
        main.btnEmpleados->click();
        QVERIFY(seen);
    }
};

// QTEST_MAIN creates the application object and runs every private slot in declaration order, with
// init and cleanup around each one.
QTEST_MAIN(TestPortal)
#include "tst_portal.moc"
