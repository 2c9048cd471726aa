// Where a report's time goes: counting pages, laying them out, painting them into a PDF.
// Usage: bench_report TEMPLATE.fr3 [ROWS]   (rows shaped like the audit log; default 50000)
#include "reports/engine/ReportExport.h"
#include "reports/engine/ReportRenderer.h"
#include "reports/engine/TemplateXml.h"

#include <QDate>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // Set before the application object exists, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Without a template path it exits with 2 and prints nothing.
    if (argc < 2)
        return 2;
    report::Template t;
    QString error;
    if (!report::TemplateXml::load(QString::fromLocal8Bit(argv[1]), &t, &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    // A count that is not a number reads as 0, which gives an empty data set.
    const int count = argc > 2 ? atoi(argv[2]) : 50000;
    QList<QVariantList> rows;
    // Eleven values a row. The date moves on every 40 rows, so i = 85 gives 2026-01-03, and the
    // hour is 8 + i % 10.
    for (int i = 0; i < count; ++i)
        rows << QVariantList{QDate(2026, 1, 1).addDays(i / 40),
                             QStringLiteral("%1:%2:00").arg(8 + i % 10).arg(i % 60),
                             QStringLiteral("B"),
                             QStringLiteral("Movimientos"),
                             QStringLiteral("B%1").arg(i % 7),
                             QStringLiteral("Conceptos de nómina"),
                             QStringLiteral("Periodo %1 SEMANAL").arg(i % 30),
                             qlonglong(i % 30),
                             QStringLiteral("USUARIO%1").arg(i % 12),
                             QStringLiteral("NOMINA"),
                             qlonglong(1 + i % 4)};
    int pos = 0;
    report::DataSet ds;
    for (int c = 0; c < 11; ++c)
        ds.fieldList += QStringLiteral("f%1.%2;").arg(c).arg(c + 1, 3, 10, QLatin1Char('0'));
    // Each name ends in a three-digit number that value() uses as a 1-based column: "empresa.011"
    // reads index 10.
    ds.fieldList =
        QStringLiteral("fecha.001;hora.002;funcion.003;nombreFuncion.004;descripcion.005;descripcion2.006;"
                       "descripcion3.007;codigo.008;usuario.009;nombreSistema.010;empresa.011;");
    // The callbacks share pos by reference, so pos and rows must outlive the renderer.
    ds.first = [&] { pos = 0; };
    ds.next = [&] { ++pos; };
    ds.previous = [&] { --pos; };
    ds.atEnd = [&] { return pos >= rows.size(); };
    ds.value = [&](const QString& f) { return rows[pos].value(f.right(3).toInt() - 1); };

    QTextStream out(stdout);
    QElapsedTimer clock;
    report::Renderer r(t, ds);
    clock.start();
    r.paginate();
    // restart() returns the milliseconds so far and starts again, so each line times its own step
    // only.
    out << "paginate: " << clock.restart() << " ms, " << r.pageCount() << " pages\n";
    int ops = 0;
    // Returning true moves on to the next page; only the drawing operations are added up.
    r.forEachPage([&](const report::Page& p, int) {
        ops += p.ops.size();
        return true;
    });
    out << "layout:   " << clock.restart() << " ms, " << ops << " drawing operations\n";
    report::Export::pdf(r, QStringLiteral("/tmp/bench_report.pdf"), &error);
    out << "pdf:      " << clock.restart() << " ms (layout again and paint)\n";
    return 0;
}
