/*
 * Checks what reports print against a demo database that is built once in a temporary directory.
 * Each test opens a fresh connection, runs a statement, and then either drives the report window
 * through GeneraFastReports with WindowOpener hooks or renders a template straight through
 * Renderer, reading the text back from an exported PDF. initTestCase must run first: it creates
 * the demo, moves the current directory into it and installs the templates that every test loads
 * through relative "FReports/" paths. A test that rewrites a shipped template restores it, because
 * later rows and tests read the same files.
 */
#include "ReportTestSupport.h"
#include "ShippedTemplates.h"
#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/Conecta.h"
#include "reports/GeneraFastReports.h"
#include "reports/QueryDataSet.h"
#include "reports/engine/ReportExport.h"
#include "reports/engine/ReportFormat.h"
#include "reports/engine/ReportRenderer.h"
#include "reports/engine/ReportTemplate.h"
#include "reports/engine/TemplateXml.h"
#include "reports/engine/frmReportDesigner.h"
#include "reports/engine/frmReportPreview.h"
#include "reports/frmFiltroUsuarioExpiracion.h"
#include "suitedb/SuiteDb.h"
#include "support/WindowTests.h"

#include <QDir>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace report;

namespace {

// Zero sizes and an empty name are what a caller sees when pdfinfo printed no page-size line.
struct PdfPage
{
    // Comparing width with height tells whether the page was printed landscape.
    double width = 0, height = 0; // points
    QString name;                 // "A4" when pdfinfo names the paper
};

// Reads only the single page size pdfinfo prints, e.g. "Page size: 595.276 x 841.89 pts (A4)"
// gives width 595.276, height 841.89 and name "A4".
PdfPage pdfPage(const QString& path)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    // The paper name group is optional, so output without a parenthesised name still matches and
    // leaves the name empty.
    const auto m =
        QRegularExpression(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts(?: \((\w+)\))?)"))
            .match(info);
    // With no match the default PdfPage comes back, so the later comparisons fail instead of
    // reading missing captures.
    return m.hasMatch() ? PdfPage{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3)}
                        : PdfPage{};
}

// The text of every page op of a page, in drawing order.
QStringList texts(const Page& page)
{
    QStringList out;
    for (const DrawOp& op : page.ops)
        if (op.kind == ObjectKind::Text)
            out << op.lines.join(QLatin1Char(' '));
    return out;
}

} // namespace

// What a printed page tells its reader: the whole page on the printer's paper, every value of the rows
// whatever the server calls its columns, the company and the filters, values never cut, groups whole.
class TestPrintedPages : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The directory the run started in, so cleanupTestCase can leave the demo directory again.
    QString home;
    // Replaced in init and dropped in cleanup. Queries keep its raw pointer, so each query must go
    // before cleanup runs.
    std::unique_ptr<DataSource> source;

    // Binds the query to the current connection and sets its statement and open flag before
    // Create. Callers check RecCount to learn whether the statement returned rows.
    std::unique_ptr<Query> query(const QString& statement)
    {
        auto q = std::make_unique<Query>();
        q->oDataSource = source.get();
        q->cSelect = statement;
        q->lOpen = true;
        q->Create();
        return q;
    }

    // Runs the report as a window does and hands its preview to `inside`.
    bool preview(const QString& name, Query& q, const QList<ReportVariable>& variables,
                 const std::function<void(TReportPreview&)>& inside)
    {
        // Keeps "the report said it showed" apart from "a preview form really reached the
        // callback".
        bool seen = false;
        // Registered before GeneraFastReports so it is in place when the window opens. A failed
        // QVERIFY returns only from this lambda, so seen stays false and preview reports false.
        WindowOpener::expect([&](Form& f) {
            auto* p = qobject_cast<TReportPreview*>(&f);
            QVERIFY(p);
            seen = true;
            inside(*p);
        });
        const bool shown = GeneraFastReports(name, QVariant(), &q, false, variables);
        return shown && seen;
    }

private slots:
    void initTestCase()
    {
        WindowTests::enter();
        // Saved before the current directory moves into the demo.
        home = QDir::currentPath();
        suitedb::registerProcedures();
        // Receives the reason a step failed, printed through QVERIFY2.
        QString message;
        QVERIFY2(suitedb::createDemo(dir.filePath(QStringLiteral("demo")), {}, &message),
                 qPrintable(message));
        // From here on, relative paths such as "FReports/name" resolve inside the demo directory.
        QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("demo"))));
        QVERIFY(installShippedTemplates(QDir::currentPath(), &message));
    }

    void init()
    {
        // Clears window test state, so expectations and recorded windows of one test cannot leak
        // into the next.
        WindowTests::reset();
        source = std::make_unique<DataSource>();
        Conecta(source.get());
        // Every test needs a live connection. Stopping here keeps query failures from hiding a
        // connection failure.
        QVERIFY(source->isConnected());
    }

    void cleanup() { source.reset(); }

    void cleanupTestCase() { QDir::setCurrent(home); }

    // Each shipped template printed with the dialog's answers as they come: the dialog offers the
    // template's paper and orientation, and the printed pages are that paper, turned as the template is.
    void printingKeepsThePaperAndItsOrientation_data() { addShippedTemplateRows(); }

    void printingKeepsThePaperAndItsOrientation()
    {
        QFETCH(QString, name);
        QFETCH(QString, statement);
        Template layout;
        // The template is loaded only to learn its orientation, which the dialog and the PDF are
        // compared against.
        QVERIFY(TemplateXml::load(QStringLiteral("FReports/") + name, &layout, nullptr));
        auto q = query(statement);
        // With no rows, the first message box shown is printed as the reason.
        QVERIFY2(q->RecCount() > 0, qPrintable(MessageBox::shown().value(0).text));
        const QString pdf = dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".pdf"));
        // Removing a leftover PDF keeps an earlier run's file from passing the page checks.
        QFile::remove(pdf);
        int pages = 0;
        QVERIFY(preview(name, *q, {}, [&](TReportPreview& p) {
            pages = p.pageCount();
            // The answer is queued before the click. It accepts the dialog and sends the printer
            // output to the PDF file.
            PrintDialog::setNextAnswer(true, [&](QPrinter& printer) { printer.setOutputFileName(pdf); });
            p.findChild<QPushButton*>(QStringLiteral("btnImprimir"))->click();
        }));
        // Exactly one dialog must have been shown for the single click.
        const auto dialogs = PrintDialog::takeShown();
        QCOMPARE(dialogs.size(), 1);
        // Every shipped template is expected to offer A4, turned the way its layout is.
        QCOMPARE(dialogs[0].layout.pageSize().id(), QPageSize::A4);
        QCOMPARE(dialogs[0].layout.orientation(),
                 layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QCOMPARE(dialogs[0].fromPage, 1);
        // The dialog offers the whole range, first page to the preview's last.
        QCOMPARE(dialogs[0].toPage, pages);

        const PdfPage page = pdfPage(pdf);
        QCOMPARE(page.name, QStringLiteral("A4"));
        // Width greater than height means the printed pages are landscape. This must agree with
        // the template's flag.
        QCOMPARE(page.width > page.height, layout.landscape);
        const QStringList printed = pdfPages(pdf);
        // One PDF page for each preview page, so printing neither drops nor adds pages.
        QCOMPARE(printed.size(), pages);
        // The right edge of the page is on the paper: the header's date and the page number.
        QVERIFY2(printed.first().contains(QStringLiteral("Página 1 de %1").arg(pages)),
                 qPrintable(printed.first()));
        // The date sits at the right edge of the header. It can only be found if that edge was
        // printed.
        QVERIFY(printed.first().contains(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
    }

    // Paper smaller than the template's, chosen in the dialog, still gets the whole page.
    void smallerPaperGetsTheWholePageShrunk()
    {
        // An empty user parameter is passed to the procedure.
        auto q = query(QStringLiteral(" exec usuariosEmpresasPorUsuarioReporte @usuario=''"));
        const QString pdf = dir.filePath(QStringLiteral("letter.pdf"));
        QVERIFY(preview(QStringLiteral("EmpresasPorUsuario.fr3"), *q, {}, [&](TReportPreview& p) {
            PrintDialog::setNextAnswer(true, [&](QPrinter& printer) {
                // A5 is smaller than the A4 the template offers. The page number at the right edge
                // must still print.
                printer.setPageSize(QPageSize(QPageSize::A5));
                printer.setOutputFileName(pdf);
            });
            p.findChild<QPushButton*>(QStringLiteral("btnImprimir"))->click();
        }));
        const QStringList printed = pdfPages(pdf);
        QVERIFY(!printed.isEmpty());
        QVERIFY(printed.first().contains(QStringLiteral("Página 1 de")));
    }

    // The suite's procedures are read by position: a server that names a column otherwise still prints
    // its values; a field that finds no column stops the report with its name.
    void fieldsBindByNameThenPosition_data()
    {
        // The expected column is 1-based, and 0 means the field binds to no column. A field is
        // "name.NNN" with NNN a position.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("column");
        // "usuario" appears twice here, at columns 1 and 3, so the name alone is ambiguous.
        const QString three = QStringLiteral("select 'a' as usuario, 'b' as nombre, 'c' as usuario");
        QTest::newRow("name at its number") << three << "nombre.002" << 2;
        // A unique name wins over the number: "nombre" is column 2 although the field says 001.
        QTest::newRow("name elsewhere, once") << "select 1 as x, 'b' as nombre"
                                              << "nombre.001" << 2;
        // No column is named "nombre", so the number 002 decides.
        QTest::newRow("renamed, by number") << "select 1 as x, 'b' as otro"
                                            << "nombre.002" << 2;
        QTest::newRow("repeated name, by number") << three << "usuario.003" << 3;
        // An ambiguous name falls back to the number even when that column has another name:
        // usuario.002 gives column 2, which is "nombre".
        QTest::newRow("repeated name elsewhere, by number") << three << "usuario.002" << 2;
        // Names match without regard to case.
        QTest::newRow("case of the name") << three << "NOMBRE.002" << 2;
        QTest::newRow("neither") << "select 1 as x, 'b' as otro"
                                 << "nombre.003" << 0;
        // An ambiguous name with a number past the last column binds to neither of its columns.
        QTest::newRow("repeated name, number beyond") << three << "usuario.009" << 0;
        QTest::newRow("dotted name") << "select 1 as x, 'b' as [cuenta.banco]"
                                     << "cuenta.banco.005" << 2;
    }

    void fieldsBindByNameThenPosition()
    {
        QFETCH(QString, statement);
        QFETCH(QString, field);
        QFETCH(int, column);
        auto q = query(statement);
        QCOMPARE(QueryDataSet::column(*q, field), column);
    }

    void renamedColumnsPrintTheirValues()
    {
        // The audit log over the same eleven columns under other names.
        auto q = query(QStringLiteral("select fecha as f, hora as h, funcion as fn, funcion as nf, "
                                      "descripcion as d1, descripcion2 as d2, "
                                      "descripcion3 as d3, codigo as c, usuario as u, sistema as s, empresa "
                                      "as e from bitacora order by "
                                      "fecha, hora"));
        // More than five rows, so the report has rows to print.
        QVERIFY(q->RecCount() > 5);
        const QString user = q->oField(8).FieldGet().toString().trimmed();
        QString text;
        QVERIFY(preview(QStringLiteral("bitacoraPorFecha.fr3"), *q, {}, [&](TReportPreview& p) {
            const QString pdf = dir.filePath(QStringLiteral("renamed.pdf"));
            QVERIFY(p.exportPdf(pdf));
            text = pdfPages(pdf).join(QLatin1Char('\n'));
        }));
        // The value must appear although no column carries the name the template asks for. The
        // text printed on failure is capped at 2000 characters.
        QVERIFY2(text.contains(user), qPrintable(text.left(2000)));
        // The group header still prints its date from the renamed date column.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Fecha: \\d\\d/\\d\\d/\\d{4}"))));
        // No message box means every field of the template found a column.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void aFieldWithoutAColumnStopsTheReport()
    {
        // Only two columns: "correo.007" finds neither a column of that name nor a seventh column,
        // while "usuario.001" binds.
        auto q = query(QStringLiteral("select usuario, descripcion from usuarios"));
        Template t = tabular(designOfFields({QStringLiteral("usuario.001"), QStringLiteral("correo.007")},
                                            QStringLiteral("Falta")),
                             false);
        QVERIFY(TemplateXml::save(t, QStringLiteral("FReports/falta.fr3"), nullptr));
        // The report is refused before any window opens.
        QVERIFY(!GeneraFastReports(QStringLiteral("falta.fr3"), QVariant(), q.get()));
        QVERIFY(WindowOpener::opened().isEmpty());
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Stop);
        // The stop message names the unbound field in quotes and leaves out the field that did
        // bind.
        QVERIFY2(shown[0].text.contains(QStringLiteral("\"correo.007\"")), qPrintable(shown[0].text));
        QVERIFY(!shown[0].text.contains(QStringLiteral("usuario.001")));
    }

    // The first page names the company (its name, else the session's database) and the filters.
    void firstPageNamesTheCompanyAndTheFilters()
    {
        const QString filters = QStringLiteral("Del 01/01/2026 al 31/12/2026 · Empresa: Todas");
        // The empty company name comes first, to check the fallback to the session's database
        // name.
        for (const QString& company : {QString(), QStringLiteral("Constructora del Norte")}) {
            AppData::setValue(QStringLiteral("cNombre.Empresa"), company);
            auto q = query(QStringLiteral(" exec reporteBitacoraPorFecha      0,'20000101','20991231'"));
            QString first;
            QVERIFY(preview(QStringLiteral("bitacoraPorFecha.fr3"), *q,
                            {{QStringLiteral("Reporte"), QStringLiteral("Filtros"), filters}},
                            [&](TReportPreview& p) {
                                const QString pdf = dir.filePath(QStringLiteral("first.pdf"));
                                QVERIFY(p.exportPdf(pdf));
                                first = pdfPages(pdf).value(0);
                            }));
            // An empty company name must print the demo database's name instead.
            const QString expected = company.isEmpty() ? suitedb::demoDatabaseName() : company;
            QVERIFY2(first.contains(expected), qPrintable(first.left(600)));
            QVERIFY2(first.contains(filters), qPrintable(first.left(600)));
            QVERIFY(!first.contains(QStringLiteral("[Filtros]")));
        }
    }

    // The two menu reports have no filters: nothing is printed where other reports print them.
    void reportsWithoutFiltersPrintNoneOfTheirs()
    {
        // These two templates must not print filters.
        for (const QString& name :
             {QStringLiteral("reporteEquipos.fr3"), QStringLiteral("EmpresasPorUsuario.fr3")}) {
            Template t;
            QVERIFY(TemplateXml::load(QStringLiteral("FReports/") + name, &t, nullptr));
            QVERIFY(!designOf(t).filters);
        }
        // Across all shipped templates, exactly three print no filters and every other one does.
        for (const QString& name : shippedTemplates()) {
            Template t;
            QVERIFY(TemplateXml::load(QStringLiteral("FReports/") + name, &t, nullptr));
            const bool printsFilters = designOf(t).filters;
            QCOMPARE(printsFilters, name != QLatin1String("reporteEquipos.fr3") &&
                                        name != QLatin1String("EmpresasPorUsuario.fr3") &&
                                        name != QLatin1String("EmpresasPorPerfil.fr3"));
        }
    }

    // Free text wraps in the shipped templates: an audit row prints every word of its details.
    void freeTextWrapsInsteadOfBeingCut()
    {
        // In-memory rows with the eleven columns the audit templates read, so no database is
        // involved.
        MemoryRows m;
        m.columns = {"fecha",        "hora",   "funcion", "nombreFuncion", "descripcion", "descripcion2",
                     "descripcion3", "codigo", "usuario", "nombreSistema", "empresa"};
        const QString longText =
            QStringLiteral("Periodo 18 SEMANAL del 27/04/2026 al 03/05/2026 recalculado");
        // A single word with no spaces, wider than its column.
        const QString oneWord = QStringLiteral("administracion.nomina.altamira@corporativoaltamira.com.mx");
        m.rows << QVariantList{QDate(2026, 5, 4),
                               QStringLiteral("10:00:00"),
                               QStringLiteral("N"),
                               QStringLiteral("Cálculo de la nómina ordinaria del periodo"),
                               longText,
                               longText,
                               longText,
                               qlonglong(18),
                               oneWord,
                               QStringLiteral("NÓMINA Y RECURSOS HUMANOS"),
                               qlonglong(1)};
        for (const QString& name :
             {QStringLiteral("bitacoraPorFecha.fr3"), QStringLiteral("bitacoraPorUsuarios.fr3")}) {
            Template t;
            QVERIFY(TemplateXml::load(QStringLiteral("FReports/") + name, &t, nullptr));
            // Rendered and exported directly, without the preview window.
            Renderer r(t, m.dataSet());
            QVERIFY(r.paginate());
            const QString pdf = dir.filePath(QStringLiteral("wrap.pdf"));
            QVERIFY(Export::pdf(r, pdf, nullptr));
            const QString text = pdfPages(pdf).join(QLatin1Char('\n'));
            // Only a column's caption may be cut, never a value.
            const QString values = text.section(QStringLiteral("Empresa\n"), 1);
            // The ellipsis character U+2026 would mark a value that was cut.
            QVERIFY2(!values.isEmpty() && !values.contains(QChar(0x2026)),
                     qPrintable(name + QLatin1Char('\n') + text));
            // The long text fills three description columns, and each one must print its last
            // word.
            QCOMPARE(text.count(QStringLiteral("recalculado")), 3);
            // A word wider than its column breaks inside it instead of running over the next column.
            const Page first = r.page(0);
            // Finds the cell holding the long word by the start of its first line.
            const auto cell = std::find_if(first.ops.begin(), first.ops.end(), [&](const DrawOp& op) {
                return op.lines.value(0).startsWith(QStringLiteral("administracion"));
            });
            QVERIFY(cell != first.ops.end());
            // The word must be broken inside its cell rather than kept on one line.
            QVERIFY2(cell->lines.size() > 1, qPrintable(cell->lines.join(QLatin1Char('|'))));
            // Joining the lines with no separator gives back the word exactly, so the break
            // neither drops nor adds characters.
            QCOMPARE(cell->lines.join(QString()), oneWord);
            QVERIFY(text.count(QStringLiteral("SEMANAL")) == 3);
        }
    }

    // Saving in the designer keeps what the shipped templates print beyond columns: the filter line,
    // wrapping, a group on several fields with its own caption.
    void theDesignerKeepsFiltersWrappingAndGroups()
    {
        Template shipped;
        QVERIFY(TemplateXml::load(QStringLiteral("FReports/permisosPorUsuario.fr3"), &shipped, nullptr));
        auto q = query(QStringLiteral("exec reportePerfilesDeUsuario '0'"));
        const QString path = dir.filePath(QStringLiteral("designed.fr3"));
        {
            // The designer lives in its own scope, so it is gone before the saved file is read.
            TReportDesigner designer(path, shipped, QueryDataSet::make(q.get()));
            designer.setTitle(QStringLiteral("Permisos"));
            QVERIFY(designer.save());
        }
        Template saved;
        QVERIFY(TemplateXml::load(path, &saved, nullptr));
        const Design before = designOf(shipped);
        const Design after = designOf(saved);
        // The saved template must keep the filter line, the group field and its caption, and the
        // number of columns.
        QVERIFY(after.filters);
        QCOMPARE(after.groupField, before.groupField);
        QCOMPARE(after.groupCaption, before.groupCaption);
        QCOMPARE(after.columns.size(), before.columns.size());
        // Every column of the saved template wraps, not only some of them.
        for (const Column& c : after.columns)
            QVERIFY2(c.wrap, qPrintable(c.field));
        bool filterLine = false;
        // The Title band must still hold the "[Filtros]" object, and that object must wrap.
        for (const Object& o : saved.band(BandKind::Title)->objects)
            filterLine |= o.text == QLatin1String("[Filtros]") && o.wrap;
        QVERIFY(filterLine);
    }

    // Escape in the designer leaves it as "Cerrar" does: with a change, it first asks whether to keep it
    // (No leaves the file as it was); without one, it closes at once.
    void escapeLeavesTheDesignerAsCerrarDoes()
    {
        Template shipped;
        QVERIFY(TemplateXml::load(QStringLiteral("FReports/usuarioExpiracion.fr3"), &shipped, nullptr));
        auto q = query(QStringLiteral("exec reporteUsuarioExpiracion "));
        const QString path = dir.filePath(QStringLiteral("escaped.fr3"));
        // Unchanged first, then changed. The target file must not exist after either pass.
        for (const bool changed : {false, true}) {
            MessageBox::clear();
            TReportDesigner designer(path, shipped, QueryDataSet::make(q.get()));
            designer.show();
            if (changed)
                designer.setTitle(QStringLiteral("Otro título"));
            // "No" is queued for the question that only a changed designer asks.
            MessageBox::setNextAnswer(MessageBox::No);
            QTest::keyClick(&designer, Qt::Key_Escape);
            QVERIFY(designer.isClosed());
            // The question is asked only when something changed.
            QCOMPARE(MessageBox::shown().size(), changed ? 1 : 0);
            // Answering No, or closing with nothing changed, writes no file.
            QVERIFY(!QFile::exists(path));
        }
    }

    // Each shipped template, opened in the designer from its preview: saved as it is, it is the same
    // file; with a new title, the preview prints the title and the file changes in the title alone, the
    // shipped version kept beside it.
    void theDesignerFromThePreviewKeepsTheRest_data() { printingKeepsThePaperAndItsOrientation_data(); }

    void theDesignerFromThePreviewKeepsTheRest()
    {
        QFETCH(QString, name);
        QFETCH(QString, statement);
        const QString file = QStringLiteral("FReports/") + name;
        // An unreadable file gives an empty array, which makes the comparisons below fail.
        const auto bytes = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The shipped bytes are read before anything can write over the file.
        const QByteArray shipped = bytes(file);
        Template layout;
        QVERIFY(TemplateXml::load(file, &layout, nullptr));
        const QString title = designOf(layout).title;
        const QString renamed = title + QStringLiteral(" (revisado)");
        auto q = query(statement);
        QString printed;
        QVERIFY(preview(name, *q,
                        {{QStringLiteral("Sistema"), QStringLiteral("Filtros"), QStringLiteral("Todos")}},
                        [&](TReportPreview& p) {
                            // Registered inside the preview so it is ready when "Diseñar" opens
                            // the designer. The designer must start from a template that writes
                            // back byte for byte as shipped.
                            WindowOpener::expect([&](Form& f) {
                                auto* d = qobject_cast<TReportDesigner*>(&f);
                                QVERIFY(d);
                                QCOMPARE(TemplateXml::write(d->currentTemplate()), shipped);
                                d->setTitle(renamed);
                                QVERIFY(d->save());
                            });
                            p.findChild<QPushButton*>(QStringLiteral("btnDisenar"))->click();
                            QString error;
                            const QString pdf = dir.filePath(QStringLiteral("designed.pdf"));
                            // The export runs after the designer saved, so the preview must print
                            // the new title.
                            QVERIFY2(p.exportPdf(pdf, &error), qPrintable(error));
                            printed = pdfPages(pdf).value(0);
                        }));
        QVERIFY2(printed.contains(renamed), qPrintable(printed));
        QString expected = QString::fromUtf8(shipped);
        // replace changes every occurrence, so the title must be the only text that differs.
        expected.replace(title, renamed);
        QCOMPARE(QString::fromUtf8(bytes(file)), expected);
        // The previous version kept beside the file holds the shipped bytes.
        QCOMPARE(bytes(TemplateXml::previousPath(file)), shipped);
        // The next tests read the shipped template.
        QFile::remove(TemplateXml::previousPath(file));
        QFile::remove(file);
        QVERIFY(QFile::copy(QStringLiteral(":/FReports/") + name, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }

    // The paper and margins of a template are not the designer's to change.
    void theDesignerKeepsThePaper()
    {
        Template letter =
            tabular(designOfFields({QStringLiteral("usuario.001")}, QStringLiteral("Carta")), true);
        letter.pageSize = QSizeF(215.9, 279.4);
        letter.marginLeft = 20;
        MemoryRows m;
        m.columns = {QStringLiteral("usuario")};
        TReportDesigner designer(dir.filePath(QStringLiteral("carta.fr3")), letter, m.dataSet());
        designer.setTitle(QStringLiteral("Carta 2"));
        // Changing the title must leave the page size, left margin and orientation as the template
        // set them.
        const Template t = designer.currentTemplate();
        QCOMPARE(t.pageSize, QSizeF(215.9, 279.4));
        QCOMPARE(t.marginLeft, 20.0);
        QVERIFY(t.landscape);
    }

    // A group's footer goes with the group's last row: never first on a page.
    void aGroupFooterNeverOpensAPage()
    {
        const Template t = tabular(
            [] {
                Design d = designOfFields({QStringLiteral("grupo.001"), QStringLiteral("nombre.002")},
                                          QStringLiteral("Grupos"));
                // Rows are grouped on the first field, and each group ends with a footer.
                d.groupField = QStringLiteral("grupo.001");
                return d;
            }(),
            false);
        int checked = 0;
        // Sweeping group sizes from 30 to 60 moves each group's end across different points of a
        // page, so some footer lands near a page break.
        for (int perGroup = 30; perGroup <= 60; ++perGroup) {
            MemoryRows m;
            m.columns = {QStringLiteral("grupo"), QStringLiteral("nombre")};
            // Three groups: i / perGroup gives G0, G1 and G2. Row names are padded to four digits,
            // e.g. i = 7 gives "Fila0007".
            for (int i = 0; i < 3 * perGroup; ++i)
                m.rows << QVariantList{QStringLiteral("G%1").arg(i / perGroup),
                                       QStringLiteral("Fila%1").arg(i, 4, 10, QLatin1Char('0'))};
            Renderer r(t, m.dataSet());
            QVERIFY(r.paginate());
            // Pages are 0-based and the first page is skipped. Only later pages can open with a
            // carried-over footer.
            for (int p = 1; p < r.pageCount(); ++p) {
                const QStringList ops = texts(r.page(p));
                const int footer = ops.indexOf(QRegularExpression(QStringLiteral("Registros del grupo.*")));
                if (footer < 0)
                    continue;
                const int row = ops.indexOf(QRegularExpression(QStringLiteral("Fila.*")));
                // On a page with a footer, some row must come before it, so the footer is never
                // first.
                QVERIFY2(row >= 0 && row < footer,
                         qPrintable(QStringLiteral("%1 rows a group, page %2").arg(perGroup).arg(p + 1)));
                ++checked;
            }
            // Keeping footers with their rows must not drop or repeat rows.
            QCOMPARE(r.rowCount(), 3 * perGroup);
        }
        // At least one footer must have landed after the first page, or the check above tested
        // nothing.
        QVERIFY(checked > 0);
    }

    void suiteDateTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDateTime>("expected");
        const QDate d(2026, 12, 31);
        QTest::newRow("date") << QVariant(d) << QDateTime(d, QTime(0, 0));
        QTest::newRow("iso") << QVariant(QStringLiteral("2026-12-31")) << QDateTime(d, QTime(0, 0));
        QTest::newRow("iso time") << QVariant(QStringLiteral("2026-12-31 10:23:05.250"))
                                  << QDateTime(d, QTime(10, 23, 5, 250));
        QTest::newRow("iso T") << QVariant(QStringLiteral("2026-12-31T10:23:05"))
                               << QDateTime(d, QTime(10, 23, 5));
        QTest::newRow("digits") << QVariant(QStringLiteral("20261231")) << QDateTime(d, QTime(0, 0));
        QTest::newRow("digits time") << QVariant(QStringLiteral("20261231 08:05"))
                                     << QDateTime(d, QTime(8, 5));
        QTest::newRow("day first") << QVariant(QStringLiteral(" 31/12/2026 ")) << QDateTime(d, QTime(0, 0));
        // The 12-hour server form: 10:23PM is 22:23.
        QTest::newRow("server pm") << QVariant(QStringLiteral("Dec 31 2026 10:23PM"))
                                   << QDateTime(d, QTime(22, 23));
        // Single-digit days are padded with a space, and 12:00AM is midnight.
        QTest::newRow("server midnight")
            << QVariant(QStringLiteral("Jan  5 2026 12:00AM")) << QDateTime(QDate(2026, 1, 5), QTime(0, 0));
        // A date that does not exist gives a null date-time rather than a rolled-over day.
        QTest::newRow("no day 31 in feb") << QVariant(QStringLiteral("2026-02-31")) << QDateTime();
        QTest::newRow("text") << QVariant(QStringLiteral("ADMIN")) << QDateTime();
        // A number is not read as digits of a date. Only text is.
        QTest::newRow("number") << QVariant(qlonglong(20261231)) << QDateTime();
    }

    void suiteDateTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QDateTime, expected);
        QCOMPARE(Format::dateTimeOf(value), expected);
    }

    // A server whose procedure returns the expiry date as text still has its users narrowed by the range.
    void textExpiryDatesNarrowTheReport()
    {
        // Five users with expiry dates as text in the different forms the server may return. The
        // last one is empty.
        auto q = query(QStringLiteral(
            "select 'ANA' as usuario, '2026-12-31 00:00:00.000' as expiracion union all "
            "select 'BETO', 'Jan 15 2027 12:00AM' union all select 'CARLA', '31/03/2027' union all "
            "select 'DORA', '20261130' union all select 'EVA', ''"));
        QCOMPARE(q->RecCount(), 5);
        // The filter narrows q in place. For Dec 1 2026 to Jan 31 2027, Dec 31 2026 and Jan 15
        // 2027 fall inside, Mar 31 2027 and Nov 30 2026 fall outside, and the empty text has no
        // date.
        QVERIFY(TFiltroUsuarioExpiracion::restringe(*q, QDate(2026, 12, 1), QDate(2027, 1, 31)));
        QStringList kept;
        // oField is 1-based here: field 1 is the user column.
        for (q->GoTop(); !q->Eof(); q->Skip(1))
            kept << q->oField(1).FieldGet().toString();
        QCOMPARE(kept, (QStringList{"ANA", "BETO"}));
    }

    // Dates a server returns as text, with their times, still group by the day and print as dates.
    void textDatesGroupByTheDay()
    {
        MemoryRows m;
        m.columns = {"fecha",        "hora",   "funcion", "nombreFuncion", "descripcion", "descripcion2",
                     "descripcion3", "codigo", "usuario", "nombreSistema", "empresa"};
        // Three times on Jan 5, one of them in the 12-hour server form, and one on Jan 6.
        const QStringList when{"2026-01-05 08:00:00.000", "2026-01-05 17:30:00.000", "Jan  5 2026  6:45PM",
                               "2026-01-06 09:00:00.000"};
        for (const QString& w : when)
            m.rows << QVariantList{w,
                                   QStringLiteral("08:00:00"),
                                   QStringLiteral("N"),
                                   QStringLiteral("Nómina"),
                                   QStringLiteral("x"),
                                   QString(),
                                   QString(),
                                   qlonglong(1),
                                   QStringLiteral("ADMIN"),
                                   QStringLiteral("NOMINA"),
                                   qlonglong(1)};
        Template t;
        QVERIFY(TemplateXml::load(QStringLiteral("FReports/bitacoraPorFecha.fr3"), &t, nullptr));
        Renderer r(t, m.dataSet());
        QVERIFY(r.paginate());
        const QString pdf = dir.filePath(QStringLiteral("days.pdf"));
        QVERIFY(Export::pdf(r, pdf, nullptr));
        const QString text = pdfPages(pdf).join(QLatin1Char('\n'));
        // Each day gets one group header, whatever the time or form of its texts.
        QCOMPARE(text.count(QStringLiteral("Fecha: 05/01/2026")), 1);
        QCOMPARE(text.count(QStringLiteral("Fecha: 06/01/2026")), 1);
        // The group footers count three rows for Jan 5 and one for Jan 6.
        QVERIFY(text.contains(QStringLiteral("Registros del grupo: 3")));
        QVERIFY(text.contains(QStringLiteral("Registros del grupo: 1")));
    }
};

QTEST_MAIN(TestPrintedPages)
#include "tst_printedpages.moc"
