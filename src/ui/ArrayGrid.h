#pragma once

#include "ArrayModel.h"

#include <QTableView>

class FilterHeader;
class QLineEdit;
class RecordSelector;
class RowFilterProxy;

// A grid over a row array: column headers, widths, pictures, hidden columns, picture columns chosen per
// row, a filter bar, sorting by a click on a header, a record selector, tinted alternate rows.
// Rows and columns are counted from 1, as in the row array.
class ArrayGrid : public QTableView
{
    Q_OBJECT
public:
    ArrayGrid(QWidget* parent, const QString& name, const QRect& bounds);
    ~ArrayGrid() override;

    void setColumns(const QList<GridColumn>& columns);
    QList<GridColumn> columns() const;

    // Rows that arrive in batches while a statement runs: beginFill empties the grid (its rows released
    // and their memory given back to the system), appendRows adds each batch at the end, shown as it
    // comes, and endFill sorts and filters them all as the user left the grid. Meanwhile the header
    // (the filter bar, sorting by a click) does not answer. With `keepUntilRows` the rows shown stay
    // until the first new ones come (a statement that finds none leaves them).
    void beginFill(bool keepUntilRows = false);
    void appendRows(const RowStore& rows);
    void appendRows(const QList<RowStore>& batches); // one insertion for them all
    void endFill();
    bool isFilling() const { return m_filling; }

    // New rows; the first row shown becomes the current one. The filters and the sort stay as the user
    // left them. No currentRowChanged: the program changed the rows, not the user.
    void SetArray(const RowArray& rows);
    const RowArray& array() const;
    // One cell changed in place (a mark toggled): the order shown, the current row and the scroll
    // position stay; the rows are not sorted or filtered again until the user asks.
    void setValue(int row, int column, const QVariant& value);

    // The current row's value in `column`; null without a current row.
    QVariant GetValue(int column) const;
    int currentRow() const; // row of the array, 0 when none
    void setCurrentRow(int row);

    // Several rows may be selected (Ctrl and Shift with a click); the current row stays one row.
    void setMultiSelect(bool on);
    // The selected rows that are shown, in the order shown; the current row alone when none is selected.
    QList<int> selectedRows() const;

    // The rows shown after filtering, in the order shown.
    int shownCount() const;
    QList<int> shownRows() const;
    RowArray shownArray() const;

    // The column shows the picture `rule` names for each row (no text).
    void setImageRule(int column, ArrayModel::ImageRule rule);

    void setFilterBar(bool on);
    bool hasFilterBar() const;
    QLineEdit* filterEditor(int column) const;
    void setFilterText(int column, const QString& text); // as if typed into the filter bar

    void setSortable(bool on);
    void sortBy(int column, Qt::SortOrder order = Qt::AscendingOrder); // column 0: the array's order

    void setRecordSelector(bool on, int width = 15);
    void setAlternateRowColor(const QColor& color);
    void setHeaderHeight(int height);
    void setColumnsResizable(bool on);

    ArrayModel* arrayModel() const { return m_model; }
    RowFilterProxy* proxy() const { return m_proxy; }

signals:
    // The user moved to another row (also by filtering or sorting); 0 when no row is left.
    void currentRowChanged(int row);
    void cellDoubleClicked(int row, int column);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColumns();
    void restoreCurrent();
    void currentMoved();
    void setRowHeight();

    ArrayModel* m_model;
    RowFilterProxy* m_proxy;
    FilterHeader* m_header;
    RecordSelector* m_selector;
    QList<int> m_widths; // as shown: the user may resize columns
    int m_keepRow = 0;   // array row to stay on across a reset (0-based + 1; 0: the first)
    int m_lastRow = 0;   // last row announced
    bool m_silent = false;
    bool m_applying = false;
    bool m_filling = false;
    bool m_emptyOnRows = false; // filling, the former rows still shown until new ones come
};
