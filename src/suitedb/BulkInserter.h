#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace suitedb {

// One prepared INSERT reused for many rows: the way to write a million rows in seconds. The first
// failure is kept; later rows are then ignored.
class BulkInserter
{
public:
    BulkInserter(sqlite3* db, const QString& sql);
    ~BulkInserter();
    BulkInserter(const BulkInserter&) = delete;
    BulkInserter& operator=(const BulkInserter&) = delete;

    // Values by position: integers, doubles, texts or null.
    bool insert(const QVariantList& values);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_error;
};

// Takes the triggers and indexes of the database away while rows are loaded in bulk, and puts them back
// with restore(): rows then go in at their raw speed and each index is built once, sorted. Only for rows
// that are already in their stored forms (the triggers would have nothing to change).
class SuspendedSchemaObjects
{
public:
    explicit SuspendedSchemaObjects(sqlite3* db);
    bool suspend(QString* error);
    bool restore(QString* error);

private:
    sqlite3* m_db;
    QStringList m_indexes;
    QStringList m_triggers;
};

// Runs plain SQLite statements (transactions, pragmas); false and the message on failure.
bool execRaw(sqlite3* db, const QString& sql, QString* error);
// The first column of the first row of a plain SQLite query, as text; empty when none.
QString queryText(sqlite3* db, const QString& sql);

} // namespace suitedb
