#pragma once

#include <QHeaderView>
#include <QList>

class QLineEdit;

// A grid's column header with, when switched on, a row of text boxes under the labels: one filter per
// column, kept under its column as columns are resized or scrolled.
class FilterHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit FilterHeader(QWidget* parent = nullptr);

    void setFilterBar(bool on);
    bool hasFilterBar() const { return m_filterBar; }
    // Height of the labels' row (the filter row comes below it); 0: as the style wants.
    void setLabelHeight(int height);

    QLineEdit* editor(int column) const; // 0-based; null without a filter bar
    void setEditorEnabled(int column, bool on);
    void clearEditors();

    QSize sizeHint() const override;

signals:
    void filterEdited(int column, const QString& text);

protected:
    void updateGeometries() override;

private:
    int labelHeight() const;
    int editorHeight() const;
    void syncEditors();
    void positionEditors();

    QList<QLineEdit*> m_editors;
    QList<bool> m_disabled;
    bool m_filterBar = false;
    int m_labelHeight = 0;
};
