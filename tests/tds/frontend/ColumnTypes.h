#pragma once

#include "TdsReply.h"

#include "data/ResultSet.h"

#include <QHash>

struct sqlite3;

// What type SQL Server would give each column of a result of the suite's database: the declared type
// where the column's name is a column of the database's tables with one declared type in all of them
// and every value fits it; otherwise the type of the first value that is not NULL.
class ColumnTypes
{
public:
    // Reads the declared types again when the database's schema changed.
    void refresh(sqlite3* db);
    QList<TdsColumn> describe(const ResultSet& result) const;

private:
    QHash<QString, QString> m_declared; // column name, lower case -> declared T-SQL type
    int m_schemaVersion = -1;
};
