/*
 * Adds a row of per-column QLineEdit filters below a horizontal header's labels, placed in a
 * bottom viewport margin. A change in section count and setFilterBar rebuild the editors through
 * syncEditors, while resizes, scrolling of the parent table and geometry updates reposition them.
 * Each editor's edits come out as filterEdited with its column. Per-column disabled flags live in
 * m_disabled, apart from the editors, so they survive a rebuild.
 */
#include "FilterHeader.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

FilterHeader::FilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setDefaultAlignment(Qt::AlignCenter);
    connect(this, &QHeaderView::sectionResized, this, &FilterHeader::positionEditors);
    connect(this, &QHeaderView::sectionCountChanged, this, &FilterHeader::syncEditors);
    // Only a QTableView parent gets scroll tracking; with another parent the editors move only on
    // resizes or geometry updates.
    if (auto* view = qobject_cast<QTableView*>(parent))
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FilterHeader::positionEditors);
}

void FilterHeader::setFilterBar(bool on)
{
    if (on == m_filterBar)
        return;
    m_filterBar = on;
    syncEditors();
    updateGeometries();
}

void FilterHeader::setLabelHeight(int height)
{
    m_labelHeight = height;
    updateGeometries();
}

QLineEdit* FilterHeader::editor(int column) const
{
    return column >= 0 && column < m_editors.size() ? m_editors[column] : nullptr;
}

void FilterHeader::setEditorEnabled(int column, bool on)
{
    // Grows the flag list to reach the column even before any editor exists (column 3 on an empty
    // list appends four false entries), so the setting applies when the editors are built later.
    while (m_disabled.size() <= column)
        m_disabled.append(false);
    m_disabled[column] = !on;
    if (QLineEdit* e = editor(column))
        e->setEnabled(on);
}

void FilterHeader::clearEditors()
{
    for (QLineEdit* e : std::as_const(m_editors))
        e->clear();
}

int FilterHeader::labelHeight() const
{
    // Zero or a negative height falls back to the base header's own height.
    return m_labelHeight > 0 ? m_labelHeight : QHeaderView::sizeHint().height();
}

int FilterHeader::editorHeight() const
{
    return fontMetrics().height() + 8;
}

QSize FilterHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(labelHeight() + (m_filterBar ? editorHeight() : 0));
    return size;
}

void FilterHeader::updateGeometries()
{
    // The labels keep the top; the filter row lives in the margin under them.
    setViewportMargins(0, 0, 0, m_filterBar ? editorHeight() : 0);
    QHeaderView::updateGeometries();
    positionEditors();
}

void FilterHeader::syncEditors()
{
    const int wanted = m_filterBar ? count() : 0;
    // Model resets re-announce the same sections: the boxes (and the focus in one) stay.
    if (wanted == m_editors.size())
        return;
    // Any other change in count rebuilds every editor, so their text is lost.
    qDeleteAll(m_editors);
    m_editors.clear();
    for (int c = 0; c < wanted; ++c) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("filter%1").arg(c + 1));
        e->setPlaceholderText(QStringLiteral("Filtrar"));
        e->setClearButtonEnabled(false);
        e->setEnabled(!(c < m_disabled.size() && m_disabled[c]));
        connect(e, &QLineEdit::textChanged, this,
                [this, c](const QString& text) { emit filterEdited(c, text); });
        m_editors.append(e);
    }
    positionEditors();
}

void FilterHeader::positionEditors()
{
    const int top = labelHeight();
    const int h = editorHeight();
    for (int c = 0; c < m_editors.size(); ++c) {
        QLineEdit* e = m_editors[c];
        if (isSectionHidden(c)) {
            e->hide();
            continue;
        }
        // sectionViewportPosition accounts for horizontal scrolling, so each box follows its
        // column.
        e->setGeometry(sectionViewportPosition(c), top, sectionSize(c), h);
        e->show();
    }
}
