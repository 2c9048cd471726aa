/*
 * Exercises the profile editor window TPerfiles through Qt Test, on a SuiteFixture database that
 * init() seeds with systems, functions, options, companies, payroll types, reports and cost
 * centres. Each test opens the window with open(), drives its buttons, radios, combos and grids
 * the way a user would, and then checks the SQL the fixture logs, the rows left in the tables, the
 * audit entries and the messages recorded by MessageBox. The helpers in the anonymous namespace
 * read marks off ArrayGrid rows and imitate double clicks. The member helpers create, load or pick
 * profiles and read the stored rights back as sorted strings. WindowOpener::expect and
 * MessageBox::setNextAnswer are always queued before the click that opens the picker or asks the
 * question.
 */
#include "domain/clsUsuario.h"
#include "domain/mdlOperacion.h"
#include "reports/engine/frmReportPreview.h"
#include "screens/pickers/frmBusPerfil.h"
#include "screens/profiles/frmPerfiles.h"
#include "screens/users/frmUsuarios.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/InputBox.h"
#include "ui/MessageBox.h"
#include "ui/UiFont.h"
#include "ui/WindowOpener.h"

#include <QDir>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

using WindowTests::texts;

// The marked codes of a grid (column `code`), in grid order.
QStringList marked(ArrayGrid* grid, int code = 2)
{
    // A row counts as marked when its first value holds any non-empty text. `code` is 1-based, so
    // the default 2 reads the second value of each row. Codes are trimmed because grid cells may
    // carry padding.
    QStringList out;
    for (const QVariantList& r : grid->array().rows())
        if (!r.value(0).toString().isEmpty())
            out << r.value(code - 1).toString().trimmed();
    return out;
}

// Returns the 1-based number of the first row whose `column` trims to `code`. When `company` is
// zero or more, the row must also hold that company number in `companyColumn`. Returns 0 when
// nothing matches, which doubleClick then rejects. Example: rowOf(grid, "RAYA", 2, 3, 3) skips
// RAYA of company 1 and returns the row of RAYA of company 3.
int rowOf(ArrayGrid* grid, const QString& code, int column = 2, qlonglong company = -1, int companyColumn = 0)
{
    const RowArray& rows = grid->array();
    // RowArray::at is 1-based, so the loop runs from 1 up to and including count().
    for (int r = 1; r <= rows.count(); ++r)
        if (rows.at(r, column).toString().trimmed() == code &&
            (company < 0 || rows.at(r, companyColumn).toLongLong() == company))
            return r;
    return 0;
}

// The user's double click on the "Permiso" cell of a row.
void doubleClick(ArrayGrid* grid, int row)
{
    // QVERIFY returns from this void helper on failure, so a 0 from rowOf stops here and never
    // reaches the grid.
    QVERIFY(row > 0);
    // The row is made current first, as a real click would make it, because the window may read
    // the current row while it handles the double click.
    grid->setCurrentRow(row);
    // The signal is emitted directly on column 1, the mark column, instead of synthesising mouse
    // events, so hidden or scrolled rows can still be toggled.
    emit grid->cellDoubleClicked(row, 1);
}

} // namespace

// The profile editor on a small suite database: finding and creating profiles, the functions and
// options written at once, the four scope tabs saved with their own buttons, and deleting.
class TestPerfiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // Shared with every window opened, through objusuario; init() sets it to the ADMINISTRADOR
    // user, which is why audit rows end in ":ADMINISTRADOR".
    std::shared_ptr<clsUsuario> session;
    // Registered under "oOperacion" in init() and unregistered in cleanup() before it is
    // destroyed.
    std::unique_ptr<mdlOperacion> operacion;

    // Returns nullptr when initialize() fails, which the tests catch with QVERIFY(w). After
    // showing the window, the messages and the log are emptied, so each test sees only what its
    // own actions produce.
    std::unique_ptr<TPerfiles> open()
    {
        auto w = std::make_unique<TPerfiles>();
        w->objusuario = session;
        if (!w->initialize())
            return nullptr;
        w->show();
        MessageBox::clear();
        s->log.take();
        return w;
    }

    // Picks the system by its display text, then calls the change handler itself, as the user's
    // choice would. A name not in the combo gives index -1.
    static void chooseSystem(TPerfiles& w, const QString& name)
    {
        w.txtSistema->setCurrentIndex(w.txtSistema->findText(name));
        w.txtSistemaChange();
    }

    // "Nuevo Perfil", a description and a system, "Guardar": the new profile's number.
    qlonglong create(TPerfiles& w, const QString& description,
                     const QString& system = QStringLiteral("NOMINA"))
    {
        // The sequence a user follows for a new profile. The returned id stays 0 when the save is
        // refused; tooLongDescriptionStoresNothing relies on this.
        w.btnNuevo->click();
        w.txtDescripcion->setText(description);
        chooseSystem(w, system);
        w.btnGuardar->click();
        return w.idPerfil();
    }

    // The profile as "Buscar perfil" leaves it, opened for change.
    void load(TPerfiles& w, qlonglong id)
    {
        // The id goes into the hidden field in the 8-wide picture format. Leaving the field loads
        // the header, and the click on "Modificar" stores the header unchanged and enables the
        // tabs.
        w.txtidPerfil->setText(Values::picture8(id));
        w.txtIDPerfilExit();
        w.btnGuardar->click();
        // The messages and statements of the load are cleared, so the caller's checks start from a
        // loaded profile with nothing pending.
        MessageBox::clear();
        s->log.take();
        s->exec(QStringLiteral("delete from bitacora")); // the A2 of "Modificar"
    }

    // The next "Buscar perfil" picks this profile in the picker.
    static void choose(qlonglong id)
    {
        WindowOpener::expect([id](Form& f) {
            auto& picker = static_cast<TBusPerfil&>(f);
            QCOMPARE(picker.vtipo, QStringLiteral("Todos"));
            const RowArray& rows = picker.arrayEmpleados->array();
            for (int r = 1; r <= rows.count(); ++r)
                if (rows.at(r, 1).toLongLong() == id)
                    picker.arrayEmpleados->setCurrentRow(r);
            picker.btnAceptar->click();
        });
    }

    // Adds a profile straight through the fixture, bypassing the window, then writes the companies
    // and payroll-type sets exactly as given. "{}" is the empty set, the same value the window
    // writes for a new profile. Passing arbitrary text lets storedSetWithAVanishedCompany store a
    // malformed set.
    qlonglong fixtureProfile(const QString& description, const QString& system = QStringLiteral("NM"),
                             const QString& empresas = QStringLiteral("{}"),
                             const QString& nomina = QStringLiteral("{}"))
    {
        const qlonglong id = s->addProfile(description, system);
        s->exec(QStringLiteral("update perfiles set empresas='%1', nomina='%2' where idPerfil=%3")
                    .arg(empresas, nomina)
                    .arg(id));
        return id;
    }

    // Each stored right becomes "function/option", sorted by function and then option, so
    // comparisons do not depend on insert order. A duplicate row shows up twice, which is what
    // lets markAllFunctionsStoresEachOptionOnce see duplicates disappear.
    QStringList storedOptions(qlonglong id)
    {
        QStringList out;
        for (const QVariantList& r : s->table(
                 QStringLiteral("select funcion, opcion from perfil_funcion where idPerfil=%1 order by 1, 2")
                     .arg(id)))
            out << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString();
        return out;
    }

    // Each stored row becomes "code@company", ordered by company and then code. For example,
    // rights to NOMINA and RAYA of company 1, NOMINA of 2 and RAYA of 3 read {"NOMINA@1",
    // "RAYA@1", "NOMINA@2", "RAYA@3"}.
    QStringList storedPairs(const QString& table, const QString& code, qlonglong id)
    {
        QStringList out;
        for (const QVariantList& r :
             s->table(QStringLiteral("select %1, empresa from %2 where idperfil=%3 order by 2, 1")
                          .arg(code, table)
                          .arg(id)))
            out << r.value(0).toString() + QLatin1Char('@') + r.value(1).toString();
        return out;
    }

    // Joins the second and fourth field of each audit row with a colon. The tests expect these to
    // read as option and user, for example "A1:ADMINISTRADOR".
    QStringList auditOptions()
    {
        QStringList out;
        for (const QStringList& a : s->audit())
            out << a.value(1) + QLatin1Char(':') + a.value(3);
        return out;
    }

private slots:
    void initTestCase() { WindowTests::enter(); }
    // Every test gets a fresh fixture. In the seed, NM function F has no options, company 2 has
    // payroll type 0, RAYA exists for companies 1 and 3, and company 3's centre C3 carries 'N'
    // where the others carry 'S'. Several tests depend on these details.
    void init()
    {
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        const QStringList setup{
            "insert into sistema values ('US', 'USUARIOS')",
            "insert into sistema values ('NM', 'NOMINA')",
            "insert into sistema values ('RH', 'RECURSOS HUMANOS')",
            "insert into sistema values ('TP', 'PORTAL DEL TRABAJADOR')",
            "insert into sistema values ('PP', 'Portal del Patron')",
            "insert into funciones values ('NM', 'A', 'Catálogos')",
            "insert into funciones values ('NM', 'B', 'Movimientos')",
            "insert into funciones values ('NM', 'F', 'Herramientas')",
            "insert into opciones values ('NM', 'A', 'A1', 'Empleados')",
            "insert into opciones values ('NM', 'A', 'A2', 'Puestos')",
            "insert into opciones values ('NM', 'A', 'A3', 'Centros')",
            "insert into opciones values ('NM', 'B', 'B1', 'Incidencias')",
            "insert into opciones values ('NM', 'B', 'B2', 'Vacaciones')",
            "insert into empresas values (1, 'UNO SA', 'R1', 'Uno', 'RFC1')",
            "insert into empresas values (2, 'DOS SA', 'R2', 'Dos', 'RFC2')",
            "insert into empresas values (3, 'TRES SA', 'R3', 'Tres', 'RFC3')",
            "insert into nominas values (1, 1, 'Semanal')",
            "insert into nominas values (1, 2, 'Quincenal')",
            "insert into nominas values (2, 2, 'Quincenal')",
            "insert into nominas values (2, 0, 'Ninguna')",
            "insert into reportes values (1, 'NOMINA', 'Nómina')",
            "insert into reportes values (1, 'RAYA', 'Raya')",
            "insert into reportes values (2, 'NOMINA', 'Nómina')",
            "insert into reportes values (3, 'RAYA', 'Raya')",
            "insert into centros values (1, 'C1', 'Centro uno', 'S')",
            "insert into centros values (1, 'C2', 'Centro dos', 'S')",
            "insert into centros values (3, 'C1', 'Centro uno de tres', 'S')",
            "insert into centros values (3, 'C3', 'Centro tres', 'N')",
        };
        // QVERIFY2 names the failing seed statement in the failure text.
        for (const QString& statement : setup)
            QVERIFY2(s->exec(statement), qPrintable(statement));
        s->publish();
        operacion = std::make_unique<mdlOperacion>();
        AppData::setObject(QStringLiteral("oOperacion"), operacion.get());
        // The lambda asks AppData::dataSource() each time it is called, rather than holding a
        // source of its own.
        session = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
        session->SetUsuario(QStringLiteral("ADMINISTRADOR"));
        // Clears the seed and login statements, so open() and the tests see an empty log.
        s->log.take();
    }
    void cleanup()
    {
        // The object is unregistered before it is destroyed, so AppData never holds a pointer to a
        // deleted mdlOperacion.
        AppData::setObject(QStringLiteral("oOperacion"), nullptr);
        operacion.reset();
        s.reset();
    }

    // Checks the fixed frame and starting state: the title, a 935 by 595 size, no close box, the
    // five page captions (the first with a leading blank), page 1 current while the whole folder
    // is disabled, NOMINA preselected among the five seeded systems, and both company combos
    // filled with the three companies as "code - name".
    void frameAndStartingState()
    {
        auto w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Perfiles"));
        QCOMPARE(w->size(), QSize(935, 595));
        QVERIFY(!w->hasCloseBox());
        QStringList pages;
        for (int i = 0; i < w->ofolder1->count(); ++i)
            pages << w->ofolder1->tabText(i);
        QCOMPARE(pages, (QStringList{" Funciones/Opciones del sistema", "Empresas", "Tipo de Nómina",
                                     "Reportes", "Centros de costos"}));
        QCOMPARE(w->ofolder1->currentIndex(), 1);
        QVERIFY(!w->ofolder1->isEnabled());
        QCOMPARE(w->txtSistema->currentText(), QStringLiteral("NOMINA"));
        QCOMPARE(w->txtSistema->count(), 5);
        QCOMPARE(w->cmbEmpresasEnCC->count(), 3);
        QCOMPARE(w->cbmEmpresasReportes->itemText(2), QStringLiteral("3 - TRES SA"));
        QVERIFY(!w->txtDescripcion->isEnabled());
        QVERIFY(w->txtidPerfil->isHidden());
        QVERIFY(w->oLabel1->isHidden());
        QVERIFY(w->lblGuardar->isHidden());
        QVERIFY(!w->optSueldos->isEnabled() && !w->optActualiza->isEnabled());
        QVERIFY(!w->cmbEmpresasEnCC->isEnabled() && !w->cbmEmpresasReportes->isEnabled());
        QVERIFY(w->optTodas->isChecked() && w->optCentrosTodos->isChecked() &&
                w->optTodasEmpresasReportes->isChecked());
        QCOMPARE(w->btnImprimirEmpresas->text(), QStringLiteral("Imprimir "));

        // Geometries are relative to each widget's parent. Equal rectangles, such as those of
        // oAFunciones and oAOpciones or arrayEmpresas and oANominas, therefore do not mean the
        // widgets overlap.
        const QList<QPair<QWidget*, QRect>> bounds{
            {w->grupo1, {4, 4, 678, 54}},
            {w->txtIDPerfilBusqueda, {80, 23, 70, 20}},
            {w->btnBuscarPerfil, {156, 20, 30, 25}},
            {w->txtNombrePerfil, {192, 23, 474, 20}},
            {w->grupo2, {4, 80, 926, 78}},
            {w->txtDescripcion, {88, 6, 274, 22}},
            {w->txtSistema, {88, 37, 274, 24}},
            {w->btnGuardar, {796, 4, 122, 30}},
            {w->btnBorra, {796, 36, 122, 37}},
            {w->btnNuevo, {800, 12, 122, 35}},
            {w->ofolder1, {4, 156, 926, 386}},
            {w->oBtnBmp1, {824, 548, 98, 34}},
            {w->oAFunciones, {8, 36, 430, 258}},
            {w->oAOpciones, {8, 36, 430, 258}},
            {w->arrayEmpresas, {5, 25, 690, 253}},
            {w->oANominas, {5, 25, 690, 253}},
            {w->oAReportes, {4, 28, 774, 218}},
            {w->oACentros, {8, 100, 886, 194}},
            {w->btnGuardarCentros, {390, 300, 122, 37}},
            {w->cmbEmpresasEnCC, {116, 44, 242, 21}},
        };
        // The object name in the failure text tells which widget moved.
        for (const auto& [widget, rect] : bounds)
            QVERIFY2(widget->geometry() == rect, qPrintable(widget->objectName()));
    }

    // Each system shows the yes/no boxes it uses; the others are hidden and cleared.
    void systemChoiceShowsItsBoxes_data()
    {
        // NOMINA shows both boxes, RECURSOS HUMANOS and PORTAL DEL TRABAJADOR show only the salary
        // box, and any other system shows neither.
        QTest::addColumn<QString>("system");
        QTest::addColumn<bool>("sueldos");
        QTest::addColumn<bool>("actualiza");
        QTest::newRow("payroll") << "NOMINA" << true << true;
        QTest::newRow("human resources") << "RECURSOS HUMANOS" << true << false;
        QTest::newRow("employee portal") << "PORTAL DEL TRABAJADOR" << true << false;
        QTest::newRow("any other") << "USUARIOS" << false << false;
    }
    // Both boxes are ticked before the system is chosen. A system that hides both must also untick
    // them.
    void systemChoiceShowsItsBoxes()
    {
        QFETCH(QString, system);
        QFETCH(bool, sueldos);
        QFETCH(bool, actualiza);
        auto w = open();
        w->btnNuevo->click();
        w->optSueldos->setChecked(true);
        w->optActualiza->setChecked(true);
        chooseSystem(*w, system);
        QCOMPARE(!w->optSueldos->isHidden(), sueldos);
        QCOMPARE(!w->optActualiza->isHidden(), actualiza);
        // Clearing is only required when both boxes are hidden; a box that stays visible may keep
        // its tick.
        if (!sueldos && !actualiza)
            QVERIFY(!w->optSueldos->isChecked() && !w->optActualiza->isChecked());
        // The "required" label appears once Nuevo Perfil has been pressed, whatever the system.
        QVERIFY(!w->lblGuardar->isHidden());
    }

    // A new profile: the insert's seventh value, A1, the tabs opened on the new profile.
    void newProfileIsStored_data()
    {
        // `portal` is the expected last column: null for NOMINA and 1 for PORTAL DEL TRABAJADOR.
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("portal");
        QTest::newRow("payroll: null") << "NOMINA"
                                       << "NM" << QVariant();
        QTest::newRow("employee portal: 1") << "PORTAL DEL TRABAJADOR"
                                            << "TP" << QVariant(1LL);
    }
    // The description has blanks around it, an apostrophe and a double dash. The logged insert
    // must show it trimmed and with the quote doubled, and reading it back must give the
    // apostrophe once.
    void newProfileIsStored()
    {
        QFETCH(QString, system);
        QFETCH(QString, code);
        QFETCH(QVariant, portal);
        auto w = open();
        w->btnNuevo->click();
        QCOMPARE(w->btnGuardar->text(), QStringLiteral("Guardar"));
        QVERIFY(w->grupo1->isHidden());
        QVERIFY(!w->lblGuardar->isHidden());
        QVERIFY(w->txtDescripcion->isEnabled());
        w->txtDescripcion->setText(QStringLiteral("  Nómina de O'Hara -- planta  "));
        chooseSystem(*w, system);
        w->optSueldos->setChecked(true);
        s->log.take();
        w->btnGuardar->click();
        // The tail of the insert holds actualizar 'N', sueldo 'S' (only optSueldos was ticked) and
        // the portal value, in the column order of the select below.
        const QString values =
            system == QLatin1String("NOMINA") ? QStringLiteral("N','S',null)") : QStringLiteral("N','S',1)");
        QCOMPARE(
            s->log.starting(QStringLiteral("Insert into perfiles")),
            QStringList{QStringLiteral(" Insert into perfiles values  ('Nómina de O''Hara -- planta','") +
                        code + QStringLiteral("','{}','{}','") + values});
        // Exactly one profile exists afterwards; its number is compared with what the window
        // holds.
        const RowArray row =
            s->rows(QStringLiteral("select idPerfil, descripcion, sistema, empresas, nomina, "
                                   "actualizar, sueldo, portalTrabajador from perfiles"));
        QCOMPARE(row.count(), 1);
        QCOMPARE(row.at(1, 2).toString(), QStringLiteral("Nómina de O'Hara -- planta"));
        QCOMPARE(row.at(1, 3).toString(), code);
        QCOMPARE(row.at(1, 8), portal);
        // After the save the window holds the new profile: its id and name are in the search
        // fields, page 0 is open, the folder is enabled and the system can no longer be changed.
        QCOMPARE(w->idPerfil(), row.at(1, 1).toLongLong());
        QCOMPARE(w->txtIDPerfilBusqueda->text(), row.at(1, 1).toString());
        QCOMPARE(w->txtNombrePerfil->text(), QStringLiteral("Nómina de O'Hara -- planta"));
        QVERIFY(w->ofolder1->isEnabled());
        QCOMPARE(w->ofolder1->currentIndex(), 0);
        QVERIFY(w->lblGuardar->isHidden());
        QVERIFY(!w->grupo1->isHidden());
        QVERIFY(!w->txtSistema->isEnabled());
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Datos guardados"});
        QCOMPARE(auditOptions(), QStringList{"A1:ADMINISTRADOR"});
        // The tables are loaded for the new profile: a company can be granted at once.
        QCOMPARE(w->arrayEmpresas->array().count(), 3);
        // Functions are only seeded for NM, so a non-empty grid is only required there.
        QVERIFY(w->oAFunciones->array().count() > 0 || code != QLatin1String("NM"));
    }

    // A description of blanks only gets the required-field message. An existing description gets
    // the duplicate message even with blanks around it, so the comparison is made on the trimmed
    // text.
    void newProfileRefusals_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "   "
                               << "Los campos marcados con * son requeridos.";
        QTest::newRow("used") << "EXISTENTE"
                              << "Ya existe un perfil con ese nombre";
        QTest::newRow("used, with blanks around") << " EXISTENTE "
                                                  << "Ya existe un perfil con ese nombre";
    }
    // Only the fixture's "EXISTENTE" remains, no audit row is written and the tabs stay closed.
    void newProfileRefusals()
    {
        QFETCH(QString, description);
        QFETCH(QString, message);
        fixtureProfile(QStringLiteral("EXISTENTE"));
        auto w = open();
        w->btnNuevo->click();
        w->txtDescripcion->setText(description);
        w->btnGuardar->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{message});
        QCOMPARE(s->count(QStringLiteral("perfiles")), 1);
        QVERIFY(s->audit().isEmpty());
        QVERIFY(!w->ofolder1->isEnabled());
    }

    // A description longer than its column is refused by the server (SQL Server's 8152): nothing
    // stored, the failure shown once, no audit row, the tabs closed.
    void tooLongDescriptionStoresNothing()
    {
        auto w = open();
        // 101 characters overflow the description column.
        create(*w, QString(101, QLatin1Char('x')));
        QCOMPARE(s->count(QStringLiteral("perfiles")), 0);
        QVERIFY(s->audit().isEmpty());
        // A refused insert leaves the window without a profile, so create() returns 0.
        QCOMPARE(w->idPerfil(), 0);
        QVERIFY(!w->ofolder1->isEnabled());
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        // The server's text is passed on in a Stop box, and only once.
        QCOMPARE(shown.first().kind, MessageBox::Stop);
        QVERIFY2(shown.first().text.contains(QLatin1String("String or binary data would be truncated.")),
                 qPrintable(shown.first().text));
    }

    // "Modificar" stores the header unchanged, writes A2 and opens the tabs.
    void modificarStoresTheHeaderUnchanged()
    {
        // The flags are stored directly as 'S' and 'N' to show they survive the update unchanged.
        const qlonglong id = fixtureProfile(QStringLiteral("CONSULTA NOMINA"));
        s->exec(QStringLiteral("update perfiles set actualizar='S', sueldo='N' where idPerfil=%1").arg(id));
        auto w = open();
        // Entering the id and leaving the field loads the header only: the button reads
        // "Modificar", the tabs stay disabled and the stored flags show in the boxes.
        w->txtidPerfil->setText(Values::picture8(id));
        w->txtIDPerfilExit();
        QCOMPARE(w->btnGuardar->text(), QStringLiteral("Modificar"));
        QVERIFY(!w->ofolder1->isEnabled());
        QVERIFY(w->optActualiza->isChecked());
        QVERIFY(!w->optSueldos->isChecked());
        QVERIFY(!w->txtSistema->isEnabled());
        s->log.take();
        w->btnGuardar->click();
        // The update rewrites the loaded values as they are, with the id in the 8-wide picture
        // format.
        QCOMPARE(
            s->log.starting(QStringLiteral("Update perfiles")),
            QStringList{QStringLiteral(" Update perfiles set  descripcion='CONSULTA NOMINA', sistema='NM', "
                                       "actualizar='S', sueldo='N' where idperfil=%1")
                            .arg(Values::picture8(id))});
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Puede modificar los permisos"});
        QCOMPARE(w->btnGuardar->text(), QStringLiteral("Guardar"));
        QVERIFY(w->ofolder1->isEnabled());
        // The row reads the same before and after, so "Modificar" changes nothing in the header.
        QCOMPARE(
            s->rows(QStringLiteral("select descripcion, sistema, actualizar, sueldo from perfiles")).rows(),
            (QList<QVariantList>{{"CONSULTA NOMINA", "NM", "S", "N"}}));
        QCOMPARE(auditOptions(), QStringList{"A2:ADMINISTRADOR"});
    }

    // Which pages a profile's system opens.
    void pagesFollowTheSystem_data()
    {
        // Tab 3 is "Reportes" and tab 2 is "Tipo de Nómina". PP disables both, US keeps only the
        // payroll-type tab, and NM and RH keep both.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("reportes");
        QTest::addColumn<bool>("nominas");
        QTest::newRow("payroll") << "NM" << true << true;
        QTest::newRow("human resources") << "RH" << true << true;
        QTest::newRow("employer portal") << "PP" << false << false;
        QTest::newRow("users") << "US" << false << true;
    }
    void pagesFollowTheSystem()
    {
        QFETCH(QString, code);
        QFETCH(bool, reportes);
        QFETCH(bool, nominas);
        const qlonglong id = fixtureProfile(QStringLiteral("P"), code);
        auto w = open();
        load(*w, id);
        QCOMPARE(w->ofolder1->isTabEnabled(3), reportes);
        QCOMPARE(w->ofolder1->isTabEnabled(2), nominas);
    }

    // Profile 77 does not exist in the empty table, so the header is not loaded and the tabs stay
    // closed.
    void aProfileGoneMeanwhileIsNotLoaded()
    {
        auto w = open();
        w->txtidPerfil->setText(Values::picture8(77));
        w->txtIDPerfilExit();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"No existe el perfil capturado."});
        QVERIFY(!w->ofolder1->isEnabled());
    }

    // "Buscar perfil" through the picker: the header loaded, the grids empty, the question.
    void findingAProfile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes opens the tabs") << int(MessageBox::Yes);
        QTest::newRow("no leaves them closed") << int(MessageBox::No);
    }
    // "OTRO" gives the picker a second row, so choose() must pick by id. The RH profile's stored
    // salary flag 'S' must show in the box.
    void findingAProfile()
    {
        QFETCH(int, answer);
        fixtureProfile(QStringLiteral("OTRO"));
        const qlonglong id = fixtureProfile(QStringLiteral("CONSULTA"), QStringLiteral("RH"));
        s->exec(QStringLiteral("update perfiles set sueldo='S' where idPerfil=%1").arg(id));
        auto w = open();
        choose(id);
        // The answer to "Desea modificar los valores", the question asked after the picked header
        // is loaded.
        MessageBox::setNextAnswer(MessageBox::Answer(answer));
        w->btnBuscarPerfil->click();
        QCOMPARE(WindowOpener::takeOpened(), QStringList{"TBusPerfil"});
        QCOMPARE(w->txtIDPerfilBusqueda->text(), Values::picture8(id));
        QCOMPARE(w->txtNombrePerfil->text(), QStringLiteral("CONSULTA"));
        QCOMPARE(w->txtSistema->currentText(), QStringLiteral("RECURSOS HUMANOS"));
        QVERIFY(!w->txtSistema->isEnabled());
        QVERIFY(w->optSueldos->isChecked());
        // The grids stay empty until their own load buttons are pressed.
        QVERIFY(w->oAFunciones->array().isEmpty());
        // Yes takes the "Modificar" path at once: the second message, the open tabs, the "Guardar"
        // caption and the A2 audit row. No leaves the button reading "Modificar" with nothing
        // written.
        const bool yes = answer == int(MessageBox::Yes);
        const QStringList expected =
            yes ? QStringList{"Desea modificar los valores", "Puede modificar los permisos"}
                : QStringList{"Desea modificar los valores"};
        QCOMPARE(texts(MessageBox::takeShown()), expected);
        QCOMPARE(w->ofolder1->isEnabled(), yes);
        QCOMPARE(w->btnGuardar->text(), yes ? QStringLiteral("Guardar") : QStringLiteral("Modificar"));
        QCOMPARE(auditOptions(), yes ? QStringList{"A2:ADMINISTRADOR"} : QStringList());
    }

    // The picker's first row is made current, then every profile is deleted inside the callback
    // before accepting, so the window looks the profile up after it has vanished.
    void findingAProfileDeletedMeanwhile()
    {
        const qlonglong id = fixtureProfile(QStringLiteral("CONSULTA"));
        auto w = open();
        WindowOpener::expect([&](Form& f) {
            auto& picker = static_cast<TBusPerfil&>(f);
            picker.arrayEmpleados->setCurrentRow(1);
            s->exec(QStringLiteral("delete from perfiles"));
            picker.btnAceptar->click();
        });
        w->btnBuscarPerfil->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"No existe el perfil capturado."});
        QCOMPARE(w->idPerfil(), 0);
        QVERIFY(!w->ofolder1->isEnabled());
        QVERIFY(s->audit().isEmpty());
        // `id` is only kept to create the profile the picker lists.
        Q_UNUSED(id);
    }

    // Leaving the picker with its exit button keeps the loaded profile and the open tabs, and
    // shows nothing.
    void leavingThePickerChangesNothing()
    {
        const qlonglong id = fixtureProfile(QStringLiteral("CONSULTA"));
        auto w = open();
        load(*w, id);
        WindowOpener::expect([](Form& f) { static_cast<TBusPerfil&>(f).btnSalir->click(); });
        w->btnBuscarPerfil->click();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(w->idPerfil(), id);
        QVERIFY(w->ofolder1->isEnabled());
    }

    // Loading another profile over unsaved marks asks first; No keeps the marks.
    void findingAnotherProfileOverUnsavedMarks()
    {
        const qlonglong first = fixtureProfile(QStringLiteral("PRIMERO"));
        const qlonglong second = fixtureProfile(QStringLiteral("SEGUNDO"));
        auto w = open();
        load(*w, first);
        // oBtnBmp2 loads the companies grid. The double click then marks company 1, which is an
        // unsaved change.
        w->oBtnBmp2->click();
        doubleClick(w->arrayEmpresas, 1);
        // No answer is queued, so the discard question gets the default No. The first profile and
        // its mark stay.
        choose(second);
        w->btnBuscarPerfil->click();
        QCOMPARE(texts(MessageBox::takeShown()),
                 QStringList{"Hay cambios sin guardar. ¿Desea descartarlos?"});
        QCOMPARE(w->idPerfil(), first);
        QCOMPARE(marked(w->arrayEmpresas), QStringList{"1"});
        choose(second);
        // Two answers are queued: Yes to discard the marks, then No to "Desea modificar los
        // valores" for the newly loaded header.
        MessageBox::setNextAnswer(MessageBox::Yes);
        MessageBox::setNextAnswer(MessageBox::No);
        w->btnBuscarPerfil->click();
        QCOMPARE(w->idPerfil(), second);
        // Loading another profile empties the grids and clears the pending flag.
        QVERIFY(w->arrayEmpresas->array().isEmpty());
        QVERIFY(!w->hayCambiosSinGuardar());
    }

    // ---- Functions and options

    void grantingAndRevokingFunctionsAndOptions()
    {
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        auto w = open();
        load(*w, id);
        // Loading the functions answers "Consulta terminada." and lists the three NM functions.
        w->btnCargarFunciones->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Consulta terminada."});
        QCOMPARE(w->oAFunciones->array().count(), 3);
        // Before any choice the options are those of function "A", unmarked.
        QCOMPARE(w->oAOpciones->array().count(), 3);
        QVERIFY(marked(w->oAOpciones).isEmpty());

        // Marking a function writes every one of its options at once (B1 and B2) and lists them
        // marked.
        doubleClick(w->oAFunciones, rowOf(w->oAFunciones, "B"));
        QCOMPARE(storedOptions(id), (QStringList{"B/B1", "B/B2"}));
        QCOMPARE(marked(w->oAFunciones), QStringList{"B"});
        QCOMPARE(marked(w->oAOpciones), (QStringList{"B1", "B2"}));

        // The last option revoked unmarks the function row.
        doubleClick(w->oAOpciones, rowOf(w->oAOpciones, "B1"));
        doubleClick(w->oAOpciones, rowOf(w->oAOpciones, "B2"));
        QVERIFY(storedOptions(id).isEmpty());
        QVERIFY(marked(w->oAFunciones).isEmpty());
        // One option granted marks the function row again.
        doubleClick(w->oAOpciones, rowOf(w->oAOpciones, "B2"));
        QCOMPARE(storedOptions(id), QStringList{"B/B2"});
        QCOMPARE(marked(w->oAFunciones), QStringList{"B"});

        // Revoking the function deletes all its rows.
        doubleClick(w->oAFunciones, rowOf(w->oAFunciones, "B"));
        QVERIFY(storedOptions(id).isEmpty());

        // A function without options is marked but nothing is stored, and it is gone after reloading.
        doubleClick(w->oAFunciones, rowOf(w->oAFunciones, "F"));
        QCOMPARE(marked(w->oAFunciones), QStringList{"F"});
        QVERIFY(storedOptions(id).isEmpty());
        w->btnCargarFunciones->click();
        QVERIFY(marked(w->oAFunciones).isEmpty());
        // Each write above (B, B1, B2, B2 again, B revoked) ran in a transaction of its own, so at
        // least five were begun.
        QVERIFY(s->log.starting(QStringLiteral("BEGIN TRAN")).size() >= 5);
    }

    // The options grid writes for the function it lists, even when another function row is current.
    void optionsWriteForTheFunctionTheyList()
    {
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        auto w = open();
        load(*w, id);
        w->btnCargarFunciones->click();
        // Marking A grants A1 to A3 and makes A the function the options grid lists.
        doubleClick(w->oAFunciones, rowOf(w->oAFunciones, "A"));
        QCOMPARE(w->funcionDeOpciones(), QStringLiteral("A"));
        // The current row moves without announcing it (as a filter being typed might).
        w->oAFunciones->setCurrentRow(rowOf(w->oAFunciones, "B"));
        // Revoking A2 removes A/A2 even though row B is current, which leaves A1 and A3.
        doubleClick(w->oAOpciones, rowOf(w->oAOpciones, "A2"));
        QCOMPARE(storedOptions(id), (QStringList{"A/A1", "A/A3"}));
    }

    // "Marcar todas las funciones" over a profile that held some options stores each option once.
    void markAllFunctionsStoresEachOptionOnce()
    {
        // A/A1 is stored twice on purpose, and B/B2 once, so the marked functions start as A and
        // B.
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        s->exec(QStringLiteral("insert into perfil_funcion values ('A', 'A1', %1)").arg(id));
        s->exec(QStringLiteral("insert into perfil_funcion values ('A', 'A1', %1)").arg(id));
        s->exec(QStringLiteral("insert into perfil_funcion values ('B', 'B2', %1)").arg(id));
        auto w = open();
        load(*w, id);
        w->btnCargarFunciones->click();
        QCOMPARE(marked(w->oAFunciones), (QStringList{"A", "B"}));
        // Marking all replaces the duplicates: each option ends up stored once, F is marked
        // without rows, and everything happens in a single transaction.
        w->chkFunciones->click();
        QCOMPARE(storedOptions(id), (QStringList{"A/A1", "A/A2", "A/A3", "B/B1", "B/B2"}));
        QCOMPARE(marked(w->oAFunciones), (QStringList{"A", "B", "F"}));
        QCOMPARE(s->log.starting(QStringLiteral("BEGIN TRAN")).size(), 1);
        // A second click revokes every option and unmarks every function.
        w->chkFunciones->click();
        QVERIFY(storedOptions(id).isEmpty());
        QVERIFY(marked(w->oAFunciones).isEmpty());

        // "Marcar todas las opciones" on the function listed.
        doubleClick(w->oAFunciones, rowOf(w->oAFunciones, "A"));
        doubleClick(w->oAOpciones, rowOf(w->oAOpciones, "A1"));
        w->chkOpciones->click();
        QCOMPARE(storedOptions(id), (QStringList{"A/A1", "A/A2", "A/A3"}));
        w->chkOpciones->click();
        QVERIFY(storedOptions(id).isEmpty());
        QVERIFY(marked(w->oAFunciones).isEmpty());
    }

    // A failing statement in the middle of a grant: nothing stored, shown once, grids as stored.
    void aFailingGrantChangesNothing()
    {
        // One A/A1 row is stored; any statement naming option A2 is made to fail during "Marcar
        // todas las funciones".
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        s->exec(QStringLiteral("insert into perfil_funcion values ('A', 'A1', %1)").arg(id));
        auto w = open();
        load(*w, id);
        w->btnCargarFunciones->click();
        MessageBox::clear();
        s->log.failWhen = [](const QString& st) { return st.contains(QLatin1String("'A2'")); };
        w->chkFunciones->click();
        s->log.failWhen = nullptr;
        // The whole grant is rolled back to the one stored row. The failure is shown once, and the
        // grid and the box show the stored state again.
        QCOMPARE(storedOptions(id), QStringList{"A/A1"});
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QCOMPARE(marked(w->oAFunciones), QStringList{"A"});
        QVERIFY(!w->chkFunciones->isChecked());
    }

    // The loaded profile is deleted by answering Yes to the confirmation, so its grids remain
    // while the window holds no profile.
    void noProfileInHandWritesNothing()
    {
        const qlonglong id = fixtureProfile(QStringLiteral("BORRABLE"));
        auto w = open();
        load(*w, id);
        w->btnCargarFunciones->click();
        MessageBox::setNextAnswer(MessageBox::Yes);
        w->btnBorra->click();
        QCOMPARE(s->count(QStringLiteral("perfiles")), 0);
        MessageBox::clear();
        s->log.take();
        // A function mark, "Marcar todas las funciones" and the company save each answer "Debe
        // seleccionar un perfil." and write nothing.
        doubleClick(w->oAFunciones, rowOf(w->oAFunciones, "A"));
        w->chkFunciones->click();
        w->btnGuardarEmpresas->click();
        QCOMPARE(texts(MessageBox::takeShown()),
                 (QStringList{"Debe seleccionar un perfil.", "Debe seleccionar un perfil.",
                              "Debe seleccionar un perfil."}));
        QVERIFY(s->log.starting(QStringLiteral("insert")).isEmpty());
        QCOMPARE(s->count(QStringLiteral("perfil_funcion")), 0);
        QVERIFY(!w->chkFunciones->isChecked());
    }

    // A grant on a profile deleted elsewhere while the window holds it writes no orphan rows.
    void grantOnAProfileDeletedMeanwhile()
    {
        // The profile is deleted behind the window's back after its functions are loaded.
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        auto w = open();
        load(*w, id);
        w->btnCargarFunciones->click();
        MessageBox::clear();
        s->exec(QStringLiteral("delete from perfiles"));
        // The grant finds the profile gone: it shows the message, stores no rights and leaves the
        // row unmarked.
        doubleClick(w->oAFunciones, rowOf(w->oAFunciones, "A"));
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"No existe el perfil capturado."});
        QCOMPARE(s->count(QStringLiteral("perfil_funcion")), 0);
        QVERIFY(marked(w->oAFunciones).isEmpty());
    }

    // ---- Companies and payroll types

    void companiesAndPayrollTypesAreSavedAsSets_data()
    {
        // `stored` is the set string written back: codes in braces, separated by commas, with "{}"
        // for none.
        QTest::addColumn<bool>("payroll");
        QTest::addColumn<QStringList>("grant");
        QTest::addColumn<QString>("stored");
        QTest::newRow("companies, none") << false << QStringList{} << "{}";
        QTest::newRow("companies, two") << false << QStringList{"1", "3"} << "{1,3}";
        QTest::newRow("payroll types, none") << true << QStringList{} << "{}";
        QTest::newRow("payroll types, one") << true << QStringList{"2"} << "{2}";
    }
    // The profile starts with companies {2} and payroll types {1}, so the first marks show that
    // the stored set was read.
    void companiesAndPayrollTypesAreSavedAsSets()
    {
        QFETCH(bool, payroll);
        QFETCH(QStringList, grant);
        QFETCH(QString, stored);
        const qlonglong id = fixtureProfile(QStringLiteral("P"), QStringLiteral("NM"), QStringLiteral("{2}"),
                                            QStringLiteral("{1}"));
        auto w = open();
        load(*w, id);
        ArrayGrid* grid = payroll ? w->oANominas : w->arrayEmpresas;
        (payroll ? w->btnCargaTiposNomina : w->oBtnBmp2)->click();
        QCOMPARE(marked(grid), QStringList{payroll ? "1" : "2"});
        QCOMPARE(grid->array().count(), payroll ? 2 : 3); // payroll type 0 is not offered
        // The stored code is toggled off first, so the saved set equals exactly `grant`. It also
        // raises the pending-changes flag.
        doubleClick(grid, rowOf(grid, payroll ? "1" : "2"));
        QVERIFY(w->hayCambiosSinGuardar());
        for (const QString& code : grant)
            doubleClick(grid, rowOf(grid, code));
        s->log.take();
        (payroll ? w->btnGuardarNominas : w->btnGuardarEmpresas)->click();
        // The update writes the whole set in one statement, with the id in the 9-wide picture
        // format.
        QCOMPARE(s->log.starting(QStringLiteral("Update perfiles")),
                 QStringList{QStringLiteral(" Update perfiles set  %1='%2' where idperfil=%3")
                                 .arg(payroll ? "nomina" : "empresas", stored, Values::picture9(id))});
        QCOMPARE(s->scalar(QStringLiteral("select %1 from perfiles").arg(payroll ? "nomina" : "empresas"))
                     .toString(),
                 stored);
        QCOMPARE(texts(MessageBox::takeShown()),
                 QStringList{payroll ? "Nominas guardadas." : "Empresas guardadas."});
        // A companies save is audited as A5 and a payroll-type save as A6. Either save clears the
        // pending flag.
        QCOMPARE(auditOptions(), QStringList{payroll ? "A6:ADMINISTRADOR" : "A5:ADMINISTRADOR"});
        QVERIFY(!w->hayCambiosSinGuardar());
    }

    // A stored set naming a vanished company, or holding junk, marks only the companies that exist.
    void storedSetWithAVanishedCompany()
    {
        // The stored set holds 1, 9, a non-numeric item and then 3, followed by extra text.
        const qlonglong id = fixtureProfile(QStringLiteral("P"), QStringLiteral("NM"),
                                            QStringLiteral("{1,9, x ,3); drop table x}"));
        auto w = open();
        load(*w, id);
        w->oBtnBmp2->click();
        // The logged query names only 1 and 9, the numbers before the first item that is not a
        // number. Company 9 does not exist and 3 is never asked for, so only company 1 is marked,
        // and nothing is shown.
        QCOMPARE(marked(w->arrayEmpresas), (QStringList{"1"}));
        QVERIFY(MessageBox::takeShown().isEmpty());
        QVERIFY(s->log.starting(QStringLiteral("Select empresa from empresas"))
                    .contains(QStringLiteral(" Select empresa from empresas where empresa in (1,9)")));
        // Saving writes back the set rebuilt from the marks, {1}.
        w->btnGuardarEmpresas->click();
        QCOMPARE(s->scalar(QStringLiteral("select empresas from perfiles")).toString(),
                 QStringLiteral("{1}"));
    }

    void markAllActsOnTheRowsShown()
    {
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        auto w = open();
        load(*w, id);
        w->oBtnBmp2->click();
        // The filter on column 3 leaves only DOS SA shown, so "Marcar todas" marks company 2
        // alone. Clearing the filter afterwards does not add marks.
        w->arrayEmpresas->setFilterText(3, QStringLiteral("DOS"));
        w->chkEmpresas->click();
        QCOMPARE(marked(w->arrayEmpresas), QStringList{"2"});
        w->arrayEmpresas->setFilterText(3, QString());
        w->btnGuardarEmpresas->click();
        QCOMPARE(s->scalar(QStringLiteral("select empresas from perfiles")).toString(),
                 QStringLiteral("{2}"));
    }

    void savingBeforeLoadingAsksToLoad_data()
    {
        // `tab` indexes the array of save buttons below, not the folder pages.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("message");
        QTest::newRow("companies") << 0 << "Presione el botón Cargar empresas.";
        QTest::newRow("payroll types") << 1 << "Presione el botón Cargar tipos de nómina.";
        QTest::newRow("reports") << 2 << "Presione el botón Cargar reportes.";
        QTest::newRow("cost centres") << 3 << "Presione el botón Cargar centros de costos.";
    }
    // Each save pressed before its grid has been loaded asks for the load button and logs no
    // Update or Delete.
    void savingBeforeLoadingAsksToLoad()
    {
        QFETCH(int, tab);
        QFETCH(QString, message);
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        auto w = open();
        load(*w, id);
        ImageButton* save[] = {w->btnGuardarEmpresas, w->btnGuardarNominas, w->bnGuardarReportes,
                               w->btnGuardarCentros};
        save[tab]->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{message});
        QVERIFY(s->log.starting(QStringLiteral("Update")).isEmpty());
        QVERIFY(s->log.starting(QStringLiteral("Delete")).isEmpty());
    }

    void profileSixCannotSaveItsScopes()
    {
        // On a fresh fixture the six profiles get the numbers 1 to 6, which load() then uses
        // directly.
        for (int i = 1; i <= 6; ++i)
            fixtureProfile(QStringLiteral("P%1").arg(i));
        auto w = open();
        // Profile 6 has the centres, payroll-type and companies saves disabled while the reports
        // save stays enabled. Profile 5 has all of them enabled.
        load(*w, 6);
        for (QWidget* b :
             {static_cast<QWidget*>(w->btnGuardarCentros), static_cast<QWidget*>(w->btnGuardarNominas),
              static_cast<QWidget*>(w->btnGuardarEmpresas)})
            QVERIFY(!b->isEnabled());
        QVERIFY(w->bnGuardarReportes->isEnabled());
        load(*w, 5);
        for (QWidget* b :
             {static_cast<QWidget*>(w->btnGuardarCentros), static_cast<QWidget*>(w->btnGuardarNominas),
              static_cast<QWidget*>(w->btnGuardarEmpresas)})
            QVERIFY(b->isEnabled());
    }

    // A failing update: the message, no success, no audit row; a profile deleted meanwhile: its message.
    void failedOrOrphanedScopeSaves()
    {
        // Starts from companies {2}. Company 1 is marked, then the update is made to fail.
        const qlonglong id = fixtureProfile(QStringLiteral("P"), QStringLiteral("NM"), QStringLiteral("{2}"));
        auto w = open();
        load(*w, id);
        w->oBtnBmp2->click();
        doubleClick(w->arrayEmpresas, 1);
        s->log.failWhen = [](const QString& st) { return st.contains(QLatin1String("Update perfiles")); };
        w->btnGuardarEmpresas->click();
        s->log.failWhen = nullptr;
        // The failure message replaces the success message. The stored set stays {2}, no audit row
        // is written and the marks stay pending.
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Los datos no pudieron ser guardados."});
        QCOMPARE(s->scalar(QStringLiteral("select empresas from perfiles")).toString(),
                 QStringLiteral("{2}"));
        QVERIFY(s->audit().isEmpty());
        QVERIFY(w->hayCambiosSinGuardar());

        // With the profile deleted meanwhile, the same save answers that the profile does not
        // exist and adds nothing.
        s->exec(QStringLiteral("delete from perfiles"));
        w->btnGuardarEmpresas->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"No existe el perfil capturado."});
        QCOMPARE(s->count(QStringLiteral("perfiles")), 0);
        QVERIFY(s->audit().isEmpty());
    }

    // "Imprimir": the marked companies (all of the grid when none is marked) through the report engine.
    void printingTheCompaniesOfAProfile_data()
    {
        // `list` is the comma-separated company list passed to the stored procedure; with no
        // marks, all three loaded companies are sent.
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("marked ones") << QStringList{"1", "3"} << "1,3" << QStringList{"UNO SA", "TRES SA"};
        QTest::newRow("none marked: all")
            << QStringList{} << "1,2,3" << QStringList{"UNO SA", "DOS SA", "TRES SA"};
    }
    void printingTheCompaniesOfAProfile()
    {
        QFETCH(QStringList, marks);
        QFETCH(QString, list);
        QFETCH(QStringList, printed);
        const QString previous = QDir::currentPath();
        // The report definitions are looked up from the current directory, so it is moved there
        // for the print.
        QDir::setCurrent(QStringLiteral(ZV_SOURCE_DIR)); // where FReports/ is
        const qlonglong id = fixtureProfile(QStringLiteral("IMPRESION"));
        auto w = open();
        load(*w, id);
        // Printing before the companies are loaded asks for the load button, and nothing is
        // opened.
        w->btnImprimirEmpresas->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Presione el botón Cargar empresas."});
        w->oBtnBmp2->click();
        for (const QString& m : marks)
            doubleClick(w->arrayEmpresas, rowOf(w->arrayEmpresas, m));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("empresas.pdf"));
        bool previewed = false;
        // The preview window is exported to a PDF in a temporary directory instead of being shown.
        WindowOpener::expect([&](Form& f) {
            auto* preview = qobject_cast<TReportPreview*>(&f);
            QVERIFY(preview);
            previewed = preview->exportPdf(pdf);
        });
        s->log.take();
        w->btnImprimirEmpresas->click();
        // The directory is restored straight after the print, before any comparison can return
        // early.
        QDir::setCurrent(previous);
        QCOMPARE(
            s->log.starting(QStringLiteral("exec usuariosEmpresasPorPerfil")),
            QStringList{
                QStringLiteral(" exec usuariosEmpresasPorPerfil %1,'%2'").arg(Values::picture8(id), list)});
        QVERIFY(previewed);
        // pdftotext turns the PDF into text. Each company name must appear exactly when it was
        // printed, and the profile's description must appear too.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString& name :
             {QStringLiteral("UNO SA"), QStringLiteral("DOS SA"), QStringLiteral("TRES SA")})
            QCOMPARE(content.contains(name), printed.contains(name));
        QVERIFY(content.contains(QStringLiteral("IMPRESION")));
    }

    // After a delete the tabs stay open with the deleted profile's companies.
    void printingWithoutAProfile()
    {
        // The profile is deleted while its companies grid is still loaded.
        const qlonglong id = fixtureProfile(QStringLiteral("BORRABLE"));
        auto w = open();
        load(*w, id);
        w->oBtnBmp2->click();
        MessageBox::setNextAnswer(MessageBox::Yes);
        w->btnBorra->click();
        MessageBox::clear();
        // Printing without a profile only answers "Debe seleccionar un perfil." and opens no
        // preview.
        w->btnImprimirEmpresas->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Debe seleccionar un perfil."});
        QVERIFY(WindowOpener::takeOpened().isEmpty());
    }

    // ---- Reports and cost centres

    void reportsSaveByCompany()
    {
        // Rights to RAYA of company 3 and NOMINA of company 2 are stored directly.
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        s->exec(QStringLiteral("insert into perfil_reporte values ('RAYA', %1, 3)").arg(id));
        s->exec(QStringLiteral("insert into perfil_reporte values ('NOMINA', %1, 2)").arg(id));
        auto w = open();
        load(*w, id);
        // Stored pairs mark only themselves: RAYA of company 1 was never granted.
        w->btncargaReportes->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Consulta terminada."});
        // In "Todas las empresas" the grid lists the four report and company rows, and only the
        // two stored pairs are marked.
        QCOMPARE(w->oAReportes->array().count(), 4);
        QCOMPARE(marked(w->oAReportes), (QStringList{"NOMINA", "RAYA"}));
        // Column 3 holds the company; no marked row belongs to company 1.
        QVERIFY(!marked(w->oAReportes, 3).contains(QStringLiteral("1")));

        // "Por empresa" without a company: nothing is loaded or saved.
        w->optPorEmpresaReportes->click();
        QVERIFY(w->cbmEmpresasReportes->isEnabled());
        QVERIFY(w->oAReportes->array().isEmpty());
        w->btncargaReportes->click();
        w->bnGuardarReportes->click();
        QCOMPARE(texts(MessageBox::takeShown()),
                 (QStringList{"Seleccione una empresa.", "Seleccione una empresa."}));

        w->cbmEmpresasReportes->setCurrentIndex(0); // company 1
        // activated() is called directly, as a user's choice would trigger it.
        w->cbmEmpresasReportes->activated(0);
        w->btncargaReportes->click();
        // Company 1 offers its two reports, and neither is stored for it.
        QCOMPARE(w->oAReportes->array().count(), 2);
        QVERIFY(marked(w->oAReportes).isEmpty());
        doubleClick(w->oAReportes, rowOf(w->oAReportes, "RAYA"));
        doubleClick(w->oAReportes, rowOf(w->oAReportes, "NOMINA"));
        s->log.take();
        MessageBox::clear();
        w->bnGuardarReportes->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Reportes guardados."});
        const QString p9 = Values::picture9(id);
        // The save locks the profile row inside the transaction, deletes only company 1's rows and
        // inserts the marked reports in name order. Reports are not audited.
        QCOMPARE(
            s->log.take(),
            (QStringList{
                "BEGIN TRAN",
                QStringLiteral(" Select idPerfil from perfiles with (updlock, holdlock) where idPerfil=%1")
                    .arg(id),
                QStringLiteral(" Delete from perfil_reporte  where idperfil=%1 and empresa= 1").arg(p9),
                QStringLiteral(" insert into perfil_reporte Values ( 'NOMINA',%1,        1)").arg(p9),
                QStringLiteral(" insert into perfil_reporte Values ( 'RAYA',%1,        1)").arg(p9),
                "COMMIT"}));
        QCOMPARE(storedPairs(QStringLiteral("perfil_reporte"), QStringLiteral("reporte"), id),
                 (QStringList{"NOMINA@1", "RAYA@1", "NOMINA@2", "RAYA@3"}));
        QVERIFY(s->audit().isEmpty());

        // "Todas las empresas" replaces every stored row of the profile.
        w->optTodasEmpresasReportes->click();
        w->btncargaReportes->click();
        doubleClick(w->oAReportes, rowOf(w->oAReportes, "RAYA", 2, 3, 3));
        w->bnGuardarReportes->click();
        QCOMPARE(storedPairs(QStringLiteral("perfil_reporte"), QStringLiteral("reporte"), id),
                 (QStringList{"NOMINA@1", "RAYA@1", "NOMINA@2"}));
    }

    // "Por empresa" company 3 deletes only the rows of company 3; the save is one transaction.
    void costCentresByCompany()
    {
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        // C1 of company 1 and C3 of company 3 are stored.
        s->exec(QStringLiteral("insert into perfil_centro values ('C1', %1, 1)").arg(id));
        s->exec(QStringLiteral("insert into perfil_centro values ('C3', %1, 3)").arg(id));
        auto w = open();
        load(*w, id);
        w->optSeleccionaEmpresa->click();
        QVERIFY(w->cmbEmpresasEnCC->isEnabled());
        // Index 2 is company 3, the third entry of the combo.
        w->cmbEmpresasEnCC->setCurrentIndex(2);
        w->cmbEmpresasEnCC->activated(2);
        w->btnCargaCentros->click();
        // Company 3 offers C1 and C3, since C3 is still listed when the grid is not limited to
        // centres in use. Only C3 is marked.
        QCOMPARE(w->oACentros->array().count(), 2);
        QCOMPARE(marked(w->oACentros), QStringList{"C3"});
        // "Marcar todas" also marks C1 of company 3.
        w->chkCentros->click();
        MessageBox::clear();
        s->log.take();
        w->btnGuardarCentros->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Centros de costos guardados."});
        // Only company 3's rows are deleted, so C1@1 survives the save.
        QCOMPARE(s->log.starting(QStringLiteral("Delete")),
                 QStringList{QStringLiteral(" Delete from perfil_centro where idperfil=%1 and empresa=3")
                                 .arg(Values::picture9(id))});
        QCOMPARE(storedPairs(QStringLiteral("perfil_centro"), QStringLiteral("centro"), id),
                 (QStringList{"C1@1", "C1@3", "C3@3"}));
        QCOMPARE(auditOptions(), QStringList{"A7:ADMINISTRADOR"});

        // Only centres in use: the filter empties the grid until loaded again.
        w->optCentrosActivos->click();
        QVERIFY(w->oACentros->array().isEmpty());
        w->btnCargaCentros->click();
        // Of company 3's centres only C1 carries 'S', so the reloaded grid has one row.
        QCOMPARE(w->oACentros->array().count(), 1);
    }

    // "Solo centros de costos en uso en la nómina": a save replaces the rights of the centres the grid
    // was loaded with and keeps those of the centres it does not show, in one transaction.
    void costCentresInUseKeepTheOthers_data()
    {
        QTest::addColumn<int>("company"); // 0: "Todas las empresas"
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<QStringList>("stored");
        // `toggle` is "centre@company" to flip before saving, or empty to save unchanged.
        QTest::newRow("all companies, unchanged") << 0 << "" << QStringList{"C1@1", "Z9@1", "C1@3", "C3@3"};
        QTest::newRow("all companies, one more")
            << 0 << "C2@1" << QStringList{"C1@1", "C2@1", "Z9@1", "C1@3", "C3@3"};
        QTest::newRow("all companies, one less") << 0 << "C1@1" << QStringList{"Z9@1", "C1@3", "C3@3"};
        QTest::newRow("company 3, unchanged") << 3 << "" << QStringList{"C1@1", "Z9@1", "C1@3", "C3@3"};
        QTest::newRow("company 3, one less") << 3 << "C1@3" << QStringList{"C1@1", "Z9@1", "C3@3"};
    }
    // A second profile's C3@3 checks that a save never touches other profiles' rows.
    void costCentresInUseKeepTheOthers()
    {
        QFETCH(int, company);
        QFETCH(QString, toggle);
        QFETCH(QStringList, stored);
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        const qlonglong other = fixtureProfile(QStringLiteral("OTRO"));
        // C3 of company 3 is not in use; Z9 is a right to a centre that no longer exists.
        for (const char* pair : {"'C1', %1, 1", "'C1', %1, 3", "'C3', %1, 3", "'Z9', %1, 1"})
            QVERIFY(s->exec(QStringLiteral("insert into perfil_centro values (%1)")
                                .arg(QString::fromLatin1(pair).arg(id))));
        QVERIFY(s->exec(QStringLiteral("insert into perfil_centro values ('C3', %1, 3)").arg(other)));
        auto w = open();
        load(*w, id);
        // Limits the grid to centres in use; a non-zero `company` also switches to "Por empresa".
        w->optCentrosActivos->click();
        if (company) {
            w->optSeleccionaEmpresa->click();
            // The combo entry is found by its "code - " prefix.
            const int index =
                w->cmbEmpresasEnCC->findText(QStringLiteral("%1 - ").arg(company), Qt::MatchStartsWith);
            w->cmbEmpresasEnCC->setCurrentIndex(index);
            emit w->cmbEmpresasEnCC->activated(index);
        }
        w->btnCargaCentros->click();
        MessageBox::clear();
        // C3 is listed in neither mode, because it is not in use.
        QVERIFY(rowOf(w->oACentros, QStringLiteral("C3")) == 0);
        // The centre is in column 2 and its company in column 4 of the centres grid.
        if (!toggle.isEmpty())
            doubleClick(w->oACentros, rowOf(w->oACentros, toggle.section(QLatin1Char('@'), 0, 0), 2,
                                            toggle.section(QLatin1Char('@'), 1).toLongLong(), 4));
        s->log.take();
        w->btnGuardarCentros->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Centros de costos guardados."});
        QCOMPARE(storedPairs(QStringLiteral("perfil_centro"), QStringLiteral("centro"), id), stored);
        QCOMPARE(storedPairs(QStringLiteral("perfil_centro"), QStringLiteral("centro"), other),
                 QStringList{"C3@3"});
        // The log after the save must begin with the transaction. After COMMIT no statement may
        // touch perfil_centro; only the audit row follows.
        const QStringList sent = s->log.take();
        QCOMPARE(sent.first(), QStringLiteral("BEGIN TRAN"));
        const qsizetype commit = sent.indexOf(QStringLiteral("COMMIT"));
        QVERIFY(commit > 0);
        for (qsizetype i = commit; i < sent.size(); ++i) // then only the audit row
            QVERIFY2(!sent[i].contains(QLatin1String("perfil_centro")), qPrintable(sent[i]));
        QCOMPARE(auditOptions(), QStringList{"A7:ADMINISTRADOR"});
    }

    // An insert failing in the middle leaves the stored rows as they were.
    void aFailingCostCentreSaveChangesNothing()
    {
        // C1 of company 3 is stored. The grid is loaded for all companies, every centre is marked,
        // and the insert for C2 is made to fail.
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        s->exec(QStringLiteral("insert into perfil_centro values ('C1', %1, 3)").arg(id));
        auto w = open();
        load(*w, id);
        w->btnCargaCentros->click();
        w->chkCentros->click();
        MessageBox::clear();
        s->log.failWhen = [](const QString& st) { return st.contains(QLatin1String("'C2'")); };
        w->btnGuardarCentros->click();
        s->log.failWhen = nullptr;
        // The failure leaves C1@3 as it was, writes no audit row, and a rollback is logged.
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Los datos no pudieron ser guardados."});
        QCOMPARE(storedPairs(QStringLiteral("perfil_centro"), QStringLiteral("centro"), id),
                 QStringList{"C1@3"});
        QVERIFY(s->audit().isEmpty());
        QVERIFY(!s->log.starting(QStringLiteral("ROLLBACK")).isEmpty());
    }

    // ---- Deleting

    void deleteRefusalsAndDelete_data()
    {
        // An `answer` of -1 queues nothing, so the confirmation gets its default.
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("deleted");
        // A description that begins with the word in lower case is still refused, before the
        // confirmation is asked.
        QTest::newRow("administrator in lower case")
            << "administrador de nómina" << false << int(MessageBox::Yes)
            << QStringList{"El perfil ADMINISTRADOR no puede ser modificado o eliminado."} << false;
        QTest::newRow("No is the default")
            << "CONSULTA" << false << -1 << QStringList{"¿Seguro que desea eliminar el perfil?"} << false;
        QTest::newRow("held by a user")
            << "CONSULTA" << true << int(MessageBox::Yes)
            << QStringList{"¿Seguro que desea eliminar el perfil?",
                           "No puede eliminar el perfil porque esta asignado a un usuario."}
            << false;
        QTest::newRow("deleted") << "CONSULTA" << false << int(MessageBox::Yes)
                                 << QStringList{"¿Seguro que desea eliminar el perfil?", "Datos Borrados"}
                                 << true;
    }
    // The profile gets one function row, and with `held` it is also assigned to the user
    // ADMINISTRADOR.
    void deleteRefusalsAndDelete()
    {
        QFETCH(QString, description);
        QFETCH(bool, held);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, deleted);
        const qlonglong id = fixtureProfile(description);
        s->exec(QStringLiteral("insert into perfil_funcion values ('A', 'A1', %1)").arg(id));
        if (held)
            QVERIFY(s->assign(id, QStringLiteral("ADMINISTRADOR")));
        auto w = open();
        load(*w, id);
        if (answer >= 0)
            MessageBox::setNextAnswer(MessageBox::Answer(answer));
        w->btnBorra->click();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(texts(shown), messages);
        // The rows whose first message is the confirmation, which opens with an inverted question
        // mark, must show it with No as the default.
        if (messages.first().startsWith(QChar(0xBF)))
            QCOMPARE(shown.first().kind, MessageBox::QuestionNoDefault);
        // A delete removes the profile and its function rows together, and writes A3.
        QCOMPARE(s->count(QStringLiteral("perfiles")), deleted ? 0 : 1);
        QCOMPARE(s->count(QStringLiteral("perfil_funcion")), deleted ? 0 : 1);
        QCOMPARE(auditOptions(), deleted ? QStringList{"A3:ADMINISTRADOR"} : QStringList{});
        QCOMPARE(w->idPerfil(), deleted ? 0 : id);
        // After a delete the window holds no profile: the name is empty and the system is back to
        // NOMINA and can be changed.
        if (deleted) {
            QVERIFY(w->txtNombrePerfil->text().isEmpty());
            QCOMPARE(w->txtSistema->currentText(), QStringLiteral("NOMINA"));
            QVERIFY(w->txtSistema->isEnabled());
        }
    }

    // ---- Unsaved marks

    void leavingWithUnsavedMarksAsks()
    {
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        auto w = open();
        load(*w, id);
        // Marking the first payroll type makes a pending change.
        w->btnCargaTiposNomina->click();
        doubleClick(w->oANominas, 1);
        w->oBtnBmp1->click(); // No by default: stays
        QCOMPARE(texts(MessageBox::takeShown()),
                 QStringList{"Hay cambios sin guardar. ¿Desea salir sin guardar?"});
        QVERIFY(!w->isClosed());
        // "Nuevo Perfil" asks too, and the default No keeps the loaded profile.
        w->btnNuevo->click();
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QCOMPARE(w->idPerfil(), id);
        // Yes leaves without saving, so the stored set stays "{}".
        MessageBox::setNextAnswer(MessageBox::Yes);
        w->oBtnBmp1->click();
        QVERIFY(w->isClosed());
        QCOMPARE(s->scalar(QStringLiteral("select nomina from perfiles")).toString(), QStringLiteral("{}"));
    }

    // Loading shows the stored flags whatever the system (the boxes appear or hide for it), and
    // "Modificar" stores them unchanged: only the user's choice of a system clears them.
    void loadingKeepsTheStoredFlags_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("shown");
        QTest::newRow("users administration") << "US" << false;
        QTest::newRow("employer portal") << "PP" << false;
        QTest::newRow("payroll") << "NM" << true;
    }
    // Both flags are stored as 'S' before the profile is picked.
    void loadingKeepsTheStoredFlags()
    {
        QFETCH(QString, code);
        QFETCH(bool, shown);
        const qlonglong id = fixtureProfile(QStringLiteral("CONSULTA"), code);
        s->exec(QStringLiteral("update perfiles set actualizar='S', sueldo='S' where idPerfil=%1").arg(id));
        auto w = open();
        choose(id);
        MessageBox::setNextAnswer(MessageBox::Yes); // "Desea modificar los valores"
        w->btnBuscarPerfil->click();
        // The boxes show both stored flags, whether or not the system displays them.
        QVERIFY(w->optSueldos->isChecked() && w->optActualiza->isChecked());
        QCOMPARE(!w->optActualiza->isHidden(), shown);
        QCOMPARE(s->rows(QStringLiteral("select actualizar, sueldo from perfiles")).rows(),
                 (QList<QVariantList>{{"S", "S"}}));
        // The update written by "Modificar" must not carry actualizar='N'. The A2 row confirms
        // that the update path ran.
        QVERIFY(!s->log.starting(QStringLiteral(" Update perfiles"))
                     .value(0)
                     .contains(QLatin1String("actualizar='N'")));
        QCOMPARE(auditOptions(), QStringList{"A2:ADMINISTRADOR"});
    }

    // Choosing the filter entry already chosen changes nothing: the grid, its marks and the question on
    // leaving stay. Another entry still empties the grid.
    void choosingTheSameFilterKeepsTheGrid_data()
    {
        // Each row names a control by objectName; the names that begin with "c" are the company
        // combos.
        QTest::addColumn<QString>("control");
        QTest::newRow("Todos los centros") << "optCentrosTodos";
        QTest::newRow("Todas las empresas, centres") << "optTodas";
        QTest::newRow("same company, centres") << "cmbEmpresasEnCC";
        QTest::newRow("Todas las empresas, reports") << "optTodasEmpresasReportes";
        QTest::newRow("same company, reports") << "cbmEmpresasReportes";
    }
    // "Reportes" in the name selects the reports grid and combo, and any other name the centres
    // ones. For a combo, "Por empresa" is chosen with entry 0 before loading.
    void choosingTheSameFilterKeepsTheGrid()
    {
        QFETCH(QString, control);
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        auto w = open();
        load(*w, id);
        const bool reports = control.contains(QLatin1String("Reportes"));
        ArrayGrid* grid = reports ? w->oAReportes : w->oACentros;
        ComboBox* combo = reports ? w->cbmEmpresasReportes : w->cmbEmpresasEnCC;
        if (control.startsWith(QLatin1String("c"))) {
            (reports ? w->optPorEmpresaReportes : w->optSeleccionaEmpresa)->click();
            combo->setCurrentIndex(0);
            emit combo->activated(0);
        }
        (reports ? w->btncargaReportes : w->btnCargaCentros)->click();
        MessageBox::clear();
        const int rows = grid->array().count();
        QVERIFY(rows > 0);
        // One mark is made, so the grid has an unsaved change.
        doubleClick(grid, 1);
        // The same entry is chosen again, either by clicking the named radio or by activating
        // entry 0 once more.
        if (auto* radio = w->findChild<RadioButton*>(control))
            radio->click();
        else
            emit combo->activated(0);
        // Re-choosing keeps the rows, the one mark and the pending flag, so leaving still asks.
        QCOMPARE(grid->array().count(), rows);
        QCOMPARE(marked(grid).size(), 1);
        QVERIFY(w->hayCambiosSinGuardar());
        w->oBtnBmp1->click();
        QCOMPARE(texts(MessageBox::takeShown()),
                 QStringList{"Hay cambios sin guardar. ¿Desea salir sin guardar?"});
        QVERIFY(!w->isClosed());
        // Another entry empties it.
        if (control.startsWith(QLatin1String("c"))) {
            combo->setCurrentIndex(1);
            emit combo->activated(1);
        } else {
            (reports                                ? w->optPorEmpresaReportes
             : control == QLatin1String("optTodas") ? w->optSeleccionaEmpresa
                                                    : w->optCentrosActivos)
                ->click();
        }
        QVERIFY(grid->array().isEmpty());
        QVERIFY(!w->hayCambiosSinGuardar());
    }

    // A toggle keeps the grid where it was: the scroll position, the current row and the order shown.
    void aToggleKeepsTheGridWhereItWas()
    {
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        // 150 centres of company 2, X001 to X150, make the grid tall enough to scroll.
        for (int i = 1; i <= 150; ++i)
            QVERIFY(s->exec(QStringLiteral("insert into centros values (2, 'X%1', 'Centro %1', 'S')")
                                .arg(i, 3, 10, QLatin1Char('0'))));
        auto w = open();
        load(*w, id);
        w->ofolder1->setCurrentWidget(w->oFolderPage3);
        w->btnCargaCentros->click();
        MessageBox::clear();
        ArrayGrid* grid = w->oACentros;
        // A descending sort on the code column; the shown order is kept to check the toggle leaves
        // it alone.
        grid->sortBy(2, Qt::DescendingOrder);
        const QList<int> order = grid->shownRows();
        const int row = rowOf(grid, QStringLiteral("X075"));
        grid->setCurrentRow(row);
        // X075 is made current and scrolled to the top, so the scroll position is not zero.
        grid->scrollTo(grid->currentIndex(), QAbstractItemView::PositionAtTop);
        const int scrolled = grid->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        // Marking X075 must keep the current row, the scroll value and the shown order unchanged.
        doubleClick(grid, row);
        QCOMPARE(marked(grid), QStringList{"X075"});
        QCOMPARE(grid->currentRow(), row);
        QCOMPARE(grid->verticalScrollBar()->value(), scrolled);
        QCOMPARE(grid->shownRows(), order);
        // Sorting by the mark brings the granted rows together.
        grid->sortBy(1, Qt::DescendingOrder);
        // After a descending sort on the mark column, the only marked row is shown first.
        QCOMPARE(grid->shownRows().first(), row);
    }

    // Every "Marcar todas ..." box shows the state of the rows shown: unticked when none is shown.
    void markAllBoxWithoutRowsShownStaysUnticked_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("options of a function without options") << "chkOpciones";
        QTest::newRow("functions, all filtered out") << "chkFunciones";
        QTest::newRow("companies, all filtered out") << "chkEmpresas";
        QTest::newRow("centres, all filtered out") << "chkCentros";
    }
    // Loads functions, companies and centres, then leaves the chosen grid with no rows shown.
    void markAllBoxWithoutRowsShownStaysUnticked()
    {
        QFETCH(QString, box);
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        auto w = open();
        load(*w, id);
        w->btnCargarFunciones->click();
        w->oBtnBmp2->click();
        w->btnCargaCentros->click();
        MessageBox::clear();
        auto* check = w->findChild<CheckBox*>(box);
        QVERIFY(check);
        ArrayGrid* grid = box == QLatin1String("chkOpciones")    ? w->oAOpciones
                          : box == QLatin1String("chkFunciones") ? w->oAFunciones
                          : box == QLatin1String("chkEmpresas")  ? w->arrayEmpresas
                                                                 : w->oACentros;
        // For options, F becomes current and currentRowChanged is emitted by hand, so the options
        // grid lists F, which has none. For the others, a filter on column 2 matches nothing.
        if (box == QLatin1String("chkOpciones")) {
            w->oAFunciones->setCurrentRow(rowOf(w->oAFunciones, QStringLiteral("F")));
            emit w->oAFunciones->currentRowChanged(w->oAFunciones->currentRow());
            QCOMPARE(w->funcionDeOpciones(), QStringLiteral("F"));
        } else {
            grid->setFilterText(2, QStringLiteral("nadie"));
        }
        // QTRY_ polls until the filter has taken effect.
        QTRY_COMPARE(grid->shownCount(), 0);
        // Ticking over no rows shown leaves the box unticked, stores nothing and raises no pending
        // flag.
        check->click();
        QVERIFY(!check->isChecked());
        QVERIFY(storedOptions(id).isEmpty());
        QVERIFY(!w->hayCambiosSinGuardar());
        if (box == QLatin1String("chkOpciones"))
            return;
        // Ticked over rows shown, then a filter that hides them all: the box follows.
        grid->setFilterText(2, QString());
        QTRY_VERIFY(grid->shownCount() > 0);
        check->click();
        QVERIFY(check->isChecked());
        grid->setFilterText(2, QStringLiteral("nadie"));
        QTRY_COMPARE(grid->shownCount(), 0);
        QVERIFY(!check->isChecked());
    }

    // The question on unsaved marks says what will happen: leaving, or discarding them for another
    // profile.
    void unsavedMarksQuestionFitsTheAction_data()
    {
        // `action` is the objectName of the button that triggers the question.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("question");
        QTest::newRow("Salir") << "oBtnBmp1"
                               << "Hay cambios sin guardar. ¿Desea salir sin guardar?";
        QTest::newRow("Nuevo Perfil") << "btnNuevo"
                                      << "Hay cambios sin guardar. ¿Desea descartarlos?";
        QTest::newRow("Buscar perfil") << "btnBuscarPerfil"
                                       << "Hay cambios sin guardar. ¿Desea descartarlos?";
    }
    // Marking the first payroll type makes a pending change. For "Buscar perfil" a picker answer
    // is queued in case the picker opens.
    void unsavedMarksQuestionFitsTheAction()
    {
        QFETCH(QString, action);
        QFETCH(QString, question);
        const qlonglong id = fixtureProfile(QStringLiteral("P"));
        const qlonglong other = fixtureProfile(QStringLiteral("OTRO"));
        auto w = open();
        load(*w, id);
        w->btnCargaTiposNomina->click();
        doubleClick(w->oANominas, 1);
        if (action == QLatin1String("btnBuscarPerfil"))
            choose(other);
        // With the default No, the question keeps the loaded profile and the window stays open.
        w->findChild<QPushButton*>(action)->click();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(texts(shown), QStringList{question});
        QCOMPARE(shown.first().kind, MessageBox::QuestionNoDefault);
        QCOMPARE(w->idPerfil(), id);
        QVERIFY(!w->isClosed());
    }

    // "Perfil: " is drawn in the window's 8 points, not in its group box's 10.
    void searchCaptionInTheWindowsFont()
    {
        auto w = open();
        // The caption uses the 8-point font while its group box uses the 10-point one.
        QCOMPARE(w->oLabel14->font().pointSizeF(), UiFont::msSans(8).pointSizeF());
        QCOMPARE(w->grupo1->font().pointSizeF(), UiFont::msSans(10).pointSizeF());
    }

    void leavingWithNothingPendingClosesAtOnce()
    {
        // Without a loaded profile or pending marks, the exit button closes the window and asks
        // nothing.
        auto w = open();
        w->oBtnBmp1->click();
        QVERIFY(w->isClosed());
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    // ---- Opening

    void openedFromTheUsersWindowWithTheSession()
    {
        // The users window opens TPerfiles through WindowOpener. The expectation checks that the
        // same session pointer is passed and that NOMINA is preselected.
        TUsuarios usuarios;
        usuarios.objUsuario = session;
        bool seen = false;
        WindowOpener::expect([&](Form& f) {
            auto* p = qobject_cast<TPerfiles*>(&f);
            QVERIFY(p);
            seen = true;
            QCOMPARE(p->objusuario, usuarios.objUsuario);
            QCOMPARE(p->txtSistema->currentText(), QStringLiteral("NOMINA"));
        });
        // The expectation must have run, which proves the window was opened.
        usuarios.BtnPerfilesClick();
        QVERIFY(seen);
    }

    // "Copiar Perfil" stands in free room: it covers no control the window already places.
    void copyButtonTakesFreeRoom()
    {
        auto w = open();
        QVERIFY(w);
        // The button must lie inside the window and intersect no other direct child widget.
        // Top-level children are skipped, and nested widgets are not checked.
        const QRect mine = w->btnCopiarPerfil->geometry();
        QVERIFY(w->rect().contains(mine));
        for (QObject* o : w->children())
            if (auto* other = qobject_cast<QWidget*>(o);
                other && other != w->btnCopiarPerfil && !other->isWindow())
                QVERIFY2(!other->geometry().intersects(mine), qPrintable(other->objectName()));
    }

    // Enabled exactly while a profile is loaded.
    void copyButtonFollowsTheProfileInHand()
    {
        // The copy button is enabled only while a profile is held: after a load or a create, but
        // not at start or after "Nuevo Perfil".
        const qlonglong id = fixtureProfile(QStringLiteral("Origen"));
        auto w = open();
        QVERIFY(w);
        QVERIFY(!w->btnCopiarPerfil->isEnabled());
        load(*w, id);
        QVERIFY(w->btnCopiarPerfil->isEnabled());
        w->btnNuevo->click();
        QVERIFY(!w->btnCopiarPerfil->isEnabled());
        QVERIFY(create(*w, QStringLiteral("Recién creado")) > 0);
        QVERIFY(w->btnCopiarPerfil->isEnabled());
    }

    // The new description is asked; the answer decides what is written and what the window then holds.
    void copyAsksTheDescription_data()
    {
        // An empty optional stands for a cancelled input box. "Existente" is an existing
        // description and is refused as a duplicate.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("added");
        QTest::newRow("cancelled") << std::optional<QString>() << QStringList{} << 0;
        QTest::newRow("new description") << std::optional<QString>(QStringLiteral("Copia de origen"))
                                         << QStringList{"Datos guardados"} << 1;
        QTest::newRow("description in use") << std::optional<QString>(QStringLiteral("Existente"))
                                            << QStringList{"Ya existe un perfil con ese nombre"} << 0;
    }
    void copyAsksTheDescription()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QStringList, messages);
        QFETCH(int, added);
        // The user gets option B1, and the source profile gets companies {1,3} and options A1 and
        // B2.
        QVERIFY(s->grant(QStringLiteral("ADMINISTRADOR"), {QStringLiteral("B1")}));
        QVERIFY(fixtureProfile(QStringLiteral("Existente")) > 0);
        const qlonglong id =
            fixtureProfile(QStringLiteral("Origen"), QStringLiteral("NM"), QStringLiteral("{1,3}"));
        QVERIFY(s->allow(id, {QStringLiteral("A1"), QStringLiteral("B2")}));
        auto w = open();
        QVERIFY(w);
        load(*w, id);
        const int profiles = s->count(QStringLiteral("perfiles"));
        // The answer is queued before the click that asks for the description.
        InputBox::setNextAnswer(answer);
        w->btnCopiarPerfil->click();

        // One input box is shown, titled "Copiar Perfil" and proposing the source's description.
        const QList<InputBox::Asked> asked = InputBox::takeAsked();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Copiar Perfil"));
        QCOMPARE(asked.first().proposed, QStringLiteral("Origen"));
        QCOMPARE(texts(MessageBox::takeShown()), messages);
        QCOMPARE(s->count(QStringLiteral("perfiles")), profiles + added);
        // A cancelled or refused copy adds no profile, keeps the source in the window and writes
        // no audit row.
        if (added == 0) {
            QCOMPARE(w->idPerfil(), id);
            QVERIFY(s->audit().isEmpty());
            return;
        }
        const qlonglong copia =
            s->scalar(QStringLiteral("select idPerfil from perfiles where descripcion='Copia de origen'"))
                .toLongLong();
        // A successful copy becomes the profile in hand and carries the source's options. It is
        // audited as a creation followed by the company, payroll-type and cost-centre saves.
        QCOMPARE(w->idPerfil(), copia);
        QCOMPARE(w->txtNombrePerfil->text(), QStringLiteral("Copia de origen"));
        QCOMPARE(storedOptions(copia), storedOptions(id));
        QCOMPARE(auditOptions(), (QStringList{"A1:ADMINISTRADOR", "A5:ADMINISTRADOR", "A6:ADMINISTRADOR",
                                              "A7:ADMINISTRADOR"}));
    }
};

// QTEST_MAIN provides main() with an application object. The .moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestPerfiles)
#include "tst_perfiles.moc"
