#pragma once

#include "core/RowStore.h"

#include <QStringList>
#include <QVariant>

#include <functional>

// The rows of one statement, fully fetched. Values are typed: qlonglong, double, QString, QDate,
// QDateTime, or a null QVariant.
struct ResultSet
{
    QStringList columns; // empty when the statement returned no row set
    RowStore rows;       // 0-based here; RowArray gives the 1-based view callers use
    qint64 rowsAffected = -1;

    bool hasColumns() const { return !columns.isEmpty(); }
};

// Takes the rows of a result one at a time as the engine produces them, instead of a ResultSet keeping
// them all: `columns` once before the first row, then `row` for each. When `rows` is set, the rows
// come to it in batches instead (an engine that can: the embedded one), without a QVariant per cell.
struct RowSink
{
    std::function<void(const QStringList&)> columns;
    std::function<void(const QVariantList&)> row;
    std::function<void(const RowStore&)> rows = {};
};
