#pragma once

#include "ReportDataSet.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "ui/Form.h"

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QComboBox;
class PageView;

// The report's preview: its pages one at a time, page navigation, zoom and fit to width, print, and
// export of the report to PDF and of its rows to CSV and Excel. Given the template's file, "Diseñar"
// opens the designer on it over the same rows, and the pages follow what the designer saved.
class TReportPreview : public Form
{
    Q_OBJECT
public:
    TReportPreview(const report::Template& t, const report::DataSet& data,
                   const QList<report::Variable>& variables = {}, QWidget* parent = nullptr);
    ~TReportPreview() override;

    // The file the template came from: "Diseñar" is offered for it.
    void setTemplatePath(const QString& path);
    const report::Template& currentTemplate() const { return m_template; }
    // The name an export is offered under: the report's title and today's date.
    QString exportName(const QString& suffix) const;

    int pageCount() const;
    int currentPage() const { return m_page; } // 0-based
    void showPage(int index);
    // Zoom in percent of the page's real size.
    void setZoom(double percent);
    double zoom() const { return m_zoom; }
    void fitWidth();
    // The page as shown, for tests and the screen.
    QImage pageImage(int index, double dpi);

    bool exportPdf(const QString& path, QString* error = nullptr);
    bool exportCsv(const QString& path, QString* error = nullptr);
    bool exportXlsx(const QString& path, QString* error = nullptr);

protected:
    void FormInitialize() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void print();
    void askExport(const QString& filter, const QString& suffix,
                   bool (TReportPreview::*exporter)(const QString&, QString*));
    void refresh();
    void design();
    // Counts the pages again; false when the user cancelled.
    bool paginate();

    report::Template m_template;
    report::DataSet m_data;
    QList<report::Variable> m_variables;
    QString m_path;
    std::unique_ptr<report::Renderer> m_renderer;
    int m_page = 0;
    double m_zoom = 100;
    bool m_fitWidth = true;

    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_last = nullptr;
    QPushButton* m_design = nullptr;
};
