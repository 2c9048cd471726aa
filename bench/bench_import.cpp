// Importing users from CSV on the embedded engine against the sqlite3 shell making the same inserts.
//   bench_import N    in a temporary folder: a suite database (an administrator, a policy, a company, a
//                     profile), a copy of it for the shell (the suite collation replaced by NOCASE, the
//                     date triggers left out, as bench/run.sh does) and a CSV of N new users with one profile
//                     each. Then:
//                     - ours: UserImport reads the file, makes the dry run and applies it (one
//                       transaction per user, the password generated, encoded and written to the
//                       passwords file);
//                     - the peer: one sqlite3 script with the same inserts (user row, password history,
//                       "B1" and "B4" audit rows, the profile), one transaction per user as ours, and the
//                       same inserts again in a single transaction;
//                     - the N passwords generated and encoded alone.
//                     Prints processor seconds (user + system) and the ratio ours : the shell.
#include "core/PasswordCodec.h"
#include "core/Values.h"
#include "data/ConnectionTarget.h"
#include "data/DataSource.h"
#include "data/embedded/EmbeddedEngine.h"
#include "domain/InitialPassword.h"
#include "domain/UserImport.h"
#include "domain/clsUsuario.h"
#include "suitedb/SuiteDb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <sys/resource.h>

namespace {

double cpu(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QByteArray shell(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

// The shell's copy of the database: its tables, rows and indexes. Not the triggers that turn dates into
// the engine's form: they call the program's own SQL functions, which the shell has not.
bool copyForTheShell(const QString& from, const QString& to)
{
    const QString nocase = QStringLiteral("replace(sql, 'COLLATE SUITE', 'COLLATE NOCASE') || ';'");
    QByteArray script = "PRAGMA journal_mode=WAL;\nBEGIN;\n";
    script += shell({from, QStringLiteral("select %1 from sqlite_master where type='table' and name not like "
                                          "'sqlite_%' and sql is not null")
                               .arg(nocase)});
    for (const QByteArray& table :
         shell({from, QStringLiteral(
                          "select name from sqlite_master where type='table' and name not like 'sqlite_%'")})
             .split('\n'))
        if (!table.isEmpty())
            script += shell({from, QStringLiteral(".mode insert %1").arg(QString::fromUtf8(table)),
                             QStringLiteral("select * from \"%1\"").arg(QString::fromUtf8(table))});
    script += shell({from, QStringLiteral("select %1 from sqlite_master where type='index' "
                                          "and sql is not null")
                               .arg(nocase)});
    script += "COMMIT;\n";
    shell({to}, script);
    return QFile::exists(to);
}

QString q(const QString& text)
{
    return Sql::quote(text);
}

// What the import writes for each user, as plain SQLite.
QByteArray peerScript(int n, qlonglong profile, bool perUser)
{
    QByteArray out = "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\n";
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString today = Values::dateYmd(QDate::currentDate());
    const QString expires = Values::dateYmd(QDate::currentDate().addDays(90));
    const QString hour = now.right(8);
    const InitialPassword::Rules rules{10, 2, 2, 1, 1, 50};
    if (!perUser)
        out += "BEGIN;\n";
    for (int i = 0; i < n; ++i) {
        const QString user = QStringLiteral("U%1").arg(i);
        const QString password = PasswordCodec::encode(InitialPassword::make(rules, user));
        const auto audit = [&](const char* option) {
            return QStringLiteral(
                       "INSERT INTO bitacora VALUES (7, %1, %2, 'B', 0, '%3', %4, '', 'ADMINISTRADOR', '', "
                       "'', 'US');\n")
                .arg(q(now), q(hour), QLatin1String(option), q(user));
        };
        QString s;
        if (perUser)
            s += QStringLiteral("BEGIN;\n");
        s += QStringLiteral(
                 "INSERT INTO usuarios (usuario, descripcion, password, expiracion, email, fechaAlta, "
                 "fechaCambio, motivoCambio, bloqueadoPorIntentos, horaDeBloqueo) VALUES (%1, %2, %3, %4, "
                 "%5, %6, %7, '', '0', '19000101');\n")
                 .arg(q(user), q(QStringLiteral("Nombre %1").arg(i)), q(password), q(expires),
                      q(QStringLiteral("u%1@empresa.com").arg(i)), q(now), q(today));
        s += QStringLiteral("INSERT INTO hpwd VALUES (%1, %2, %3);\n").arg(q(user), q(now), q(password));
        s += audit("B1");
        s += QStringLiteral("INSERT INTO perfil_usuarios VALUES (%1, %2);\n").arg(profile).arg(q(user));
        s += audit("B4");
        if (perUser)
            s += QStringLiteral("COMMIT;\n");
        out += s.toUtf8();
    }
    if (!perUser)
        out += "COMMIT;\n";
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    suitedb::registerProcedures();
    QTemporaryDir dir;
    const QString folder = dir.path();
    DbError error;
    if (!EmbeddedEngine::createDatabase(folder, QStringLiteral("EMPRESA"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message));
        return 1;
    }
    {
        EmbeddedEngine engine(folder, QStringLiteral("EMPRESA"));
        if (!engine.open(&error) || !suitedb::createSchema(engine, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error.message));
            return 1;
        }
    }
    DataSource source;
    source.setConnectionString(ConnectionStrings::formDataSource(QString(), QStringLiteral("EMPRESA"),
                                                                 QStringLiteral("sqlite:") + folder, true));
    source.setConnected(true);
    const QStringList setup{
        QStringLiteral(
            "insert into usuarios (usuario, descripcion, password) values ('ADMINISTRADOR', 'Admin', 'x')"),
        QStringLiteral("insert into empresas values (7, 'Empresa', '', '', '')"),
        QStringLiteral(
            "insert into ctrl_usuarios values (90, 10, 3, 2, 5, 2, 1, 1, 0, 15, 0, 0, NULL, NULL)"),
        QStringLiteral("insert into perfiles values ('ADMIN', 'US', '{}', '{}', 'N', 'N', NULL)"),
        QStringLiteral("insert into perfiles values ('NOMINA', 'NOM', '{}', '{}', 'N', 'N', NULL)"),
        QStringLiteral("insert into perfil_usuarios values (1, 'ADMINISTRADOR')"),
        QStringLiteral("insert into perfil_funcion values ('B', 'B1', 1)"),
        QStringLiteral("insert into perfil_funcion values ('B', 'B4', 1)"),
    };
    for (const QString& s : setup)
        if (!source.Execute(s))
            return 1;
    source.setConnected(false);
    const QString ours = folder + QStringLiteral("/EMPRESA.sqlite");
    const QString peer = folder + QStringLiteral("/peer.sqlite");
    const QString peerOnce = folder + QStringLiteral("/peer-once.sqlite");
    if (!copyForTheShell(ours, peer) || !QFile::copy(peer, peerOnce)) {
        std::fputs("bench_import: the shell's copy could not be made\n", stderr);
        return 1;
    }

    QFile csv(folder + QStringLiteral("/altas.csv"));
    csv.open(QIODevice::WriteOnly);
    csv.write("Usuario,Nombre,Correo,Perfiles\r\n");
    for (int i = 0; i < n; ++i)
        csv.write(QStringLiteral("U%1,Nombre %1,u%1@empresa.com,2\r\n").arg(i).toUtf8());
    csv.close();

    // Ours.
    source.setConnected(true);
    clsUsuario admin([&source] { return &source; });
    admin.SetUsuario(QStringLiteral("ADMINISTRADOR"));
    QElapsedTimer wall;
    wall.start();
    double before = cpu(RUSAGE_SELF);
    const UserImport::File file = UserImport::read(csv.fileName());
    UserImport import(&source, admin);
    const UserImport::Plan plan = import.plan(file.rows, false);
    const double planned = cpu(RUSAGE_SELF) - before;
    const UserImport::Result result = import.apply(plan, csv.fileName());
    const double oursCpu = cpu(RUSAGE_SELF) - before;
    const qint64 oursWall = wall.elapsed();
    if (result.created != n) {
        std::fprintf(stderr, "bench_import: %d of %d created (%s)\n", result.created, n,
                     qPrintable(result.refusal.text));
        return 1;
    }

    // The passwords alone.
    before = cpu(RUSAGE_SELF);
    const InitialPassword::Rules rules = InitialPassword::read(&source);
    for (int i = 0; i < n; ++i)
        PasswordCodec::encode(InitialPassword::make(rules, QStringLiteral("U%1").arg(i)));
    const double passwordsCpu = cpu(RUSAGE_SELF) - before;

    // The shell.
    const auto runShell = [&](const QString& db, bool perUser, qint64* ms) {
        const QByteArray script = peerScript(n, 2, perUser);
        const double start = cpu(RUSAGE_CHILDREN);
        QElapsedTimer t;
        t.start();
        shell({db}, script);
        *ms = t.elapsed();
        return cpu(RUSAGE_CHILDREN) - start;
    };
    qint64 peerWall = 0, onceWall = 0;
    const double peerCpu = runShell(peer, true, &peerWall);
    const double onceCpu = runShell(peerOnce, false, &onceWall);
    const QString count = QStringLiteral("select count(*) from usuarios");
    const QByteArray peerUsers = shell({peer, count}).trimmed();

    std::printf("users imported: %d (shell's copy holds %s users)\n", n, peerUsers.constData());
    std::printf("ours, UserImport read + dry run + apply: %.2f s CPU (dry run %.2f s), %.2f s wall\n",
                oursCpu, planned, oursWall / 1000.0);
    std::printf("  of which passwords generated and encoded: %.3f s CPU\n", passwordsCpu);
    std::printf("sqlite3, same inserts, a transaction per user: %.2f s CPU, %.2f s wall\n", peerCpu,
                peerWall / 1000.0);
    std::printf("sqlite3, same inserts, one transaction: %.2f s CPU, %.2f s wall\n", onceCpu,
                onceWall / 1000.0);
    std::printf("ratio ours : sqlite3 (a transaction per user) = %.2f : 1; (one transaction) = %.2f : 1\n",
                oursCpu / peerCpu, oursCpu / onceCpu);
    return 0;
}
