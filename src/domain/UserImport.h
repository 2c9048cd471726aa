#pragma once

#include "core/Notice.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

class clsUsuario;
class DataSource;

// Users imported from a CSV file: read (UTF-8, with or without a byte-order mark, or Windows-1252), a
// dry run that says per line what would happen, and then each user created or updated in its own
// transaction, exactly as the users windows store them, the administrator who logged in as the actor.
// The new users' generated passwords go to one file beside the imported one, readable by its owner only.
class UserImport
{
public:
    // One record of the file. `line` is where it begins, as the file counts its lines (the header is
    // line 1; a quoted field that holds line breaks takes several).
    struct Row
    {
        int line = 0;
        QString user;
        QString name;
        QString email;
        QString profiles;
        QString problem; // the record itself cannot be read: it is refused with this reason
    };
    struct File
    {
        QList<Row> rows;
        QString encoding; // "UTF-8" or "Windows-1252"
        Notice refusal;   // the whole file refused (not a CSV file, no header, a column missing)
        bool ok() const { return !refusal.isSet(); }
    };
    static File read(const QString& path);
    static File parse(const QByteArray& bytes);

    enum class Action { Create, Update, Skip, Refuse };
    struct Entry
    {
        int line = 0;
        Action action = Action::Refuse;
        QString user;
        QString name;
        QString email;
        QList<qlonglong> profiles;
        QString reason; // why refused or skipped; what an update changes
    };
    struct Plan
    {
        QList<Entry> entries;
        int count(Action action) const;
    };

    struct Done
    {
        int line = 0;
        QString user;
        Action action = Action::Refuse;
        bool done = false;
        QString reason;
    };
    struct Result
    {
        QList<Done> entries;
        int created = 0;
        int updated = 0;
        int failed = 0;
        int notDone = 0; // left by a stop
        bool stopped = false;
        QString passwordsFile; // empty when no user was to be created
        Notice refusal;        // why nothing, or nothing more, was applied
    };
    // (users done, users to do); asked after each user.
    using Progress = std::function<void(int done, int total)>;

    UserImport(DataSource* source, clsUsuario& actor) : m_source(source), m_actor(actor) {}

    // The dry run: reads the database, writes nothing. Existing users are skipped, or get their name and
    // e-mail updated with `updateExisting`; the profiles column counts for new users only.
    Plan plan(const QList<Row>& rows, bool updateExisting);
    // The plan's creations and updates, one user per transaction; `stop` set ends it between two users.
    // The passwords go to passwordsFileFor(importedPath), which must not exist yet.
    Result apply(const Plan& plan, const QString& importedPath, const std::atomic<bool>* stop = nullptr,
                 const Progress& progress = {});

    static QString passwordsFileFor(const QString& importedPath);
    // Files larger than this are refused before they are read.
    static constexpr qint64 kLargestFile = 100LL * 1024 * 1024;

private:
    struct Permissions;
    Permissions permissions();

    DataSource* m_source;
    clsUsuario& m_actor;
};
