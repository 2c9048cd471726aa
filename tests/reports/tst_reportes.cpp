/*
 * Drives the reports menu window and its four filter windows through their buttons, options and
 * grids, against a small suite database built fresh for each test. init creates and publishes the
 * fixture, registers an operation model and an ADMINISTRADOR session, fills in users, systems, a
 * profile and a password history row, and installs the report templates. Each test opens a window,
 * clicks, and then checks what it can observe: statements drained from the fixture log, audit
 * rows, the boxes MessageBox captured and the windows WindowOpener reports. WindowOpener::expect
 * registers a callback that receives the next form opened, which is how the tests read a preview's
 * PDF text.
 */
#include "domain/clsUsuario.h"
#include "domain/mdlOperacion.h"
#include "reports/frmFiltroFunOpt.h"
#include "reports/frmFiltroHistUsuario.h"
#include "reports/frmFiltroUsuarioExpiracion.h"
#include "reports/frmFiltroUsuarioPermisos.h"
#include "reports/frmReportes.h"
#include "support/SuiteFixture.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include "reports/ReportCheck.h"
#include "support/WindowTests.h"

#include <QTest>

using Click = std::function<void(TReportes&)>;
// Registers Click as a metatype so a std::function can be a column in the QTest data tables below.
Q_DECLARE_METATYPE(Click)

namespace {

// Used as column(grid, n) and compared with a QStringList of that grid column's values.
const auto column = WindowTests::heldColumn;

// Scans model column 0 top to bottom and makes the first row whose text equals key the current
// index.
void selectRow(ArrayGrid* g, const QString& key)
{
    for (int p = 0; p < g->model()->rowCount(); ++p)
        if (g->model()->index(p, 0).data().toString() == key) {
            g->setCurrentIndex(g->model()->index(p, 0));
            return;
        }
    // Reached only when no row matched; the failure message names the key that was missing.
    QFAIL(qPrintable(QStringLiteral("no row for ") + key));
}

// Drains every captured box and returns it only if exactly one was shown; otherwise it returns a
// made-up Information box whose text carries the count, e.g. "(2 boxes)", so a later compare of
// kind or text fails and shows how many appeared.
MessageBox::Shown onlyBox()
{
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    if (shown.size() != 1)
        return {MessageBox::Information, QStringLiteral("(%1 boxes)").arg(shown.size()), QString()};
    return shown.first();
}

// Text of the stop box that any report shows when its query returns nothing.
const QString kSinInformacion =
    QStringLiteral("El Reporte no puede ser generado, no se encontró información.");

} // namespace

// The reports menu and the four report windows it opens, through their controls on a small suite
// database.
class TestReportes : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // Registered in AppData as "oOperacion" during init, and released in cleanup before the
    // fixture.
    std::unique_ptr<mdlOperacion> operacion;
    // Logged in as ADMINISTRADOR and handed to TReportes, whose audit rows carry that user name.
    std::shared_ptr<clsUsuario> sesion;

    // The data every test leans on: O'HARA expires in 10 days, JPEREZ in 40, and the inactive
    // AMARTINEZ expired 5 days ago. Only NM has a function and option, and only O'HARA holds the
    // profile and has a password history row, so the reports for US or JPEREZ find nothing.
    void population()
    {
        QVERIFY(s->setRules(90, 0, 0, 0, 0, 0, 0, 15));
        QVERIFY(
            s->exec(QStringLiteral("insert into empresas (empresa, nombre_empresa) values (7, 'ALTAMIRA')")));
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        QVERIFY(s->grant(QStringLiteral("ADMINISTRADOR"), SuiteFixture::allOptions()));
        SuiteFixture::User u;
        u.name = QStringLiteral("O'HARA");
        u.descripcion = QStringLiteral("Pat O'Hara");
        u.expires = QDate::currentDate().addDays(10);
        QVERIFY(s->addUser(u));
        // Resets every field so the previous user's description and expiry do not carry over;
        // AMARTINEZ therefore gets no description.
        u = {};
        u.name = QStringLiteral("JPEREZ");
        u.descripcion = QStringLiteral("Juan Pérez");
        u.expires = QDate::currentDate().addDays(40);
        QVERIFY(s->addUser(u));
        u = {};
        u.name = QStringLiteral("AMARTINEZ");
        u.active = false;
        u.expires = QDate::currentDate().addDays(-5);
        QVERIFY(s->addUser(u));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('US', 'USUARIOS')")));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('NM', 'NOMINA')")));
        QVERIFY(s->exec(QStringLiteral("insert into funciones values ('NM', 'N', 'Nomina')")));
        QVERIFY(s->exec(QStringLiteral("insert into opciones values ('NM', 'N', 'N1', 'Calcular nomina')")));
        const qlonglong nomina = s->addProfile(QStringLiteral("Nómina general"), QStringLiteral("NM"));
        QVERIFY(s->assign(nomina, QStringLiteral("O'HARA")));
        // The doubled quote in the SQL literal stores the name O'HARA.
        QVERIFY(s->exec(QStringLiteral("insert into hpwd (usuario, password, fch_modifico) values "
                                       "('O''HARA', 'x', '2026-03-01 10:00:00')")));
    }

public:
    // Returns nullptr when initialize fails, so callers QVERIFY the result. It then drains the
    // statements and boxes produced while loading, so later asserts see only what the test's own
    // clicks cause.
    template <typename W> std::unique_ptr<W> open()
    {
        auto w = std::make_unique<W>();
        if (!w->initialize())
            return nullptr;
        s->log.take();
        MessageBox::clear();
        return w;
    }

private slots:
    void initTestCase() { WindowTests::enter(); }
    // Each test gets a new fixture. It is published before the session and population run, and
    // templates are installed last, once the data exists.
    void init()
    {
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        s->publish();
        operacion = std::make_unique<mdlOperacion>();
        AppData::setObject(QStringLiteral("oOperacion"), operacion.get());
        // The lambda is evaluated only when clsUsuario calls it, so it returns whatever data
        // source AppData holds at that moment.
        sesion = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
        sesion->SetUsuario(QStringLiteral("ADMINISTRADOR"));
        population();
        QVERIFY(ReportCheck::installTemplates());
    }
    // Resets WindowOpener first, then releases the operation model before the fixture.
    void cleanup()
    {
        WindowOpener::clear();
        operacion.reset();
        s.reset();
    }

    // Each button opens its window or runs its report; the audit row follows, whether or not a report
    // was produced, and the companies report writes none.
    void menuButtons_data()
    {
        // click presses one menu button; window is the class expected to open, empty when the
        // button runs its report directly; audit is the expected audit description, empty when
        // none is written.
        QTest::addColumn<Click>("click");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("audit");
        QTest::newRow("functions") << Click([](TReportes& w) { w.btnFuncionesOpciones->click(); })
                                   << "TFiltroFunOpt"
                                   << "Reporte funciones/opciones";
        QTest::newRow("permissions") << Click([](TReportes& w) { w.btnPermisosUsuario->click(); })
                                     << "TFiltroUsuarioPermisos"
                                     << "Reporte Permisos Usuario";
        QTest::newRow("password changes")
            << Click([](TReportes& w) { w.btnReporte->click(); }) << "TFiltroHistUsuario"
            << "Reporte historico usuario";
        QTest::newRow("expiry") << Click([](TReportes& w) { w.btnExpiracion->click(); })
                                << "TFiltroUsuarioExpiracion"
                                << "Reporte expiracion";
        // No registro_equipos rows exist yet, so this report finds nothing, but its audit row is
        // still written.
        QTest::newRow("workstations, nothing logged")
            << Click([](TReportes& w) { w.btnRegistroequipos->click(); }) << ""
            << "Reporte registro equipos";
        // No profile holds companies here, so this report finds nothing and writes no audit row.
        QTest::newRow("companies per user, none held")
            << Click([](TReportes& w) { w.btnEmpresasAUsuario->click(); }) << ""
            << "";
    }
    void menuButtons()
    {
        QFETCH(Click, click);
        QFETCH(QString, window);
        QFETCH(QString, audit);
        TReportes w;
        w.objUsuario = sesion;
        QVERIFY(w.initialize());
        // Drains the statements from initialize so the audit compare counts only the click.
        s->log.take();
        // Discards anything opened during initialize.
        WindowOpener::takeOpened();
        click(w); // the window opened is closed at once, nothing generated
        QCOMPARE(WindowOpener::takeOpened(), window.isEmpty() ? QStringList{} : QStringList{window});
        QList<QStringList> expected;
        if (!audit.isEmpty())
            expected << QStringList{"R", audit, "", "ADMINISTRADOR", "US"};
        QCOMPARE(s->audit(), expected);
        if (window.isEmpty()) {
            // The report found nothing: the stop box with the application's title, no preview.
            const MessageBox::Shown box = onlyBox();
            QCOMPARE(box.kind, MessageBox::Stop);
            QCOMPARE(box.text, kSinInformacion);
            // The menu uses the application title, whereas the filter windows use their own
            // titles.
            QCOMPARE(box.title, QStringLiteral("ZEVIroveraze"));
        }
    }

    // With a workstation row and company 7 on every profile, both direct reports have data, so
    // each one opens a preview instead of a stop box.
    void menuRunsItsReportsWithTheirStatements()
    {
        QVERIFY(s->exec(QStringLiteral("insert into registro_equipos (usuario, equipo, direccionIP, sistema, "
                                       "fecha) values ('O''HARA', 'PC-07', '10.0.0.7', 'NM', "
                                       "'2026-03-02 08:00:00')")));
        // The '{7}' literal sets the empresas column of every profile to hold company 7.
        QVERIFY(s->exec(QStringLiteral("update perfiles set empresas = '{7}'")));
        TReportes w;
        w.objUsuario = sesion;
        QVERIFY(w.initialize());
        s->log.take();

        QString equipos;
        WindowOpener::expect([&](Form& f) { equipos = ReportCheck::pdfText(f); });
        w.btnRegistroequipos->click();
        QVERIFY2(equipos.contains(QStringLiteral("PC-07")), qPrintable(equipos));
        QString empresas;
        WindowOpener::expect([&](Form& f) { empresas = ReportCheck::pdfText(f); });
        w.btnEmpresasAUsuario->click();
        QVERIFY2(empresas.contains(QStringLiteral("ALTAMIRA")), qPrintable(empresas));
        // Reports without filters print none.
        for (const QString& texto : {equipos, empresas})
            QVERIFY2(!texto.contains(QStringLiteral("Filtros")) && !texto.contains(QStringLiteral("Del ")),
                     qPrintable(texto));
        // Keeps only the logged statements that begin with "exec usuarios". Their leading spaces
        // are part of the text as logged, and the companies report passes an empty @usuario.
        QCOMPARE(s->log.starting(QStringLiteral("exec usuarios")),
                 (QStringList{" exec usuariosReporteEquipos ",
                              " exec usuariosEmpresasPorUsuarioReporte @usuario=''"}));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void functionsWindow()
    {
        auto w = open<TFiltroFunOpt>();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Reporte Función/Opción por Sistema"));
        // Listed through the window's own connection, every system with its name.
        QCOMPARE(column(w->arraySistema, 1), (QStringList{"US", "NM"}));
        QCOMPARE(column(w->arraySistema, 2), (QStringList{"USUARIOS", "NOMINA"}));
        // The window opens with "all systems" chosen.
        QVERIFY(w->optTodos->isChecked());

        // Every system: the empty text.
        QString texto;
        WindowOpener::expect([&](Form& f) { texto = ReportCheck::pdfText(f); });
        w->btnGenerar->click();
        // "All systems" is sent as the empty key.
        QCOMPARE(s->log.take(), QStringList{"exec reporteFuncionesOpcionesPorSistema ''"});
        QVERIFY2(texto.contains(QStringLiteral("Calcular nomina")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("Sistema: Todos")), qPrintable(texto));

        // One system without functions: the stop box, no report.
        w->optSistema->click();
        // US is chosen because it has no functions in the population.
        selectRow(w->arraySistema, QStringLiteral("US"));
        w->btnGenerar->click();
        QCOMPARE(s->log.take(), QStringList{"exec reporteFuncionesOpcionesPorSistema 'US'"});
        const MessageBox::Shown box = onlyBox();
        QCOMPARE(box.kind, MessageBox::Stop);
        QCOMPARE(box.text, kSinInformacion);
        QCOMPARE(box.title, QStringLiteral("Atención!!!"));
        // The one entry is the preview from the "all systems" run; the stop-box run opens nothing
        // more.
        QCOMPARE(WindowOpener::takeOpened(), QStringList{"TReportPreview"});
    }

    // An empty table lists one blank row; choosing it passes the empty key.
    void emptyTablesGiveOneBlankRow()
    {
        QVERIFY(s->exec(QStringLiteral("delete from sistema")));
        auto f = open<TFiltroFunOpt>();
        QVERIFY(f);
        // With sistema emptied, the grid still holds one row, and that row is blank.
        QCOMPARE(f->arraySistema->array().count(), 1);
        QCOMPARE(column(f->arraySistema, 1), QStringList{""});
        f->optSistema->click();
        f->btnGenerar->click();
        // The blank row sends '' — the same key as "all systems".
        QCOMPARE(s->log.take(), QStringList{"exec reporteFuncionesOpcionesPorSistema ''"});

        QVERIFY(s->exec(QStringLiteral("delete from usuarios")));
        auto h = open<TFiltroHistUsuario>();
        QVERIFY(h);
        QCOMPARE(h->arrayUsuario->array().count(), 1);
        QCOMPARE(column(h->arrayUsuario, 1), QStringList{""});
        h->optUsuarios->click();
        h->btnGenerar->click();
        QCOMPARE(s->log.take(), QStringList{"exec reporteHistoricoDeUsuarios ''"});
    }

    // The window's own connection cannot be opened: said once, the list stays empty (no blank row that
    // would pass for a list), the window stays open, and the next opening tries again.
    void ownConnectionFails()
    {
        // Points the configuration at a database that does not exist; initialize still returns
        // true and the window stays usable.
        s->fx.writeConfig(QStringLiteral("NOEXISTE"));
        auto w = std::make_unique<TFiltroHistUsuario>();
        QVERIFY(w->initialize());
        const MessageBox::Shown box = onlyBox();
        QCOMPARE(box.title, QStringLiteral("CONEXION NO REALIZADA."));
        // Zero rows rather than one blank row, so "Por usuario" has nothing to choose.
        QCOMPARE(w->arrayUsuario->array().count(), 0);
        QVERIFY(!w->isClosed());
        w->optUsuarios->click();
        w->btnGenerar->click();
        // With no row to choose, generating only asks for a selection.
        QCOMPARE(onlyBox().text, QStringLiteral("Seleccione un registro de la lista."));

        // Restores the configuration; a new window connects again, showing that the earlier
        // failure is not remembered.
        s->fx.writeConfig(SuiteFixture::kDatabase);
        auto again = open<TFiltroFunOpt>();
        QVERIFY(again);
        QCOMPARE(again->arraySistema->array().count(), 2);
    }

    void historyWindow()
    {
        auto w = open<TFiltroHistUsuario>();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Historico de Usuario"));
        // Users are listed in insertion order.
        QCOMPARE(column(w->arrayUsuario, 1), (QStringList{"ADMINISTRADOR", "O'HARA", "JPEREZ", "AMARTINEZ"}));

        QString texto;
        WindowOpener::expect([&](Form& f) { texto = ReportCheck::pdfText(f); });
        w->btnGenerar->click();
        // This window sends '0' for "all users", unlike the functions window's ''.
        QCOMPARE(s->log.take(), QStringList{"exec reporteHistoricoDeUsuarios '0'"});
        QVERIFY2(texto.contains(QStringLiteral("O'HARA")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("Usuario: Todos")), qPrintable(texto));

        w->optUsuarios->click();
        selectRow(w->arrayUsuario, QStringLiteral("JPEREZ"));
        w->btnGenerar->click();
        // JPEREZ has no hpwd row, so this produces the stop box.
        QCOMPARE(s->log.take(), QStringList{"exec reporteHistoricoDeUsuarios 'JPEREZ'"});
        const MessageBox::Shown box = onlyBox();
        QCOMPARE(box.kind, MessageBox::Stop);
        QCOMPARE(box.text, kSinInformacion);
        QCOMPARE(box.title, QStringLiteral("Atención!!!"));

        // A quote in the chosen name stays inside its text.
        selectRow(w->arrayUsuario, QStringLiteral("O'HARA"));
        // An empty callback accepts the preview without reading it.
        WindowOpener::expect([](Form&) {});
        w->btnGenerar->click();
        // The quote in the chosen name is doubled inside the statement's string literal.
        QCOMPARE(s->log.take(), QStringList{"exec reporteHistoricoDeUsuarios 'O''HARA'"});
    }

    void permissionsWindow()
    {
        auto w = open<TFiltroUsuarioPermisos>();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Permisos por Usuario"));
        // Four users and seven columns; the asserts pin column 3 as hidden and column 6 as shown.
        QCOMPARE(w->arrayUsuario->array().count(), 4);
        QCOMPARE(w->arrayUsuario->array().columnCount(), 7);
        QVERIFY(w->arrayUsuario->columns()[3].hidden && !w->arrayUsuario->columns()[6].hidden);
        // Opens showing inactive users too, with "all users" chosen for the report.
        QVERIFY(w->optInactivos->isChecked() && w->optTodos->isChecked());

        w->optActivos->click();
        // Choosing "active" reloads the list with 1 as the second argument, which drops AMARTINEZ.
        QCOMPARE(s->log.take(), QStringList{" exec usuariosListaInicial '',1"});
        QVERIFY(!column(w->arrayUsuario, 1).contains(QStringLiteral("AMARTINEZ")));
        w->optInactivos->click();
        // Choosing "inactive" reloads with 0, and AMARTINEZ appears again.
        QCOMPARE(s->log.take(), QStringList{" exec usuariosListaInicial '',0"});
        QVERIFY(column(w->arrayUsuario, 1).contains(QStringLiteral("AMARTINEZ")));

        QString texto;
        WindowOpener::expect([&](Form& f) { texto = ReportCheck::pdfText(f); });
        w->btnGenerar->click();
        // "All users" sends '0'; the profile appears because O'HARA holds it.
        QCOMPARE(s->log.take(), QStringList{"exec reportePerfilesDeUsuario '0'"});
        QVERIFY2(texto.contains(QStringLiteral("Nómina general")) && texto.contains(QStringLiteral("O'HARA")),
                 qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("Usuario: Todos")), qPrintable(texto));

        w->optUsuarios->click();
        selectRow(w->arrayUsuario, QStringLiteral("JPEREZ"));
        w->btnGenerar->click();
        QCOMPARE(s->log.take(), QStringList{"exec reportePerfilesDeUsuario 'JPEREZ'"});
        const MessageBox::Shown box = onlyBox();
        QCOMPARE(box.kind, MessageBox::Stop);
        QCOMPARE(box.text, kSinInformacion);
        // This window titles its stop box "Aviso".
        QCOMPARE(box.title, QStringLiteral("Aviso"));
    }

    // No active user: the list on screen stays as it was.
    void permissionsKeepTheListWithoutActiveUsers()
    {
        auto w = open<TFiltroUsuarioPermisos>();
        QVERIFY(w);
        // Every user is deactivated after the list has loaded, so the reload returns no rows.
        QVERIFY(s->exec(QStringLiteral("update usuarios set activo = 0")));
        w->optActivos->click();
        QCOMPARE(s->log.take(), QStringList{" exec usuariosListaInicial '',1"});
        // The four rows loaded when the window opened are still there.
        QCOMPARE(w->arrayUsuario->array().count(), 4);
    }

    // "Por ..." with no row in the list: a word to the user, no statement, no report.
    void aChoiceWithoutARow()
    {
        // With no users at all, the list has nothing to choose.
        QVERIFY(s->exec(QStringLiteral("delete from usuarios")));
        auto w = open<TFiltroUsuarioPermisos>();
        QVERIFY(w);
        QCOMPARE(w->arrayUsuario->currentRow(), 0);
        w->optUsuarios->click();
        w->btnGenerar->click();
        // Nothing is executed and no window opens; only the selection box appears.
        QVERIFY(s->log.take().isEmpty());
        const MessageBox::Shown box = onlyBox();
        QCOMPARE(box.text, QStringLiteral("Seleccione un registro de la lista."));
        QVERIFY(WindowOpener::takeOpened().isEmpty());
    }

    // The range keeps the users whose expiry falls within it, both ends included.
    void expiryWindow_data()
    {
        // from and to are day offsets from today. With O'HARA at +10, JPEREZ at +40 and AMARTINEZ
        // at -5, the range 10..40 keeps the first two, -30..0 keeps only AMARTINEZ, 11..39 misses
        // both ends, and a reversed range finds nothing.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("both ends included")
            << 10 << 40 << QStringList{"O'HARA", "JPEREZ"} << QStringList{"AMARTINEZ"};
        QTest::newRow("only the expired") << -30 << 0 << QStringList{"AMARTINEZ"} << QStringList{"JPEREZ"};
        QTest::newRow("one day short") << 11 << 39 << QStringList{} << QStringList{};
        QTest::newRow("from after to") << 40 << 10 << QStringList{} << QStringList{};
    }
    void expiryWindow()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, left);
        auto w = open<TFiltroUsuarioExpiracion>();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Usuario Expiración"));
        const QDate today = QDate::currentDate();
        w->dtpDe->setDate(today.addDays(from));
        w->dtpA->setDate(today.addDays(to));
        QString texto;
        // A preview callback is registered only when a report is expected; otherwise the test
        // checks that nothing opened.
        if (!shown.isEmpty())
            WindowOpener::expect([&](Form& f) { texto = ReportCheck::pdfText(f); });
        w->btnGenerar->click();
        // The statement has no range arguments, yet the rows differ from case to case, so the
        // window applies the range to the rows it gets back.
        QCOMPARE(s->log.take(), QStringList{"exec reporteUsuarioExpiracion "});
        if (shown.isEmpty()) {
            const MessageBox::Shown box = onlyBox();
            QCOMPARE(box.kind, MessageBox::Stop);
            QCOMPARE(box.text, kSinInformacion);
            QCOMPARE(box.title, QStringLiteral("Atención!!!"));
            QVERIFY(WindowOpener::takeOpened().isEmpty());
            return;
        }
        for (const QString& u : shown)
            QVERIFY2(texto.contains(u), qPrintable(texto));
        for (const QString& u : left)
            QVERIFY2(!texto.contains(u), qPrintable(texto));
        // A restricted report says so: the users outside the range are not missing by mistake.
        const QString rango = QStringLiteral("Usuarios que expiran del %1 al %2, inclusive")
                                  .arg(today.addDays(from).toString(QStringLiteral("dd/MM/yyyy")),
                                       today.addDays(to).toString(QStringLiteral("dd/MM/yyyy")));
        QVERIFY2(texto.contains(rango), qPrintable(texto));
    }
};

// Generates main for this class; the moc include after it is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestReportes)
#include "tst_reportes.moc"
