/*
 * Holds the full result of one statement in memory and walks it with a 0-based cursor that Skip
 * keeps between -1 (Bof) and the row count (Eof). Field handles read the cell under that cursor
 * when FieldGet is called, not when they are made. Create discards whatever was held and runs
 * cSelect through oDataSource only when lOpen; rows() does the set, run and copy sequence in one
 * call.
 */
#include "Query.h"

#include "DataSource.h"
#include "ErrorDisplay.h"

Query::Query(QObject* owner) : QObject(owner) {}

bool Query::Create()
{
    m_result = ResultSet{};
    m_position = 0;
    // With lOpen false, Create succeeds with no rows, so RecCount is 0.
    if (!lOpen)
        return true;
    if (!oDataSource) {
        ErrorDisplay::show(DbError{QStringLiteral("No hay una fuente de datos para la consulta."), 0});
        return false;
    }
    ResultSet result;
    if (!oDataSource->run(cSelect, &result))
        return false;
    // Rows are kept only on success; a failure leaves the empty set assigned above.
    m_result = std::move(result);
    return true;
}

int Query::RecCount() const
{
    return int(m_result.rows.size());
}

RowArray Query::GetRows() const
{
    return RowArray(m_result.rows);
}

void Query::Close()
{
    m_result = ResultSet{};
    m_position = 0;
}

void Query::keepRows(const std::function<bool(const QVariantList&)>& keep)
{
    m_result.rows.removeIf([&](const QVariantList& row) { return !keep(row); });
    m_position = 0;
}

int Query::FieldCount() const
{
    return int(m_result.columns.size());
}

QString Query::FieldName(int i) const
{
    return i >= 1 && i <= m_result.columns.size() ? m_result.columns[i - 1] : QString();
}

void Query::GoTop()
{
    m_position = 0;
}

void Query::Skip(int n)
{
    // Example: with 3 rows at position 2, Skip(5) stops at 3 (Eof) and Skip(-9) stops at -1 (Bof).
    m_position = qBound(-1, m_position + n, int(m_result.rows.size()));
}

bool Query::Eof() const
{
    return m_position >= m_result.rows.size();
}

bool Query::Bof() const
{
    return m_position < 0;
}

Query::Field Query::oFieldByName(const QString& name) const
{
    for (int i = 0; i < m_result.columns.size(); ++i)
        if (m_result.columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return Field(this, i);
    return Field(this, -1);
}

Query::Field Query::oField(int i) const
{
    return Field(this, i >= 1 && i <= m_result.columns.size() ? i - 1 : -1);
}

QVariant Query::Field::FieldGet() const
{
    const auto& rows = m_query->m_result.rows;
    const int pos = m_query->m_position;
    // A cursor before the first row or past the last, or an unknown column, all read as null.
    if (m_index < 0 || pos < 0 || pos >= rows.size())
        return {};
    return rows.cell(pos, m_index);
}

RowArray Query::rows(DataSource* source, const QString& statement, const QString& process)
{
    Query q;
    q.oDataSource = source;
    q.cProcess = process;
    q.cSelect = statement;
    q.lOpen = true;
    q.Create();
    return q.RecCount() > 0 ? q.GetRows() : RowArray();
}
