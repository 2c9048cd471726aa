#pragma once

#include "Connection.h"

// A read-only record set read forward by field position, over a connection of the window's own.
class Recordset
{
public:
    // Runs the statement; false (and no rows) when it failed. The error is the caller's to show.
    bool Open(const QString& statement, Connection* connection, DbError* error = nullptr);
    void Close();

    bool Eof() const { return m_position >= m_result.rows.size(); }
    void MoveFirst() { m_position = 0; }
    void MoveNext()
    {
        if (!Eof())
            ++m_position;
    }
    int FieldCount() const { return int(m_result.columns.size()); }
    QVariant Fields(int i) const; // from 0

private:
    ResultSet m_result;
    int m_position = 0;
};
