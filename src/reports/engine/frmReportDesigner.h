#pragma once

#include "ReportDataSet.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "ui/Form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QTimer;

// The report designer: a tabular report's title, orientation, columns (field, caption, width, alignment,
// display format) taken from the data set's fields, their order, optional grouping with a count and its
// caption, the page header's and footer's texts, and a live view of the first page over the caller's
// rows. "Guardar" writes the template; the first save of a session keeps the file it replaces beside
// it ("NAME.fr3.anterior"). The template's paper and margins are kept as they were.
class TReportDesigner : public Form
{
    Q_OBJECT
public:
    TReportDesigner(const QString& path, const report::Template& initial, const report::DataSet& data,
                    const QList<report::Variable>& variables = {}, QWidget* parent = nullptr);

    report::Design design() const { return m_design; }
    bool landscape() const { return m_landscape; }
    report::Template currentTemplate() const;
    bool isDirty() const { return m_dirty; }
    // Whether "Guardar" wrote the template during this session.
    bool wasSaved() const { return m_saved; }

    void setTitle(const QString& title);
    void setLandscape(bool on);
    // Appends a column for a field of the data set; false for a field it does not have.
    bool addColumn(const QString& field);
    void moveColumn(int from, int to);
    void removeColumn(int index);
    void setColumn(int index, const report::Column& column);
    // Empty: no grouping.
    void setGroupField(const QString& field, bool count = true);
    // The group header's text (empty: the group fields' names and values), the page header's first
    // line and the page footer's left text.
    void setGroupCaption(const QString& caption);
    void setHeaderText(const QString& text);
    void setFooterText(const QString& text);
    // Writes the template; false with the reason.
    bool save(QString* error = nullptr);
    // The first page as the live view shows it, its total of pages counted; null when the user
    // cancelled the count.
    QImage firstPage(double dpi);
    report::Page livePage();

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildTable();
    void readRow(int row);
    void changed();
    void updatePreview();
    void showGroupCaption();
    void openPreview();

    QString m_path;
    report::DataSet m_data;
    QList<report::Variable> m_variables;
    report::Design m_design;
    report::Template m_page; // the paper and margins of the template opened
    QByteArray m_opened;     // the file as it was when the designer opened
    bool m_landscape = false;
    bool m_dirty = false;
    bool m_saved = false;
    bool m_countCancelled = false; // the live view's last count of pages was cancelled
    bool m_filling = false;

    QLineEdit* m_title = nullptr;
    QComboBox* m_orientation = nullptr;
    QListWidget* m_fields = nullptr;
    QTableWidget* m_columns = nullptr;
    QComboBox* m_group = nullptr;
    QCheckBox* m_groupCount = nullptr;
    QCheckBox* m_filters = nullptr;
    QLineEdit* m_groupCaption = nullptr;
    QLineEdit* m_header = nullptr;
    QLineEdit* m_footer = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_pages = nullptr; // the live view's "Página 1 de N", readable at any size
    QTimer* m_previewTimer = nullptr;
};
