// How quick the grid stays on a large list: loading rows, typing in the filter bar, sorting.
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
    QRandomGenerator rng(20250314);
    QList<QVariantList> rows;
    rows.reserve(count);
    const QDate base(2024, 1, 1);
    for (int i = 0; i < count; ++i) {
        const QString f = QString::fromUtf8(first[rng.bounded(16)]);
        const QString l = QString::fromUtf8(last[rng.bounded(14)]);
        const QString user = (f.left(1) + l).toUpper() + QString::number(i);
        rows.append(
            {user, f + QLatin1Char(' ') + l, base.addDays(rng.bounded(900)),
             user.toLower() + QStringLiteral("@empresa.com.mx"), QString::fromUtf8(states[rng.bounded(4)]),
             rng.bounded(20) == 0 ? QStringLiteral("Si") : QStringLiteral("No"), qlonglong(rng.bounded(2))});
    }
    return RowArray(std::move(rows));
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
    QTextStream out(stdout);

    ArrayGrid grid(nullptr, QStringLiteral("arrayEmpleados"), QRect(0, 0, 718, 278));
    grid.setColumns({{QStringLiteral("Usuario"), 102, {}, false, {}},
                     {QStringLiteral("Nombre"), 186, {}, false, {}},
                     {QStringLiteral("Expiración"), 93, {}, false, {}},
                     {QStringLiteral("Correo Electronico"), 10, {}, true, {}},
                     {QStringLiteral("Motivo Cambio"), 137, {}, false, {}},
                     {QStringLiteral("Bloqueado"), 78, {}, false, {}},
                     {QStringLiteral("Activo"), 68, QStringLiteral("9"), false, {}}});
    grid.setFilterBar(true);
    grid.setSortable(true);
    grid.setRecordSelector(true);
    grid.show();
    QCoreApplication::processEvents();

    const RowArray rows = makeRows(count);
    QElapsedTimer t;

    const auto step = [&](const char* what, const std::function<void()>& action) {
        t.start();
        action();
        grid.repaint(); // what the user waits for includes drawing the first screen
        out << QString::asprintf("%-46s %9.1f ms   %7d rows shown\n", what, ms(t), grid.shownCount());
        out.flush();
    };

    out << "rows: " << count << "\n";
    step("SetArray (load)", [&] { grid.SetArray(rows); });
    QLineEdit* name = grid.filterEditor(2);
    name->setFocus();
    step("first letter in the filter bar ('a', Nombre)", [&] { QTest::keyClick(name, Qt::Key_A); });
    step("second letter (narrowing, 'ar')", [&] { QTest::keyClick(name, Qt::Key_R); });
    step("third letter ('arc')", [&] { QTest::keyClick(name, Qt::Key_C); });
    step("backspace ('ar', rescans every row)", [&] { QTest::keyClick(name, Qt::Key_Backspace); });
    step("clear the filter", [&] { name->clear(); });
    step("first letter in another column ('v', Motivo)",
         [&] { QTest::keyClick(grid.filterEditor(5), Qt::Key_V); });
    grid.filterEditor(5)->clear();
    step("sort by a text column (Usuario)", [&] { grid.sortBy(1); });
    step("sort by a date column (Expiración)", [&] { grid.sortBy(3, Qt::DescendingOrder); });
    step("letter typed while sorted ('m', Nombre)", [&] { QTest::keyClick(name, Qt::Key_M); });
    step("SetArray again, filter and sort kept", [&] { grid.SetArray(rows); });
    return 0;
}
