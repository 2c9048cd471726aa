/*
 * Exposes an ArrayModel's rows through two index lists: m_order holds every source row in sort
 * order, and m_shown holds those that pass the filters. A lazily rebuilt reverse map answers
 * source-to-proxy lookups. Source resets, sort() and refresh() rebuild both lists from scratch,
 * setFilter() rebuilds m_shown, and appended rows are added unsorted. Every path that changes
 * m_shown also marks the reverse map stale.
 */
#include "RowFilterProxy.h"

#include "ArrayModel.h"
#include "ColumnScan.h"

#include <algorithm>
#include <numeric>
#include <vector>

RowFilterProxy::RowFilterProxy(QObject* parent) : QAbstractProxyModel(parent) {}

void RowFilterProxy::setSourceModel(QAbstractItemModel* model)
{
    beginResetModel();
    // Drops every connection from the previous source to this proxy before taking the new one.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = qobject_cast<ArrayModel*>(model);
    Q_ASSERT_X(m_model || !model, "RowFilterProxy", "works over an ArrayModel");
    QAbstractProxyModel::setSourceModel(m_model);
    if (m_model) {
        // The source's reset is bracketed so that views see one reset of the proxy, with the lists
        // rebuilt in between.
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
            sourceReset();
            endResetModel();
        });
        connect(m_model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    // A cell or a whole column changed in place (a mark toggled, a picture rule set): no
                    // row moves, nor is sorted or filtered again, until the user asks.
                    if (m_shown.isEmpty())
                        return;
                    // For a single-row change, this is the proxy row it maps to. The value -1
                    // marks a multi-row change, which is emitted as every shown row in the changed
                    // columns: for example, source rows 2 to 9 with 5 rows shown becomes proxy
                    // rows 0 to 4.
                    const int shownAt = from.row() == to.row() ? proxyRow(from.row()) : -1;
                    if (from.row() == to.row() && shownAt < 0)
                        return;
                    emit dataChanged(index(shownAt < 0 ? 0 : shownAt, from.column()),
                                     index(shownAt < 0 ? int(m_shown.size()) - 1 : shownAt, to.column()));
                });
        connect(m_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { rowsAppended(first, last); });
        connect(m_model, &QAbstractItemModel::headerDataChanged, this,
                &QAbstractItemModel::headerDataChanged);
    }
    sourceReset();
    endResetModel();
}

void RowFilterProxy::sourceReset()
{
    // Filters follow the column count, and a sort column beyond it falls back to source order.
    m_filters.resize(m_model ? m_model->columnCount() : 0);
    if (m_sortColumn >= int(m_filters.size()))
        m_sortColumn = -1;
    orderRows();
    applyFilters(m_order);
}

void RowFilterProxy::rowsAppended(int first, int last)
{
    // ArrayModel only appends: the new rows follow every row there is.
    m_reverseValid = false;
    // Example: with 5 rows shown, appended source rows 10 to 12 become proxy rows 5 to 7, and 10,
    // 11, 12 are added to both m_order and m_shown.
    const int at = int(m_shown.size());
    beginInsertRows(QModelIndex(), at, at + last - first);
    const qsizetype orderAt = m_order.size();
    m_order.resize(orderAt + (last - first + 1));
    std::iota(m_order.begin() + orderAt, m_order.end(), first);
    m_shown.resize(at + (last - first + 1));
    std::iota(m_shown.begin() + at, m_shown.end(), first);
    endInsertRows();
}

void RowFilterProxy::refresh()
{
    beginResetModel();
    sourceReset();
    endResetModel();
}

void RowFilterProxy::setFilter(int column, const QString& text)
{
    if (column < 0 || column >= m_filters.size())
        return;
    const QString folded = text.toCaseFolded();
    if (folded == m_filters[column])
        return;
    // A filter that only grew keeps a subset of the rows shown now.
    const bool narrowing = folded.contains(m_filters[column]);
    beginResetModel();
    m_filters[column] = folded;
    if (narrowing)
        applyFilters(QVector<int>(m_shown));
    else
        applyFilters(m_order);
    endResetModel();
}

QString RowFilterProxy::filter(int column) const
{
    return m_filters.value(column);
}

bool RowFilterProxy::hasFilter() const
{
    return std::any_of(m_filters.begin(), m_filters.end(), [](const QString& f) { return !f.isEmpty(); });
}

void RowFilterProxy::applyFilters(const QVector<int>& candidates)
{
    m_reverseValid = false;
    std::vector<ColumnFilter> active;
    for (int c = 0; c < m_filters.size(); ++c)
        if (!m_filters[c].isEmpty())
            active.emplace_back(*m_model, c, m_filters[c]);
    // With every filter empty, the candidates are shown unchanged and no cell is read.
    if (active.empty()) {
        m_shown = candidates;
        return;
    }
    QVector<int> shown;
    shown.reserve(candidates.size());
    for (int row : candidates)
        if (std::all_of(active.begin(), active.end(), [row](ColumnFilter& f) { return f.matches(row); }))
            shown.append(row);
    m_shown = std::move(shown);
}

void RowFilterProxy::sort(int column, Qt::SortOrder order)
{
    beginResetModel();
    // Any column outside the source's range, or having no source, falls back to -1, the source's
    // own order.
    m_sortColumn = m_model && column >= 0 && column < m_model->columnCount() ? column : -1;
    m_sortOrder = order;
    orderRows();
    applyFilters(m_order);
    endResetModel();
}

void RowFilterProxy::orderRows()
{
    const int rows = m_model ? m_model->rowCount() : 0;
    m_order.resize(rows);
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_sortColumn >= 0)
        ColumnSort::sort(*m_model, m_sortColumn, m_sortOrder == Qt::DescendingOrder, m_order);
}

int RowFilterProxy::sourceRow(int proxyRow) const
{
    return proxyRow >= 0 && proxyRow < m_shown.size() ? m_shown[proxyRow] : -1;
}

int RowFilterProxy::proxyRow(int sourceRow) const
{
    if (!m_reverseValid) {
        // Rebuilt only when stale. Every source row maps to -1 except those shown: for example,
        // m_shown [4, 1] gives m_reverse[4] = 0 and m_reverse[1] = 1.
        m_reverse.fill(-1, m_model ? m_model->rowCount() : 0);
        for (int i = 0; i < m_shown.size(); ++i)
            m_reverse[m_shown[i]] = i;
        m_reverseValid = true;
    }
    return sourceRow >= 0 && sourceRow < m_reverse.size() ? m_reverse[sourceRow] : -1;
}

QModelIndex RowFilterProxy::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!m_model || !proxyIndex.isValid())
        return {};
    const int row = sourceRow(proxyIndex.row());
    return row < 0 ? QModelIndex() : m_model->index(row, proxyIndex.column());
}

QModelIndex RowFilterProxy::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const int row = proxyRow(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QModelIndex RowFilterProxy::index(int row, int column, const QModelIndex& parent) const
{
    // Flat list: any valid parent, or a row or column out of range, yields an invalid index.
    if (parent.isValid() || row < 0 || row >= m_shown.size() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex RowFilterProxy::parent(const QModelIndex&) const
{
    return {};
}

int RowFilterProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int RowFilterProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_model ? 0 : m_model->columnCount();
}

QVariant RowFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Answered before the source is checked, so the first click on any horizontal header sorts
    // ascending.
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    if (!m_model || orientation != Qt::Horizontal)
        return {};
    return m_model->headerData(section, orientation, role);
}
