// The project's side of the figures bench/run.sh compares with their peers. Each mode does one thing
// so /usr/bin/time and hyperfine can measure it from outside.
//   bench_scale login                 start as the program does, quit when the first window is shown
//   bench_scale grid STATEMENT        rows of STATEMENT (over ./config.ini) into a grid, no window shown
//   bench_scale filter N              one keystroke in the grid's filter bar against a plain scan (ms)
#include "app/Startup.h"
#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/Conecta.h"
#include "screens/users/frmUsuarios.h"
#include "suitedb/SuiteDb.h"
#include "ui/ArrayGrid.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Quits at the first top-level window shown: what the user sees first is on screen.
class QuitOnFirstShow : public QObject
{
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

int login(int argc, char** argv)
{
    QApplication app(argc, argv);
    QuitOnFirstShow quitter;
    app.installEventFilter(&quitter);
    suitedb::registerProcedures();
    Startup::prepareApplication();
    Startup::repairConfig();
    Startup::setMainWindow(&TUsuarios::afterLogin);
    Startup::showFirstWindow();
    return app.exec();
}

int grid(int argc, char** argv, const QString& statement)
{
    QApplication app(argc, argv);
    suitedb::registerProcedures();
    DataSource source;
    Conecta(&source);
    const RowArray rows = Query::rows(&source, statement);
    ArrayGrid grid(nullptr, QStringLiteral("arrayBitacora"), QRect(0, 0, 718, 278));
    QList<GridColumn> columns;
    for (int c = 0; c < rows.columnCount(); ++c)
        columns.append({QStringLiteral("c%1").arg(c + 1), 80, {}, false, {}});
    grid.setColumns(columns);
    grid.SetArray(rows);
    std::printf("%d rows, %.1f MiB held\n", grid.shownCount(), double(rows.store().bytes()) / 1048576.0);
    return rows.isEmpty() ? 1 : 0;
}

// Rows shaped like the users list, as bench_arraygrid makes them.
RowArray userRows(int count)
{
    static const char* const first[] = {"Ana",   "Luis",   "María", "José",   "Carmen", "Jorge",
                                        "Lucía", "Pedro",  "Sofía", "Miguel", "Elena",  "Raúl",
                                        "Paula", "Andrés", "Marta", "Óscar"};
    static const char* const last[] = {"García",  "López",  "Martínez", "Sánchez", "Pérez",
                                       "Gómez",   "Ruiz",   "Díaz",     "Moreno",  "Muñoz",
                                       "Álvarez", "Romero", "Navarro",  "Torres"};
    QRandomGenerator rng(20250314);
    QList<QVariantList> rows;
    rows.reserve(count);
    const QDate base(2024, 1, 1);
    for (int i = 0; i < count; ++i) {
        const QString f = QString::fromUtf8(first[rng.bounded(16)]);
        const QString l = QString::fromUtf8(last[rng.bounded(14)]);
        const QString user = (f.left(1) + l).toUpper() + QString::number(i);
        rows.append({user, f + QLatin1Char(' ') + l, base.addDays(rng.bounded(900)),
                     user.toLower() + QStringLiteral("@empresa.com.mx"), QStringLiteral("Vigente"),
                     QStringLiteral("No"), qlonglong(rng.bounded(2))});
    }
    return RowArray(std::move(rows));
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The grid's side: one letter typed into the name filter, the view redrawn. The peer: a loop over the
// same column's strings asking each whether it holds the letter, ignoring case.
int filter(int argc, char** argv, int n)
{
    QApplication app(argc, argv);
    ArrayGrid grid(nullptr, QStringLiteral("arrayEmpleados"), QRect(0, 0, 718, 278));
    QList<GridColumn> columns;
    for (const char* c : {"Usuario", "Nombre", "Expiración", "Correo", "Motivo", "Bloqueado", "Activo"})
        columns.append({QString::fromUtf8(c), 100, {}, false, {}});
    grid.setColumns(columns);
    grid.setFilterBar(true);
    grid.show();
    QCoreApplication::processEvents();
    const RowArray rows = userRows(n);
    grid.SetArray(rows);
    QLineEdit* name = grid.filterEditor(2);
    name->setFocus();
    QStringList strings;
    strings.reserve(n);
    for (int r = 1; r <= n; ++r)
        strings.append(rows.at(r, 2).toString());

    QList<double> ours, peer;
    QElapsedTimer t;
    int kept = 0;
    for (int run = 0; run < 7; ++run) {
        name->clear();
        QCoreApplication::processEvents();
        t.start();
        QTest::keyClick(name, Qt::Key_A);
        grid.repaint();
        ours.append(double(t.nsecsElapsed()) / 1e6);

        t.start();
        QList<int> shown;
        for (int r = 0; r < strings.size(); ++r)
            if (strings[r].contains(QLatin1Char('a'), Qt::CaseInsensitive))
                shown.append(r);
        peer.append(double(t.nsecsElapsed()) / 1e6);
        kept = int(shown.size());
    }
    std::printf("%.2f %.2f %d %d\n", median(ours), median(peer), grid.shownCount(), kept);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    const auto arg = [&](int i) { return i < argc ? QString::fromLocal8Bit(argv[i]) : QString(); };
    const QString mode = arg(1);
    if (mode == QLatin1String("login"))
        return login(argc, argv);
    if (mode == QLatin1String("grid"))
        return grid(argc, argv, arg(2));
    if (mode == QLatin1String("filter"))
        return filter(argc, argv, arg(2).toInt());
    std::fputs("usage: bench_scale login|grid STATEMENT|filter N\n", stderr);
    return 2;
}
