// Assigning one profile to N selected users through BulkUserActions (dry run, then user by user, each in
// its own transaction with its audit row), against the sqlite3 shell running the same inserts.
//   bench_bulk setup DIR N    a suite database DIR/EMPRESA.sqlite: N users, the profile, the administrator
//   bench_bulk apply DIR      ours: every user of the database but the administrator, through the domain
//   bench_bulk script DIR     the same rows as a plain SQLite script (one transaction per user, as ours)
// Built on the domain and the data layer alone: the figure is the statements' cost, not a window's.
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/Query.h"
#include "data/embedded/EmbeddedEngine.h"
#include "domain/BulkUserActions.h"
#include "domain/clsUsuario.h"
#include "suitedb/SuiteDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <sys/resource.h>

#include <cstdio>

namespace {

const QString kDatabase = QStringLiteral("EMPRESA");

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::unique_ptr<DataSource> open(const QString& dir)
{
    auto ds = std::make_unique<DataSource>();
    ds->useEngine(std::make_unique<EmbeddedEngine>(dir, kDatabase));
    ds->setConnected(true);
    return ds;
}

int setup(const QString& dir, int n)
{
    DbError error;
    if (!EmbeddedEngine::createDatabase(dir, kDatabase, &error))
        return 1;
    EmbeddedEngine engine(dir, kDatabase);
    if (!engine.open(&error) || !suitedb::createSchema(engine, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message));
        return 1;
    }
    auto ds = open(dir);
    QStringList st{
        "BEGIN TRAN",
        "insert into usuarios (usuario, descripcion, password, expiracion, activo) values ('ADMINISTRADOR', "
        "'ADMINISTRADOR', '', '20991231', 1)",
        "insert into perfiles values ('PERMISOS', 'US', '{}', '{}', 'N', 'N', NULL)",
        "insert into perfil_funcion values ('B', 'B4', 1)",
        "insert into perfil_usuarios values (1, 'ADMINISTRADOR')",
        "insert into perfiles values ('PEDIDO', 'NM', '{}', '{}', 'N', 'N', NULL)",
    };
    for (int i = 1; i <= n; ++i)
        st << QStringLiteral(
                  "insert into usuarios (usuario, descripcion, password, expiracion, activo) values "
                  "('U%1', 'Usuario %1', '', '20991231', 1)")
                  .arg(i, 6, 10, QLatin1Char('0'));
    st << QStringLiteral("COMMIT");
    for (const QString& s : st)
        if (!ds->Execute(s))
            return 1;
    return 0;
}

QStringList users(DataSource* ds)
{
    QStringList out;
    const RowArray r =
        Query::rows(ds, QStringLiteral("select usuario from usuarios where usuario <> 'ADMINISTRADOR'"));
    for (int i = 1; i <= r.count(); ++i)
        out << r.at(i, 1).toString();
    return out;
}

int apply(const QString& dir)
{
    auto ds = open(dir);
    DataSource* source = ds.get();
    clsUsuario actor([source] { return source; });
    actor.SetUsuario(QStringLiteral("ADMINISTRADOR"));
    const QStringList list = users(source);
    BulkUserActions bulk([source] { return source; }, actor);
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = cpuSeconds();
    const auto plan = bulk.plan(BulkUserActions::Action::AssignProfile, list, 2);
    const double cpu1 = cpuSeconds();
    const qint64 wall1 = clock.elapsed();
    const auto results = bulk.apply(plan);
    const double cpu2 = cpuSeconds();
    int done = 0;
    for (const auto& r : results)
        done += r.outcome == BulkUserActions::Outcome::Done ? 1 : 0;
    std::printf("users %lld done %d\ndry run: cpu %.2f s, wall %.2f s\napply: cpu %.2f s, wall %.2f s\n",
                qlonglong(list.size()), done, cpu1 - cpu0, wall1 / 1000.0, cpu2 - cpu1,
                (clock.elapsed() - wall1) / 1000.0);
    return done == list.size() ? 0 : 1;
}

// The rows ours writes per user: the assignment and its audit row, in a transaction of their own.
int script(const QString& dir)
{
    auto ds = open(dir);
    QTextStream out(stdout);
    for (const QString& u : users(ds.get()))
        out << "BEGIN;\nINSERT INTO perfil_usuarios VALUES (2, '" << u << "');\n"
            << "INSERT INTO bitacora VALUES (0, datetime('now'), '10:00:00', 'B', 0, 'B4', '" << u
            << "', '', 'ADMINISTRADOR', '', '', 'US');\nCOMMIT;\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    suitedb::registerProcedures();
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("setup"))
        return setup(args[2], args[3].toInt());
    if (args.size() >= 3 && args[1] == QLatin1String("apply"))
        return apply(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("script"))
        return script(args[2]);
    std::fputs("usage: bench_bulk setup DIR N | apply DIR | script DIR\n", stderr);
    return 2;
}
