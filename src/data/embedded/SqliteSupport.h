#pragma once

#include "../DbError.h"
#include "../ResultSet.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// The pieces every SQLite connection of the embedded engine shares: the suite collation, the T-SQL
// functions, typed values and SQL Server style errors.
namespace embedded {
class ProcedureRegistry;
}

namespace embedded::sqlite {

// Case-insensitive, trailing blanks ignored, accents significant, ñ after n.
int suiteCompare(const QString& a, const QString& b);

// Canonical stored forms of dates: 'YYYY-MM-DD HH:MM:SS.zzz' and 'YYYY-MM-DD'. Accepts YYYYMMDD
// (with an optional time), ISO dates and date-times; an empty or blank text is 1900-01-01.
// A date and a time of day as SQL Server reads them: without a time zone, so a time that the
// machine's clock skips (the hour a summer time begins) is as valid as any. Invalid when no date.
struct DateTimeParts
{
    QDate date;
    QTime time;
    bool isValid() const { return date.isValid() && time.isValid(); }
};
DateTimeParts readDateTime(const QString& text);
// The same as a local QDateTime; a null one when the text is no date or names a time the machine's
// time zone skips.
QDateTime parseDateTime(const QString& text);
// A text that reads as a date in the stored form of a date (withTime false) or a date-time; a null
// text when it is no date.
QString storedDateText(const QString& text, bool withTime);
QString canonicalDateTime(const QDate& date, const QTime& time);
QString canonicalDateTime(const QDateTime& value);
QString canonicalDate(const QDate& value);

// Settings of the SQLite library itself, made once before its first connection opens.
void configureLibrary();

// The registry, when given, lets object_id() find procedures too.
void registerCollationAndFunctions(sqlite3* db, const ProcedureRegistry* registry = nullptr);
// Objects of a connection as sysobjects lists them: name, id, type (U, V, P).
struct CatalogueObject
{
    QString name;
    qlonglong id;
    QString type;
};
QList<CatalogueObject> catalogueObjects(sqlite3* db, const ProcedureRegistry* registry);

// Prepared statements of one connection kept by their text, for texts that repeat (a loop of inserts
// prepares once): at most a few dozen, the least recently used dropped first. A statement is out of the
// cache while it runs, so a nested use of the same text prepares its own.
class StatementCache
{
public:
    StatementCache() = default;
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement for `sql` (UTF-8), kept or prepared now; false with `error` when SQLite refuses the
    // text. `*st` is null for a text of blanks.
    bool take(sqlite3* db, const QByteArray& sql, sqlite3_stmt** st, DbError* error);
    // Back after use: reset, its values cleared, and kept.
    void give(const QByteArray& sql, sqlite3_stmt* st);
    // Before the connection closes, or after its tables changed.
    void clear();

private:
    struct Kept
    {
        sqlite3_stmt* st;
        quint64 used;
    };
    QHash<QByteArray, Kept> m_kept;
    quint64 m_clock = 0;
};

// Runs one SQLite statement with ?-bound values; the rows are typed by the declared column types.
bool run(sqlite3* db, const QString& sql, const QVariantList& binds, ResultSet* result, DbError* error);
// Changes a batch of rows in place before a sink sees it (a column read as dates, rows left out).
using BatchShape = std::function<void(RowStore&)>;
// With a sink, the rows of a statement with columns go to it as they are stepped; `result` keeps only
// the column names and the count. With a cache, the statement is taken from it and given back. A
// shape, for a sink that takes batches, works on the batch itself: no copy of it is made.
bool run(sqlite3* db, const QString& sql, const QVariantList& binds, ResultSet* result, DbError* error,
         const RowSink* sink, StatementCache* cache = nullptr, const BatchShape* shape = nullptr);
// As run(), for a statement prepared already; it is left stepped, for the caller to reset or finalize.
bool runPrepared(sqlite3* db, sqlite3_stmt* st, const QVariantList& binds, ResultSet* result, DbError* error,
                 const RowSink* sink, const BatchShape* shape = nullptr);

DbError lastError(sqlite3* db);

// A name and a text as SQLite reads them: "name" and 'text' with their inner quotes doubled; a NUL in a
// text is spelled out, since SQLite reads a statement only up to a NUL.
QString quoteName(const QString& name);
QString quoteText(const QString& text);
DbError mapMessage(const QString& sqliteMessage);

} // namespace embedded::sqlite
