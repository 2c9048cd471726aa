#pragma once

#include "core/RowArray.h"

#include <QAbstractTableModel>

#include <functional>

// One column of a grid as the layout gives it.
struct GridColumn
{
    QString header;
    int width = 80;
    // A picture of nines ("99999999"): whole numbers shown as that picture formats them.
    QString picture;
    bool hidden = false;
    QString toolTip;
};

// The table a grid shows: a row array, read in place (rows are never copied), and how each column
// displays. Rows and columns of the model count from 0; the row array's own from 1.
class ArrayModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The name of the picture for row `row` (1-based) of `rows`.
    using ImageRule = std::function<QString(const RowArray& rows, int row)>;

    explicit ArrayModel(QObject* parent = nullptr);

    void setRows(const RowArray& rows);
    // A batch of rows after the last (rows that arrive while a statement runs); rowsInserted follows.
    void appendRows(const RowStore& rows);
    void appendRows(const QList<RowStore>& batches); // one rowsInserted for them all
    // All rows are in: the room kept for more is given back.
    void squeezeRows() { m_rows.squeeze(); }
    const RowArray& rows() const { return m_rows; }
    // One cell (1-based) changed in place: the rows are not reset, so nothing moves.
    void setValue(int row, int column, const QVariant& value);

    // Without columns the grid shows every column of the array under an empty header.
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }

    // The column (1-based) shows a picture chosen per row instead of its text.
    void setImageRule(int column, ImageRule rule);
    bool isImageColumn(int column0) const;

    QVariant value(int row0, int column0) const { return m_rows.at(row0 + 1, column0 + 1); }
    // The text the cell shows (what the filter bar matches); empty for a picture column.
    QString displayText(int row0, int column0) const;
    // The text of a value shown under a picture (nines) or none.
    static QString format(const QVariant& value, const QString& picture);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    RowArray m_rows;
    QList<GridColumn> m_columns;
    QHash<int, ImageRule> m_imageRules; // by 0-based column
};
