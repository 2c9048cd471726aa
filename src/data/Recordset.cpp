/*
 * Runs one statement on a connection and keeps all of its rows, read forward by a 0-based
 * position. Open always drops the previous rows first, so a failed Open leaves none.
 */
#include "Recordset.h"

bool Recordset::Open(const QString& statement, Connection* connection, DbError* error)
{
    Close();
    DbError local;
    if (!connection) {
        local = DbError{QStringLiteral("La conexión no está abierta."), 0};
        if (error)
            *error = local;
        return false;
    }
    ResultSet result;
    if (!connection->run(statement, &result, &local)) {
        if (error)
            *error = local;
        return false;
    }
    m_result = std::move(result);
    return true;
}

void Recordset::Close()
{
    m_result = ResultSet{};
    m_position = 0;
}

QVariant Recordset::Fields(int i) const
{
    if (Eof() || i < 0)
        return {};
    return m_result.rows.cell(m_position, i);
}
