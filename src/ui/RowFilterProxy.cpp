#include "RowFilterProxy.h"

#include "ArrayModel.h"
#include "core/DisplayText.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <limits>
#include <numeric>

RowFilterProxy::RowFilterProxy(QObject* parent) : QAbstractProxyModel(parent) {}

void RowFilterProxy::setSourceModel(QAbstractItemModel* model)
{
    beginResetModel();
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = qobject_cast<ArrayModel*>(model);
    Q_ASSERT_X(m_model || !model, "RowFilterProxy", "works over an ArrayModel");
    QAbstractProxyModel::setSourceModel(m_model);
    if (m_model) {
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
            sourceReset();
            endResetModel();
        });
        connect(m_model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    // A cell or a whole column changed in place (a mark toggled, a picture rule set): no
                    // row moves, nor is sorted or filtered again, until the user asks.
                    for (int c = from.column(); c <= to.column(); ++c)
                        m_texts.remove(c);
                    if (m_shown.isEmpty())
                        return;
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
    m_texts.clear();
    m_filters.resize(m_model ? m_model->columnCount() : 0);
    if (m_sortColumn >= int(m_filters.size()))
        m_sortColumn = -1;
    orderRows();
    applyFilters(m_order);
}

void RowFilterProxy::rowsAppended(int first, int last)
{
    // ArrayModel only appends: the new rows follow every row there is.
    m_texts.clear();
    m_reverseValid = false;
    const int at = int(m_shown.size());
    beginInsertRows(QModelIndex(), at, at + last - first);
    for (int r = first; r <= last; ++r) {
        m_order.append(r);
        m_shown.append(r);
    }
    endInsertRows();
}

void RowFilterProxy::refresh()
{
    beginResetModel();
    sourceReset();
    endResetModel();
}

const RowFilterProxy::ColumnText& RowFilterProxy::columnText(int column) const
{
    auto it = m_texts.find(column);
    if (it != m_texts.end())
        return *it;
    ColumnText ct;
    const int rows = m_model->rowCount();
    ct.start.reserve(rows + 1);
    ct.text.reserve(qsizetype(rows) * 12);
    for (int r = 0; r < rows; ++r) {
        ct.start.append(ct.text.size());
        ct.text.append(m_model->displayText(r, column));
    }
    ct.start.append(ct.text.size());
    ct.text = std::move(ct.text).toCaseFolded(); // same length: folding keeps one unit per unit here
    if (ct.text.size() != ct.start.last()) {
        // A few characters fold to several (ß -> ss): fold row by row instead.
        ct.text.clear();
        for (int r = 0; r < rows; ++r) {
            ct.start[r] = ct.text.size();
            ct.text.append(m_model->displayText(r, column).toCaseFolded());
        }
        ct.start[rows] = ct.text.size();
    }
    return *m_texts.insert(column, std::move(ct));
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
    struct Active
    {
        const ColumnText* text;
        QStringView needle;
    };
    QVector<Active> active;
    for (int c = 0; c < m_filters.size(); ++c)
        if (!m_filters[c].isEmpty())
            active.append(Active{&columnText(c), QStringView(m_filters[c])});
    if (active.isEmpty()) {
        m_shown = candidates;
        return;
    }
    QVector<int> shown;
    shown.reserve(candidates.size());
    for (int row : candidates) {
        bool ok = true;
        for (const Active& a : active) {
            const qsizetype from = a.text->start[row];
            const QStringView cell = QStringView(a.text->text).mid(from, a.text->start[row + 1] - from);
            if (!cell.contains(a.needle)) {
                ok = false;
                break;
            }
        }
        if (ok)
            shown.append(row);
    }
    m_shown = std::move(shown);
}

void RowFilterProxy::sort(int column, Qt::SortOrder order)
{
    beginResetModel();
    m_sortColumn = m_model && column >= 0 && column < m_model->columnCount() ? column : -1;
    m_sortOrder = order;
    orderRows();
    applyFilters(m_order);
    endResetModel();
}

namespace {
enum class KeyKind { Number, Moment, Text };

KeyKind kindOf(const ArrayModel& model, int column)
{
    bool numbers = true;
    bool moments = true;
    bool any = false;
    const RowArray& rows = model.rows();
    for (int r = 1; r <= rows.count() && (numbers || moments); ++r) {
        const QVariant v = rows.at(r, column + 1);
        if (v.isNull())
            continue;
        any = true;
        const int t = v.typeId();
        const bool isMoment = t == QMetaType::QDate || t == QMetaType::QDateTime;
        numbers = numbers && DisplayText::isNumber(v);
        moments = moments && isMoment;
    }
    if (!any || (!numbers && !moments))
        return KeyKind::Text;
    return numbers ? KeyKind::Number : KeyKind::Moment;
}
} // namespace

void RowFilterProxy::orderRows()
{
    const int rows = m_model ? m_model->rowCount() : 0;
    m_order.resize(rows);
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_sortColumn < 0 || rows < 2)
        return;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    const int column = m_sortColumn;
    switch (kindOf(*m_model, column)) {
    case KeyKind::Number:
    case KeyKind::Moment: {
        // Empty cells sort before every value.
        QVector<double> keys(rows);
        for (int r = 0; r < rows; ++r) {
            const QVariant v = m_model->value(r, column);
            if (v.isNull())
                keys[r] = -std::numeric_limits<double>::infinity();
            else if (v.typeId() == QMetaType::QDate)
                keys[r] = double(v.toDate().toJulianDay()) * 86400.0;
            else if (v.typeId() == QMetaType::QDateTime)
                keys[r] = double(v.toDateTime().date().toJulianDay()) * 86400.0 +
                          v.toDateTime().time().msecsSinceStartOfDay() / 1000.0;
            else
                keys[r] = v.toDouble();
        }
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](int a, int b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
        break;
    }
    case KeyKind::Text: {
        if (m_model->isImageColumn(column)) {
            // A picture shows no text: its rows sort by the value it pictures (a mark), so that rows
            // showing the same picture come together.
            QVector<QString> keys(rows);
            for (int r = 0; r < rows; ++r)
                keys[r] = m_model->value(r, column).toString();
            std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
                return descending ? keys[b] < keys[a] : keys[a] < keys[b];
            });
            break;
        }
        const ColumnText& ct = columnText(column);
        auto cell = [&ct](int r) {
            return QStringView(ct.text).mid(ct.start[r], ct.start[r + 1] - ct.start[r]);
        };
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            return descending ? cell(b).compare(cell(a)) < 0 : cell(a).compare(cell(b)) < 0;
        });
        break;
    }
    }
}

int RowFilterProxy::sourceRow(int proxyRow) const
{
    return proxyRow >= 0 && proxyRow < m_shown.size() ? m_shown[proxyRow] : -1;
}

int RowFilterProxy::proxyRow(int sourceRow) const
{
    if (!m_reverseValid) {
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
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    if (!m_model || orientation != Qt::Horizontal)
        return {};
    return m_model->headerData(section, orientation, role);
}
