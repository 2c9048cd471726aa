// What waiting for statements on a worker costs a window: N small statements (the inserts of a tab
// save, in one transaction) through DataSource, run three ways, on an embedded database of its own:
//   calling thread   no waiter installed (the command line)
//   worker           on the statements' pool, the caller blocked until each ends
//   window           the GUI thread's waiter: wait cursor, painting, progress window past 0.5 s
//   bench_statementwait [N]     (N = 5000; under a display or QT_QPA_PLATFORM=offscreen)
// Prints the median of seven runs of each, in milliseconds.
#include "data/ConnectionTarget.h"
#include "data/DataSource.h"
#include "data/RunningStatement.h"
#include "data/embedded/EmbeddedEngine.h"
#include "ui/StatementProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class BlockingWaiter : public StatementWaiter
{
public:
    void wait(RunningStatement& statement) override { statement.waitFinished(); }
};

qint64 save(DataSource& source, int n, int round)
{
    QElapsedTimer clock;
    clock.start();
    source.Execute(QStringLiteral("BEGIN TRAN"));
    for (int i = 0; i < n; ++i)
        source.Execute(QStringLiteral("insert into filas values (%1, %2)").arg(round).arg(i));
    source.Execute(QStringLiteral("COMMIT"));
    // The cursor's restore and anything else the waits left for the event loop belongs to the save.
    QCoreApplication::processEvents();
    return clock.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    QWidget window;
    window.resize(400, 300);
    window.show();
    QCoreApplication::processEvents();

    QTemporaryDir dir;
    DbError error;
    if (!EmbeddedEngine::createDatabase(dir.path(), QStringLiteral("E"), &error)) {
        std::fprintf(stderr, "bench_statementwait: %s\n", qPrintable(error.message));
        return 1;
    }
    DataSource source;
    source.setConnectionString(ConnectionStrings::formDataSource(
        QString(), QStringLiteral("E"), QStringLiteral("sqlite:") + dir.path(), true));
    source.Execute(QStringLiteral("create table filas (vuelta int, n int)"));

    BlockingWaiter blocking;
    const struct
    {
        const char* name;
        std::function<void()> install;
    } ways[] = {{"calling thread", [] { StatementWait::install(nullptr); }},
                {"worker", [&] { StatementWait::install(&blocking); }},
                {"window", [] { StatementProgress::install(); }}};
    int round = 0;
    for (const auto& way : ways) {
        way.install();
        std::vector<qint64> times;
        for (int run = 0; run < 7; ++run)
            times.push_back(save(source, n, ++round));
        std::sort(times.begin(), times.end());
        std::printf("%-15s %6lld ms  (%d statements)\n", way.name, static_cast<long long>(times[3]), n + 2);
    }
    StatementWait::install(nullptr);
    return 0;
}
