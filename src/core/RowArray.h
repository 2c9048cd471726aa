#pragma once

#include "RowStore.h"

// The rows of a result as callers read them: rows and columns both counted from 1. Copies share the
// rows; a row as a list is made when asked for.
class RowArray
{
public:
    RowArray() = default;
    explicit RowArray(const QList<QVariantList>& rows) : m_rows(rows) {}
    explicit RowArray(RowStore rows) : m_rows(std::move(rows)) {}
    RowArray(std::initializer_list<QVariantList> rows) : m_rows(rows) {}

    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int columnCount() const { return m_rows.isEmpty() ? 0 : m_rows.rowWidth(0); }

    // A null QVariant outside the array, as an empty cell reads.
    QVariant at(int row, int column) const { return m_rows.cell(row - 1, column - 1); }
    QVariantList row(int row) const { return m_rows.row(row - 1); } // 0-based inside the row

    QList<QVariantList> rows() const { return m_rows.toList(); }
    // One cell changed in place (copies made before keep the old value).
    void setAt(int row, int column, const QVariant& value) { m_rows.setCell(row - 1, column - 1, value); }
    const RowStore& store() const { return m_rows; }
    // Rows of a batch added at the end; squeeze() gives back the room kept for more once all are in.
    void appendRows(const RowStore& more) { m_rows.appendRows(more); }
    void squeeze() { m_rows.squeeze(); }

private:
    RowStore m_rows;
};
