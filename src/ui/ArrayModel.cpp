/*
 * Serves a row array to Qt views as a flat table: display text, a picture per row from each image
 * rule, alignment by value type, and the raw value under Qt::UserRole. Model rows and columns are
 * 0-based and are translated to the array's 1-based ones. New rows or new columns reset the model,
 * while appended batches and single cells use insert and dataChanged notifications, so views keep
 * their selection and scroll position.
 */
#include "ArrayModel.h"

#include "Icons.h"
#include "core/DisplayText.h"
#include "core/Values.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

ArrayModel::ArrayModel(QObject* parent) : QAbstractTableModel(parent) {}

void ArrayModel::setRows(const RowArray& rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void ArrayModel::appendRows(const RowStore& rows)
{
    appendRows(QList<RowStore>{rows});
}

void ArrayModel::appendRows(const QList<RowStore>& batches)
{
    qsizetype added = 0;
    for (const RowStore& b : batches)
        added += b.size();
    if (added == 0)
        return;
    const int from = m_rows.count();
    // The rows are announced before any batch is appended. For example, 100 rows and batches of 30
    // and 20 announce rows 100..149 in one insertion.
    beginInsertRows(QModelIndex(), from, from + int(added) - 1);
    for (const RowStore& b : batches)
        m_rows.appendRows(b);
    endInsertRows();
}

void ArrayModel::setValue(int row, int column, const QVariant& value)
{
    // A cell outside the array is ignored and emits nothing.
    if (row < 1 || row > m_rows.count() || column < 1 || column > m_rows.columnCount())
        return;
    m_rows.setAt(row, column, value);
    const QModelIndex cell = index(row - 1, column - 1);
    emit dataChanged(cell, cell);
}

void ArrayModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void ArrayModel::setImageRule(int column, ImageRule rule)
{
    const int c = column - 1;
    // An empty rule removes the column's picture; a set rule replaces any earlier one.
    if (rule)
        m_imageRules.insert(c, std::move(rule));
    else
        m_imageRules.remove(c);
    // Every row of that column is repainted, as long as the column exists and there are rows.
    if (rowCount() > 0 && c < columnCount())
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

bool ArrayModel::isImageColumn(int column0) const
{
    return m_imageRules.contains(column0);
}

QString ArrayModel::format(const QVariant& value, const QString& picture)
{
    // Null or invalid values show nothing.
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return DisplayText::date(value.toDate());
    case QMetaType::QDateTime:
        return DisplayText::dateTime(value.toDateTime());
    default:
        break;
    }
    if (!picture.isEmpty() && DisplayText::isNumber(value)) {
        const double d = value.toDouble();
        // A number under a picture is rounded to a whole number first; llround sends halves away
        // from zero, so 12.5 becomes 13 and -12.5 becomes -13.
        return Values::picture(qlonglong(std::llround(d)), picture).trimmed();
    }
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

QString ArrayModel::displayText(int row0, int column0) const
{
    if (isImageColumn(column0))
        return {};
    const QString picture = column0 < m_columns.size() ? m_columns[column0].picture : QString();
    return format(value(row0, column0), picture);
}

int ArrayModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.count();
}

int ArrayModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Without layout columns, the array's own column count is used.
    return m_columns.isEmpty() ? m_rows.columnCount() : int(m_columns.size());
}

QVariant ArrayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row();
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(r, c);
    case Qt::DecorationRole: {
        auto it = m_imageRules.constFind(c);
        if (it == m_imageRules.constEnd())
            return {};
        // The rule receives the 1-based row; an empty name means no picture.
        const QString name = (*it)(m_rows, r + 1);
        return name.isEmpty() ? QVariant() : QVariant(Icons::icon(name));
    }
    case Qt::TextAlignmentRole:
        // Numbers are right-aligned, everything else, empty cells included, left-aligned.
        if (DisplayText::isNumber(value(r, c)))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::UserRole:
        return value(r, c);
    default:
        return {};
    }
}

QVariant ArrayModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only layout columns have headers, so without columns every header is empty.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].header;
    if (role == Qt::ToolTipRole && !m_columns[section].toolTip.isEmpty())
        return m_columns[section].toolTip;
    return {};
}

Qt::ItemFlags ArrayModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
