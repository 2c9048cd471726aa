#include "ReportTestSupport.h"
#include "data/Query.h"
#include "reports/QueryDataSet.h"
#include "reports/engine/GeneraFastReports.h"
#include "reports/engine/TemplateXml.h"
#include "reports/engine/frmReportDesigner.h"
#include "reports/engine/frmReportPreview.h"
#include "support/EmbeddedFixture.h"
#include "support/WindowTests.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

// The adapter every report window calls, over a query of the embedded engine: the data set "Datos",
// the answers for a missing or broken template, preview and designer, and the command line.
class TestGeneraFastReports : public QObject
{
    Q_OBJECT

    std::unique_ptr<EmbeddedFixture> fx;
    std::unique_ptr<DataSource> db;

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

    static QString people()
    {
        return QStringLiteral("select usuario, nombre, alta, saldo from gente order by usuario");
    }

    void writeTemplate(const QString& name, const QStringList& fields)
    {
        QString error;
        QVERIFY(report::TemplateXml::save(
            report::tabular(report::designOfFields(fields, QStringLiteral("Gente")), false),
            QDir(fx->workDir()).filePath(QStringLiteral("FReports/") + name), &error));
    }

    QString exportedText(TReportPreview& preview)
    {
        const QString out = QDir(fx->workDir()).filePath(QStringLiteral("preview.pdf"));
        QString error;
        if (!preview.exportPdf(out, &error))
            return error;
        return pdfPages(out).join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase() { WindowTests::enter(); }

    void init()
    {
        WindowTests::reset();
        fx = std::make_unique<EmbeddedFixture>();
        QVERIFY(fx->createDatabase(QStringLiteral("EMPRESA")));
        db = fx->connect(QStringLiteral("EMPRESA"));
        QVERIFY(db->Execute(QStringLiteral(
            "create table gente (usuario varchar(20), nombre varchar(60), alta date, saldo float)")));
        for (int i = 0; i < 25; ++i)
            QVERIFY(
                db->Execute(QStringLiteral("insert into gente values ('U%1', 'Persona %1', '2026-02-%2', %3)")
                                .arg(i, 2, 10, QLatin1Char('0'))
                                .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                .arg(i * 1.5)));
        fx->writeConfig(QStringLiteral("EMPRESA"));
    }

    void cleanup()
    {
        db.reset();
        fx.reset();
    }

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
        QCOMPARE(ds.value(QStringLiteral("usuario.003")).toDouble(), 4.5);
        QVERIFY(ds.value(QStringLiteral("nada.009")).isNull());
        ds.next();
        QVERIFY(ds.atEnd());
        ds.previous();
        QVERIFY(!ds.atEnd());
    }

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
        QVERIFY(!QFileInfo::exists(QStringLiteral("FReports/nuevo.fr3")));
    }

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

    void twoRunsInARowEachShowTheRows()
    {
        writeTemplate(QStringLiteral("gente.fr3"),
                      {QStringLiteral("usuario.001"), QStringLiteral("nombre.002"),
                       QStringLiteral("alta.003"), QStringLiteral("saldo.004")});
        QString first;
        for (int run = 0; run < 2; ++run) {
            auto q = query(people());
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
            QVERIFY(text.contains(QStringLiteral("01/02/2026")));
            QVERIFY(text.contains(QStringLiteral("36.00")));
            QVERIFY(text.contains(QStringLiteral("Página 1 de 1")));
            if (run == 0)
                first = text;
            else
                QCOMPARE(text.section(QLatin1Char('\n'), 2), first.section(QLatin1Char('\n'), 2));
        }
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
            QTest::keyClick(&f, Qt::Key_PageDown);
            QVERIFY(!f.isClosed());
            QTest::keyClick(&f, Qt::Key_Escape);
            closed = f.isClosed();
        });
        QVERIFY(GeneraFastReports(QStringLiteral("gente.fr3"), QVariant(), q.get()));
        QVERIFY(closed);
    }

    void aBrokenTemplateIsReportedAndLeftAlone()
    {
        QDir().mkpath(QStringLiteral("FReports"));
        const QByteArray broken("<report version=\"1\"><page/><band type=\"data\"><text>");
        QFile f(QStringLiteral("FReports/roto.fr3"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(broken);
        f.close();
        auto q = query(people());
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
            QVERIFY(d->addColumn(QStringLiteral("saldo.004")));
            QVERIFY(!d->addColumn(QStringLiteral("nada.009")));
            d->moveColumn(2, 0);
            d->removeColumn(2); // nombre
            report::Column c = d->design().columns[0];
            c.caption = QStringLiteral("Saldo al día");
            c.align = Qt::AlignRight;
            c.format = QStringLiteral("number:1");
            d->setColumn(0, c);
            d->setTitle(QStringLiteral("Saldos de gente"));
            d->setLandscape(true);
            d->setGroupField(QStringLiteral("usuario.001"));
            QVERIFY(d->isDirty());
            QVERIFY(d->save());
            QVERIFY(!d->isDirty());
        });
        QVERIFY(GeneraFastReports(QStringLiteral("gente.fr3"), QVariant(), q.get(), true));

        report::Template saved;
        QVERIFY(report::TemplateXml::load(QStringLiteral("FReports/gente.fr3"), &saved, nullptr));
        QVERIFY(saved.landscape);
        QCOMPARE(saved.design.columns.size(), 2);
        QCOMPARE(saved.design.columns[0].field, QStringLiteral("saldo.004"));
        QCOMPARE(saved.design.columns[1].field, QStringLiteral("usuario.001"));

        q = query(people());
        QString text;
        WindowOpener::expect([&](Form& f) { text = exportedText(*qobject_cast<TReportPreview*>(&f)); });
        QVERIFY(GeneraFastReports(QStringLiteral("gente.fr3"), QVariant(), q.get()));
        QVERIFY(text.contains(QStringLiteral("Saldos de gente")));
        QVERIFY(text.contains(QStringLiteral("Saldo al día")));
        QVERIFY(!text.contains(QStringLiteral("Persona")));
        QVERIFY(text.contains(QStringLiteral("Usuario: U07")));
        QVERIFY(text.contains(QStringLiteral("10.5")));
        // The saldo column comes before the user one.
        QVERIFY(text.indexOf(QStringLiteral("Saldo al día")) <
                text.indexOf(QStringLiteral("usuario"), text.indexOf(QStringLiteral("Saldo al día"))));
    }

    void commandLineWritesPdfCsvAndXlsx()
    {
        writeTemplate(QStringLiteral("gente.fr3"),
                      {QStringLiteral("usuario.001"), QStringLiteral("nombre.002"),
                       QStringLiteral("alta.003"), QStringLiteral("saldo.004")});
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
        QCOMPARE(zevi({"--report", "gente.fr3", "--sql", people(), "--pdf", "g.pdf"}, &err), 0);
        const QString text = pdfPages(dir + QStringLiteral("/g.pdf")).join(QLatin1Char('\n'));
        QVERIFY(text.contains(QStringLiteral("Persona 24")));
        QCOMPARE(zevi({"--report", "gente.fr3", "--sql", people(), "--csv", "g.csv"}, &err), 0);
        QFile csv(dir + QStringLiteral("/g.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(parseCsv(QString::fromUtf8(csv.readAll().mid(3))).size(), 26);
        QCOMPARE(zevi({"--report", "gente.fr3", "--sql", people(), "--xlsx", "g.xlsx"}, &err), 0);
        QVERIFY(run(QStringLiteral("unzip"), {"-p", dir + "/g.xlsx", "xl/worksheets/sheet1.xml"})
                    .contains(QStringLiteral("Persona 24")));

        QCOMPARE(zevi({"--report", "nada.fr3", "--sql", people(), "--pdf", "n.pdf"}, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("nada.fr3")), qPrintable(err));
        QCOMPARE(zevi({"--report", "gente.fr3", "--sql", "select * from no_hay", "--pdf", "n.pdf"}, &err), 1);
        QVERIFY(!err.trimmed().isEmpty());
        QCOMPARE(
            zevi({"--report", "gente.fr3", "--sql", "select * from gente where 1 = 0", "--xlsx", "n.xlsx"},
                 &err),
            1);
        QVERIFY2(err.contains(QStringLiteral("no rows")), qPrintable(err));
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/n.pdf")));
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/n.xlsx")));
        QCOMPARE(zevi({"--report", "gente.fr3", "--sql", people()}, &err), 2);
    }
};

QTEST_MAIN(TestGeneraFastReports)
#include "tst_generafastreports.moc"
