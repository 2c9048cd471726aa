// The security overview's figures on a large database: each statement timed, and the whole read.
//   build/zeviroveraze --demo /tmp/scale --users 20000 --audit 1000000
//   build/bench/bench_overview /tmp/scale [runs, 5]
// Times are wall clock and, in brackets, processor time (what counts on a shared machine).
#include "data/DataSource.h"
#include "data/ResultSet.h"
#include "domain/AppData.h"
#include "domain/Conecta.h"
#include "domain/SecurityOverview.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <ctime>

namespace {
// The machine is shared: the processor time of the process says more than the clock on the wall.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2 || !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        out << "usage: bench_overview DEMO_DIR [runs]\n";
        return 2;
    }
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    AppData::createStartupSlots();
    DataSource source;
    Conecta(&source);
    if (!source.isConnected())
        return 1;
    const SecurityOverview overview(&source, QDate::currentDate());
    const QList<QPair<const char*, QString>> statements{
        {"states", overview.statesStatement()},
        {"attempts", overview.attemptsStatement()},
        {"expiring 7", overview.expiringStatement(7)},
        {"expiring 30", overview.expiringStatement(30)},
        {"locked", overview.lockedStatement()},
        {"dormant", overview.dormantStatement()},
        {"unused profiles", overview.unusedProfilesStatement()}};
    for (const auto& [name, sql] : statements) {
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        ResultSet rs;
        DbError error;
        source.runQuietly(sql, &rs, &error);
        out << name << ": " << double(t.nsecsElapsed()) / 1e6 << " ms (" << cpuMs() - cpu << " ms CPU), "
            << rs.rows.size() << " rows"
            << (error.isSet() ? QStringLiteral(" ERROR ") + error.message : QString()) << "\n";
    }
    double best = 1e12, bestCpu = 1e12;
    for (int i = 0; i < runs; ++i) {
        SecurityFigures f;
        DbError error;
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        SecurityOverview(&source, QDate::currentDate()).read(&f, &error);
        best = qMin(best, double(t.nsecsElapsed()) / 1e6);
        bestCpu = qMin(bestCpu, cpuMs() - cpu);
        if (i == 0)
            out << "users " << f.total() << ", locked " << f.lockedUsers.size() << ", dormant "
                << f.dormant.size() << ", attempts " << f.attemptTotal() << "\n";
    }
    // What the main window reads, after its first paint, on the first log-in of the day.
    double noticeCpu = 1e12;
    for (int i = 0; i < runs; ++i) {
        SecurityFigures f;
        const double cpu = cpuMs();
        SecurityOverview(&source, QDate::currentDate()).readAttention(&f, nullptr);
        noticeCpu = qMin(noticeCpu, cpuMs() - cpu);
    }
    out << "the notice's figures, best of " << runs << ": " << noticeCpu << " ms CPU\n";
    out << "whole overview, best of " << runs << ": " << best << " ms (" << bestCpu << " ms CPU)\n";
    return 0;
}
