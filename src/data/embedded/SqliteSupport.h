#pragma once

#include "../DbError.h"
#include "../ResultSet.h"

#include <QDate>
#include <QDateTime>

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
// A null QDateTime when the text is no date.
QDateTime parseDateTime(const QString& text);
QString canonicalDateTime(const QDateTime& value);
QString canonicalDate(const QDate& value);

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

// Runs one SQLite statement with ?-bound values; the rows are typed by the declared column types.
bool run(sqlite3* db, const QString& sql, const QVariantList& binds, ResultSet* result, DbError* error);
// With a sink, the rows of a statement with columns go to it as they are stepped; `result` keeps only
// the column names and the count.
bool run(sqlite3* db, const QString& sql, const QVariantList& binds, ResultSet* result, DbError* error,
         const RowSink* sink);

DbError lastError(sqlite3* db);

// A name and a text as SQLite reads them: "name" and 'text' with their inner quotes doubled; a NUL in a
// text is spelled out, since SQLite reads a statement only up to a NUL.
QString quoteName(const QString& name);
QString quoteText(const QString& text);
DbError mapMessage(const QString& sqliteMessage);

} // namespace embedded::sqlite
