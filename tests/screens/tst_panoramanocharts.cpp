/*
 * Runs the overview with its charts module pointed at a file that is not there, and checks the
 * fallback both in the window and in its printed report. The fixture holds ANA and LUIS active,
 * BLOQ locked and one failed-attempt record for BLOQ, so the figures read 2, 0, 0, 1 for three
 * users and 3 attempts. Each chart field of the window becomes a label carrying those figures and
 * the module's failure, whose text names the missing file.
 */
#include "reports/ReportTestSupport.h"
#include "reports/SecurityCharts.h"
#include "reports/engine/frmReportPreview.h"
#include "screens/users/frmPanoramaSeguridad.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"

#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The overview where the charts module cannot be opened (not installed, or of another version): the
// window and its report give the charts' figures as text and say why there is no chart; the lists and
// everything else work as ever. This process points the module's name at a file that does not exist
// before anything asks for it.
class TestPanoramaNoCharts : public QObject
{
    Q_OBJECT

    const QDate today{2025, 3, 14};
    // The file name that every failure text must contain.
    const QString missing = QStringLiteral("libzv-no-such-charts.so");
    std::unique_ptr<SuiteFixture> s;

private slots:
    void initTestCase()
    {
        // Set before WindowTests::enter and before any window exists, so the first request for the
        // module already uses this name.
        SecurityCharts::useModuleFile(missing);
        WindowTests::enter();
    }
    void init()
    {
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        s->publish();
        SuiteFixture::User u;
        u.expires = today.addDays(60);
        for (const char* name : {"ANA", "LUIS"}) {
            u.name = QString::fromLatin1(name);
            QVERIFY(s->addUser(u));
        }
        u.name = QStringLiteral("BLOQ");
        u.locked = true;
        QVERIFY(s->addUser(u));
        QVERIFY(s->exec(
            QStringLiteral("insert into usuariosTemporal values ('BLOQ', 'US', 3, '20250313 10:00:00')")));
    }

    void windowShowsTheFiguresAndWhy()
    {
        QString problem;
        // module() returns nothing and fills in the reason.
        QVERIFY(!SecurityCharts::module(&problem));
        QVERIFY2(problem.contains(missing), qPrintable(problem));

        TPanoramaSeguridad w;
        w.today = today;
        QVERIFY(w.initialize());
        w.show();
        for (const auto& [chart, figures] : QList<std::pair<QWidget*, QString>>{
                 {w.chartEstados,
                  QStringLiteral(
                      "Usuarios por estado (3): activos 2, desactivados 0, expirados 0, bloqueados 1.")},
                 {w.chartIntentos, QStringLiteral("Intentos fallidos en los últimos 90 días: 3.")}}) {
            // Each chart field is a label here, not a chart view.
            auto* text = qobject_cast<QLabel*>(chart);
            QVERIFY(text);
            QVERIFY(text->isVisible());
            QVERIFY2(text->text().startsWith(figures), qPrintable(text->text()));
            QVERIFY2(text->text().contains(missing), qPrintable(text->text()));
        }
        // The label keeps the chart's object name.
        QCOMPARE(w.chartEstados->objectName(), QStringLiteral("chartEstados"));
        QCOMPARE(w.arrayBloqueados->array().count(), 1);
        QCOMPARE(w.tabListas->tabText(0), QStringLiteral("Bloqueados (1)"));
        QVERIFY(w.btnImprimir->isEnabled());
        // Actualizar reads them again into the same texts.
        w.btnActualizar->click();
        // The figures are read again and written back into the same label.
        QVERIFY(qobject_cast<QLabel*>(w.chartEstados)
                    ->text()
                    .startsWith(QStringLiteral("Usuarios por estado (3)")));
    }

    void reportPrintsTheFiguresAndWhy()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        TPanoramaSeguridad w;
        w.today = today;
        QVERIFY(w.initialize());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("panorama.pdf"));
        WindowOpener::expect([&](Form& f) {
            auto* preview = qobject_cast<TReportPreview*>(&f);
            QVERIFY(preview);
            QString error;
            QVERIFY2(preview->exportPdf(pdf, &error), qPrintable(error));
        });
        w.btnImprimir->click();
        QCOMPARE(WindowOpener::takeOpened(), QStringList{QStringLiteral("TReportPreview")});
        // Joining with spaces and collapsing whitespace lets phrases that wrap across lines still
        // match.
        const QString text = pdfPages(pdf).join(QLatin1Char(' ')).simplified();
        QVERIFY2(text.contains(QStringLiteral("Usuarios por estado (3): activos 2")), qPrintable(text));
        // The report says it does not print the chart, in place of the picture.
        QVERIFY2(text.contains(QStringLiteral("No se imprime la gráfica")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Bloqueados (1)")), qPrintable(text));
    }
};

QTEST_MAIN(TestPanoramaNoCharts)
#include "tst_panoramanocharts.moc"
