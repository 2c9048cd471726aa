/*
 * Shows a row array in a table view through a filter proxy, with a filter header above and a
 * narrow record selector that marks the current row. The model holds the rows, the proxy filters
 * and sorts them, and the grid converts between proxy rows and the 1-based array rows its callers
 * use. Across a proxy reset, m_keepRow carries the current array row from modelAboutToBeReset to
 * restoreCurrent. While m_silent is set, the program's own moves of the current index do not emit
 * currentRowChanged. Batch filling runs beginFill, then appendRows any number of times, then
 * endFill.
 */
#include "ArrayGrid.h"

#include "Controls.h"
#include "FilterHeader.h"
#include "RowFilterProxy.h"

#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The narrow column before the rows: marks the current row.
class RecordSelector : public QHeaderView
{
public:
    explicit RecordSelector(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsClickable(false);
    }
    // Set by currentMoved to the current proxy row, or -1 for none; paintEvent draws nothing when
    // it lies outside 0..count()-1.
    int markedRow = -1; // proxy row

protected:
    // The mark goes on after the sections: the style may leave the section's painter unusable.
    void paintEvent(QPaintEvent* event) override
    {
        QHeaderView::paintEvent(event);
        if (markedRow < 0 || markedRow >= count())
            return;
        // The row's band across the whole selector width, in viewport coordinates; an update that
        // misses it leaves the mark alone.
        const QRectF rect(0, sectionViewportPosition(markedRow), viewport()->width(), sectionSize(markedRow));
        if (!rect.intersects(QRectF(event->rect())))
            return;
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::WindowText));
        const QPointF c = rect.center();
        // A quarter of the band's shorter side. For example, a 15-wide, 22-high band gives s =
        // 3.75, so the triangle runs from c.x - 2.6 to c.x + 3.75 and is 7.5 high, pointing right.
        const qreal s = qMin(rect.width(), rect.height()) / 4.0;
        const QPointF tip[3] = {
            {c.x() - s * 0.7, c.y() - s}, {c.x() - s * 0.7, c.y() + s}, {c.x() + s, c.y()}};
        painter.drawPolygon(tip, 3);
    }
};

// Picture columns: the picture centred, no text.
class CenteredImageDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The style draws the item without icon, decoration flag or text, so only its background
        // and selection show; the icon is painted afterwards by hand.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QIcon icon = opt.icon;
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        opt.text.clear();
        const QWidget* w = opt.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        if (icon.isNull())
            return;
        // 2 pixels less than the row height, capped at 20: a 24-high row gives 20, a 16-high row
        // gives 14. The +1 moves the square one pixel right and down.
        const int side = qMin(opt.rect.height() - 2, 20);
        const QRect target(opt.rect.center().x() - side / 2 + 1, opt.rect.center().y() - side / 2 + 1, side,
                           side);
        icon.paint(painter, target);
    }
};

ArrayGrid::ArrayGrid(QWidget* parent, const QString& name, const QRect& bounds)
    : QTableView(parent), m_model(new ArrayModel(this)), m_proxy(new RowFilterProxy(this)),
      m_header(new FilterHeader(this)), m_selector(new RecordSelector(this))
{
    Controls::place(this, name, bounds);
    m_proxy->setSourceModel(m_model);
    // The view only ever shows the proxy, so every view row is a proxy row, and sourceRow maps it
    // back to the array.
    setHorizontalHeader(m_header);
    setVerticalHeader(m_selector);
    setModel(m_proxy);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    m_header->setHighlightSections(false);
    // The selector starts hidden; setRowHeight then sizes its sections from the font.
    setRecordSelector(false);
    setRowHeight();

    // The current array row is remembered only while m_keepRow is non-negative. SetArray sets it
    // to -1 first, so a new array lands on the first shown row instead.
    connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (m_keepRow >= 0)
            m_keepRow = currentRow();
    });
    // After every reset the hidden flags, widths and editor states go back onto the header's
    // sections, and a current row is chosen again.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        restoreCurrent();
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &ArrayGrid::currentMoved);
    connect(m_header, &FilterHeader::filterEdited, this,
            [this](int column, const QString& text) { m_proxy->setFilter(column, text); });
    // Widths the user drags are kept per column, so they survive resets. Widths set by
    // applyColumns itself (m_applying) are not kept, nor is a size of 0.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!m_applying && column < m_widths.size() && size > 0)
            m_widths[column] = size;
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // Reported 1-based, like the array; when the proxy maps the row below 0, nothing is
        // emitted.
        const int row = m_proxy->sourceRow(index.row());
        if (row >= 0)
            emit cellDoubleClicked(row + 1, index.column() + 1);
    });
}

ArrayGrid::~ArrayGrid() = default;

void ArrayGrid::setColumns(const QList<GridColumn>& columns)
{
    // The widths come from the layout again, which drops any the user dragged.
    m_widths.clear();
    for (const GridColumn& c : columns)
        m_widths.append(c.width);
    // A value of 0 keeps the current row across the model reset below, and m_silent keeps that
    // reset and the clearing of filters from announcing a row change.
    m_keepRow = 0;
    m_silent = true;
    m_model->setColumns(columns);
    // New columns start unfiltered.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_proxy->setFilter(c, QString());
    m_header->clearEditors();
    m_silent = false;
    // Run after clearEditors, so each column's editor is enabled anew according to whether it is a
    // picture column.
    applyColumns();
}

QList<GridColumn> ArrayGrid::columns() const
{
    return m_model->columns();
}

void ArrayGrid::applyColumns()
{
    m_applying = true;
    const QList<GridColumn>& cols = m_model->columns();
    for (int c = 0; c < cols.size(); ++c) {
        setColumnHidden(c, cols[c].hidden);
        setColumnWidth(c, c < m_widths.size() ? m_widths[c] : cols[c].width);
        m_header->setEditorEnabled(c, !m_model->isImageColumn(c));
    }
    m_applying = false;
}

void ArrayGrid::SetArray(const RowArray& rows)
{
    // With -1, the reset does not remember the row, and restoreCurrent falls back to proxy row 0.
    m_keepRow = -1; // the first row, whatever was current
    m_silent = true;
    m_model->setRows(rows);
    m_silent = false;
    m_keepRow = 0;
    // The row now current becomes the one to compare against, so this change is never announced
    // but the next real move is.
    m_lastRow = currentRow();
}

namespace {

// The arrays of a large result come from the heap, which keeps what is freed for later: the rows let
// go of, and the room the arrays grew into before they were squeezed, go back to the system now.
void giveMemoryBack()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

void ArrayGrid::beginFill(bool keepUntilRows)
{
    // Without keepUntilRows the old rows go at once. With it they stay, and m_emptyOnRows makes
    // the first non-empty batch clear them.
    if (!keepUntilRows) {
        SetArray(RowArray());
        giveMemoryBack();
    }
    m_emptyOnRows = keepUntilRows;
    m_filling = true;
    m_header->setEnabled(false);
}

void ArrayGrid::appendRows(const RowStore& rows)
{
    appendRows(QList<RowStore>{rows});
}

void ArrayGrid::appendRows(const QList<RowStore>& batches)
{
    // An empty list, or only empty batches, changes nothing, so kept rows stay when a statement
    // finds none.
    if (std::all_of(batches.begin(), batches.end(), [](const RowStore& b) { return b.isEmpty(); }))
        return;
    // std::exchange clears the flag while testing it, so only the first non-empty batch clears the
    // old rows.
    if (std::exchange(m_emptyOnRows, false)) {
        SetArray(RowArray());
        giveMemoryBack();
    }
    // Tested before the append: true when no row was current, as after the clearing above.
    const bool first = !currentIndex().isValid();
    m_model->appendRows(batches);
    if (first) {
        // The first row shown becomes the current one, as SetArray makes it, without a signal.
        m_keepRow = -1;
        m_silent = true;
        restoreCurrent();
        m_silent = false;
        m_keepRow = 0;
        m_lastRow = currentRow();
    }
}

void ArrayGrid::endFill()
{
    // A second call, or one without beginFill, does nothing.
    if (!m_filling)
        return;
    m_filling = false;
    m_emptyOnRows = false;
    m_model->squeezeRows();
    giveMemoryBack();
    m_header->setEnabled(true);
    // Silenced so that any move of the current row caused by the proxy's refresh is not announced;
    // m_lastRow then takes the row it lands on.
    m_silent = true;
    m_proxy->refresh();
    m_silent = false;
    m_lastRow = currentRow();
}

void ArrayGrid::setValue(int row, int column, const QVariant& value)
{
    m_model->setValue(row, column, value);
}

const RowArray& ArrayGrid::array() const
{
    return m_model->rows();
}

QVariant ArrayGrid::GetValue(int column) const
{
    const int row = currentRow();
    // Row 0 means there is no current row and gives a null QVariant. Otherwise the row and column
    // are 1-based, as RowArray::at takes them.
    return row > 0 ? m_model->rows().at(row, column) : QVariant();
}

int ArrayGrid::currentRow() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return 0;
    return m_proxy->sourceRow(current.row()) + 1;
}

void ArrayGrid::setCurrentRow(int row)
{
    // A row the proxy has no place for maps below 0, and the current row is left as it was.
    const int proxyRow = m_proxy->proxyRow(row - 1);
    if (proxyRow < 0)
        return;
    int column = 0;
    // Takes the first column that is not hidden, or the last column when all before it are hidden.
    while (column < m_proxy->columnCount() - 1 && isColumnHidden(column))
        ++column;
    m_silent = true;
    setCurrentIndex(m_proxy->index(proxyRow, column));
    scrollTo(currentIndex());
    m_silent = false;
    m_lastRow = currentRow();
}

void ArrayGrid::restoreCurrent()
{
    // For example, m_keepRow 5 looks for array row 5 (source row 4). If that row is filtered out,
    // or m_keepRow is 0 or -1, the first shown row is used; with no rows shown, the current index
    // is cleared.
    const int wanted = m_keepRow > 0 ? m_proxy->proxyRow(m_keepRow - 1) : -1;
    const int proxyRow = wanted >= 0 ? wanted : (m_proxy->rowCount() > 0 ? 0 : -1);
    // Saved and put back rather than cleared, because callers such as appendRows and setColumns
    // are already silent.
    const bool wasSilent = m_silent;
    m_silent = true;
    if (proxyRow >= 0) {
        int column = 0;
        while (column < m_proxy->columnCount() - 1 && isColumnHidden(column))
            ++column;
        setCurrentIndex(m_proxy->index(proxyRow, column));
        scrollTo(currentIndex());
    } else {
        selectionModel()->clearCurrentIndex();
    }
    m_silent = wasSilent;
    // Called directly as well, so the selector mark and the announcement follow even when setting
    // the current index emitted nothing.
    currentMoved();
}

void ArrayGrid::currentMoved()
{
    // The mark follows every move, silent ones too.
    m_selector->markedRow = currentIndex().isValid() ? currentIndex().row() : -1;
    m_selector->viewport()->update();
    if (m_silent)
        return;
    const int row = currentRow();
    // Only a change of array row is announced: moving to another column of the same row, or back
    // to m_lastRow, stays quiet.
    if (row == m_lastRow)
        return;
    m_lastRow = row;
    emit currentRowChanged(row);
}

int ArrayGrid::shownCount() const
{
    return m_proxy->rowCount();
}

void ArrayGrid::setMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QList<int> ArrayGrid::selectedRows() const
{
    QList<int> proxyRows;
    // Qt's selectedRows lists the rows the selection covers whole, in no set order; sorting the
    // proxy rows gives the order shown.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        proxyRows.append(index.row());
    std::sort(proxyRows.begin(), proxyRows.end());
    QList<int> rows;
    for (int r : proxyRows)
        rows.append(m_proxy->sourceRow(r) + 1);
    // With nothing selected, the current row stands alone; with neither, the list is empty.
    if (rows.isEmpty() && currentRow() > 0)
        rows.append(currentRow());
    return rows;
}

QList<int> ArrayGrid::shownRows() const
{
    QList<int> rows;
    rows.reserve(m_proxy->shownRows().size());
    for (int r : m_proxy->shownRows())
        rows.append(r + 1);
    return rows;
}

RowArray ArrayGrid::shownArray() const
{
    QList<QVariantList> rows;
    rows.reserve(m_proxy->shownRows().size());
    const RowArray& all = m_model->rows();
    for (int r : m_proxy->shownRows())
        rows.append(all.row(r + 1));
    return RowArray(std::move(rows));
}

void ArrayGrid::setImageRule(int column, ArrayModel::ImageRule rule)
{
    // Tested before the rule is moved into the model, after which `rule` can no longer be relied
    // on.
    const bool on = bool(rule);
    m_model->setImageRule(column, std::move(rule));
    if (on) {
        // The view's columns are 0-based, while the rule's column is 1-based.
        setItemDelegateForColumn(column - 1, new CenteredImageDelegate(this));
    } else if (QAbstractItemDelegate* d = itemDelegateForColumn(column - 1)) {
        setItemDelegateForColumn(column - 1, nullptr);
        // Deleted later, not at once, since the view may still be using it during the current
        // event.
        d->deleteLater();
    }
    // Picture columns show no text, so their filter editor is disabled.
    m_header->setEditorEnabled(column - 1, !on);
}

void ArrayGrid::setFilterBar(bool on)
{
    m_header->setFilterBar(on);
    updateGeometries();
}

bool ArrayGrid::hasFilterBar() const
{
    return m_header->hasFilterBar();
}

QLineEdit* ArrayGrid::filterEditor(int column) const
{
    return m_header->editor(column - 1);
}

void ArrayGrid::setFilterText(int column, const QString& text)
{
    if (QLineEdit* e = filterEditor(column))
        e->setText(text);
    else
        m_proxy->setFilter(column - 1, text);
}

void ArrayGrid::setSortable(bool on)
{
    if (on && !isSortingEnabled())
        m_header->setSortIndicator(-1, Qt::AscendingOrder); // no sort until a header is clicked
    setSortingEnabled(on);
}

void ArrayGrid::sortBy(int column, Qt::SortOrder order)
{
    if (isSortingEnabled())
        m_header->setSortIndicator(column - 1, order); // sorts through the view
    else
        m_proxy->sort(column - 1, order);
}

void ArrayGrid::setRecordSelector(bool on, int width)
{
    m_selector->setVisible(on);
    if (on) {
        m_selector->setFixedWidth(width);
        // A minimum of 1 lets the row height from setRowHeight take effect even below the style's
        // own minimum.
        m_selector->setMinimumSectionSize(1);
    }
}

void ArrayGrid::setAlternateRowColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::AlternateBase, color);
    setPalette(p);
    // An invalid colour turns alternating rows off.
    setAlternatingRowColors(color.isValid());
}

void ArrayGrid::setHeaderHeight(int height)
{
    m_header->setLabelHeight(height);
    updateGeometries();
}

void ArrayGrid::setColumnsResizable(bool on)
{
    m_header->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void ArrayGrid::setRowHeight()
{
    // Rows are the font height plus 6 pixels: a 16-pixel font height gives 22-pixel rows.
    // changeEvent recomputes this on each font change.
    const int h = fontMetrics().height() + 6;
    m_selector->setMinimumSectionSize(1);
    m_selector->setDefaultSectionSize(h);
}

void ArrayGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        setRowHeight();
}
