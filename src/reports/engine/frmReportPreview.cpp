/*
 * Shows a report page by page before it is printed or exported. A Renderer built from the
 * template, data and variables lays out the pages; FormInitialize must call paginate before any
 * page is shown, and a cancelled layout closes the window. showPage clamps the page index and
 * keeps the navigation buttons and page box in step, while setZoom and fitWidth set the zoom. Each
 * ends in refresh, which paints the current page into an image at the zoom's resolution and hands
 * it to a PageView inside a scroll area. Printing and the PDF, CSV and Excel exports run behind a
 * progress gate, and design() reopens the template in the designer and reloads it when it was
 * saved.
 */
#include "frmReportPreview.h"

#include "ProgressGate.h"
#include "ReportExport.h"
#include "ReportFormat.h"
#include "TemplateXml.h"
#include "frmReportDesigner.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/PrintDialog.h"
#include "ui/WindowOpener.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

// The page on its grey desk, painted at the zoom's resolution.
class PageView : public QWidget
{
public:
    explicit PageView(QWidget* parent) : QWidget(parent) {}
    // The widget is made the image's size plus the desk margin on every side, so the scroll area's
    // scroll bars follow the page's size at the current zoom.
    void setImage(const QImage& image)
    {
        m_image = image;
        setFixedSize(image.size() + QSize(2 * kDesk, 2 * kDesk));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x8a, 0x8f, 0x96));
        // A darker rectangle offset 3 pixels right and down is drawn before the page, so only its
        // right and bottom edges show, as a shadow.
        p.fillRect(QRect(QPoint(kDesk + 3, kDesk + 3), m_image.size()), QColor(0x55, 0x58, 0x5c));
        p.drawImage(kDesk, kDesk, m_image);
    }

private:
    static constexpr int kDesk = 12;
    QImage m_image;
};

namespace {

// Appends a named, non-auto-default button with a tool tip to the bar.
QPushButton* toolButton(QWidget* parent, QHBoxLayout* bar, const QString& name, const QString& text,
                        const QString& tip = QString())
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    bar->addWidget(b);
    return b;
}

} // namespace

// The renderer is made here but lays out no pages until FormInitialize calls paginate.
TReportPreview::TReportPreview(const report::Template& t, const report::DataSet& data,
                               const QList<report::Variable>& variables, QWidget* parent)
    : Form(parent), m_template(t), m_data(data), m_variables(variables),
      m_renderer(std::make_unique<report::Renderer>(t, data, variables))
{
    setObjectName(QStringLiteral("TReportPreview"));
    setWindowTitle(QStringLiteral("Vista previa"));
    setSizeable(true);
    setClientSize(980, 760);
    setMinimumClientSize(640, 420);
    centre();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    const auto narrow = [](QPushButton* b) {
        b->setMaximumWidth(40);
        return b;
    };
    m_first = narrow(toolButton(this, bar, QStringLiteral("btnPrimera"), QStringLiteral("|<"),
                                QStringLiteral("Primera página")));
    m_previous = narrow(toolButton(this, bar, QStringLiteral("btnAnterior"), QStringLiteral("<"),
                                   QStringLiteral("Página anterior")));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("spnPagina"));
    m_pageBox->setMinimum(1);
    // The page box uses Mexican Spanish group separators, so long page numbers are shown with
    // thousands separators.
    m_pageBox->setLocale(QLocale(QLocale::Spanish, QLocale::Mexico));
    m_pageBox->setGroupSeparatorShown(true);
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(this);
    bar->addWidget(m_pageCount);
    m_next = narrow(toolButton(this, bar, QStringLiteral("btnSiguiente"), QStringLiteral(">"),
                               QStringLiteral("Página siguiente")));
    m_last = narrow(toolButton(this, bar, QStringLiteral("btnUltima"), QStringLiteral(">|"),
                               QStringLiteral("Última página")));
    bar->addSpacing(12);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cboZoom"));
    // Item data 0 stands for fitting the page's width; the other entries carry their percentage.
    m_zoomBox->addItem(QStringLiteral("Ancho de página"), 0);
    for (int z : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(z), z);
    bar->addWidget(m_zoomBox);
    bar->addStretch();
    m_design = toolButton(this, bar, QStringLiteral("btnDisenar"), QStringLiteral("Diseñar"),
                          QStringLiteral("Abrir la plantilla de este reporte en el diseñador"));
    // Hidden until setTemplatePath gives a path to design.
    m_design->hide();
    auto* print = toolButton(this, bar, QStringLiteral("btnImprimir"), QStringLiteral("Imprimir"));
    auto* pdf = toolButton(this, bar, QStringLiteral("btnExportarPdf"), QStringLiteral("Exportar PDF"));
    auto* csv = toolButton(this, bar, QStringLiteral("btnExportarCsv"), QStringLiteral("Exportar CSV"));
    auto* xlsx = toolButton(this, bar, QStringLiteral("btnExportarExcel"), QStringLiteral("Exportar Excel"));
    auto* close = toolButton(this, bar, QStringLiteral("btnCerrar"), QStringLiteral("Cerrar"));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPagina"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView(m_scroll);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    // showPage sets the box with its signals blocked, so this runs only for the user's own
    // entries; entering the current page again does nothing.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != m_page)
            showPage(v - 1);
    });
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        const int z = m_zoomBox->itemData(i).toInt();
        if (z == 0)
            fitWidth();
        else
            setZoom(z);
    });
    connect(m_design, &QPushButton::clicked, this, &TReportPreview::design);
    connect(print, &QPushButton::clicked, this, &TReportPreview::print);
    connect(pdf, &QPushButton::clicked, this, [this] {
        askExport(QStringLiteral("Documentos PDF (*.pdf)"), QStringLiteral("pdf"),
                  &TReportPreview::exportPdf);
    });
    connect(csv, &QPushButton::clicked, this, [this] {
        askExport(QStringLiteral("Valores separados por comas (*.csv)"), QStringLiteral("csv"),
                  &TReportPreview::exportCsv);
    });
    connect(xlsx, &QPushButton::clicked, this, [this] {
        askExport(QStringLiteral("Libros de Excel (*.xlsx)"), QStringLiteral("xlsx"),
                  &TReportPreview::exportXlsx);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

TReportPreview::~TReportPreview() = default;

void TReportPreview::setTemplatePath(const QString& path)
{
    m_path = path;
    m_design->setVisible(!path.isEmpty());
}

// Lays out every page behind a progress gate the user may cancel, in which case it returns false.
// The page box's maximum is at least 1, so a report without pages still leaves the box a valid
// value.
bool TReportPreview::paginate()
{
    // Until the pages are counted, the pages laid out so far are all there is to say.
    ProgressGate gate(this, QStringLiteral("Preparando el reporte..."), [this](int rows) {
        return QStringLiteral("Página %1 · %2 registros")
            .arg(report::Format::grouped(pageCount()), report::Format::grouped(rows));
    });
    if (!m_renderer->paginate([&gate](int rows) { return gate.step(rows); }))
        return false;
    m_pageBox->setMaximum(qMax(1, pageCount()));
    m_pageCount->setText(QStringLiteral("de %1").arg(report::Format::grouped(pageCount())));
    return true;
}

// A cancelled layout shows a message and closes the preview as rejected, so no page is ever shown
// without a complete count. Otherwise the first page opens fitted to the width.
void TReportPreview::FormInitialize()
{
    if (!paginate()) {
        MessageBox::stop(QStringLiteral("Proceso Cancelado"), QStringLiteral("Atencion"));
        done(QDialog::Rejected);
        return;
    }
    showPage(0);
    m_zoomBox->setCurrentIndex(0);
    fitWidth();
}

int TReportPreview::pageCount() const
{
    return m_renderer->pageCount();
}

// Clamps the index to the pages there are: with five pages, 7 becomes 4 and -1 becomes 0; with
// none it becomes 0. The page box is updated under a signal blocker so its handler does not call
// back here.
void TReportPreview::showPage(int index)
{
    m_page = qBound(0, index, qMax(0, pageCount() - 1));
    {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(m_page + 1);
    }
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    // With no pages the forward buttons are disabled too, since 0 < -1 is false.
    m_next->setEnabled(m_page < pageCount() - 1);
    m_last->setEnabled(m_page < pageCount() - 1);
    refresh();
}

// A fixed zoom, clamped to 10–800 %, leaves fit-width mode, so resizing the window no longer
// rescales the page.
void TReportPreview::setZoom(double percent)
{
    m_fitWidth = false;
    m_zoom = qBound(10.0, percent, 800.0);
    refresh();
}

// The room is the viewport's width less the 12-pixel desk on each side and a vertical scroll bar's
// width, reserved whether or not a bar shows. A 900-pixel viewport and a 17-pixel bar leave 859
// pixels; an A4 page, 210 mm at 96 dpi, is 793.7 pixels, giving a zoom of about 108 %.
void TReportPreview::fitWidth()
{
    m_fitWidth = true;
    const int available =
        m_scroll->viewport()->width() - 2 * 12 - m_scroll->verticalScrollBar()->sizeHint().width();
    const double pageWidthPx = m_renderer->pageSize().width() / 25.4 * logicalDpiX();
    m_zoom = qBound(10.0, 100.0 * available / pageWidthPx, 800.0);
    refresh();
}

// Paints one page on white at the given resolution; the image's pixel size is the page's
// millimetres times dpi / 25.4.
QImage TReportPreview::pageImage(int index, double dpi)
{
    const QSizeF mm = m_renderer->pageSize();
    QImage image(qRound(mm.width() / 25.4 * dpi), qRound(mm.height() / 25.4 * dpi), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    report::Renderer::paint(painter, m_renderer->page(index), dpi);
    return image;
}

// With no pages the view keeps whatever image it had. The resolution multiplies the screen's
// logical dpi by the zoom and the device pixel ratio, so 96 dpi at 125 % on a ratio of 2 paints at
// 240 dpi, and the image is marked with that ratio before it is drawn.
void TReportPreview::refresh()
{
    if (pageCount() == 0)
        return;
    const double ratio = devicePixelRatioF();
    QImage image = pageImage(m_page, logicalDpiX() * m_zoom / 100.0 * ratio);
    image.setDevicePixelRatio(ratio);
    m_view->setImage(image);
}

// In fit-width mode the zoom follows the window's width, but only once the form is initialized.
void TReportPreview::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    if (m_fitWidth && isInitialized())
        fitWidth();
}

void TReportPreview::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    // The page fits the width the window really has once it is laid out.
    layout()->activate();
    if (m_fitWidth)
        fitWidth();
    else
        refresh();
}

// PageUp and PageDown move one page, clamped by showPage; Ctrl+Home and Ctrl+End go to the first
// and last page, while plain Home and End and all other keys go to Form.
void TReportPreview::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // A preview only shows what was printed: leaving it loses nothing.
        close();
        return;
    case Qt::Key_PageDown:
        showPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        showPage(m_page - 1);
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(pageCount() - 1);
            return;
        }
        break;
    default:
        break;
    }
    Form::keyPressEvent(event);
}

void TReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // The template's paper and orientation, as the dialog should offer them: a printer given the turned
    // size alone takes it for an unknown paper and falls back to its own, portrait.
    const QSizeF sheet = m_template.orientedSize();
    // The paper is given with its shorter side as width and the orientation set separately: a
    // landscape A4 template, 297 × 210 mm, becomes a 210 × 297 mm page turned to landscape.
    printer.setPageSize(
        QPageSize(QSizeF(qMin(sheet.width(), sheet.height()), qMax(sheet.width(), sheet.height())),
                  QPageSize::Millimeter));
    printer.setPageOrientation(m_template.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
    // The dialog offers the report's whole range of pages.
    printer.setFromTo(1, pageCount());
    if (!PrintDialog::exec(&printer, this, QStringLiteral("Imprimir")))
        return;
    // The dialog's page numbers are 1-based and are made 0-based here; a 0 from the dialog means
    // no range was chosen, and the whole report is printed.
    int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    int to = printer.toPage() > 0 ? printer.toPage() - 1 : pageCount() - 1;
    // Paper smaller than the template's (chosen in the dialog) gets the whole page, shrunk.
    const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter);
    const QSizeF page = m_renderer->pageSize();
    // Never enlarged: an A4 page, 210 × 297 mm, on letter paper, 215.9 × 279.4 mm, gives min(1,
    // 1.028, 0.941) = 0.941.
    const double fit = qMin(1.0, qMin(paper.width() / page.width(), paper.height() / page.height()));
    QPainter painter;
    if (!painter.begin(&printer)) {
        MessageBox::stop(QStringLiteral("No se pudo iniciar la impresión."), QStringLiteral("Imprimir"));
        return;
    }
    painter.scale(fit, fit);
    ProgressGate gate(this, QStringLiteral("Imprimiendo..."), ProgressGate::pagesOf(pageCount()));
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer.newPage();
        report::Renderer::paint(painter, m_renderer->page(i), printer.resolution());
        // The gate counts the pages printed so far; a cancel aborts the print job and stops the
        // loop.
        if (!gate.step(i + 1)) {
            printer.abort();
            break;
        }
    }
    painter.end();
}

// Uses the design's title, or, when that is blank, the template file's name without its last
// extension: a path ending in ventas.fr3 gives ventas.
QString TReportPreview::exportName(const QString& suffix) const
{
    QString title = report::designOf(m_template).title;
    if (title.trimmed().isEmpty() && !m_path.isEmpty())
        title = QFileInfo(m_path).completeBaseName();
    return report::Export::defaultFileName(title, QDate::currentDate(), suffix);
}

// Suggests the export name in the user's documents folder, and a name typed without an extension
// gets the format's, so reporte becomes reporte.pdf. The chosen exporter is called through a
// member pointer; its error is shown on failure, and the file's full path on success.
void TReportPreview::askExport(const QString& filter, const QString& suffix,
                               bool (TReportPreview::*exporter)(const QString&, QString*))
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = FileDialog::saveFileName(this, QStringLiteral("Exportar"),
                                            QDir(folder).filePath(exportName(suffix)), filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    QString error;
    if (!(this->*exporter)(path, &error)) {
        MessageBox::stop(error, QStringLiteral("Exportar"));
        return;
    }
    MessageBox::information(QStringLiteral("El reporte se exportó a %1.")
                                .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                            QStringLiteral("Exportar"));
}

// The gate counts pages as the exporter reports them.
bool TReportPreview::exportPdf(const QString& path, QString* error)
{
    ProgressGate gate(this, QStringLiteral("Exportando a PDF..."), ProgressGate::pagesOf(pageCount()));
    return report::Export::pdf(*m_renderer, path, error, [&gate](int n) { return gate.step(n); });
}

// The CSV and Excel exports walk m_data themselves with the template's captions, so the renderer
// is told with rowsMoved afterwards, whether the export succeeded or not.
bool TReportPreview::exportCsv(const QString& path, QString* error)
{
    ProgressGate gate(this, QStringLiteral("Exportando a CSV..."),
                      ProgressGate::rowsOf(m_renderer->rowCount()));
    const bool ok = report::Export::csv(
        m_data, path, error, [&gate](int n) { return gate.step(n); }, report::Export::captionsOf(m_template));
    m_renderer->rowsMoved();
    return ok;
}

bool TReportPreview::exportXlsx(const QString& path, QString* error)
{
    ProgressGate gate(this, QStringLiteral("Exportando a Excel..."),
                      ProgressGate::rowsOf(m_renderer->rowCount()));
    const bool ok = report::Export::xlsx(
        m_data, path, error, [&gate](int n) { return gate.step(n); }, report::Export::captionsOf(m_template));
    m_renderer->rowsMoved();
    return ok;
}

// Opens the designer on the template file; nothing happens when the preview has no path.
void TReportPreview::design()
{
    if (m_path.isEmpty())
        return;
    bool saved = false;
    {
        // The designer lives in its own block, so it is destroyed before the preview reloads
        // anything.
        TReportDesigner designer(m_path, m_template, m_data, m_variables, this);
        WindowOpener::openModal(designer);
        saved = designer.wasSaved();
    }
    // The designer walked the rows for its live view.
    m_renderer->rowsMoved();
    // Without a save the template and pages stay as they were; only the current page is painted
    // again.
    if (!saved) {
        refresh();
        return;
    }
    // The pages follow the template as it now is on disk.
    report::Template changed;
    QString error;
    // A file that no longer loads leaves the old template and pages in place.
    if (!report::TemplateXml::load(m_path, &changed, &error)) {
        MessageBox::stop(error, QStringLiteral("Atencion"));
        return;
    }
    m_template = changed;
    m_renderer = std::make_unique<report::Renderer>(m_template, m_data, m_variables);
    // The new renderer must lay out its pages again, and cancelling that closes the preview, as at
    // opening.
    if (!paginate()) {
        MessageBox::stop(QStringLiteral("Proceso Cancelado"), QStringLiteral("Atencion"));
        done(QDialog::Rejected);
        return;
    }
    showPage(0);
}
