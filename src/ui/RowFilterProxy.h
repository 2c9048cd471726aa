#pragma once

#include <QAbstractProxyModel>
#include <QList>
#include <QVector>

class ArrayModel;

// Filtering and sorting over an ArrayModel without copying its rows: the proxy holds row numbers only.
// The filter is one text per column, matched case-insensitively as "contains" against the cell's shown
// text; a row is shown when it matches every non-empty filter. The cells are read where the rows are
// held (ColumnScan), nothing prepared beforehand, so every keystroke costs one pass over the candidate
// rows; a keystroke that only extends the filters rescans just the rows still shown.
// Rows appended to the source are shown at the end as they come, neither sorted nor filtered, until
// refresh() (a grid filling while a statement runs sorts and filters once all its rows are in).
class RowFilterProxy : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit RowFilterProxy(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model) override;

    void setFilter(int column, const QString& text); // 0-based column
    QString filter(int column) const;
    bool hasFilter() const;

    // Sorts and filters every row again (after rows were appended in the order they came).
    void refresh();

    // column -1: the array's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Source rows (0-based) in the order shown.
    const QVector<int>& shownRows() const { return m_shown; }
    int sourceRow(int proxyRow) const;
    int proxyRow(int sourceRow) const; // -1 when not shown

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void sourceReset();
    void rowsAppended(int first, int last);
    void orderRows();
    void applyFilters(const QVector<int>& candidates);

    ArrayModel* m_model = nullptr;
    QVector<int> m_order; // every source row, in sort order
    QVector<int> m_shown; // the rows of m_order that pass the filters
    QVector<QString> m_filters;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    mutable QVector<int> m_reverse;
    mutable bool m_reverseValid = false;
};
