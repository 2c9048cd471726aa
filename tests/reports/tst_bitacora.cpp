/*
 * Drives the by-date and by-user audit-log windows through their buttons, radio choices and grids
 * against a suite database. Each check is on the exact statements logged, the rows held, the
 * message boxes shown and the text of any printed PDF. Before each test, init builds and publishes
 * a fresh fixture, registers an operation object as "oOperacion", inserts four entries and
 * installs the templates; cleanup drops them in reverse. open<W>() sets a range from 1 January to
 * 28 February 2026 and empties the log and boxes, so each check sees only what follows. The tests
 * that act while rows arrive swap in a HeldEngine that pauses the load after its first rows, and
 * OnFirstRows runs the chosen action at that moment.
 */
#include "domain/mdlOperacion.h"
#include "reports/frmFiltroBitacoraFecha.h"
#include "reports/frmFiltroBitacoraUsuario.h"
#include "support/SuiteFixture.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/StatementProgress.h"
#include "ui/WindowOpener.h"

#include "reports/ReportCheck.h"
#include "support/HeldEngine.h"
#include "support/WindowTests.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

// Makes current the first row whose first column, trimmed, equals key, so padding around a shown
// value does not stop a match. QFAIL returns only from this helper, so the calling test goes on
// after the failure is recorded.
void selectRow(ArrayGrid* g, const QString& key)
{
    for (int p = 0; p < g->model()->rowCount(); ++p)
        if (g->model()->index(p, 0).data().toString().trimmed() == key) {
            g->setCurrentIndex(g->model()->index(p, 0));
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no row for ") + key));
}

// Uses takeShown, so each call returns only the boxes shown since the previous call. Each box is
// rendered as kind|title|text, the same form box() builds, so whole lists compare with QCOMPARE.
QStringList boxes()
{
    QStringList out;
    for (const MessageBox::Shown& s : MessageBox::takeShown())
        out << QStringLiteral("%1|%2|%3").arg(int(s.kind)).arg(s.title, s.text);
    return out;
}

// Builds one expected entry in the form boxes() produces, with the kind written as its integer
// value.
QString box(MessageBox::Kind kind, const QString& title, const QString& text)
{
    return QStringLiteral("%1|%2|%3").arg(int(kind)).arg(title, text);
}

// The controls a test of either audit-log window presses while its rows arrive.
struct Listing
{
    // Owns the window. The grid and button pointers below point into it and are valid only while
    // form lives.
    std::unique_ptr<Form> form;
    ArrayGrid* grid = nullptr;
    // This is "Cargar" in the by-date window and "Consultar" in the by-user one, as openListing
    // sets it.
    QPushButton* load = nullptr;
    QPushButton* exit = nullptr;
    QPushButton* print = nullptr;
};

const QString kApp = QStringLiteral("ZEVIroveraze");
const QString kAtencion = QStringLiteral("Atención!!!");
// Built during static initialization from box() and kApp. Both are defined above it in this
// translation unit, so kApp is already initialized when this runs.
const QString kTerminada = box(MessageBox::Information, kApp, QStringLiteral("Consulta terminada"));

} // namespace

// The two audit-log windows through their controls on a small suite database with a few entries.
class TestBitacora : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // Made in init, registered with AppData under "oOperacion", and reset in cleanup before the
    // fixture.
    std::unique_ptr<mdlOperacion> operacion;

    // Inserts one audit-log row by position, with the time fixed at 10:00:00 and the unnamed slots
    // set to 0 or empty text. The multi-argument arg fills %3 to %6 in call order. So funcion,
    // descripcion, usuario and sistema land in the 4th, 6th, 9th and 12th values, not in parameter
    // order. fecha is placed between quotes as given, while the four texts pass through
    // Sql::quote.
    bool entry(int empresa, const char* fecha, const char* usuario, const char* sistema, const char* funcion,
               const char* descripcion)
    {
        return s->exec(QStringLiteral("insert into bitacora values (%1, '%2', '10:00:00', %3, 0, %4, '', '', "
                                      "%5, '', '', %6)")
                           .arg(empresa)
                           .arg(QLatin1String(fecha))
                           .arg(Sql::quote(QLatin1String(funcion)),
                                Sql::quote(QString::fromUtf8(descripcion)),
                                Sql::quote(QLatin1String(usuario)), Sql::quote(QLatin1String(sistema))));
    }

    // Adds two companies (7 and 12), two users, two systems with three functions, and four
    // entries. In the default range of 1 January to 28 February 2026, the first three entries
    // match and the March one does not, which is why loads show 3 rows. Company 7 alone in that
    // range gives 2.
    void population()
    {
        QVERIFY(
            s->exec(QStringLiteral("insert into empresas (empresa, nombre_empresa) values (7, 'ALTAMIRA')")));
        QVERIFY(
            s->exec(QStringLiteral("insert into empresas (empresa, nombre_empresa) values (12, 'NORTE')")));
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        QVERIFY(s->addUser(QStringLiteral("O'HARA")));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('US', 'USUARIOS')")));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('NM', 'NOMINA')")));
        QVERIFY(s->exec(QStringLiteral("insert into funciones values ('NM', 'N', 'Nomina')")));
        QVERIFY(s->exec(QStringLiteral("insert into funciones values ('NM', 'P', 'Pagos')")));
        QVERIFY(s->exec(QStringLiteral("insert into funciones values ('US', 'B', 'Usuarios')")));
        QVERIFY(entry(7, "2026-01-05", "ADMINISTRADOR", "US", "B", "Alta de JPEREZ"));
        QVERIFY(entry(12, "2026-01-20", "O'HARA", "NM", "N", "Cálculo de nómina"));
        QVERIFY(entry(7, "2026-02-10", "O'HARA", "NM", "P", "Pago de aguinaldo"));
        QVERIFY(entry(7, "2026-03-01", "ADMINISTRADOR", "US", "R", "Reporte expiracion"));
    }

    // Returns null when initialize fails. Clearing the log and boxes after initialize keeps the
    // window's own list-loading Selects out of the test's comparisons.
    template <typename W> std::unique_ptr<W> open()
    {
        auto w = std::make_unique<W>();
        if (!w->initialize())
            return nullptr;
        w->dtpDe->setDate(QDate(2026, 1, 1));
        w->dtpA->setDate(QDate(2026, 2, 28));
        s->log.take();
        MessageBox::clear();
        return w;
    }

    // Chooses the by-date window for "fecha" and the by-user one for anything else. If initialize
    // fails, the Listing comes back with a null form, which callers check with QVERIFY(f.form).
    // The raw pointers are read before the unique_ptr moves into l.form; the move keeps the window
    // where it is, so they stay valid.
    Listing openListing(const QString& window)
    {
        Listing l;
        if (window == QLatin1String("fecha")) {
            auto f = open<TFiltroBitacoraFecha>();
            if (!f)
                return l;
            l.grid = f->arreglo;
            l.load = f->btnCargar;
            l.exit = f->btnsalir;
            l.print = f->btnGenerar;
            l.form = std::move(f);
        } else {
            auto u = open<TFiltroBitacoraUsuario>();
            if (!u)
                return l;
            l.grid = u->arreglo;
            l.load = u->btnConsultar;
            l.exit = u->btnsalir;
            l.print = u->btnGenerar;
            l.form = std::move(u);
        }
        return l;
    }

private slots:
    void initTestCase() { WindowTests::enter(); }
    // The fixture must be ready and published before the operation object, rows and templates go
    // in, because population writes through it.
    void init()
    {
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        s->publish();
        operacion = std::make_unique<mdlOperacion>();
        AppData::setObject(QStringLiteral("oOperacion"), operacion.get());
        population();
        QVERIFY(ReportCheck::installTemplates());
    }
    // Clears pending window expectations, then drops the operation before the fixture, the reverse
    // of init.
    void cleanup()
    {
        WindowOpener::clear();
        operacion.reset();
        s.reset();
    }

    void byDateLayoutAndLists()
    {
        // Built directly rather than through open(). This way the log still holds the statement
        // initialize ran, and the from date keeps its initial value of today.
        TFiltroBitacoraFecha w;
        QVERIFY(w.initialize());
        QCOMPARE(s->log.take(), QStringList{" Select empresa, nombre_empresa  from empresas"});
        QCOMPARE(w.windowTitle(), QStringLiteral("Bitacora por Fecha"));
        QCOMPARE(WindowTests::heldColumn(w.arrayEmpresas, 1), (QStringList{"7", "12"}));
        QVERIFY(w.optTodos->isChecked());
        QCOMPARE(w.dtpDe->date(), QDate::currentDate());
        const QList<GridColumn> c = w.arreglo->columns();
        QCOMPARE(c.size(), 11);
        QCOMPARE(c[0].header, QStringLiteral("Fecha"));
        QCOMPARE(c[10].header, QStringLiteral("Empresa"));
        QCOMPARE(c[4].width, 120);
        QCOMPARE(c[7].picture, QStringLiteral("99999999"));
        QCOMPARE(c[10].picture, QStringLiteral("99999999"));
        QVERIFY(w.arreglo->hasFilterBar());
    }

    void byUserLayoutAndLists()
    {
        TFiltroBitacoraUsuario w;
        QVERIFY(w.initialize());
        QCOMPARE(s->log.take(), (QStringList{" Select usuario, descripcion from usuarios",
                                             " Select sistema, nombre from sistema"}));
        QCOMPARE(w.windowTitle(), QStringLiteral("Bitácora por Usuario"));
        // The two users and two systems come from population.
        QCOMPARE(w.arrayUsuario->array().count(), 2);
        QCOMPARE(w.arraySistema->array().count(), 2);
        QVERIFY(!w.grupofuncion->isEnabled());
        QVERIFY(w.optTodos->isChecked() && w.optTodosS->isChecked() && w.optTodasF->isChecked());
        const QList<GridColumn> c = w.arreglo->columns();
        QCOMPARE(c.size(), 11);
        QCOMPARE(c[1].width, 83);
        QCOMPARE(c[7].picture, QStringLiteral("99999999"));
        QCOMPARE(c[10].picture, QStringLiteral("999999"));
        QVERIFY(w.arrayUsuario->hasFilterBar() && w.arraySistema->hasFilterBar());
    }

    // Dates go as eight digits, every company as 0 in six places, one company as its number.
    void byDateFilters()
    {
        auto w = open<TFiltroBitacoraFecha>();
        QVERIFY(w);
        w->btnCargar->click();
        // With its separating space, the company field is seven characters: "      0" here and "
        // 12" for company 12. The dates go as yyyyMMdd between quotes.
        QCOMPARE(s->log.take(), QStringList{" exec reporteBitacoraPorFecha      0,'20260101','20260228'"});
        QCOMPARE(w->arreglo->array().count(), 3);
        QCOMPARE(boxes(), QStringList{kTerminada});

        w->optEmpresa->click();
        selectRow(w->arrayEmpresas, QStringLiteral("7"));
        w->btnCargar->click();
        // Of the three entries in range, only company 7's two remain.
        QCOMPARE(s->log.take(), QStringList{" exec reporteBitacoraPorFecha      7,'20260101','20260228'"});
        QCOMPARE(WindowTests::heldColumn(w->arreglo, 5),
                 (QStringList{"Alta de JPEREZ", "Pago de aguinaldo"}));
        QCOMPARE(boxes(), QStringList{kTerminada});

        // A from date after the to date goes as it is; nothing matches.
        w->dtpDe->setDate(QDate(2026, 3, 1));
        w->dtpA->setDate(QDate(2026, 1, 1));
        w->btnCargar->click();
        // The reversed range still produces the completion box even though no row matches.
        QCOMPARE(s->log.take(), QStringList{" exec reporteBitacoraPorFecha      7,'20260301','20260101'"});
        QCOMPARE(boxes(), QStringList{kTerminada});
    }

    // The statement of "Cargar" held open after its rows were handed over, the window waiting for it as
    // it waits in the program.
    HeldEngine* holdListings()
    {
        // Stacks the engines. EmbeddedEngine reads the fixture's database file, ObservedEngine
        // around it still writes each statement to s->log, and HeldEngine wraps both. useEngine
        // takes ownership of the stack. The returned raw pointer lets a test call release() to let
        // a held statement finish.
        auto engine = std::make_unique<HeldEngine>(std::make_unique<ObservedEngine>(
            std::make_unique<EmbeddedEngine>(s->fx.folder(), SuiteFixture::kDatabase), &s->log));
        HeldEngine* held = engine.get();
        s->publish()->useEngine(std::move(engine));
        s->publish()->setConnected(true);
        return held;
    }

    // While the rows arrive the window answers, in both audit-log windows ("Cargar" by date,
    // "Consultar" by user): the rows that came show, the button reads "Detener" and stops the load
    // (the rows stay, no "Consulta terminada"), "Salir" and the window's frame stop it and close,
    // printing waits for the last row and then prints. The filters apply once all are in.
    void whileRowsArrive_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("boxesAfter");
        // Builds eight rows, one per action in each window. Only print expects the completion box,
        // because it waits for the load to end.
        for (const char* window : {"fecha", "usuario"}) {
            // Builds row names such as "fecha, Detener".
            const auto name = [window](const char* action) { return QByteArray(window) + ", " + action; };
            QTest::newRow(name("Detener")) << window << "Detener" << false << QStringList{};
            QTest::newRow(name("Salir")) << window << "Salir" << true << QStringList{};
            QTest::newRow(name("close box")) << window << "frame" << true << QStringList{};
            QTest::newRow(name("print")) << window << "print" << false << QStringList{kTerminada};
        }
    }
    void whileRowsArrive()
    {
        QFETCH(QString, window);
        QFETCH(QString, action);
        QFETCH(bool, closes);
        QFETCH(QStringList, boxesAfter);
        // The scope guard uninstalls StatementProgress on every exit from the test, including the
        // early return of a failed QVERIFY.
        StatementProgress::install();
        const auto uninstall = qScopeGuard([] { StatementProgress::uninstall(); });
        HeldEngine* held = holdListings();
        Listing f = openListing(window);
        QVERIFY(f.form);
        const QString loadText = f.load->text();
        f.form->show();
        // Set before the load. Of the three entries in range, the two O'HARA ones match this text,
        // so 2 rows show once all are in.
        f.grid->setFilterText(9, QStringLiteral("o'hara"));
        QString printed;
        // Captures the printed report's text if printing opens a window; printed stays empty
        // otherwise.
        WindowOpener::expect([&](Form& p) { printed = ReportCheck::pdfText(p); });
        QStringList during;
        // The lambda runs once, when the first rows are in the grid and the statement is still
        // held. It records the button text, the shown count and whether the header answers, then
        // performs the row's action.
        OnFirstRows onRows(f.grid, held, [&] {
            during << f.load->text() << QString::number(f.grid->shownCount())
                   << (f.grid->horizontalHeader()->isEnabled() ? "header answers" : "header waits");
            if (action == QLatin1String("Detener")) {
                f.load->click();
            } else if (action == QLatin1String("Salir")) {
                f.exit->click();
            } else if (action == QLatin1String("frame")) {
                f.form->close();
            } else {
                f.print->click();
                // Counted while the load is still held. release() then lets the load end so the
                // waiting print can run its own statement.
                during << QString::number(s->log.starting(QStringLiteral("exec")).size());
                held->release();
            }
        });
        f.load->click();
        QVERIFY(onRows.acted);
        // All three rows are in but the filter is not yet applied, so 3 show rather than 2.
        QStringList expected{QStringLiteral("Detener"), QStringLiteral("3"), QStringLiteral("header waits")};
        if (action == QLatin1String("print"))
            expected << QStringLiteral("1"); // the load's statement only: printing waits
        QCOMPARE(during, expected);
        QCOMPARE(f.form->isClosed(), closes);
        QCOMPARE(boxes(), boxesAfter);
        // Whatever the action, the button gets its text back, the header answers again and the
        // three rows stay.
        QCOMPARE(f.load->text(), loadText);
        QVERIFY(f.grid->horizontalHeader()->isEnabled());
        QCOMPARE(f.grid->array().count(), 3);
        QCOMPARE(f.grid->shownCount(), 2); // the filter, once all were in
        if (action == QLatin1String("print")) {
            // Two execs are logged: the load's and the print's.
            QCOMPARE(s->log.starting(QStringLiteral("exec")).size(), 2);
            QVERIFY2(printed.contains(QStringLiteral("Pago de aguinaldo")), qPrintable(printed));
        } else {
            QVERIFY(printed.isEmpty());
        }
    }

    // The choices stay as they were asked while the rows arrive: a click on them does nothing then (by
    // user, choosing a system read its functions on the connection the load holds, and the person got
    // "Hay otra consulta en curso"); once the rows are in they answer as before.
    void choicesWaitForTheLoad_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("by date") << "fecha";
        QTest::newRow("by user") << "usuario";
    }
    void choicesWaitForTheLoad()
    {
        QFETCH(QString, window);
        StatementProgress::install();
        const auto uninstall = qScopeGuard([] { StatementProgress::uninstall(); });
        HeldEngine* held = holdListings();
        Listing f = openListing(window);
        QVERIFY(f.form);
        f.form->show();
        QRadioButton* choice = nullptr;
        QList<QWidget*> choices;
        // For each window, takes a choice whose click has a visible effect (company by date,
        // system by user) and the controls that must be disabled while rows arrive.
        if (auto* d = qobject_cast<TFiltroBitacoraFecha*>(f.form.get())) {
            choice = d->optEmpresa;
            choices = {d->arrayEmpresas, d->optTodos, d->optEmpresa, d->dtpDe, d->dtpA};
        } else if (auto* u = qobject_cast<TFiltroBitacoraUsuario*>(f.form.get())) {
            choice = u->optSistema;
            choices = {u->arrayUsuario, u->optUsuario, u->arraySistema, u->optSistema, u->dtpDe, u->dtpA};
        }
        QVERIFY(choice);
        QStringList enabledDuring;
        // Any control found enabled is recorded by its objectName, so an empty list means all were
        // disabled. The click is then sent to the disabled choice, and release lets the load end.
        OnFirstRows onRows(f.grid, held, [&] {
            for (QWidget* w : std::as_const(choices))
                if (w->isEnabled())
                    enabledDuring << w->objectName();
            QTest::mouseClick(choice, Qt::LeftButton);
            held->release();
        });
        // The Select count before the load. The same count afterwards shows that the click during
        // the load read nothing.
        const qsizetype before = s->log.starting(QStringLiteral("Select")).size();
        f.load->click();
        QVERIFY(onRows.acted);
        QCOMPARE(enabledDuring, QStringList{});
        QVERIFY(!choice->isChecked());
        QCOMPARE(boxes(), QStringList{kTerminada});
        QCOMPARE(s->log.starting(QStringLiteral("Select")).size(), before);
        for (QWidget* w : std::as_const(choices))
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        // Once the rows are in, the same click chooses.
        QTest::mouseClick(choice, Qt::LeftButton);
        QVERIFY(choice->isChecked());
        // The click that now chooses shows no box.
        QCOMPARE(boxes(), QStringList{});
        // By user, choosing a system enables the function group.
        if (window == QLatin1String("usuario"))
            QVERIFY(static_cast<TFiltroBitacoraUsuario*>(f.form.get())->grupofuncion->isEnabled());
    }

    // A second load lets go of the first one's rows before the new ones come: while they arrive the
    // grid holds the new rows alone.
    void reloadReleasesTheOldRows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("fecha") << "fecha";
        QTest::newRow("usuario") << "usuario";
    }
    void reloadReleasesTheOldRows()
    {
        QFETCH(QString, window);
        StatementProgress::install();
        const auto uninstall = qScopeGuard([] { StatementProgress::uninstall(); });
        HeldEngine* held = holdListings();
        Listing f = openListing(window);
        QVERIFY(f.form);
        f.form->show();
        {
            // The first load is released at once so all three rows land. The inner scope ends this
            // OnFirstRows before the second is made.
            OnFirstRows onRows(f.grid, held, [&] { held->release(); });
            f.load->click();
            QVERIFY(onRows.acted);
        }
        QCOMPARE(f.grid->array().count(), 3);
        // Both windows name their pickers dtpDe and dtpA. March 2026 holds only the fourth entry,
        // so the new load brings one row.
        for (DatePicker* d : f.form->findChildren<DatePicker*>())
            d->setDate(d->objectName() == QLatin1String("dtpDe") ? QDate(2026, 3, 1) : QDate(2026, 3, 31));
        int during = -1;
        // The by-user window shows the former rows until new ones come: any other count of rows is
        // the new ones arriving.
        OnFirstRows onRows(
            f.grid, held,
            [&] {
                during = f.grid->array().count();
                held->release();
            },
            [&] { return f.grid->array().count() != 0 && f.grid->array().count() != 3; });
        f.load->click();
        QVERIFY(onRows.acted);
        // The count is 1, not 4: the three old rows were let go before the new one was added.
        QCOMPARE(during, 1);
        QCOMPARE(WindowTests::heldColumn(f.grid, 5), QStringList{QStringLiteral("Reporte expiracion")});
    }

    // No rows: the by-date window empties its grid, the by-user window keeps what it showed.
    void emptyResultOnScreen()
    {
        auto f = open<TFiltroBitacoraFecha>();
        QVERIFY(f);
        f->btnCargar->click();
        QCOMPARE(f->arreglo->array().count(), 3);
        // No entry is dated in January 2025, so the second load returns nothing.
        f->dtpDe->setDate(QDate(2025, 1, 1));
        f->dtpA->setDate(QDate(2025, 1, 31));
        // Clears the first load's box so boxes() holds only the second's.
        MessageBox::clear();
        f->btnCargar->click();
        QCOMPARE(f->arreglo->array().count(), 0);
        QCOMPARE(boxes(), QStringList{kTerminada});

        auto u = open<TFiltroBitacoraUsuario>();
        QVERIFY(u);
        u->btnConsultar->click();
        QCOMPARE(u->arreglo->array().count(), 3);
        u->dtpDe->setDate(QDate(2025, 1, 1));
        u->dtpA->setDate(QDate(2025, 1, 31));
        MessageBox::clear();
        u->btnConsultar->click();
        QCOMPARE(u->arreglo->array().count(), 3);
        QCOMPARE(boxes(), QStringList{kTerminada});
    }

    // Printing with no rows: each window's own stop box, no report.
    void emptyResultOnPaper()
    {
        auto f = open<TFiltroBitacoraFecha>();
        QVERIFY(f);
        // Only the to date moves, so the range runs from 1 January 2026 back to 1 January 2025 and
        // matches nothing.
        f->dtpA->setDate(QDate(2025, 1, 1));
        f->btnGenerar->click();
        QCOMPARE(boxes(), QStringList{box(MessageBox::Stop, kAtencion,
                                          QStringLiteral("No existe información para generar el reporte."))});
        auto u = open<TFiltroBitacoraUsuario>();
        QVERIFY(u);
        u->dtpA->setDate(QDate(2025, 1, 1));
        u->btnGenerar->click();
        QCOMPARE(boxes(), QStringList{box(MessageBox::Stop, kAtencion,
                                          QStringLiteral("El Reporte no puede ser generado, no se encontró "
                                                         "información."))});
        // Neither print opened a report window.
        QVERIFY(WindowOpener::takeOpened().isEmpty());
    }

    void printedReports()
    {
        auto f = open<TFiltroBitacoraFecha>();
        QVERIFY(f);
        f->optEmpresa->click();
        // In range, company 12 has only the Cálculo de nómina entry.
        selectRow(f->arrayEmpresas, QStringLiteral("12"));
        QString texto;
        WindowOpener::expect([&](Form& p) { texto = ReportCheck::pdfText(p); });
        f->btnGenerar->click();
        // Generar runs the statement itself; no load came first.
        QCOMPARE(s->log.take(), QStringList{" exec reporteBitacoraPorFecha     12,'20260101','20260228'"});
        QVERIFY2(texto.contains(QStringLiteral("Cálculo de nómina")), qPrintable(texto));
        QVERIFY2(!texto.contains(QStringLiteral("Pago de aguinaldo")), qPrintable(texto));
        // The page says what chose its rows.
        QVERIFY2(texto.contains(QStringLiteral("Del 01/01/2026 al 28/02/2026 · Empresa: 12 NORTE")),
                 qPrintable(texto));

        auto u = open<TFiltroBitacoraUsuario>();
        QVERIFY(u);
        u->optUsuario->click();
        selectRow(u->arrayUsuario, QStringLiteral("O'HARA"));
        WindowOpener::expect([&](Form& p) { texto = ReportCheck::pdfText(p); });
        u->btnGenerar->click();
        QCOMPARE(
            s->log.take(),
            QStringList{" exec reporteBitacoraPorUsuario 'O''HARA','TODOS','TODOS','20260101','20260228'"});
        QVERIFY2(texto.contains(QStringLiteral("Pago de aguinaldo")), qPrintable(texto));
        QVERIFY2(!texto.contains(QStringLiteral("Alta de JPEREZ")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral(
                     "Del 01/01/2026 al 28/02/2026 · Usuario: O'HARA · Sistema: Todos · Función: Todas")),
                 qPrintable(texto));

        // Back to all companies with the same range; the heading then reads Todas.
        f->optTodos->click();
        WindowOpener::expect([&](Form& p) { texto = ReportCheck::pdfText(p); });
        f->btnGenerar->click();
        QVERIFY2(texto.contains(QStringLiteral("Del 01/01/2026 al 28/02/2026 · Empresa: Todas")),
                 qPrintable(texto));
        // No box came up across the three prints.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // The function chosen stays in force after the system goes back to "Todos", though its group is
    // disabled then; "Por Función" without an item chosen sends the empty text.
    void functionFilterFollowsTheRadio()
    {
        auto w = open<TFiltroBitacoraUsuario>();
        QVERIFY(w);
        w->optSistema->click();
        QVERIFY(w->grupofuncion->isEnabled());
        selectRow(w->arraySistema, QStringLiteral("NM"));
        // Choosing a system reads its functions; that read is the last Select in the log.
        QCOMPARE(s->log.take().last(),
                 QStringLiteral("Select funcion + ' - ' + descripcion from FUNCIONES WHERE SISTEMA='NM'"));
        w->optFuncion->click();
        QCOMPARE(w->cmbFuncion->currentIndex(), -1);
        w->btnConsultar->click();
        QCOMPARE(s->log.take(),
                 QStringList{" exec reporteBitacoraPorUsuario 'TODOS','NM','','20260101','20260228'"});
        // Items read "code - description", and the code P goes as the function argument.
        w->cmbFuncion->setCurrentIndex(w->cmbFuncion->findText(QStringLiteral("P - Pagos")));
        w->btnConsultar->click();
        QCOMPARE(s->log.take(),
                 QStringList{" exec reporteBitacoraPorUsuario 'TODOS','NM','P','20260101','20260228'"});
        // Only Pago de aguinaldo is both NM and P in range.
        QCOMPARE(WindowTests::heldColumn(w->arreglo, 5), QStringList{"Pago de aguinaldo"});

        w->optTodosS->click();
        QVERIFY(!w->grupofuncion->isEnabled());
        MessageBox::clear();
        w->btnConsultar->click();
        QCOMPARE(s->log.take(),
                 QStringList{" exec reporteBitacoraPorUsuario 'TODOS','TODOS','P','20260101','20260228'"});
        QCOMPARE(boxes(), QStringList{kTerminada});

        // Another system: the list follows it, "Todas" again.
        w->optSistema->click();
        selectRow(w->arraySistema, QStringLiteral("US"));
        QVERIFY(w->optTodasF->isChecked());
        QCOMPARE(w->funcion(), QStringLiteral("TODOS"));
    }

    // Switching "Por sistema seleccionado" off and on reloads the list without adding to it.
    void functionListIsNotDuplicated()
    {
        auto w = open<TFiltroBitacoraUsuario>();
        QVERIFY(w);
        w->optSistema->click();
        selectRow(w->arraySistema, QStringLiteral("NM"));
        // Runs three rounds of off, on and a repeated on. NM's two functions must each appear once
        // at the end.
        for (int i = 0; i < 3; ++i) {
            w->optTodosS->click();
            w->optSistema->click();
            w->optSistema->click(); // a second click on the chosen one changes nothing
        }
        QStringList items;
        for (int i = 0; i < w->cmbFuncion->count(); ++i)
            items << w->cmbFuncion->itemText(i);
        QCOMPARE(items, (QStringList{"N - Nomina", "P - Pagos"}));
    }

    // "Por ..." without a row, or with a company number the report cannot hold: said, nothing run.
    void refusedChoices()
    {
        // 1234567 has seven digits, one more than the company field's six places.
        QVERIFY(s->exec(
            QStringLiteral("insert into empresas (empresa, nombre_empresa) values (1234567, 'GRANDE')")));
        auto f = open<TFiltroBitacoraFecha>();
        QVERIFY(f);
        f->optEmpresa->click();
        selectRow(f->arrayEmpresas, QStringLiteral("1234567"));
        // Both buttons refuse: two boxes and no statement.
        f->btnCargar->click();
        f->btnGenerar->click();
        QVERIFY(s->log.take().isEmpty());
        const QStringList shown = boxes();
        QCOMPARE(shown.size(), 2);
        // The first box carries 999999, the six-digit bound.
        QVERIFY2(shown[0].contains(QStringLiteral("999999")), qPrintable(shown[0]));

        const QString seleccione =
            box(MessageBox::Information, kApp, QStringLiteral("Seleccione un registro de la lista."));
        // A filter that hides every user leaves none chosen; an empty list has none either.
        QVERIFY(s->exec(QStringLiteral("delete from sistema")));
        auto u = open<TFiltroBitacoraUsuario>();
        QVERIFY(u);
        u->optUsuario->click();
        u->arrayUsuario->setFilterText(1, QStringLiteral("no existe"));
        // QTRY_COMPARE keeps processing events until the current row reaches 0, since the filter
        // may act later.
        QTRY_COMPARE(u->arrayUsuario->currentRow(), 0);
        u->btnConsultar->click();
        QVERIFY(s->log.take().isEmpty());
        QCOMPARE(boxes(), QStringList{seleccione});
        u->optTodos->click();
        u->optSistema->click();
        // Drops whatever the switches read, so only the button presses are checked.
        s->log.take();
        u->btnConsultar->click();
        u->btnGenerar->click();
        QVERIFY(s->log.take().isEmpty());
        // Both buttons give the same box.
        QCOMPARE(boxes(), QStringList(2, seleccione));
    }
};

QTEST_MAIN(TestBitacora)
#include "tst_bitacora.moc"
