// The audit log by date over a large log, as the administrator meets it: "Cargar" over every company
// and every date, the statement on a worker as in the program, until the first rows show and until
// the last is in the grid and it has painted; then the same "Cargar" again (LOADS times in all, the
// process's resident memory after each, against the rows' text as --sql prints it), a scroll to the
// last row, the first and the next letters typed into each column's filter box, and a click on a few
// headers; with "print N", "Imprimir" of the first N rows of the log (by date range) until the PDF is
// written. Lines "figure<TAB>name<TAB>value<TAB>unit" carry the figures for bench/run.sh.
//   cd DEMO && QT_QPA_PLATFORM=offscreen BUILD/bench/bench_bitacora [load [LOADS] | print N]
// DEMO from: zeviroveraze --demo DEMO --audit 1000000. Run under /usr/bin/time -v for peak memory.
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/Conecta.h"
#include "domain/mdlOperacion.h"
#include "reports/engine/frmReportPreview.h"
#include "reports/frmFiltroBitacoraFecha.h"
#include "suitedb/SuiteDb.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/StatementProgress.h"
#include "ui/WindowOpener.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <malloc.h>

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Processor time of the process so far, in ms: on a shared machine it says more than the wall clock.
double cpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// Resident memory of the process, in MiB.
double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The rows' text as --sql prints it (cells separated by a tab, a line each), in MiB.
double textMiB(const RowArray& rows)
{
    qint64 bytes = 0;
    for (int r = 1; r <= rows.count(); ++r) {
        const QVariantList row = rows.row(r);
        for (const QVariant& v : row)
            bytes += v.toString().toUtf8().size() + 1;
    }
    return double(bytes) / (1024.0 * 1024.0);
}

// The machine's load average over the last minute, as /proc/loadavg gives it.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll().split(' ').value(0));
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One figure a line, for bench/run.sh to read: name, value, unit, tab-separated.
void figure(QTextStream& out, const QString& name, double value, const char* unit)
{
    out << "figure\t" << name << '\t' << QString::number(value, 'f', 1) << '\t' << unit << '\n';
    out.flush();
}

// The last day of the log's first `rows` entries, so that printing takes about that many.
QDate lastDayFor(DataSource& ds, int rows)
{
    ResultSet rs;
    ds.run(QStringLiteral("select top %1 fecha from bitacora order by fecha").arg(rows), &rs);
    return rs.rows.isEmpty() ? QDate(2100, 1, 1) : rs.rows.last().first().toDate();
}

} // namespace

int main(int argc, char** argv)
{
    // As the program does: local date-times without a look at /etc/localtime for each one.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("ZEVIroveraze"));
    QTextStream out(stdout);
    const bool print = argc > 1 && QLatin1String(argv[1]) == QLatin1String("print");
    const int printRows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 50000;

    suitedb::registerProcedures();
    AppData::createStartupSlots();
    MessageBox::installDataErrorHandler();
    MessageBox::setTestMode(true); // "Consulta terminada" is recorded, not waited for
    DataSource ds;
    Conecta(&ds);
    if (!ds.isConnected()) {
        out << "no database: run in a demo folder\n";
        return 1;
    }
    mdlOperacion operacion;
    AppData::setObject(QStringLiteral("oOperacion"), &operacion);

    TFiltroBitacoraFecha w;
    w.initialize();
    w.show();
    QApplication::processEvents();
    w.dtpDe->setDate(QDate(1900, 1, 1));
    w.dtpA->setDate(QDate(2100, 12, 31));

    if (!print) {
        const int loads = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;
        QElapsedTimer t;
        double c0 = cpuMs();
        t.start();
        {
            // The statement alone (procedure and fetching), for the breakdown.
            auto q = operacion.BitacoraPorFecha(0, QStringLiteral("19000101"), QStringLiteral("21001231"));
        }
        const double query = ms(t);
        const double queryCpu = cpuMs() - c0;
        // As in the program: statements on a worker while the window waits and answers.
        StatementProgress::install();
        malloc_trim(0); // what the statement alone left freed does not count
        const double before = residentMiB();
        double load = 0;
        double loadCpu = 0;
        for (int i = 1; i <= loads; ++i) {
            c0 = cpuMs();
            double firstRows = -1;
            QTimer watch;
            watch.setInterval(1);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (firstRows < 0 && w.arreglo->array().count() > 0) {
                    w.arreglo->repaint();
                    firstRows = ms(t);
                    watch.stop();
                }
            });
            t.restart();
            watch.start();
            w.btnCargar->click();
            w.arreglo->repaint();
            const double whole = ms(t);
            const double cpu = cpuMs() - c0;
            if (i == 1) {
                load = whole;
                loadCpu = cpu;
            }
            out << "Cargar " << i << ": first rows shown " << qRound(firstRows) << " ms, all "
                << w.arreglo->array().count() << " rows " << qRound(whole) << " ms (cpu " << qRound(cpu)
                << "), resident " << qRound(residentMiB()) << " MiB (" << qRound(residentMiB() - before)
                << " over the window before)\n";
            figure(out, QStringLiteral("bitacora_load%1_first_rows").arg(i), firstRows, "ms");
            figure(out, QStringLiteral("bitacora_load%1_wall").arg(i), whole, "ms");
            figure(out, QStringLiteral("bitacora_load%1_cpu").arg(i), cpu, "ms");
            figure(out, QStringLiteral("bitacora_load%1_resident_over").arg(i), residentMiB() - before,
                   "MiB");
        }
        t.restart();
        w.arreglo->scrollToBottom();
        w.arreglo->repaint();
        QApplication::processEvents();
        const double scroll = ms(t);
        out << "statement alone " << qRound(query) << " ms (cpu " << qRound(queryCpu) << ")\n";
        out << "rows " << w.arreglo->array().count() << "  Cargar " << qRound(load) << " ms (cpu "
            << qRound(loadCpu) << ")  scroll to end " << qRound(scroll) << " ms\n";
        figure(out, QStringLiteral("bitacora_load_wall"), load, "ms");
        figure(out, QStringLiteral("bitacora_load_cpu"), loadCpu, "ms");

        // Each column's filter as the user meets it: the first letter typed into it (nothing of the
        // column prepared yet), then the next letters of the same text (each narrowing), then the box
        // cleared. The text typed is what the grid's first row shows there.
        ArrayGrid* grid = w.arreglo;
        double firstMax = 0;
        QList<double> nextAll;
        for (int c = 1; c <= grid->columns().size(); ++c) {
            QLineEdit* box = grid->filterEditor(c);
            const QString text = grid->arrayModel()->displayText(0, c - 1).left(6);
            if (!box || text.isEmpty())
                continue;
            QList<double> next;
            double first = 0;
            double firstCpu = 0;
            for (int i = 0; i < text.size(); ++i) {
                const double c0 = cpuMs();
                t.restart();
                QTest::keyClicks(box, text.mid(i, 1));
                grid->repaint();
                if (i == 0) {
                    first = ms(t);
                    firstCpu = cpuMs() - c0;
                } else
                    next << ms(t);
            }
            t.restart();
            box->clear();
            grid->repaint();
            const double cleared = ms(t);
            firstMax = std::max(firstMax, first);
            nextAll << next;
            out << "filter " << grid->columns()[c - 1].header << " '" << text << "': first " << qRound(first)
                << " ms (cpu " << qRound(firstCpu) << "), next "
                << (next.isEmpty() ? QStringLiteral("-") : QString::number(qRound(median(next))))
                << " ms (median), cleared " << qRound(cleared) << " ms\n";
            figure(out, QStringLiteral("filter_first_col%1").arg(c), first, "ms");
            figure(out, QStringLiteral("filter_first_col%1_cpu").arg(c), firstCpu, "ms");
            if (!next.isEmpty())
                figure(out, QStringLiteral("filter_next_col%1").arg(c), median(next), "ms");
        }
        figure(out, QStringLiteral("filter_first_max"), firstMax, "ms");
        figure(out, QStringLiteral("filter_next_median"), median(nextAll), "ms");

        // A click on a header: text columns (user, a description, the function's name), the date.
        for (const auto& [column, name] : {std::pair{9, "user"}, std::pair{5, "description"},
                                           std::pair{4, "function_name"}, std::pair{1, "date"}}) {
            const double c0 = cpuMs();
            t.restart();
            grid->sortBy(column);
            grid->repaint();
            const double sort = ms(t);
            const double sortCpu = cpuMs() - c0;
            out << "sort by " << name << " " << qRound(sort) << " ms (cpu " << qRound(sortCpu) << ")\n";
            figure(out, QStringLiteral("sort_%1").arg(QLatin1String(name)), sort, "ms");
            figure(out, QStringLiteral("sort_%1_cpu").arg(QLatin1String(name)), sortCpu, "ms");
        }
        grid->sortBy(0);
        out << "rows' text as --sql prints it " << qRound(textMiB(w.arreglo->array())) << " MiB\n";
        figure(out, QStringLiteral("load_average"), loadAverage().toDouble(), "");
        return MessageBox::shown().size() == loads ? 0 : 1;
    }

    w.dtpA->setDate(lastDayFor(ds, printRows));
    WindowOpener::setTestMode(true);
    int pages = 0;
    double pdfMs = 0;
    WindowOpener::expect([&](Form& f) {
        auto* preview = qobject_cast<TReportPreview*>(&f);
        if (!preview)
            return;
        pages = preview->pageCount();
        QElapsedTimer p;
        p.start();
        preview->exportPdf(QStringLiteral("bench_bitacora.pdf"));
        pdfMs = ms(p);
    });
    QElapsedTimer t;
    t.start();
    w.btnGenerar->click();
    const double total = ms(t);
    out << "to " << Values::dateYmd(w.dtpA->date()) << "  pages " << pages << "  Imprimir to PDF "
        << qRound(total) << " ms (of which PDF export " << qRound(pdfMs) << " ms)\n";
    return pages > 0 ? 0 : 1;
}
