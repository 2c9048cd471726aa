// How quick the grid stays on a large list: loading rows, the first and the next letters typed into
// several columns' filter boxes, sorting. Lines "figure<TAB>name<TAB>value<TAB>unit" carry the figures.
//   QT_QPA_PLATFORM=offscreen ./bench/bench_arraygrid [rows]
#include "ui/ArrayGrid.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <ctime>

namespace {

// Rows shaped like the users list: user, name, expiry, e-mail, state, locked, active.
RowArray makeRows(int count)
{
    static const char* const first[] = {"Ana",   "Luis",   "María", "José",   "Carmen", "Jorge",
                                        "Lucía", "Pedro",  "Sofía", "Miguel", "Elena",  "Raúl",
                                        "Paula", "Andrés", "Marta", "Óscar"};
    static const char* const last[] = {"García",  "López",  "Martínez", "Sánchez", "Pérez",
                                       "Gómez",   "Ruiz",   "Díaz",     "Moreno",  "Muñoz",
                                       "Álvarez", "Romero", "Navarro",  "Torres"};
    static const char* const states[] = {"Vigente", "Desactivado", "Expirado", "Cambio de contraseña"};
    // A fixed seed gives every run the same rows, so timings from separate runs filter and sort
    // identical data.
    QRandomGenerator rng(20250314);
    QList<QVariantList> rows;
    rows.reserve(count);
    const QDate base(2024, 1, 1);
    for (int i = 0; i < count; ++i) {
        // The bounds 16 and 14 must match the sizes of the two name arrays above; otherwise some
        // names are never picked or the index runs past an array.
        const QString f = QString::fromUtf8(first[rng.bounded(16)]);
        const QString l = QString::fromUtf8(last[rng.bounded(14)]);
        // Appending the row index makes each user unique. For example, "Ana" and "García" at i = 7
        // give "AGARCÍA7", and its lowercase form becomes the e-mail's local part.
        const QString user = (f.left(1) + l).toUpper() + QString::number(i);
        // There are seven cells in the order of the columns set in main. The expiry is a QDate up
        // to 899 days after the base. "Si" comes up about one row in twenty, and the last cell is
        // the number 0 or 1.
        rows.append(
            {user, f + QLatin1Char(' ') + l, base.addDays(rng.bounded(900)),
             user.toLower() + QStringLiteral("@empresa.com.mx"), QString::fromUtf8(states[rng.bounded(4)]),
             rng.bounded(20) == 0 ? QStringLiteral("Si") : QStringLiteral("No"), qlonglong(rng.bounded(2))});
    }
    return RowArray(std::move(rows));
}

double ms(const QElapsedTimer& t)
{
    // Nanoseconds divided by 1e6 give fractional milliseconds, so 1234567 ns becomes 1.234567 ms.
    return double(t.nsecsElapsed()) / 1e6;
}

// One figure a line, for bench/run.sh to read: name, value, unit, tab-separated.
void figure(QTextStream& out, const QString& name, double value, const char* unit)
{
    // The value keeps one decimal, so 12.34 prints as "12.3". The flush sends each line out at
    // once for the reading script.
    out << "figure\t" << name << '\t' << QString::number(value, 'f', 1) << '\t' << unit << '\n';
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A non-numeric argument gives toInt() 0, so the grid loads no rows; without an argument it
    // loads 200000.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
    QTextStream out(stdout);

    ArrayGrid grid(nullptr, QStringLiteral("arrayEmpleados"), QRect(0, 0, 718, 278));
    // filterEditor and sortBy below number these columns from 1, so sortBy(1) is Usuario and
    // filterEditor(2) is Nombre.
    grid.setColumns({{QStringLiteral("Usuario"), 102, {}, false, {}},
                     {QStringLiteral("Nombre"), 186, {}, false, {}},
                     {QStringLiteral("Expiración"), 93, {}, false, {}},
                     {QStringLiteral("Correo Electronico"), 10, {}, true, {}},
                     {QStringLiteral("Motivo Cambio"), 137, {}, false, {}},
                     {QStringLiteral("Bloqueado"), 78, {}, false, {}},
                     {QStringLiteral("Activo"), 68, QStringLiteral("9"), false, {}}});
    // filterEditor needs the filter bar, and sortBy needs sorting enabled.
    grid.setFilterBar(true);
    grid.setSortable(true);
    grid.setRecordSelector(true);
    grid.show();
    // Showing the grid and processing events before anything is timed keeps the first show out of
    // the load figure.
    QCoreApplication::processEvents();

    const RowArray rows = makeRows(count);
    QElapsedTimer t;

    // Each step times the action plus a forced repaint in both wall and processor time. It prints
    // one line and returns the wall milliseconds for figure().
    const auto step = [&](const char* what, const std::function<void()>& action) {
        const std::clock_t c0 = std::clock();
        t.start();
        action();
        grid.repaint(); // what the user waits for includes drawing the first screen
        const double took = ms(t);
        const double cpu = double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
        out << QString::asprintf("%-46s %9.1f ms (cpu %7.1f)   %7d rows shown\n", what, took, cpu,
                                 grid.shownCount());
        out.flush();
        return took;
    };

    out << "rows: " << count << "\n";
    figure(out, QStringLiteral("arraygrid_load"), step("SetArray (load)", [&] { grid.SetArray(rows); }),
           "ms");
    // Each column's first letter, nothing typed in any column before, then the next letters.
    QList<double> nextAll;
    double firstMax = 0;
    // Each text is typed one letter per step into its column's box.
    for (const auto& [column, text] : {std::pair{2, "arc"}, std::pair{5, "vig"}, std::pair{1, "ag1"},
                                       std::pair{3, "/05"}, std::pair{6, "si"}}) {
        QLineEdit* box = grid.filterEditor(column);
        const QString typed = QString::fromLatin1(text);
        for (int i = 0; i < typed.size(); ++i) {
            const QByteArray what = QStringLiteral("column %1, letter %2 ('%3')")
                                        .arg(column)
                                        .arg(i + 1)
                                        .arg(typed.left(i + 1))
                                        .toUtf8();
            const double took = step(what.constData(), [&] { QTest::keyClicks(box, typed.mid(i, 1)); });
            // The first letter always meets an unfiltered list, because the previous column's box
            // was cleared at the end of its turn.
            if (i == 0) {
                firstMax = std::max(firstMax, took);
                figure(out, QStringLiteral("arraygrid_filter_first_col%1").arg(column), took, "ms");
            } else {
                nextAll << took;
            }
        }
        // Backspace widens the filter, and its time joins the later letters in nextAll.
        nextAll << step("backspace (rescans every row)", [&] { QTest::keyClick(box, Qt::Key_Backspace); });
        // Clearing restores every row before the next column's first letter.
        step("clear the filter", [&] { box->clear(); });
    }
    figure(out, QStringLiteral("arraygrid_filter_first_max"), firstMax, "ms");
    std::sort(nextAll.begin(), nextAll.end());
    // The median is the middle of the sorted times. With 9 later letters and 5 backspaces there
    // are 14 values, so the code takes index 7. value() yields 0 if the list is empty.
    figure(out, QStringLiteral("arraygrid_filter_next_median"), nextAll.value(nextAll.size() / 2), "ms");
    figure(out, QStringLiteral("arraygrid_sort_text"),
           step("sort by a text column (Usuario)", [&] { grid.sortBy(1); }), "ms");
    step("sort by a text column (Nombre)", [&] { grid.sortBy(2); });
    figure(out, QStringLiteral("arraygrid_sort_date"),
           step("sort by a date column (Expiración)", [&] { grid.sortBy(3, Qt::DescendingOrder); }), "ms");
    QLineEdit* name = grid.filterEditor(2);
    // This filters Nombre while the grid is sorted descending by Expiración.
    step("letter typed while sorted ('m', Nombre)", [&] { QTest::keyClick(name, Qt::Key_M); });
    // The reload happens with the 'm' filter and the sort still set, so it times keeping both over
    // the new rows.
    step("SetArray again, filter and sort kept", [&] { grid.SetArray(rows); });
    return 0;
}
