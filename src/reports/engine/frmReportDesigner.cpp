/*
 * Edits a tabular report's design in a dialog and shows its first page live. m_design is the state
 * every widget writes into through its signal handler, and each handler ends in changed().
 * changed() marks the form dirty and restarts a single-shot timer whose timeout calls
 * updatePreview. The column grid is rebuilt whole from m_design.columns by rebuildTable, with
 * m_filling set so the grid's own signals do not write back, and readRow copies one row of editors
 * back. currentTemplate joins the design to the opened template's page settings and orientation,
 * and save writes it, using the bytes read at opening to decide whether the replaced file is kept.
 */
#include "frmReportDesigner.h"

#include "ProgressGate.h"
#include "ReportFormat.h"
#include "ReportRenderer.h"
#include "TemplateXml.h"
#include "frmReportPreview.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Indexes of the grid's six columns, in the order of the header labels set in the constructor;
// rebuildTable and readRow address each cell by them, so the two lists must change together.
enum ColumnCell { CellField, CellCaption, CellWidth, CellAlign, CellFormat, CellWrap };

// Entries of each row's alignment box: the label shown, and the flag stored as the item's data as
// an int, which readRow turns back into Qt::Alignment. A column whose horizontal alignment is none
// of these three finds no entry and shows the first one.
const struct
{
    const char* label;
    Qt::Alignment align;
} kAligns[] = {{"Izquierda", Qt::AlignLeft}, {"Centro", Qt::AlignHCenter}, {"Derecha", Qt::AlignRight}};

// Choices offered in each row's editable format box; the first is empty, and any other text typed
// there is kept as well, trimmed by readRow.
const char* const kFormats[] = {
    "",    "date:dd/MM/yyyy", "datetime:dd/MM/yyyy HH:mm:ss", "time:HH:mm:ss", "int", "number:2", "number:0",
    "text"};

// Makes a named push button that is not auto-default, so Enter pressed in the dialog's editors
// does not press it.
QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The design is drawn from the opened template, and the template itself is copied to m_page for
// its paper and margins; after this the file is read again only by save, to compare it with
// m_opened.
TReportDesigner::TReportDesigner(const QString& path, const report::Template& initial,
                                 const report::DataSet& data, const QList<report::Variable>& variables,
                                 QWidget* parent)
    : Form(parent), m_path(path), m_data(data), m_variables(variables), m_design(report::designOf(initial)),
      m_page(initial), m_landscape(initial.landscape)
{
    // m_page only lends its page settings to currentTemplate, which builds the content from
    // m_design, so the opened bands are dropped here.
    m_page.bands.clear();
    // The file's bytes as they are at opening; when the file cannot be opened, m_opened stays
    // empty.
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        m_opened = file.readAll();
    setObjectName(QStringLiteral("TReportDesigner"));
    setWindowTitle(QStringLiteral("Diseñador de reportes - %1").arg(QFileInfo(path).fileName()));
    setSizeable(true);
    setClientSize(1180, 760);
    setMinimumClientSize(900, 560);
    centre();

    auto* root = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);
    left->addWidget(new QLabel(QStringLiteral("Campos de \"Datos\""), this));
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("lstCampos"));
    m_fields->setMaximumWidth(180);
    for (const QString& f : m_data.fields())
        m_fields->addItem(f);
    left->addWidget(m_fields, 1);
    auto* add = button(this, QStringLiteral("btnAgregar"), QStringLiteral("Agregar columna"));
    add->setMaximumWidth(180);
    left->addWidget(add);

    auto* middle = new QVBoxLayout;
    root->addLayout(middle, 2);
    auto* form = new QFormLayout;
    middle->addLayout(form);
    m_title = new QLineEdit(m_design.title, this);
    m_title->setObjectName(QStringLiteral("txtTitulo"));
    form->addRow(QStringLiteral("Título:"), m_title);
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("cboOrientacion"));
    m_orientation->addItems({QStringLiteral("Vertical"), QStringLiteral("Horizontal")});
    m_orientation->setCurrentIndex(m_landscape ? 1 : 0);
    form->addRow(QStringLiteral("Orientación:"), m_orientation);
    m_header = new QLineEdit(m_design.headerText, this);
    m_header->setObjectName(QStringLiteral("txtEncabezado"));
    m_header->setToolTip(
        QStringLiteral("Primera línea de cada página; [Empresa] es la empresa o la base de datos"));
    form->addRow(QStringLiteral("Encabezado:"), m_header);
    m_footer = new QLineEdit(m_design.footerText, this);
    m_footer->setObjectName(QStringLiteral("txtPie"));
    m_footer->setToolTip(QStringLiteral("Texto al pie de cada página, junto a \"Página x de y\""));
    form->addRow(QStringLiteral("Pie de página:"), m_footer);

    m_columns = new QTableWidget(0, 6, this);
    m_columns->setObjectName(QStringLiteral("grdColumnas"));
    m_columns->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Título"),
                                          QStringLiteral("Ancho (mm)"), QStringLiteral("Alineación"),
                                          QStringLiteral("Formato"), QStringLiteral("Ajustar")});
    m_columns->horizontalHeader()->setSectionResizeMode(CellCaption, QHeaderView::Stretch);
    // Every column in view at the window's size: the caption takes what the others leave.
    m_columns->setColumnWidth(CellField, 110);
    m_columns->setColumnWidth(CellWidth, 72);
    m_columns->setColumnWidth(CellAlign, 88);
    m_columns->setColumnWidth(CellFormat, 150);
    m_columns->setColumnWidth(CellWrap, 56);
    m_columns->horizontalHeader()->setMinimumSectionSize(40);
    m_columns->verticalHeader()->setDefaultSectionSize(26);
    m_columns->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_columns->setSelectionMode(QAbstractItemView::SingleSelection);
    middle->addWidget(m_columns, 1);
    auto* order = new QHBoxLayout;
    middle->addLayout(order);
    auto* up = button(this, QStringLiteral("btnSubir"), QStringLiteral("Subir"));
    auto* down = button(this, QStringLiteral("btnBajar"), QStringLiteral("Bajar"));
    auto* remove = button(this, QStringLiteral("btnQuitar"), QStringLiteral("Quitar"));
    order->addWidget(up);
    order->addWidget(down);
    order->addWidget(remove);
    order->addStretch();

    auto* grouping = new QGroupBox(QStringLiteral("Agrupar"), this);
    auto* groupRows = new QVBoxLayout(grouping);
    auto* groupLayout = new QHBoxLayout;
    groupRows->addLayout(groupLayout);
    m_group = new QComboBox(grouping);
    m_group->setObjectName(QStringLiteral("cboGrupo"));
    m_group->addItem(QStringLiteral("(sin agrupar)"), QString());
    for (const QString& f : m_data.fields())
        m_group->addItem(f, f);
    // A group on several fields (made by hand) is offered as it is.
    if (!m_design.groupField.isEmpty() && m_group->findData(m_design.groupField) < 0)
        m_group->addItem(m_design.groupField, m_design.groupField);
    // An empty group field matches the first item, whose data is an empty string; a field found
    // nowhere gives -1, which qMax turns into that same first item.
    m_group->setCurrentIndex(qMax(0, m_group->findData(m_design.groupField)));
    m_groupCount = new QCheckBox(QStringLiteral("Contar registros por grupo"), grouping);
    m_groupCount->setObjectName(QStringLiteral("chkContar"));
    m_groupCount->setChecked(m_design.groupCount);
    groupLayout->addWidget(m_group, 1);
    groupLayout->addWidget(m_groupCount);
    auto* captionRow = new QHBoxLayout;
    groupRows->addLayout(captionRow);
    captionRow->addWidget(new QLabel(QStringLiteral("Título del grupo:"), grouping));
    m_groupCaption = new QLineEdit(m_design.groupCaption, grouping);
    m_groupCaption->setObjectName(QStringLiteral("txtTituloGrupo"));
    m_groupCaption->setToolTip(QStringLiteral("Vacío: el nombre y el valor de cada campo del grupo"));
    captionRow->addWidget(m_groupCaption, 1);
    middle->addWidget(grouping);
    m_filters = new QCheckBox(QStringLiteral("Imprimir los filtros bajo el título"), this);
    m_filters->setObjectName(QStringLiteral("chkFiltros"));
    m_filters->setChecked(m_design.filters);
    middle->addWidget(m_filters);

    auto* actions = new QHBoxLayout;
    middle->addLayout(actions);
    auto* preview = button(this, QStringLiteral("btnVistaPrevia"), QStringLiteral("Vista previa"));
    auto* saveButton = button(this, QStringLiteral("btnGuardar"), QStringLiteral("Guardar"));
    auto* close = button(this, QStringLiteral("btnCerrar"), QStringLiteral("Cerrar"));
    actions->addWidget(preview);
    actions->addStretch();
    actions->addWidget(saveButton);
    actions->addWidget(close);

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("lblVista"));
    m_preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The page drawn in it follows the room it has, never the other way round.
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_preview->setMinimumWidth(300);
    m_preview->setStyleSheet(QStringLiteral("background: #8a8f96; padding: 8px;"));
    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    right->addWidget(m_preview, 1);
    m_pages = new QLabel(this);
    m_pages->setObjectName(QStringLiteral("lblPaginas"));
    m_pages->setAlignment(Qt::AlignHCenter);
    right->addWidget(m_pages);
    // Sets the caption box's enabled state, text and placeholder for the group field the design
    // starts with.
    showGroupCaption();

    // Each change restarts this 250 ms wait, so a burst of edits, such as typing a title, redraws
    // the view once, 250 ms after the last keystroke.
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(250);
    connect(m_previewTimer, &QTimer::timeout, this, &TReportDesigner::updatePreview);

    // Does nothing when no field is selected in the list.
    connect(add, &QPushButton::clicked, this, [this] {
        if (auto* item = m_fields->currentItem())
            addColumn(item->text());
    });
    connect(m_fields, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { addColumn(item->text()); });
    connect(up, &QPushButton::clicked, this, [this] {
        const int r = m_columns->currentRow();
        if (r > 0)
            moveColumn(r, r - 1);
    });
    // The bound uses the design's column count, which equals the grid's row count because
    // rebuildTable sizes the grid from it.
    connect(down, &QPushButton::clicked, this, [this] {
        const int r = m_columns->currentRow();
        if (r >= 0 && r + 1 < m_design.columns.size())
            moveColumn(r, r + 1);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_columns->currentRow() >= 0)
            removeColumn(m_columns->currentRow());
    });
    // textEdited comes only from the user's typing, not from setText, so the setters such as
    // setTitle, which call setText and then changed() themselves, do not update the design twice.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_design.title = t;
        changed();
    });
    connect(m_header, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_design.headerText = t;
        changed();
    });
    connect(m_footer, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_design.footerText = t;
        changed();
    });
    connect(m_groupCaption, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_design.groupCaption = t;
        changed();
    });
    // activated is emitted only for the user's choice, not for the setCurrentIndex calls in
    // setLandscape and setGroupField, so those calls do not loop back here.
    connect(m_orientation, &QComboBox::activated, this, [this](int i) { setLandscape(i == 1); });
    // The "(sin agrupar)" entry carries an empty string, which setGroupField takes as no grouping;
    // the count box's current state goes along unchanged.
    connect(m_group, &QComboBox::activated, this,
            [this](int i) { setGroupField(m_group->itemData(i).toString(), m_groupCount->isChecked()); });
    connect(m_groupCount, &QCheckBox::clicked, this,
            [this](bool on) { setGroupField(m_design.groupField, on); });
    connect(m_filters, &QCheckBox::clicked, this, [this](bool on) {
        m_design.filters = on;
        changed();
    });
    // cellChanged covers the caption text and the wrap check box; it also fires for every setItem
    // during rebuildTable, which m_filling holds back.
    connect(m_columns, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (!m_filling)
            readRow(row);
    });
    connect(preview, &QPushButton::clicked, this, &TReportDesigner::openPreview);
    connect(saveButton, &QPushButton::clicked, this, [this] {
        QString error;
        if (save(&error))
            MessageBox::information(QStringLiteral("El reporte se guardó en %1.").arg(m_path),
                                    QStringLiteral("Guardar"));
        else
            MessageBox::stop(error, QStringLiteral("Guardar"));
    });
    // Closing goes through reject, which asks to save pending changes.
    connect(close, &QPushButton::clicked, this, &TReportDesigner::reject);

    // Filled directly rather than through the timer, so the view has a page as soon as the window
    // shows; the window is not visible yet, so livePage counts without a progress gate.
    rebuildTable();
    updatePreview();
}

// A copy of the opened page settings with the chosen orientation, handed with the design to
// report::tabular; the designer's own state is left as it is.
report::Template TReportDesigner::currentTemplate() const
{
    report::Template page = m_page;
    page.landscape = m_landscape;
    return report::tabular(m_design, page);
}

// Each of these setters updates the design, then the widget with setText, which does not emit
// textEdited, and then calls changed() once itself.
void TReportDesigner::setGroupCaption(const QString& caption)
{
    m_design.groupCaption = caption;
    m_groupCaption->setText(caption);
    changed();
}

void TReportDesigner::setHeaderText(const QString& text)
{
    m_design.headerText = text;
    m_header->setText(text);
    changed();
}

void TReportDesigner::setFooterText(const QString& text)
{
    m_design.footerText = text;
    m_footer->setText(text);
    changed();
}

// The caption box is usable only while a group field is set; its text and placeholder always
// follow the design.
void TReportDesigner::showGroupCaption()
{
    // What prints without a caption of one's own is shown greyed in the empty box.
    m_groupCaption->setEnabled(!m_design.groupField.isEmpty());
    m_groupCaption->setText(m_design.groupCaption);
    m_groupCaption->setPlaceholderText(report::defaultGroupCaption(m_design.groupField));
}

void TReportDesigner::setTitle(const QString& title)
{
    m_design.title = title;
    m_title->setText(title);
    changed();
}

void TReportDesigner::setLandscape(bool on)
{
    m_landscape = on;
    m_orientation->setCurrentIndex(on ? 1 : 0);
    changed();
}

// Adds the field with the data set's caption for it and a width of 30 mm, then selects the new
// last row. Only the field's presence in the data set is checked, so a field already shown may be
// added again as a second column.
bool TReportDesigner::addColumn(const QString& field)
{
    if (!m_data.fields().contains(field))
        return false;
    report::Column c;
    c.field = field;
    c.caption = report::DataSet::caption(field);
    c.width = 30;
    m_design.columns.append(c);
    rebuildTable();
    m_columns->selectRow(int(m_design.columns.size()) - 1);
    changed();
    return true;
}

// Out-of-range indexes and a move onto itself change nothing. QList::move shifts the rows between:
// moving 0 to 2 turns A, B, C into B, C, A. The grid is rebuilt because each row's editors hold
// their row index.
void TReportDesigner::moveColumn(int from, int to)
{
    if (from < 0 || from >= m_design.columns.size() || to < 0 || to >= m_design.columns.size() || from == to)
        return;
    m_design.columns.move(from, to);
    rebuildTable();
    m_columns->selectRow(to);
    changed();
}

// After removal the selection stays on the same index, or moves to the new last row: removing
// index 2 of three columns selects index 1; with no columns left nothing is selected.
void TReportDesigner::removeColumn(int index)
{
    if (index < 0 || index >= m_design.columns.size())
        return;
    m_design.columns.removeAt(index);
    rebuildTable();
    if (!m_design.columns.isEmpty())
        m_columns->selectRow(qMin(index, int(m_design.columns.size()) - 1));
    changed();
}

// Replaces a whole column from code; an out-of-range index is ignored.
void TReportDesigner::setColumn(int index, const report::Column& column)
{
    if (index < 0 || index >= m_design.columns.size())
        return;
    m_design.columns[index] = column;
    rebuildTable();
    changed();
}

// Choosing the same field again changes only the count, keeping the caption and format set for
// that group.
void TReportDesigner::setGroupField(const QString& field, bool count)
{
    if (field != m_design.groupField) {
        // The header's own text and format were the old group's.
        m_design.groupCaption.clear();
        m_design.groupFormat.clear();
    }
    m_design.groupField = field;
    m_design.groupCount = count;
    m_group->setCurrentIndex(qMax(0, m_group->findData(field)));
    m_groupCount->setChecked(count);
    showGroupCaption();
    changed();
}

// Replaces every row's items and editor widgets from the design. Each editor's handler captures
// its row index r, which is why moving, removing and replacing a column rebuild the whole grid
// rather than patching one row.
void TReportDesigner::rebuildTable()
{
    m_filling = true;
    m_columns->setRowCount(int(m_design.columns.size()));
    for (int r = 0; r < m_design.columns.size(); ++r) {
        const report::Column& c = m_design.columns[r];
        auto* field = new QTableWidgetItem(c.field);
        field->setFlags(field->flags() & ~Qt::ItemIsEditable);
        m_columns->setItem(r, CellField, field);
        m_columns->setItem(r, CellCaption, new QTableWidgetItem(c.caption));
        auto* width = new QDoubleSpinBox(m_columns);
        // Widths run from 3 to 400 mm. A stored width outside that range is shown clamped, and the
        // design takes the clamped value only when this row is next read.
        width->setRange(3, 400);
        width->setDecimals(1);
        // Each editor's value is set before its handler is connected, so filling a row does not
        // call readRow.
        width->setValue(c.width);
        connect(width, &QDoubleSpinBox::valueChanged, this, [this, r] { readRow(r); });
        m_columns->setCellWidget(r, CellWidth, width);
        auto* align = new QComboBox(m_columns);
        for (const auto& a : kAligns)
            align->addItem(QString::fromUtf8(a.label), int(a.align));
        // Only the horizontal bits are matched, so a column aligned right and vertically centred
        // still finds "Derecha".
        align->setCurrentIndex(qMax(0, align->findData(int(c.align & Qt::AlignHorizontal_Mask))));
        connect(align, &QComboBox::activated, this, [this, r] { readRow(r); });
        m_columns->setCellWidget(r, CellAlign, align);
        auto* format = new QComboBox(m_columns);
        format->setEditable(true);
        for (const char* f : kFormats)
            format->addItem(QString::fromLatin1(f));
        format->setEditText(c.format);
        format->setToolTip(
            QStringLiteral("Vacío: según el tipo del valor (fechas dd/MM/yyyy, decimales con dos "
                           "lugares)"));
        connect(format, &QComboBox::currentTextChanged, this, [this, r] { readRow(r); });
        m_columns->setCellWidget(r, CellFormat, format);
        auto* wrap = new QTableWidgetItem;
        // Not editable as text: only the check box changes, which emits cellChanged and so reaches
        // readRow.
        wrap->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        wrap->setCheckState(c.wrap ? Qt::Checked : Qt::Unchecked);
        wrap->setToolTip(QStringLiteral("Un valor largo continúa en otra línea y el renglón crece"));
        m_columns->setItem(r, CellWrap, wrap);
    }
    m_filling = false;
}

// Copies every editor of the row back, whichever one changed, so the column is rewritten whole
// from the grid; the stored alignment becomes the chosen horizontal flag alone. Ignored while the
// grid is being filled and for rows the design does not have.
void TReportDesigner::readRow(int row)
{
    if (m_filling || row < 0 || row >= m_design.columns.size())
        return;
    report::Column& c = m_design.columns[row];
    if (auto* caption = m_columns->item(row, CellCaption))
        c.caption = caption->text();
    if (auto* width = qobject_cast<QDoubleSpinBox*>(m_columns->cellWidget(row, CellWidth)))
        c.width = width->value();
    if (auto* align = qobject_cast<QComboBox*>(m_columns->cellWidget(row, CellAlign)))
        c.align = Qt::Alignment(align->currentData().toInt());
    if (auto* format = qobject_cast<QComboBox*>(m_columns->cellWidget(row, CellFormat)))
        c.format = format->currentText().trimmed();
    if (auto* wrap = m_columns->item(row, CellWrap))
        c.wrap = wrap->checkState() == Qt::Checked;
    changed();
}

void TReportDesigner::changed()
{
    m_dirty = true;
    m_previewTimer->start();
}

// Lays out the whole report again on each call, which is how the total of pages is known. While
// the window shows, a progress gate lets the user stop the count and its label reports the pages
// laid out so far. A stop returns an empty page and leaves the page label as it was. While the
// window is hidden, as during construction, it counts without asking.
report::Page TReportDesigner::livePage()
{
    // The pages are counted, so the view says "Página 1 de N" as the report will.
    report::Renderer renderer(currentTemplate(), m_data, m_variables);
    if (isVisible()) {
        ProgressGate gate(this, QStringLiteral("Contando las páginas..."), [&renderer](int rows) {
            return QStringLiteral("Página %1 · %2 registros")
                .arg(report::Format::grouped(renderer.pageCount()), report::Format::grouped(rows));
        });
        m_countCancelled = !renderer.paginate([&gate](int rows) { return gate.step(rows); });
        if (m_countCancelled)
            return {};
    } else {
        m_countCancelled = false;
        renderer.paginate();
    }
    m_pages->setText(QStringLiteral("Página 1 de %1 · %2 registros")
                         .arg(report::Format::grouped(renderer.pageCount()),
                              report::Format::grouped(renderer.rowCount())));
    return renderer.page(0);
}

// The image is the page's size in millimetres at the given resolution: an A4 portrait page, 210 mm
// wide, at 110 dpi is 210 / 25.4 × 110 ≈ 909 pixels wide. The dots-per-metre fields carry the same
// resolution, 110 / 0.0254 ≈ 4331.
QImage TReportDesigner::firstPage(double dpi)
{
    const report::Page page = livePage();
    if (m_countCancelled)
        return {};
    const QSizeF mm = currentTemplate().orientedSize();
    QImage image(qRound(mm.width() / 25.4 * dpi), qRound(mm.height() / 25.4 * dpi), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    report::Renderer::paint(painter, page, dpi);
    return image;
}

// Picks the resolution at which the page's width fills the label, less its 8-pixel padding on each
// side: a label 500 pixels wide over a 210 mm page gives 484 / 8.27 ≈ 58.5 dpi. The result is kept
// between 20 and 110 dpi.
void TReportDesigner::updatePreview()
{
    const QSizeF mm = currentTemplate().orientedSize();
    const double dpi = qMax(20.0, (m_preview->width() - 16) / (mm.width() / 25.4));
    // A count the user cancelled leaves the view as it was.
    const QImage image = firstPage(qMin(dpi, 110.0));
    if (!image.isNull())
        m_preview->setPixmap(QPixmap::fromImage(image));
}

// Shows the unsaved design, modal over the designer, with the same rows and variables.
void TReportDesigner::openPreview()
{
    TReportPreview preview(currentTemplate(), m_data, m_variables, this);
    WindowOpener::openModal(preview);
}

bool TReportDesigner::save(QString* error)
{
    // The version found when the designer opened is the one worth keeping: once it has been replaced,
    // later saves of the same session leave the kept one there.
    QFile current(m_path);
    // Keep when the file on disk is still the one read at opening, or when there is none. On a
    // second save the disk holds the first save's output, which differs from m_opened, so Drop
    // leaves the kept copy untouched. A file changed by another program since opening is not kept
    // either.
    const bool replacesTheOpened = !current.open(QIODevice::ReadOnly) || current.readAll() == m_opened;
    const auto previous =
        replacesTheOpened ? report::TemplateXml::Previous::Keep : report::TemplateXml::Previous::Drop;
    if (!report::TemplateXml::save(currentTemplate(), m_path, error, previous))
        return false;
    // Only a successful write clears the dirty flag and marks the session as saved, which the
    // preview checks before reloading the template.
    m_dirty = false;
    m_saved = true;
    return true;
}

// Unlike the suite's windows, the designer is a dialog of our own: Escape leaves it as "Cerrar" does,
// asking first when there are changes to keep.
void TReportDesigner::keyPressEvent(QKeyEvent* event)
{
    // Escape with any modifier, and every other key, goes to Form.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    Form::keyPressEvent(event);
}

// With unsaved changes the user is asked to save. A yes whose save fails reports the error and
// keeps the designer open, and a no closes it, losing the changes.
void TReportDesigner::reject()
{
    if (m_dirty && !isClosed() &&
        MessageBox::yesNo(QStringLiteral("El reporte tiene cambios sin guardar. ¿ Desea guardarlos ?"),
                          QStringLiteral("Diseñador de reportes"))) {
        QString error;
        if (!save(&error)) {
            MessageBox::stop(error, QStringLiteral("Guardar"));
            return;
        }
    }
    Form::reject();
}
