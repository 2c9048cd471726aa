/*
 * Drives the report entry point GeneraFastReports end to end against a fresh embedded database of
 * 25 people, checking the field keys it gives a query's columns and the boxes it shows for
 * missing, broken or data-less requests. It also checks the preview, designer and export windows
 * it opens. Each test writes a template, queues answers, file names or window callbacks through
 * MessageBox, FileDialog and WindowOpener, and only then calls GeneraFastReports, so each callback
 * inspects its window during that call. The last test runs the program binary with report options
 * and checks its files and exit codes.
 */
#include "ReportTestSupport.h"
#include "data/Query.h"
#include "reports/GeneraFastReports.h"
#include "reports/QueryDataSet.h"
#include "reports/engine/TemplateXml.h"
#include "reports/engine/frmReportDesigner.h"
#include "reports/engine/frmReportPreview.h"
#include "support/EmbeddedFixture.h"
#include "support/WindowTests.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

// The adapter every report window calls, over a query of the embedded engine: the data set "Datos",
// the answers for a missing or broken template, preview and designer, and the command line.
class TestGeneraFastReports : public QObject
{
    Q_OBJECT

    std::unique_ptr<EmbeddedFixture> fx;
    // Recreated for every test by init; db is a connection to the fixture's EMPRESA database and
    // is released before the fixture in cleanup.
    std::unique_ptr<DataSource> db;

    // Builds an open query over db, or returns nullptr when Create fails; most callers use the
    // result without checking, so a bad statement shows up as a crash rather than a failed check.
    std::unique_ptr<Query> query(const QString& statement)
    {
        auto q = std::make_unique<Query>();
        q->oDataSource = db.get();
        q->cSelect = statement;
        q->lOpen = true;
        if (!q->Create())
            return nullptr;
        return q;
    }

    // The 25 rows of gente in user order, giving one page in a two- or four-column layout.
    static QString people()
    {
        return QStringLiteral("select usuario, nombre, alta, saldo from gente order by usuario");
    }

    // Saves a tabular template with the given field keys and the title "Gente" under FReports in
    // the work directory; a failed save records a failure through QVERIFY, which returns only from
    // this helper.
    void writeTemplate(const QString& name, const QStringList& fields)
    {
        QString error;
        QVERIFY(report::TemplateXml::save(
            report::tabular(report::designOfFields(fields, QStringLiteral("Gente")), false),
            QDir(fx->workDir()).filePath(QStringLiteral("FReports/") + name), &error));
    }

    // Every person twice over: a report of several pages.
    static QString pairs()
    {
        // A cross join of gente with itself, so 25 × 25 = 625 rows, enough for several pages; the
        // same count shows in the designer's "625 registros" label.
        return QStringLiteral("select a.usuario, b.nombre, a.alta, a.saldo from gente a, gente b "
                              "order by a.usuario, b.nombre");
    }

    // Yields an empty array when the file cannot be opened, so comparisons against it fail instead
    // of throwing.
    QByteArray fileBytes(const QString& name)
    {
        QFile f(QDir(fx->workDir()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Returns the export error itself on failure, so a contains() check on the result fails and
    // prints why.
    QString exportedText(TReportPreview& preview)
    {
        const QString out = QDir(fx->workDir()).filePath(QStringLiteral("preview.pdf"));
        QString error;
        if (!preview.exportPdf(out, &error))
            return error;
        // All pages of the exported PDF as one text, pages separated by newlines.
        return pdfPages(out).join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase() { WindowTests::enter(); }

    // Each test starts with window bookkeeping cleared and a newly created database, so no test
    // sees another's template files or rows.
    void init()
    {
        WindowTests::reset();
        fx = std::make_unique<EmbeddedFixture>();
        QVERIFY(fx->createDatabase(QStringLiteral("EMPRESA")));
        db = fx->connect(QStringLiteral("EMPRESA"));
        QVERIFY(db->Execute(QStringLiteral(
            "create table gente (usuario varchar(20), nombre varchar(60), alta date, saldo float)")));
        // Row i gets user U<i> and name "Persona <i>", two-digit padded, day i % 28 + 1 of the
        // month, and saldo i × 1.5; for example i = 7 gives U07 with 10.5, and i = 24 gives 36.
        for (int i = 0; i < 25; ++i)
            QVERIFY(
                db->Execute(QStringLiteral("insert into gente values ('U%1', 'Persona %1', '2026-02-%2', %3)")
                                .arg(i, 2, 10, QLatin1Char('0'))
                                .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                .arg(i * 1.5)));
        // Writes the configuration for EMPRESA that GeneraFastReports and the command line rely on
        // to reach the same database.
        fx->writeConfig(QStringLiteral("EMPRESA"));
    }

    void cleanup()
    {
        // The connection goes first because it was obtained from the fixture that fx still owns.
        db.reset();
        fx.reset();
    }

    // Each key is the column name, a dot and its 1-based position in three digits, ended by a
    // semicolon. Repeated names stay apart (usuario.001 and usuario.003), and a dotted alias is
    // kept whole (cuenta.banco.002). An unknown key reads as null.
    void fieldListNumbersColumnsAndFindsDottedAndRepeatedNames()
    {
        auto q = query(QStringLiteral("select usuario, nombre as [cuenta.banco], saldo as usuario, '' as [x] "
                                      "from gente where usuario = 'U03'"));
        QVERIFY(q);
        QCOMPARE(QueryDataSet::fieldList(*q),
                 QStringLiteral("usuario.001;cuenta.banco.002;usuario.003;x.004;"));
        const report::DataSet ds = QueryDataSet::make(q.get());
        ds.first();
        QCOMPARE(ds.value(QStringLiteral("usuario.001")), QVariant(QStringLiteral("U03")));
        QCOMPARE(ds.value(QStringLiteral("cuenta.banco.002")), QVariant(QStringLiteral("Persona 03")));
        // usuario.003 is saldo for U03, 3 × 1.5 = 4.5.
        QCOMPARE(ds.value(QStringLiteral("usuario.003")).toDouble(), 4.5);
        QVERIFY(ds.value(QStringLiteral("nada.009")).isNull());
        // The where clause leaves one row, so one next() reaches the end and previous() steps back
        // onto it.
        ds.next();
        QVERIFY(ds.atEnd());
        ds.previous();
        QVERIFY(!ds.atEnd());
    }

    // Answering No to the create question ends in a second, Stop box, and neither a designer nor a
    // template file appears.
    void missingTemplateAnsweredNoLoadsNothing()
    {
        auto q = query(people());
        MessageBox::setNextAnswer(MessageBox::No);
        QVERIFY(!GeneraFastReports(QStringLiteral("nuevo.fr3"), QVariant(), q.get()));
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QStringLiteral("¿ No Existe el reporte, desea crear uno nuevo ?"));
        QCOMPARE(shown[0].title, QStringLiteral("Seleccione"));
        QCOMPARE(shown[1].kind, MessageBox::Stop);
        QCOMPARE(shown[1].text, QStringLiteral("Proceso Cancelado"));
        QCOMPARE(shown[1].title, QStringLiteral("Atencion"));
        QVERIFY(WindowOpener::opened().isEmpty());
        // Checked by relative path, which names the template only when the current directory is
        // the fixture's work directory, as the other tests also assume.
        QVERIFY(!QFileInfo::exists(QStringLiteral("FReports/nuevo.fr3")));
    }

    // Answering Yes opens the designer with one column per query field, keyed as in fieldList, and
    // saving from it creates the template that loads back.
    void missingTemplateAnsweredYesOpensTheDesignerOverTheRows()
    {
        auto q = query(people());
        MessageBox::setNextAnswer(MessageBox::Yes);
        bool seen = false;
        WindowOpener::expect([&](Form& f) {
            auto* d = qobject_cast<TReportDesigner*>(&f);
            QVERIFY(d);
            seen = true;
            QCOMPARE(d->design().columns.size(), 4);
            QCOMPARE(d->design().columns[0].field, QStringLiteral("usuario.001"));
            // The live view is the caller's rows.
            QVERIFY(!d->firstPage(40).isNull());
            QVERIFY(d->save());
        });
        QVERIFY(GeneraFastReports(QStringLiteral("nuevo.fr3"), QVariant(), q.get()));
        QVERIFY(seen);
        QCOMPARE(WindowOpener::takeOpened(), QStringList{QStringLiteral("TReportDesigner")});
        report::Template saved;
        QVERIFY(report::TemplateXml::load(QStringLiteral("FReports/nuevo.fr3"), &saved, nullptr));
    }

    // A template exists here, so the single "No paso datos a imprimir" box comes from the null
    // query alone, and no window opens.
    void withoutAQueryNothingIsPrinted()
    {
        writeTemplate(QStringLiteral("gente.fr3"), {QStringLiteral("usuario.001")});
        QVERIFY(!GeneraFastReports(QStringLiteral("gente.fr3"), QVariant(), nullptr));
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("No paso datos a imprimir"));
        QCOMPARE(shown[0].title, QStringLiteral("Proceso cancelado"));
        QVERIFY(WindowOpener::opened().isEmpty());
    }

    // Run twice with fresh queries to show that one call leaves nothing behind that changes the
    // next.
    void twoRunsInARowEachShowTheRows()
    {
        writeTemplate(QStringLiteral("gente.fr3"),
                      {QStringLiteral("usuario.001"), QStringLiteral("nombre.002"),
                       QStringLiteral("alta.003"), QStringLiteral("saldo.004")});
        QString first;
        for (int run = 0; run < 2; ++run) {
            auto q = query(people());
            // With the cursor moved three rows in, every one of the 25 names still prints, so the
            // report reads the query from its first row.
            q->Skip(3); // where the caller left its query does not matter
            QString text;
            int pages = 0;
            WindowOpener::expect([&](Form& f) {
                auto* p = qobject_cast<TReportPreview*>(&f);
                QVERIFY(p);
                pages = p->pageCount();
                text = exportedText(*p);
            });
            QVERIFY(GeneraFastReports(QStringLiteral("gente.fr3"), QVariant(), q.get()));
            QCOMPARE(pages, 1);
            for (int i = 0; i < 25; ++i)
                QVERIFY2(text.contains(QStringLiteral("Persona %1 ").arg(i, 2, 10, QLatin1Char('0'))),
                         qPrintable(text));
            // The first row's date rendered day first, and 36.00 is U24's saldo of 24 × 1.5 with
            // two decimals.
            QVERIFY(text.contains(QStringLiteral("01/02/2026")));
            QVERIFY(text.contains(QStringLiteral("36.00")));
            QVERIFY(text.contains(QStringLiteral("Página 1 de 1")));
            // Only the text from the third line on is compared between runs; the first two lines
            // are left out.
            if (run == 0)
                first = text;
            else
                QCOMPARE(text.section(QLatin1Char('\n'), 2), first.section(QLatin1Char('\n'), 2));
        }
        // A successful run shows no message box at all.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Escape leaves the preview, as its "Cerrar" does; the page keys page through it.
    void previewKeys()
    {
        writeTemplate(QStringLiteral("gente.fr3"),
                      {QStringLiteral("usuario.001"), QStringLiteral("nombre.002")});
        auto q = query(people());
        bool closed = false;
        WindowOpener::expect([&](Form& f) {
            auto* p = qobject_cast<TReportPreview*>(&f);
            QVERIFY(p);
            f.show();
            // PageDown on a one-page report must not close the window; Escape then must.
            QTest::keyClick(&f, Qt::Key_PageDown);
            QVERIFY(!f.isClosed());
            QTest::keyClick(&f, Qt::Key_Escape);
            closed = f.isClosed();
        });
        QVERIFY(GeneraFastReports(QStringLiteral("gente.fr3"), QVariant(), q.get()));
        QVERIFY(closed);
    }

    // A template cut off inside its XML is reported in a Stop box naming the file, no window
    // opens, and the file keeps its exact bytes.
    void aBrokenTemplateIsReportedAndLeftAlone()
    {
        QDir().mkpath(QStringLiteral("FReports"));
        const QByteArray broken("<report version=\"1\"><page/><band type=\"data\"><text>");
        QFile f(QStringLiteral("FReports/roto.fr3"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(broken);
        f.close();
        auto q = query(people());
        // The last argument true is the one that opens the designer in
        // designerAddsMovesRemovesSavesAndRenders; here the load fails first, so nothing opens.
        QVERIFY(!GeneraFastReports(QStringLiteral("roto.fr3"), QVariant(), q.get(), true));
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Stop);
        QVERIFY2(shown[0].text.contains(QStringLiteral("roto.fr3")), qPrintable(shown[0].text));
        QVERIFY(WindowOpener::opened().isEmpty());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), broken);
    }

    void designerAddsMovesRemovesSavesAndRenders()
    {
        writeTemplate(QStringLiteral("gente.fr3"),
                      {QStringLiteral("usuario.001"), QStringLiteral("nombre.002")});
        auto q = query(people());
        WindowOpener::expect([&](Form& f) {
            auto* d = qobject_cast<TReportDesigner*>(&f);
            QVERIFY(d);
            QCOMPARE(d->design().columns.size(), 2);
            // Only keys of the query's fields can be added; nada.009 matches none of its four
            // columns.
            QVERIFY(d->addColumn(QStringLiteral("saldo.004")));
            QVERIFY(!d->addColumn(QStringLiteral("nada.009")));
            // Columns go from usuario, nombre, saldo to saldo, usuario, nombre, so index 2 is then
            // nombre.
            d->moveColumn(2, 0);
            d->removeColumn(2); // nombre
            report::Column c = d->design().columns[0];
            c.caption = QStringLiteral("Saldo al día");
            c.align = Qt::AlignRight;
            c.format = QStringLiteral("number:1");
            d->setColumn(0, c);
            d->setTitle(QStringLiteral("Saldos de gente"));
            d->setLandscape(true);
            // Grouping by user gives each group a "Usuario: <value>" heading in the rendered
            // report, such as "Usuario: U07".
            d->setGroupField(QStringLiteral("usuario.001"));
            QVERIFY(d->isDirty());
            QVERIFY(d->save());
            // save() clears the dirty flag that the edits above set.
            QVERIFY(!d->isDirty());
        });
        QVERIFY(GeneraFastReports(QStringLiteral("gente.fr3"), QVariant(), q.get(), true));

        report::Template saved;
        QVERIFY(report::TemplateXml::load(QStringLiteral("FReports/gente.fr3"), &saved, nullptr));
        QVERIFY(saved.landscape);
        QCOMPARE(saved.design.columns.size(), 2);
        QCOMPARE(saved.design.columns[0].field, QStringLiteral("saldo.004"));
        QCOMPARE(saved.design.columns[1].field, QStringLiteral("usuario.001"));

        // A fresh query for the second call, which prints with the saved template.
        q = query(people());
        QString text;
        WindowOpener::expect([&](Form& f) { text = exportedText(*qobject_cast<TReportPreview*>(&f)); });
        QVERIFY(GeneraFastReports(QStringLiteral("gente.fr3"), QVariant(), q.get()));
        QVERIFY(text.contains(QStringLiteral("Saldos de gente")));
        QVERIFY(text.contains(QStringLiteral("Saldo al día")));
        QVERIFY(!text.contains(QStringLiteral("Persona")));
        QVERIFY(text.contains(QStringLiteral("Usuario: U07")));
        // U07's saldo of 7 × 1.5 under the "number:1" format set on the column.
        QVERIFY(text.contains(QStringLiteral("10.5")));
        // The saldo column comes before the user one.
        QVERIFY(text.indexOf(QStringLiteral("Saldo al día")) <
                text.indexOf(QStringLiteral("usuario"), text.indexOf(QStringLiteral("Saldo al día"))));
    }

    // The page buttons lead somewhere from the first page shown on: none for a report of one page.
    void previewPageButtonsLeadSomewhere()
    {
        writeTemplate(QStringLiteral("gente.fr3"),
                      {QStringLiteral("usuario.001"), QStringLiteral("nombre.002")});
        // people() gives one page and pairs() gives several, so both the disabled and the enabled
        // button states are checked.
        for (const QString& statement : {people(), pairs()}) {
            auto q = query(statement);
            WindowOpener::expect([&](Form& f) {
                auto* p = qobject_cast<TReportPreview*>(&f);
                QVERIFY(p);
                const auto enabled = [&f](const char* name) {
                    return f.findChild<QPushButton*>(QLatin1String(name))->isEnabled();
                };
                const bool several = p->pageCount() > 1;
                QCOMPARE(several, statement == pairs());
                // On the first page the back buttons are always disabled; the forward ones follow
                // whether more pages exist.
                QVERIFY(!enabled("btnPrimera") && !enabled("btnAnterior"));
                QCOMPARE(enabled("btnSiguiente"), several);
                QCOMPARE(enabled("btnUltima"), several);
                if (!several)
                    return;
                QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("btnUltima")), Qt::LeftButton);
                // currentPage counts from zero, so the last page is pageCount() - 1, after which
                // only the back buttons stay enabled.
                QCOMPARE(p->currentPage(), p->pageCount() - 1);
                QVERIFY(enabled("btnPrimera") && enabled("btnAnterior"));
                QVERIFY(!enabled("btnSiguiente") && !enabled("btnUltima"));
            });
            QVERIFY(GeneraFastReports(QStringLiteral("gente.fr3"), QVariant(), q.get()));
        }
    }

    // "Diseñar" opens the designer on the template in use over the same rows; what it saves is printed
    // at once, the file it replaced is kept beside it.
    void disenarOpensTheDesignerOnTheTemplateInUse()
    {
        writeTemplate(
            QStringLiteral("gente.fr3"),
            {QStringLiteral("usuario.001"), QStringLiteral("nombre.002"), QStringLiteral("saldo.004")});
        // Kept to check that the ".anterior" copy holds these bytes, not those of the first save
        // in the session.
        const QByteArray original = fileBytes(QStringLiteral("FReports/gente.fr3"));
        auto q = query(pairs());
        QString before, after;
        // The designer is opened from inside the preview by btnDisenar, so its callback is
        // registered within the preview's callback, just before the click.
        WindowOpener::expect([&](Form& f) {
            auto* p = qobject_cast<TReportPreview*>(&f);
            QVERIFY(p);
            const int pages = p->pageCount();
            QVERIFY(pages > 1);
            before = exportedText(*p);
            auto* design = f.findChild<QPushButton*>(QStringLiteral("btnDisenar"));
            QVERIFY(design && design->isVisible());
            bool seen = false;
            WindowOpener::expect([&](Form& w) {
                auto* d = qobject_cast<TReportDesigner*>(&w);
                QVERIFY(d);
                seen = true;
                QCOMPARE(d->design().columns.size(), 3);
                QCOMPARE(d->design().columns[2].field, QStringLiteral("saldo.004"));
                // The live view is the first of as many pages as the report has.
                QStringList live;
                for (const report::DrawOp& op : d->livePage().ops)
                    live << op.lines;
                // The designer's live page counts as many pages as the preview did for the same
                // 625 rows.
                QVERIFY2(live.contains(QStringLiteral("Página 1 de %1").arg(pages)),
                         qPrintable(live.join('|')));
                QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblPaginas"))->text(),
                         QStringLiteral("Página 1 de %1 · 625 registros").arg(pages));
                d->setTitle(QStringLiteral("Saldos por persona"));
                d->setGroupField(QStringLiteral("usuario.001"));
                // Cleared first because keyClicks inserts at the cursor; the text holds a field
                // reference in the form the report expands, so U07's group prints as "Cuenta U07".
                w.findChild<QLineEdit*>(QStringLiteral("txtTituloGrupo"))->setText(QString());
                QTest::keyClicks(w.findChild<QLineEdit*>(QStringLiteral("txtTituloGrupo")),
                                 QStringLiteral("Cuenta [Datos.\"usuario.001\"]"));
                // Typed without clearing, so the header keeps its text with " - Sucursal Norte"
                // appended.
                QTest::keyClicks(w.findChild<QLineEdit*>(QStringLiteral("txtEncabezado")),
                                 QStringLiteral(" - Sucursal Norte"));
                auto* footer = w.findChild<QLineEdit*>(QStringLiteral("txtPie"));
                // Selecting all makes the typed footer replace the old one.
                footer->selectAll();
                QTest::keyClicks(footer, QStringLiteral("Uso interno"));
                QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnGuardar")), Qt::LeftButton);
                // A second save of the session keeps the version the designer found.
                d->setTitle(QStringLiteral("Saldos de cada persona"));
                QVERIFY(d->save());
            });
            QTest::mouseClick(design, Qt::LeftButton);
            QVERIFY(seen);
            // Exported after the designer closes, so it reflects the last save without reopening
            // the preview.
            after = exportedText(*p);
        });
        QVERIFY(GeneraFastReports(QStringLiteral("gente.fr3"), QVariant(), q.get()));
        QVERIFY(before.contains(QStringLiteral("Gente")));
        QVERIFY2(after.contains(QStringLiteral("Saldos de cada persona")), qPrintable(after.left(600)));
        QVERIFY(after.contains(QStringLiteral("Cuenta U07")));
        QVERIFY(after.contains(QStringLiteral(" - Sucursal Norte")));
        QVERIFY(after.contains(QStringLiteral("Uso interno")));
        // The last person still prints, so the grouped report covers every row.
        QVERIFY(after.contains(QStringLiteral("Persona 24")));
        QCOMPARE(fileBytes(QStringLiteral("FReports/gente.fr3.anterior")), original);
        report::Template saved;
        QVERIFY(report::TemplateXml::load(QStringLiteral("FReports/gente.fr3"), &saved, nullptr));
        QCOMPARE(saved.design.footerText, QStringLiteral("Uso interno"));
        QCOMPARE(saved.design.groupCaption, QStringLiteral("Cuenta [Datos.\"usuario.001\"]"));
        // The first box shown reports the save.
        QVERIFY(MessageBox::takeShown().value(0).text.contains(QStringLiteral("se guardó")));
    }

    // The designer's columns, "Formato" and "Ajustar" among them, are in view at its size.
    void designerShowsEveryColumnOfTheGrid()
    {
        writeTemplate(QStringLiteral("gente.fr3"),
                      {QStringLiteral("usuario.001"), QStringLiteral("nombre.002")});
        auto q = query(people());
        WindowOpener::expect([&](Form& f) {
            auto* grid = f.findChild<QTableWidget*>(QStringLiteral("grdColumnas"));
            QVERIFY(grid);
            QApplication::processEvents();
            QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
            for (int c = 0; c < grid->columnCount(); ++c)
                QVERIFY2(grid->columnViewportPosition(c) + grid->columnWidth(c) <= grid->viewport()->width(),
                         qPrintable(grid->horizontalHeaderItem(c)->text()));
            // Column 1 holds the caption, which must keep at least 100 pixels while the grid fits.
            QVERIFY(grid->columnWidth(1) >= 100); // the caption still has room
        });
        QVERIFY(GeneraFastReports(QStringLiteral("gente.fr3"), QVariant(), q.get(), true));
    }

    // An export is offered under the report's title and the date, heads its columns with their
    // captions, and says where it wrote the file.
    void exportsOfferTheTitleAndSayWhereTheyWrote()
    {
        report::Design d =
            report::designOfFields({QStringLiteral("nombre.002"), QStringLiteral("usuario.001")},
                                   QStringLiteral("Gente: altas/bajas"));
        d.columns[0].caption = QStringLiteral("Nombre de la persona");
        QVERIFY(report::TemplateXml::save(report::tabular(d, false),
                                          QDir(fx->workDir()).filePath(QStringLiteral("FReports/gente.fr3")),
                                          nullptr));
        auto q = query(people());
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        WindowOpener::expect([&](Form& f) {
            // One export per format, each answered with a chosen path; the dialog must be shown
            // exactly once and one Information box must name that path.
            for (const char* suffix : {"csv", "xlsx", "pdf"}) {
                const QString out =
                    QDir(fx->workDir()).filePath(QStringLiteral("salida.") + QLatin1String(suffix));
                FileDialog::setNextFileName(out);
                const QString button = QString::fromLatin1(suffix) == QLatin1String("csv") ? "btnExportarCsv"
                                       : QString::fromLatin1(suffix) == QLatin1String("xlsx")
                                           ? "btnExportarExcel"
                                           : "btnExportarPdf";
                QTest::mouseClick(f.findChild<QPushButton*>(button), Qt::LeftButton);
                const auto dialogs = FileDialog::takeShown();
                QCOMPARE(dialogs.size(), 1);
                QCOMPARE(QFileInfo(dialogs[0].suggested).fileName(),
                         QStringLiteral("Gente- altas-bajas %1.%2").arg(today, QLatin1String(suffix)));
                const auto boxes = MessageBox::takeShown();
                QCOMPARE(boxes.size(), 1);
                QCOMPARE(boxes[0].kind, MessageBox::Information);
                QVERIFY2(boxes[0].text.contains(out), qPrintable(boxes[0].text));
            }
        });
        QVERIFY(GeneraFastReports(QStringLiteral("gente.fr3"), QVariant(), q.get()));
        // The first three bytes are dropped before decoding, so the export is expected to place
        // three bytes ahead of its header row.
        const QList<QStringList> records =
            parseCsv(QString::fromUtf8(fileBytes(QStringLiteral("salida.csv")).mid(3)));
        // The CSV heads all four query columns in query order, with the template's caption only
        // where one was set, although the design lists just two columns.
        QCOMPARE(records.value(0),
                 (QStringList{QStringLiteral("usuario"), QStringLiteral("Nombre de la persona"),
                              QStringLiteral("alta"), QStringLiteral("saldo")}));
        // The xlsx check reads the first sheet straight from the archive with the unzip tool.
        QVERIFY(run(QStringLiteral("unzip"),
                    {"-p", QDir(fx->workDir()).filePath("salida.xlsx"), "xl/worksheets/sheet1.xml"})
                    .contains(QStringLiteral(">Nombre de la persona<")));
    }

    void commandLineWritesPdfCsvAndXlsx()
    {
        report::Design d =
            report::designOfFields({QStringLiteral("usuario.001"), QStringLiteral("nombre.002"),
                                    QStringLiteral("alta.003"), QStringLiteral("saldo.004")},
                                   QStringLiteral("Gente"));
        d.columns[1].caption = QStringLiteral("Nombre completo");
        QVERIFY(report::TemplateXml::save(report::tabular(d, false),
                                          QDir(fx->workDir()).filePath(QStringLiteral("FReports/gente.fr3")),
                                          nullptr));
        // Runs the program in the work directory, waiting up to 60 seconds, and returns its exit
        // code with standard error copied into err.
        const auto zevi = [this](const QStringList& args, QString* err) {
            QProcess p;
            p.setWorkingDirectory(fx->workDir());
            p.start(QStringLiteral(ZV_BINARY), args);
            p.waitForFinished(60000);
            *err = QString::fromUtf8(p.readAllStandardError());
            return p.exitCode();
        };
        const QString dir = fx->workDir();
        QString err;
        // Exit code 0 means the file was written; every path below is relative to the work
        // directory.
        QCOMPARE(zevi({"--report", "gente.fr3", "--sql", people(), "--pdf", "g.pdf"}, &err), 0);
        const QString text = pdfPages(dir + QStringLiteral("/g.pdf")).join(QLatin1Char('\n'));
        QVERIFY(text.contains(QStringLiteral("Persona 24")));
        QCOMPARE(zevi({"--report", "gente.fr3", "--sql", people(), "--csv", "g.csv"}, &err), 0);
        QFile csv(dir + QStringLiteral("/g.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QStringList> records = parseCsv(QString::fromUtf8(csv.readAll().mid(3)));
        // One header row plus the 25 people.
        QCOMPARE(records.size(), 26);
        QCOMPARE(records[0], (QStringList{QStringLiteral("usuario"), QStringLiteral("Nombre completo"),
                                          QStringLiteral("alta"), QStringLiteral("saldo")}));
        QCOMPARE(zevi({"--report", "gente.fr3", "--sql", people(), "--xlsx", "g.xlsx"}, &err), 0);
        QVERIFY(run(QStringLiteral("unzip"), {"-p", dir + "/g.xlsx", "xl/worksheets/sheet1.xml"})
                    .contains(QStringLiteral("Persona 24")));

        // Code 1 covers a failure at run time: a missing template, a bad statement, or a statement
        // with no rows, and in none of these is the output file written.
        QCOMPARE(zevi({"--report", "nada.fr3", "--sql", people(), "--pdf", "n.pdf"}, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("nada.fr3")), qPrintable(err));
        QCOMPARE(zevi({"--report", "gente.fr3", "--sql", "select * from no_hay", "--pdf", "n.pdf"}, &err), 1);
        QVERIFY(!err.trimmed().isEmpty());
        QCOMPARE(
            zevi({"--report", "gente.fr3", "--sql", "select * from gente where 1 = 0", "--xlsx", "n.xlsx"},
                 &err),
            1);
        QVERIFY2(err.contains(QStringLiteral("la sentencia no devolvió filas; no se escribió n.xlsx.")),
                 qPrintable(err));
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/n.pdf")));
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/n.xlsx")));
        // Its messages are in the program's language.
        QCOMPARE(zevi({"--report", "gente.fr3", "--sql", people()}, &err), 2);
        QVERIFY2(err.contains(QStringLiteral("--report necesita una plantilla")), qPrintable(err));
        QCOMPARE(zevi({"--report", "gente.fr3", "--sql", people(), "--pdf"}, &err), 2);
        QVERIFY2(err.contains(QStringLiteral("a --pdf le falta su valor")), qPrintable(err));
        QCOMPARE(zevi({"--report", "gente.fr3", "--sql", people(), "--png", "x.png"}, &err), 2);
        QVERIFY2(err.contains(QStringLiteral("opción desconocida --png")), qPrintable(err));
        // The usage errors carry no English "Try" hint; their text is the program's own.
        QVERIFY(!err.contains(QStringLiteral("Try")));
    }
};

// Provides main(), which creates the QApplication the window tests need and runs every private
// slot in order, with init and cleanup around each test.
QTEST_MAIN(TestGeneraFastReports)
#include "tst_generafastreports.moc"
