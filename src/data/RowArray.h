#pragma once

#include <QList>
#include <QVariant>

// The rows of a result as callers read them: rows and columns both counted from 1.
class RowArray
{
public:
    RowArray() = default;
    explicit RowArray(QList<QVariantList> rows) : m_rows(std::move(rows)) {}

    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int columnCount() const { return m_rows.isEmpty() ? 0 : int(m_rows.first().size()); }

    // A null QVariant outside the array, as an empty cell reads.
    QVariant at(int row, int column) const
    {
        if (row < 1 || row > m_rows.size())
            return {};
        const QVariantList& r = m_rows[row - 1];
        return column >= 1 && column <= r.size() ? r[column - 1] : QVariant();
    }
    const QVariantList& row(int row) const { return m_rows[row - 1]; } // 0-based inside the row

    const QList<QVariantList>& rows() const { return m_rows; }

private:
    QList<QVariantList> m_rows;
};
