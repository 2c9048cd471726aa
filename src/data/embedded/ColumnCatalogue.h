#pragma once

#include "../DbError.h"

#include <QHash>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

// What SQL Server's catalogue says of a column, worked out from the T-SQL type SQLite keeps as the
// column's declared type ("VARCHAR(30)", "NUMERIC(9,0)"; the engine writes "VARCHAR" for (max)), and the
// widths SQL Server enforces on text columns.
namespace embedded::catalogue {

struct DeclaredType
{
    QString dataType;        // as INFORMATION_SCHEMA names it: "varchar", "int", "datetime"
    QVariant maxLength;      // characters; -1 for (max); null when not text
    QVariant octetLength;    // bytes; null when not text
    QVariant precision;      // numeric types
    QVariant precisionRadix; // 10, or 2 for float and real
    QVariant scale;          // exact numeric types
    QVariant datetimePrecision;
};
DeclaredType declaredType(const QString& sqliteType);

// The width a text longer than which the column refuses; 0 when it has none (not text, or max).
int enforcedWidth(const QString& sqliteType);

// Fills the temporary table that stands for INFORMATION_SCHEMA.COLUMNS with the columns of the tables
// and views of the connection's main database; its name, or empty on failure.
QString columnsView(sqlite3* db, const QString& catalog, DbError* error);

// SQL Server refuses a text longer than its column's width (8152) and cuts trailing blanks beyond it.
// The engine does the same with triggers of the connection's own (temporary), so that databases made
// by any version of the program get them without being written to. A trigger only calls a function:
// the blanks are cut by an update after the statement.
class WidthChecks
{
public:
    WidthChecks() = default;
    ~WidthChecks();
    WidthChecks(const WidthChecks&) = delete;
    WidthChecks& operator=(const WidthChecks&) = delete;

    // (Re)installs the checks of every table when the database's schema changed since the last call
    // on this connection, by this connection or another one.
    bool ensure(sqlite3* db, DbError* error);
    // After each statement: cuts the blanks noted while it ran, or forgets them when it failed.
    void finish(sqlite3* db, bool succeeded);
    // Before the connection closes.
    void release();

private:
    static void check(sqlite3_context* ctx, int argc, sqlite3_value** argv);
    bool install(sqlite3* db, DbError* error);

    sqlite3_stmt* m_version = nullptr;
    sqlite3* m_db = nullptr;
    qint64 m_installed = -1;
    QHash<QString, QList<QPair<QString, int>>> m_widths; // table -> bounded columns
    QHash<QString, QList<qint64>> m_cuts;                // table -> rows with blanks beyond a width
};

} // namespace embedded::catalogue
