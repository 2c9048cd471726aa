/*
 * Creates a demo installation in a new folder. A data subfolder gets the suite database, with its
 * schema and the rows DemoBuilder generates, plus a second database holding an accounting table,
 * and config.ini points at them. createDemo checks the request and builds everything under a
 * hidden sibling folder, which it renames to the target only once build has finished. Every step
 * reports through one message text, which on success becomes the summary of what was made.
 */
#include "DemoBuilder.h"
#include "SuiteDb.h"

#include "core/PrivateFiles.h"
#include "data/embedded/EmbeddedEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace suitedb {

namespace {

// Relative to the demo folder: config.ini names it as sqlite:data, so the server path follows the
// folder when it is renamed.
const QString dataFolder = QStringLiteral("data");

// Sets the message only when the caller asked for one, and always returns false so callers can
// write return fail(...).
bool fail(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

// The accounting database of the same server: not a database of the suite, so it has no capa_lugar.
bool createOtherDatabase(const QString& folder, DbError* error)
{
    if (!EmbeddedEngine::createDatabase(folder, otherDatabaseName(), error))
        return false;
    EmbeddedEngine engine(folder, otherDatabaseName());
    if (!engine.open(error))
        return false;
    const QStringList statements{
        QStringLiteral(
            "CREATE TABLE cuentas (cuenta VARCHAR(20) NOT NULL PRIMARY KEY, nombre VARCHAR(100) NULL,"
            " naturaleza CHAR(1) NULL)"),
        QStringLiteral("INSERT INTO cuentas VALUES ('1101', 'Caja y bancos', 'D')"),
        QStringLiteral("INSERT INTO cuentas VALUES ('1105', 'Clientes', 'D')"),
        QStringLiteral("INSERT INTO cuentas VALUES ('2101', 'Proveedores', 'A')"),
        QStringLiteral("INSERT INTO cuentas VALUES ('2105', 'Impuestos por pagar', 'A')"),
        QStringLiteral("INSERT INTO cuentas VALUES ('6101', 'Sueldos y salarios', 'D')"),
    };
    // The statements run in order and the first failure stops the rest; the engine fills error.
    for (const QString& statement : statements) {
        ResultSet ignored;
        if (!engine.run(statement, &ignored, error))
            return false;
    }
    return true;
}

// Plain text: the settings a first start of the program finds in the demo folder. It carries no
// password, but is private all the same like every config.ini.
bool writeConfig(const QString& dir, QString* message)
{
    // QSaveFile writes to a temporary file and puts config.ini in place only on commit, so a
    // half-written file never appears under that name.
    QSaveFile file(QDir(dir).filePath(QStringLiteral("config.ini")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return fail(message,
                    QStringLiteral("No se pudo escribir %1: %2").arg(file.fileName(), file.errorString()));
    const QString text =
        QStringLiteral("[CONFIG]\nSERVER=sqlite:%1\nBD=%2\n\n[VARIABLES]\nUsuario=ADMINISTRADOR\n"
                       "webservice=.F.\n")
            .arg(dataFolder, demoDatabaseName());
    file.write(text.toUtf8());
    file.setPermissions(PrivateFiles::fileMode);
    if (!file.commit())
        return fail(message,
                    QStringLiteral("No se pudo escribir %1: %2").arg(file.fileName(), file.errorString()));
    return true;
}

bool build(const QString& dir, const DemoSizes& sizes, QString* message)
{
    // Its databases hold every password of the suite in its reversible encoding.
    const QString folder = QDir(dir).filePath(dataFolder);
    // Made before anything is written, so the databases are created in a folder whose access is
    // already restricted.
    if (!PrivateFiles::makeFolder(folder))
        return fail(message, QStringLiteral("No se pudo crear la carpeta %1.").arg(folder));

    QElapsedTimer timer;
    timer.start();
    DbError error;
    // The database is created and opened, and the schema is laid down, before DemoBuilder runs,
    // because it inserts into tables that must already exist.
    if (!EmbeddedEngine::createDatabase(folder, demoDatabaseName(), &error))
        return fail(message, error.message);
    EmbeddedEngine engine(folder, demoDatabaseName());
    if (!engine.open(&error) || !createSchema(engine, &error))
        return fail(message, error.message);
    DemoBuilder builder(engine.handle(), EmbeddedEngine::now(), sizes);
    QString buildError;
    if (!builder.build(&buildError))
        return fail(message,
                    QStringLiteral("No se pudieron generar los datos de demostración: %1").arg(buildError));
    // Closed before the second database is created, so the demo file is complete on disk by the
    // time the config points at it.
    engine.close();

    if (!createOtherDatabase(folder, &error))
        return fail(message, error.message);
    if (!writeConfig(dir, message))
        return false;

    const DemoBuilder::Counts counts = builder.counts();
    // The summary is composed only after every step has succeeded. The first .arg fills %1 and %2,
    // and each later .arg fills the lowest marker still open. Elapsed time prints with two
    // decimals: 2345 ms gives "2.35".
    if (message)
        *message = QStringLiteral(
                       "Demostración creada en %1: base %2 con %3 usuarios, %4 empleados, %5 movimientos de"
                       " bitácora y %6 registros de equipos (%7 s); base %8 sin capa_lugar."
                       " Usuario ADMINISTRADOR.")
                       .arg(QDir(dir).absolutePath(), demoDatabaseName())
                       .arg(counts.users)
                       .arg(counts.employees)
                       .arg(counts.audit)
                       .arg(counts.logins)
                       .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 2)
                       .arg(otherDatabaseName());
    return true;
}

} // namespace

QString demoDatabaseName()
{
    return QStringLiteral("GrupoAltamira");
}

QString otherDatabaseName()
{
    return QStringLiteral("Contabilidad");
}

bool createDemo(const QString& dir, const DemoSizes& sizes, QString* message)
{
    // Rejected up front: a blank path, any existing path (a folder is never filled in place), and
    // negative sizes.
    if (dir.trimmed().isEmpty())
        return fail(message, QStringLiteral("Indique la carpeta de la demostración."));
    if (QFileInfo::exists(dir))
        return fail(message,
                    QStringLiteral("%1 ya existe; la demostración se crea en una carpeta nueva.").arg(dir));
    if (sizes.users < 0 || sizes.employees < 0 || sizes.audit < 0)
        return fail(message, QStringLiteral("Los tamaños de la demostración no pueden ser negativos."));
    // Built beside under a hidden name and renamed when finished: the folder asked for is either absent
    // or a whole demo, even when the generator is killed half way (the hidden folder is then left).
    const QFileInfo target(dir);
    QDir parent = target.absoluteDir();
    if (!parent.exists() && !PrivateFiles::makeFolder(parent.absolutePath()))
        return fail(message, QStringLiteral("No se pudo crear la carpeta %1.").arg(parent.absolutePath()));
    // The hidden name carries the process id. A target /tmp/demo built by process 4242 goes to
    // /tmp/.demo.parcial-4242, so two generators for the same target do not share a folder.
    const QString partial =
        parent.filePath(QStringLiteral(".%1.parcial-%2")
                            .arg(target.fileName(), QString::number(QCoreApplication::applicationPid())));
    // Clears what an earlier run with the same process id may have left, so the build starts
    // empty.
    QDir(partial).removeRecursively();
    if (build(partial, sizes, message)) {
        if (QDir().rename(partial, target.absoluteFilePath())) {
            if (message)
                message->replace(QDir(partial).absolutePath(), target.absoluteFilePath());
            return true;
        }
        // The rename failed: the message set by build is replaced, and the hidden folder is
        // removed below.
        fail(message, QStringLiteral("No se pudo crear la carpeta %1.").arg(dir));
    }
    // Reached on any failure: the partial folder goes, and the message holds the reason.
    QDir(partial).removeRecursively();
    return false;
}

} // namespace suitedb
