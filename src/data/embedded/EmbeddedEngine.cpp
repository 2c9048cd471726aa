/*
 * Runs T-SQL batches against SQLite. Each database is one file with the .sqlite suffix in a
 * folder, and an empty or "master" database name opens an in-memory connection instead. runBatch
 * tokenizes and parses a batch, then a per-batch Runner walks the statements. SQL statements are
 * translated through the engine's translation cache and run through its prepared-statement cache.
 * EXEC calls a registered procedure inside a transaction or savepoint, and the transaction
 * statements keep a nesting count. Impl holds what outlives a batch (that count, temporary
 * catalogue tables, date-column kinds, the caches and the width checks), and close clears it. DDL
 * empties the caches and renews the width checks. cancel shares the handle mutex with open and
 * close, so it interrupts only a handle that is fully set up and not yet closed.
 */
#include "EmbeddedEngine.h"

#include "ColumnCatalogue.h"
#include "SqliteSupport.h"
#include "TranslationCache.h"
#include "TsqlLexer.h"
#include "TsqlTranslator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

using namespace embedded;

namespace {

// A function-local static, so one clock serves every engine: setClock on any engine changes now()
// for all of them, and an empty function means the system time.
std::function<QDateTime()>& clockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}

const char* const kSuffix = ".sqlite";

// Only SET followed by a listed option counts, compared in lower case. "SET NOCOUNT ON" is skipped
// without running, while "SET ROWCOUNT 5" is not listed and goes on to translation.
bool isSessionSetting(const QList<Token>& tokens)
{
    if (tokens.size() < 2 || !tokens[0].isWord("set"))
        return false;
    static const QStringList harmless = {QStringLiteral("nocount"),
                                         QStringLiteral("ansi_nulls"),
                                         QStringLiteral("quoted_identifier"),
                                         QStringLiteral("ansi_padding"),
                                         QStringLiteral("ansi_warnings"),
                                         QStringLiteral("xact_abort"),
                                         QStringLiteral("arithabort"),
                                         QStringLiteral("dateformat"),
                                         QStringLiteral("concat_null_yields_null")};
    return harmless.contains(tokens[1].text.toLower());
}

// Whether a statement may store a text in a table that exists before it runs: anything but a SELECT, a
// CREATE/ALTER/DROP (they renew the checks themselves), a transaction mark or a session setting. A
// procedure may write.
bool mayWrite(const Statement& s)
{
    switch (s.kind) {
    case Statement::Sql: {
        // Only the first word decides. INSERT, UPDATE, DELETE, and also WITH or anything else that
        // is not listed, count as possible writes.
        const Token& first = s.tokens.first();
        return !first.isWord("select") && !first.isWord("create") && !first.isWord("alter") &&
               !first.isWord("drop") && !isSessionSetting(s.tokens);
    }
    case Statement::If:
    case Statement::Block:
        // The If condition itself is not looked at; only its branches and the block's statements
        // are.
        return std::any_of(s.children.cbegin(), s.children.cend(), mayWrite);
    case Statement::BeginTran:
    case Statement::CommitTran:
    case Statement::RollbackTran:
        return false;
    // Falls through to the final true, since a procedure's body is opaque here.
    case Statement::Exec:
        break;
    }
    return true;
}

} // namespace

// Per-connection state that survives from batch to batch; close resets the count, the temporary
// table names and the date kinds, because the handle they belong to is gone.
struct EmbeddedEngine::Impl
{
    int tranCount = 0;
    QHash<QString, QString> sysobjectsTables; // lower-case database -> temporary table
    // lower-case column name -> 1 date, 2 date-time, 0 neither or mixed; rebuilt after DDL
    std::optional<QHash<QString, int>> dateColumns;
    TranslationCache translations;
    sqlite::StatementCache statements;
    catalogue::WidthChecks widthChecks;
};

// Only stores the settings; the connection opens on the first runBatch or on open. The name is
// trimmed, so " Sales " and "Sales" name the same file.
EmbeddedEngine::EmbeddedEngine(QString folder, QString database, ProcedureRegistry* registry)
    : m_folder(std::move(folder)), m_database(database.trimmed()), m_registry(registry),
      m_impl(std::make_unique<Impl>())
{
}

EmbeddedEngine::~EmbeddedEngine()
{
    close();
}

void EmbeddedEngine::setClock(std::function<QDateTime()> clock)
{
    clockFunction() = std::move(clock);
}

QDateTime EmbeddedEngine::now()
{
    return clockFunction() ? clockFunction()() : QDateTime::currentDateTime();
}

// True for an empty name or "master" in any case; such an engine has no file and opens ":memory:".
bool EmbeddedEngine::isCatalogue() const
{
    return m_database.isEmpty() || m_database.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0;
}

// Lists files whose names end in the suffix in any case, sorted ignoring case, with the seven
// suffix characters cut off: "Sales.SQLITE" gives "Sales".
QStringList EmbeddedEngine::databases(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& f : files)
        if (f.fileName().endsWith(QLatin1String(kSuffix), Qt::CaseInsensitive))
            out.append(f.fileName().left(f.fileName().size() - int(qstrlen(kSuffix))));
    return out;
}

// Matches names case-insensitively; an empty result means no such database, which callers report
// as missing.
QString EmbeddedEngine::databaseFile(const QString& folder, const QString& database)
{
    const QString wanted = database.trimmed();
    for (const QString& name : databases(folder))
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return QDir(folder).absoluteFilePath(name + QLatin1String(kSuffix));
    return QString();
}

// Creates the folder, refuses a name that exists in any case, creates the file exclusively, and
// only then lets SQLite set WAL mode and user_version 1 on it.
bool EmbeddedEngine::createDatabase(const QString& folder, const QString& database, DbError* error)
{
    if (!QDir().mkpath(folder)) {
        *error = {QStringLiteral("Cannot create the folder '%1'.").arg(QDir(folder).absolutePath()), 5123};
        return false;
    }
    if (!databaseFile(folder, database).isEmpty()) {
        *error = {
            QStringLiteral("Database '%1' already exists. Choose a different database name.").arg(database),
            1801};
        return false;
    }
    const QString path = QDir(folder).absoluteFilePath(database + QLatin1String(kSuffix));
    // Made readable by its owner alone before SQLite opens it (an empty file is an empty database):
    // it will hold the suite's passwords, and SQLite gives its journals the same mode.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes the call fail if a file of that path appeared after the existence check, so a
    // database is never taken over.
    if (fd < 0) {
        *error = {QStringLiteral("Cannot create database '%1': %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno))),
                  1802};
        return false;
    }
    ::close(fd);
    sqlite::configureLibrary();
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA user_version=1;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        *error = {QStringLiteral("Cannot create database '%1': %2")
                      .arg(path, QString::fromUtf8(sqlite3_errmsg(db))),
                  1802};
        sqlite3_close(db);
        QFile::remove(path);
        return false;
    }
    sqlite3_close(db);
    return true;
}

// For a handle opened elsewhere: gives it the same collation and functions, bound to the global
// procedure registry.
void EmbeddedEngine::prepareConnection(sqlite3* db)
{
    sqlite::registerCollationAndFunctions(db, &ProcedureRegistry::global());
}

bool EmbeddedEngine::isOpen() const
{
    return m_db != nullptr;
}

// The cached statements and the width checks' statement belong to this handle, so they go first;
// sqlite3_close_v2 would otherwise leave the handle open until they are finalized.
void EmbeddedEngine::close()
{
    m_impl->statements.clear();
    m_impl->widthChecks.release();
    if (m_db) {
        sqlite3* db = m_db;
        {
            const std::lock_guard lock(m_handleMutex);
            // Cleared under the mutex before closing, so a concurrent cancel sees null rather than
            // a handle being closed.
            m_db = nullptr;
        }
        sqlite3_close_v2(db);
    }
    m_impl->tranCount = 0;
    m_impl->sysobjectsTables.clear();
    m_impl->dateColumns.reset();
}

// Reopens from scratch: close drops any earlier handle and its transaction count. Errors leave
// m_db null, so the next runBatch tries again.
bool EmbeddedEngine::open(DbError* error)
{
    close();
    const QDir dir(m_folder);
    if (m_folder.trimmed().isEmpty() || !dir.exists()) {
        *error = {QStringLiteral("Cannot open the embedded server: the folder '%1' does not exist.")
                      .arg(dir.absolutePath()),
                  4060};
        return false;
    }
    QString path = QStringLiteral(":memory:");
    if (!isCatalogue()) {
        path = databaseFile(m_folder, m_database);
        if (path.isEmpty()) {
            *error = {QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed. "
                                     "(There is no file '%2' in '%3'.)")
                          .arg(m_database, m_database + QLatin1String(kSuffix), dir.absolutePath()),
                      4060};
            return false;
        }
    }
    sqlite::configureLibrary();
    sqlite3* db = nullptr;
    // Each connection lives on one thread (the program has no other), so SQLite need not lock it for
    // every call: a listing of a million rows makes tens of millions of them.
    int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A page cache of 8 MiB instead of SQLite's 2: the users list reads its table in the order of its
    // name index, and a table larger than the cache was read again and again from the file.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db,
                          "PRAGMA busy_timeout=5000; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL; "
                          "PRAGMA cache_size=-8192;",
                          nullptr, nullptr, nullptr);
    // Opening reads nothing from the file; counting the schema forces a read, so a file that is
    // not a database fails here with the message below, not at the first statement.
    if (rc == SQLITE_OK && !isCatalogue())
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // Several programs share a database: readers never wait for a writer in WAL mode. A file left in
    // another mode (the demo generator writes without a journal) is switched back; when another
    // session holds it just now, it stays as it is and still works.
    if (rc == SQLITE_OK && !isCatalogue())
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // SQLite returns a handle even from a failed open (out of memory aside), which lets
    // sqlite3_errmsg read the reason before the handle is closed.
    if (rc != SQLITE_OK) {
        *error = {QStringLiteral("Cannot open database \"%1\" (%2): %3")
                      .arg(m_database, path, QString::fromUtf8(sqlite3_errmsg(db))),
                  4060};
        sqlite3_close(db);
        return false;
    }
    sqlite::registerCollationAndFunctions(db, m_registry);
    // The registry's upkeep runs only on file databases, after the functions it may use are
    // registered.
    if (!isCatalogue() && m_registry && m_registry->openUpkeep())
        m_registry->openUpkeep()(db);
    // A cancel that came between two statements of a batch (or of a procedure) is seen by the next
    // one: sqlite3_interrupt reaches only a statement already running.
    sqlite3_progress_handler(
        db, 1000, [](void* flag) { return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0; },
        &m_cancel);
    // Published last and under the mutex, so cancel never interrupts a half-configured handle.
    const std::lock_guard lock(m_handleMutex);
    m_db = db;
    return true;
}

// The flag is set before the interrupt, so statements that start after the interrupt are stopped
// by the progress handler or by runBatch's check between statements.
void EmbeddedEngine::cancel()
{
    m_cancel = true;
    const std::lock_guard lock(m_handleMutex);
    if (m_db)
        sqlite3_interrupt(m_db);
}

// Also clears the flag, so the next batch is not stopped by this cancel. The count goes to 0 even
// when no transaction was open.
void EmbeddedEngine::rollbackAfterCancel()
{
    // SQLite rolls a transaction back by itself only when the interrupted statement wrote; after an
    // interrupted SELECT it is still open. Either way the transaction the program began has ended.
    m_cancel = false;
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_impl->tranCount = 0;
}

namespace {

// Built per batch from pointers into the engine's Impl, so what it changes (transaction count,
// caches, temporary table names) persists. The hooks capture this, which is safe because the
// translator is only called while the Runner, a local of runBatch, exists.
class Runner
{
public:
    Runner(EmbeddedEngine* engine, sqlite3* db, ProcedureRegistry* registry, int* tranCount,
           QHash<QString, QString>* sysobjects, std::optional<QHash<QString, int>>* dateColumns)
        : engine(engine), db(db), registry(registry), tranCount(tranCount), sysobjectsTables(sysobjects),
          dateColumns(dateColumns)
    {
        // The catalogue connection answers to "master", so DB_NAME-style lookups and
        // sysobjectsTable's current-database test agree with it.
        hooks.currentDatabase = engine->isCatalogue() ? QStringLiteral("master") : engine->database();
        hooks.databasesTable = [this](DbError* e) { return databasesTable(e); };
        hooks.sysobjectsTable = [this](const QString& d, DbError* e) { return sysobjectsTable(d, e); };
        hooks.tableColumns = [this](const QString& t, QStringList* c, QString* i) {
            return tableColumns(t, c, i);
        };
        hooks.dateColumnKind = [this](const QString& c) { return dateColumnKind(c); };
        hooks.columnsView = [this](DbError* e) {
            return catalogue::columnsView(this->db, hooks.currentDatabase, e);
        };
    }

    bool execute(const Statement& s, ResultSet* result, bool* taken, DbError* error)
    {
        switch (s.kind) {
        case Statement::Sql:
            return sql(s, result, taken, error);
        case Statement::Exec:
            return call(s, result, taken, error);
        case Statement::If: {
            Translation t;
            // The condition is translated directly, not through the cache, and its result is read
            // whole. The branch is taken only when the first column of the first row is 1: no row,
            // NULL or 0 goes to the else branch when there is one.
            if (!translate(s.tokens, hooks, &t, error, true))
                return false;
            ResultSet cond;
            if (!sqlite::run(db, t.sql, {}, &cond, error))
                return false;
            const bool yes = !cond.rows.isEmpty() && cond.rows[0].value(0).toLongLong() == 1;
            if (yes)
                return execute(s.children[0], result, taken, error);
            if (s.children.size() > 1)
                return execute(s.children[1], result, taken, error);
            return true;
        }
        case Statement::Block:
            for (const Statement& c : s.children)
                if (!execute(c, result, taken, error))
                    return false;
            return true;
        // Only the outermost BEGIN reaches SQLite; nested ones only raise the count.
        case Statement::BeginTran:
            // The write lock is taken at the start, where a busy database is waited for: a transaction
            // that read first and then found another writer in between could only fail.
            if (*tranCount == 0 && !plain("BEGIN IMMEDIATE", error))
                return false;
            ++*tranCount;
            return true;
        case Statement::CommitTran:
            if (*tranCount == 0) {
                *error = {
                    QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."),
                    3902};
                return false;
            }
            // Only the COMMIT that brings the count from 1 to 0 commits. After BEGIN, BEGIN,
            // COMMIT the count is 1 and the transaction stays open. A failed COMMIT leaves the
            // count as it was.
            if (*tranCount == 1 && !plain("COMMIT", error))
                return false;
            --*tranCount;
            return true;
        case Statement::RollbackTran:
            if (*tranCount == 0) {
                *error = {QStringLiteral(
                              "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."),
                          3903};
                return false;
            }
            *tranCount = 0;
            return plain("ROLLBACK", error);
        }
        return true;
    }

    TranslationHooks hooks;
    const RowSink* sink = nullptr; // the first row set goes here as it is stepped, when set
    TranslationCache* translations = nullptr;
    sqlite::StatementCache* statements = nullptr;
    catalogue::WidthChecks* widthChecks = nullptr; // none on the catalogue connection

private:
    // Statements of our own, possibly several.
    bool plain(const QString& sql, DbError* error)
    {
        char* message = nullptr;
        // sqlite3_exec runs each semicolon-separated statement in turn and stops at the first
        // error; the message it allocates must be freed with sqlite3_free.
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        *error = sqlite::mapMessage(QString::fromUtf8(message));
        sqlite3_free(message);
        return false;
    }
    bool plain(const char* sql, DbError* error) { return plain(QString::fromUtf8(sql), error); }

    // The first statement with columns becomes the batch's result, and later ones are dropped.
    // Until one has columns, the last row count wins. For INSERT (3 rows) then SELECT, the SELECT
    // is returned; for SELECT then INSERT, still the SELECT with its own count.
    static void take(ResultSet&& rs, ResultSet* result, bool* taken)
    {
        if (!*taken && rs.hasColumns()) {
            *result = std::move(rs);
            *taken = true;
        } else if (!*taken) {
            result->rowsAffected = rs.rowsAffected;
        }
    }

    bool sql(const Statement& s, ResultSet* result, bool* taken, DbError* error)
    {
        if (isSessionSetting(s.tokens))
            return true;
        Translation t;
        if (!translations->translate(s.tokens, hooks, &t, error))
            return false;
        ResultSet rs;
        // The sink is offered only while nothing is taken, so only the first row set streams and
        // later ones are stepped into rs and dropped by take.
        if (!runTranslated(s.tokens, t, &rs, error, *taken ? nullptr : sink))
            return false;
        if (!t.createdTable.isEmpty())
            for (const auto& [column, withTime] : t.dateColumns)
                if (!dateTriggers(t.createdTable, column, withTime, error))
                    return false;
        if (s.tokens.first().isWord("create") || s.tokens.first().isWord("alter") ||
            s.tokens.first().isWord("drop")) {
            // Translations and prepared statements may depend on the schema (date kinds, column
            // lists), so any CREATE, ALTER or DROP empties every cache.
            dateColumns->reset();
            translations->clear();
            statements->clear();
            // A table created or altered in this batch is checked from the next statement on.
            if (widthChecks && !widthChecks->ensure(db, error))
                return false;
        }
        take(std::move(rs), result, taken);
        return true;
    }

    // The bound form is tried first through the prepared-statement cache, and the statement is
    // given back after running. If SQLite refuses it, or its parameter count differs from the
    // values, the cache is told to stop binding this shape, and the statement is translated again
    // and run with its values written in.
    bool runTranslated(const QList<Token>& tokens, const Translation& t, ResultSet* rs, DbError* error,
                       const RowSink* to)
    {
        if (!t.boundSql.isEmpty()) {
            const QByteArray text = t.boundSql.toUtf8();
            sqlite3_stmt* st = nullptr;
            DbError refused;
            if (statements->take(db, text, &st, &refused) && st &&
                sqlite3_bind_parameter_count(st) == t.binds.size()) {
                const bool ok = sqlite::runPrepared(db, st, t.binds, rs, error, to);
                statements->give(text, st);
                return ok;
            }
            if (st)
                sqlite3_finalize(st);
            // SQLite wants a value written somewhere in this shape: the text with its values runs instead.
            translations->unbind(t.shape);
            Translation written;
            if (!translations->translate(tokens, hooks, &written, error))
                return false;
            return sqlite::run(db, written.sql, {}, rs, error, to, statements);
        }
        return sqlite::run(db, t.sql, {}, rs, error, to, statements);
    }

    bool dateTriggers(const QString& table, const QString& column, bool withTime, DbError* error)
    {
        const QString fn = withTime ? QStringLiteral("zv_datetime") : QStringLiteral("zv_date");
        const QString col = QStringLiteral("new.") + sqlite::quoteName(column);
        // A row is left alone when the column is NULL or already equals the function's normal
        // form. Otherwise a NULL from the function aborts with the conversion error, and any other
        // result is written back. Writing the normal form makes the WHEN false for that row, so
        // the update trigger does not keep rewriting it.
        const QString body =
            QStringLiteral(
                " WHEN %1 IS NOT NULL AND %1 IS NOT %2(%1) BEGIN "
                "SELECT RAISE(ABORT, 'Conversion failed when converting date and/or time from character "
                "string.') WHERE %2(%1) IS NULL; "
                "UPDATE %3 SET %4 = %2(%1) WHERE rowid = new.rowid; END")
                .arg(col, fn, sqlite::quoteName(table), sqlite::quoteName(column));
        // The names come from table and column, for example zv_date_orders_due_i and
        // zv_date_orders_due_u.
        const QString base = QStringLiteral("zv_date_%1_%2").arg(table, column);
        const QString sql =
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2")
                .arg(sqlite::quoteName(base + QLatin1String("_i")), sqlite::quoteName(table)) +
            body + QStringLiteral("; ") +
            QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3")
                .arg(sqlite::quoteName(base + QLatin1String("_u")), sqlite::quoteName(column),
                     sqlite::quoteName(table)) +
            body;
        return plain(sql, error);
    }

    // Unnamed arguments fill parameters in order, and named ones go by case-insensitive name
    // without moving the position. For parameters (@a, @b, @c), "EXEC p 1, @c = 3" sets a to 1 and
    // c to 3, and @b takes its default or fails with 201. A parameter given twice keeps the later
    // value.
    bool bindArguments(const Procedure& p, const QList<ProcArgument>& given, QVariantList* out,
                       DbError* error)
    {
        QList<std::optional<ProcArgument>> filled(p.params.size());
        int position = 0;
        for (const ProcArgument& a : given) {
            int index = position;
            if (!a.name.isEmpty()) {
                index = -1;
                for (int i = 0; i < p.params.size(); ++i)
                    if (p.params[i].name.compare(a.name, Qt::CaseInsensitive) == 0)
                        index = i;
                if (index < 0) {
                    *error = {QStringLiteral("%1 is not a parameter for procedure %2.").arg(a.name, p.name),
                              8145};
                    return false;
                }
            } else {
                ++position;
            }
            if (index >= p.params.size()) {
                *error = {
                    QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(p.name),
                    8144};
                return false;
            }
            filled[index] = a;
        }
        for (int i = 0; i < p.params.size(); ++i) {
            const ProcParam& param = p.params[i];
            if (!filled[i] || filled[i]->isDefault) {
                if (!param.defaultValue) {
                    *error = {
                        QStringLiteral(
                            "Procedure or function '%1' expects parameter '%2', which was not supplied.")
                            .arg(p.name, param.name),
                        201};
                    return false;
                }
                out->append(*param.defaultValue);
                continue;
            }
            const QVariant v = filled[i]->value;
            // NULL passes through as NULL for every parameter type, with no conversion.
            if (!v.isValid() || v.isNull()) {
                out->append(QVariant());
                continue;
            }
            switch (param.type) {
            case ParamType::Text:
                out->append(v.toString());
                break;
            case ParamType::Integer: {
                bool ok = true;
                qlonglong n = 0;
                if (v.typeId() == QMetaType::QString) {
                    n = v.toString().trimmed().toLongLong(&ok);
                } else {
                    // Outside the 64-bit range the conversion itself would be undefined.
                    const double d = v.toDouble();
                    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
                        *error = {
                            QStringLiteral("Arithmetic overflow error converting expression to data type "
                                           "int."),
                            8115};
                        return false;
                    }
                    n = qlonglong(d);
                }
                if (!ok) {
                    *error = {QStringLiteral("Error converting data type varchar to int."), 8114};
                    return false;
                }
                out->append(n);
                break;
            }
            case ParamType::Number: {
                bool ok = true;
                const double d =
                    v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble();
                if (!ok) {
                    *error = {QStringLiteral("Error converting data type varchar to numeric."), 8114};
                    return false;
                }
                out->append(d);
                break;
            }
            }
        }
        return true;
    }

    bool call(const Statement& s, ResultSet* result, bool* taken, DbError* error)
    {
        QString name;
        QList<ProcArgument> given;
        if (!parseCall(s.tokens, &name, &given, error))
            return false;
        const Procedure* p = registry ? registry->find(name) : nullptr;
        if (!p) {
            *error = {QStringLiteral("Could not find stored procedure '%1'.").arg(name), 2812};
            return false;
        }
        QVariantList args;
        if (!bindArguments(*p, given, &args, error))
            return false;
        // A procedure reads and then writes (the attempt counter): on its own it holds the write lock
        // from its start, so two sessions wait for each other instead of failing; inside the caller's
        // transaction that lock is already held.
        const bool own = sqlite3_get_autocommit(db) != 0;
        if (!plain(own ? "BEGIN IMMEDIATE" : "SAVEPOINT zv_procedure", error))
            return false;
        ProcContext ctx(db, p->name, args, &EmbeddedEngine::now);
        ctx.setSink(*taken ? nullptr : sink);
        try {
            p->body(ctx);
        } catch (const ProcedureFailure& failure) {
            if (own) {
                plain("ROLLBACK", error);
            } else {
                plain("ROLLBACK TO zv_procedure", error);
                plain("RELEASE zv_procedure", error);
            }
            *error = failure.error;
            return false;
        }
        // If an own COMMIT fails, the transaction is rolled back so the connection is not left
        // inside it. A failed RELEASE leaves the caller's transaction to the caller.
        if (!plain(own ? "COMMIT" : "RELEASE zv_procedure", error)) {
            DbError ignored;
            if (own)
                plain("ROLLBACK", &ignored);
            return false;
        }
        take(std::move(ctx.result()), result, taken);
        // The sink has had the columns and the rows already.
        if (ctx.streamed())
            *taken = true;
        return true;
    }

    // The temporary table is emptied and refilled on each call, so files added since show up.
    // master gets id 1 and the files get 5, 6, … in listing order.
    QString databasesTable(DbError* error)
    {
        if (!plain("CREATE TEMP TABLE IF NOT EXISTS zv_databases (name TEXT COLLATE SUITE, database_id "
                   "INTEGER); "
                   "DELETE FROM temp.zv_databases",
                   error))
            return QString();
        ResultSet ignored;
        QStringList names{QStringLiteral("master")};
        names += EmbeddedEngine::databases(engine->folder());
        for (int i = 0; i < names.size(); ++i)
            if (!sqlite::run(db, QStringLiteral("INSERT INTO temp.zv_databases VALUES (?, ?)"),
                             {names[i], i == 0 ? 1 : i + 4}, &ignored, error))
                return QString();
        return QStringLiteral("temp.zv_databases");
    }

    // The current database is read through this connection, and another file through a separate
    // read-only one. master, when not current, yields an empty table. Each database keeps its own
    // temporary table, keyed by "" for the current one or its lower-cased name. Names are numbered
    // by how many exist: the first is zv_sysobjects_0.
    QString sysobjectsTable(const QString& database, DbError* error)
    {
        const bool current =
            database.isEmpty() || database.compare(hooks.currentDatabase, Qt::CaseInsensitive) == 0;
        QList<sqlite::CatalogueObject> objects;
        if (current) {
            if (!engine->isCatalogue())
                objects = sqlite::catalogueObjects(db, registry);
        } else if (database.compare(QLatin1String("master"), Qt::CaseInsensitive) != 0) {
            const QString file = EmbeddedEngine::databaseFile(engine->folder(), database);
            if (file.isEmpty()) {
                *error = {QStringLiteral(
                              "Database '%1' does not exist. Make sure that the name is entered correctly.")
                              .arg(database),
                          911};
                return QString();
            }
            sqlite3* other = nullptr;
            if (sqlite3_open_v2(file.toUtf8().constData(), &other, SQLITE_OPEN_READONLY, nullptr) !=
                SQLITE_OK) {
                *error = {QStringLiteral("Cannot open database \"%1\" requested by the login.").arg(database),
                          4060};
                sqlite3_close(other);
                return QString();
            }
            sqlite3_busy_timeout(other, 5000);
            objects = sqlite::catalogueObjects(other, nullptr);
            // A read error is reported only when nothing could be read; objects read before an
            // error are kept.
            const bool unreadable =
                sqlite3_errcode(other) != SQLITE_OK && sqlite3_errcode(other) != SQLITE_DONE;
            const DbError otherError = sqlite::lastError(other);
            sqlite3_close(other);
            if (unreadable && objects.isEmpty()) {
                *error = {QStringLiteral("Cannot open database \"%1\" requested by the login: %2")
                              .arg(database, otherError.message),
                          4060};
                return QString();
            }
        }
        const QString key = current ? QString() : database.toLower();
        QString table = sysobjectsTables->value(key);
        if (table.isEmpty()) {
            table = QStringLiteral("zv_sysobjects_%1").arg(sysobjectsTables->size());
            sysobjectsTables->insert(key, table);
        }
        if (!plain(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (name TEXT COLLATE SUITE, id INTEGER, "
                                  "xtype TEXT, type TEXT, uid INTEGER, crdate DATETIME); DELETE FROM temp.%1")
                       .arg(table),
                   error))
            return QString();
        ResultSet ignored;
        for (const auto& o : objects)
            if (!sqlite::run(
                    db, QStringLiteral("INSERT INTO temp.%1 VALUES (?, ?, ?, ?, 1, NULL)").arg(table),
                    {o.name, o.id, o.type + QLatin1Char(' '), o.type + QLatin1Char(' ')}, &ignored, error))
                return QString();
        return QStringLiteral("temp.") + table;
    }

    bool tableColumns(const QString& table, QStringList* columns, QString* identity)
    {
        ResultSet rs;
        DbError ignored;
        if (!sqlite::run(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {table}, &rs,
                         &ignored) ||
            rs.rows.isEmpty())
            return false;
        int keys = 0;
        QString candidate;
        for (const QVariantList& r : rs.rows) {
            columns->append(r[0].toString());
            if (r[2].toLongLong() > 0) {
                ++keys;
                if (r[1].toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    candidate = r[0].toString();
            }
        }
        if (keys == 1)
            *identity = candidate;
        return true;
    }

    // Built lazily over every table's columns and kept until the next DDL. A name found in several
    // tables keeps its kind only if all agree: "created" as DATETIME in one table and TEXT in
    // another gives 0. Types containing DATETIME (SMALLDATETIME, DATETIME2) give 2, and only the
    // exact type DATE gives 1. A failed query leaves an empty map, so every column reads 0 until
    // the next DDL.
    int dateColumnKind(const QString& column)
    {
        if (!*dateColumns) {
            QHash<QString, int> kinds;
            ResultSet rs;
            DbError ignored;
            sqlite::run(
                db,
                QStringLiteral(
                    "SELECT lower(c.name), upper(c.type) FROM sqlite_master m, pragma_table_info(m.name) c "
                    "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%'"),
                {}, &rs, &ignored);
            for (const QVariantList& r : rs.rows) {
                const QString type = r[1].toString();
                const int kind = type.contains(QLatin1String("DATETIME")) ? 2
                                 : type == QLatin1String("DATE")          ? 1
                                                                          : 0;
                const QString name = r[0].toString();
                kinds.insert(name, kinds.contains(name) && kinds.value(name) != kind ? 0 : kind);
            }
            *dateColumns = kinds;
        }
        return (*dateColumns)->value(column.toLower(), 0);
    }

    EmbeddedEngine* engine;
    sqlite3* db;
    ProcedureRegistry* registry;
    int* tranCount;
    QHash<QString, QString>* sysobjectsTables;
    std::optional<QHash<QString, int>>* dateColumns;
};

} // namespace

bool EmbeddedEngine::run(const QString& statement, ResultSet* result, DbError* error)
{
    return runBatch(statement, result, nullptr, error);
}

// The columns callback is wrapped only to note whether anything was streamed. Rows that came back
// whole, from a procedure, are replayed afterwards: in one call when the sink takes batches, else
// row by row.
bool EmbeddedEngine::stream(const QString& statement, const RowSink& sink, DbError* error)
{
    bool started = false;
    const RowSink watched{[&](const QStringList& columns) {
                              started = true;
                              sink.columns(columns);
                          },
                          sink.row, sink.rows};
    ResultSet result;
    if (!runBatch(statement, &result, &watched, error))
        return false;
    // A procedure's rows come whole; the sink has not seen them yet.
    if (!started && result.hasColumns()) {
        sink.columns(result.columns);
        if (sink.rows)
            sink.rows(result.rows);
        else
            for (const QVariantList& row : result.rows)
                sink.row(row);
    }
    return true;
}

// The result is reset and a cancel left from earlier is forgotten before the lazy open. tokenize
// may replace the default error number 105 with its own.
bool EmbeddedEngine::runBatch(const QString& statement, ResultSet* result, const RowSink* sink,
                              DbError* error)
{
    *result = ResultSet{};
    m_cancel = false;
    if (!m_db && !open(error))
        return false;
    QList<Token> tokens;
    QString lexError;
    int lexCode = 105;
    if (!tokenize(statement, &tokens, &lexError, &lexCode)) {
        *error = {lexError, lexCode};
        return false;
    }
    QList<Statement> statements;
    if (!parseBatch(tokens, &statements, error))
        return false;
    // A batch with no statements (only blanks or comments) succeeds with a row count of 0 and does
    // nothing else.
    if (statements.isEmpty()) {
        result->rowsAffected = 0;
        return true;
    }
    Runner runner(this, m_db, m_registry, &m_impl->tranCount, &m_impl->sysobjectsTables,
                  &m_impl->dateColumns);
    runner.sink = sink;
    runner.translations = &m_impl->translations;
    runner.statements = &m_impl->statements;
    // Installed before the first batch that may write, and renewed when another connection changed a
    // table since: a connection that only reads (a --sql SELECT, a report) never pays for them.
    if (!isCatalogue()) {
        runner.widthChecks = &m_impl->widthChecks;
        if (std::any_of(statements.cbegin(), statements.cend(), mayWrite) &&
            !m_impl->widthChecks.ensure(m_db, error))
            return false;
    }
    bool taken = false;
    // Cancellation is checked between top-level statements, and finish runs after each one with
    // its outcome, so blanks noted by a failed statement are dropped rather than cut. A failure
    // stops the batch, but statements already run stay done, and any open transaction and its
    // count carry over to the next batch.
    for (const Statement& s : statements) {
        if (m_cancel) {
            *error = {QStringLiteral("The statement was cancelled."), 0};
            return false;
        }
        const bool ok = runner.execute(s, result, &taken, error);
        if (runner.widthChecks)
            runner.widthChecks->finish(m_db, ok);
        if (!ok)
            return false;
    }
    return true;
}
