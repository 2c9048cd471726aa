#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DataSource;

// Brings the database up to date with the SQL scripts delivered in the folder "ActualizaDB" of the
// working directory. Table dbo.ActualizaDB remembers each script with the CRC-32 of its content: a
// script runs when it is new or its content changed, and is registered only after it has run, so an
// update cut short runs the unfinished script again at the next start.
class DatabaseUpdate
{
public:
    struct Script
    {
        QString name; // without the folder
        QString path;
        qint64 size = 0;
        QDateTime modified;
    };

    explicit DatabaseUpdate(DataSource* source);

    // Called with (0, lines) as a script starts and once per line read, with the lines done so far.
    using Progress = std::function<void(int done, int lines)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // The whole update over every script of `base`/ActualizaDB. Always true, as the callers expect.
    bool Actualiza_BasedeDatos(const QDir& base = QDir::current());
    // The scripts of `base`/ActualizaDB the update would run (new or changed since they ran), asked
    // without showing a failure; a register that cannot be read counts every script as pending, so a
    // caller that must not run on an old database refuses rather than guess.
    QStringList pendingScripts(const QDir& base = QDir::current()) const;
    // Runs one script file batch by batch; nothing when the file does not exist. True.
    bool EjecutaCGI(const QString& path);
    // Runs the batches of a script's content.
    void runContent(const QByteArray& content);

    // The files named ActualizaDB_*.Sql (any case, folder name too), ascending by name.
    static QList<Script> listScripts(const QDir& base);
    // Deletes the files of `base`/ActualizaDB (the folder the update reads) whose names are among
    // `names`, both compared in any letter case as Windows does.
    static void removeScripts(const QStringList& names, const QDir& base = QDir::current());
    static quint32 checksum(const QByteArray& content);
    // The script's lines as the runner reads them: cut at 1000 characters, then trimmed.
    static QStringList lines(const QByteArray& content);
    static bool endsBatch(const QString& line);

    static const QString registerTableStatement;

private:
    DataSource* m_source;
    Progress m_progress;
};
