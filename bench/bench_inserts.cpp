// Inserts of a tab save through DataSource against the sqlite3 shell running the same script.
//   bench_inserts N           N inserts into the audit log through DataSource, one transaction, rolled
//                             back; run in a demo folder (its config.ini names the database)
//   bench_inserts script N    the same inserts as a plain SQLite script, for the sqlite3 shell
// Built on the data layer alone, as the shell is built on SQLite alone: the figure is the statements'
// cost, not the loading of the window toolkit.
#include "data/ConnectionTarget.h"
#include "data/DataSource.h"
#include "suitedb/SuiteDb.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTextStream>

#include <cstdio>

namespace {

QString insertText(int i)
{
    return QStringLiteral(
               "INSERT INTO bitacora (empresa, fecha, hora, funcion, descripcion, descripcion2,"
               " descripcion3, codigo, usuario, sistema) VALUES (1, '2025-03-14 10:%1:00', '10:%1:00',"
               " 'USU01', 'Alta de usuario %2', 'Perfil %3', '', %2, 'ADMINISTRADOR', 'SEG')")
        .arg(i % 60, 2, 10, QLatin1Char('0'))
        .arg(i)
        .arg(i % 17);
}

int inserts(int argc, char** argv, int n)
{
    QCoreApplication app(argc, argv);
    suitedb::registerProcedures();
    const QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
    const QString server = config.value(QStringLiteral("CONFIG/SERVER")).toString();
    const QString database = config.value(QStringLiteral("CONFIG/BD")).toString();
    if (server.isEmpty() || database.isEmpty()) {
        std::fputs("bench_inserts: run it in a demo folder (no SERVER or BD in config.ini)\n", stderr);
        return 2;
    }
    DataSource source;
    source.setConnectionString(
        ConnectionStrings::formDataSource(QStringLiteral("ADMINISTRADOR"), database, server, true));
    source.setConnected(true);
    if (!source.isConnected() || !source.Execute(QStringLiteral("BEGIN TRANSACTION")))
        return 1;
    for (int i = 0; i < n; ++i)
        if (!source.Execute(insertText(i)))
            return 1;
    // Rolled back so every run starts from the same table; the peer's script does the same.
    return source.Execute(QStringLiteral("ROLLBACK TRANSACTION")) ? 0 : 1;
}

int script(int n)
{
    QTextStream out(stdout);
    out << "BEGIN;\n";
    for (int i = 0; i < n; ++i)
        out << insertText(i) << ";\n";
    out << "ROLLBACK;\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    if (argc == 3 && qstrcmp(argv[1], "script") == 0)
        return script(QByteArray(argv[2]).toInt());
    if (argc == 2)
        return inserts(argc, argv, QByteArray(argv[1]).toInt());
    std::fputs("usage: bench_inserts N | bench_inserts script N\n", stderr);
    return 2;
}
