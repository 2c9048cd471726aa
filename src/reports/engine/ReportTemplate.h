#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// A report template: page, bands and the objects inside them, in millimetres. Kept on disk as our
// own versioned XML (see TemplateXml).
namespace report {

struct Font
{
    QString family = QStringLiteral("Liberation Sans");
    double size = 9; // points
    bool bold = false;
    bool italic = false;
};

enum class ObjectKind { Text, Line, Rect, Picture };

struct Object
{
    ObjectKind kind = ObjectKind::Text;
    QRectF rect;  // for a line: from the top-left to the bottom-right corner
    QString text; // literal text with [references]; for a picture, the image's resource or file
    Font font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false; // else one line, cut with an ellipsis
    QString format;    // display format of the values it prints (see Formats)
    QColor color = Qt::black;
    QColor fill; // invalid: none
    double lineWidth = 0.3;
    bool frame = false; // a thin box around a text
    QImage image;       // a picture the program made (a chart): drawn instead of the file; never saved
};

// A text object at (x, y), w by h millimetres, centred vertically.
Object textObject(double x, double y, double w, double h, const QString& content, double size = 8.5,
                  bool bold = false, Qt::Alignment align = Qt::AlignLeft);

enum class BandKind {
    Title,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    MasterData,
    GroupFooter,
    Summary,
    PageFooter
};

struct Band
{
    BandKind kind = BandKind::MasterData;
    double height = 5;
    QList<Object> objects;
    QString groupField;    // group header: the field whose change starts a group (several: "a.001;b.004")
    QColor alternateColor; // master data: tint of every second row
};

// What the designer edits: a tabular report. A template made by the designer keeps it so it reopens
// as it was saved; its bands are generated from it.
struct Column
{
    QString field;
    QString caption;
    double width = 30;
    Qt::Alignment align = Qt::AlignLeft;
    QString format;
    bool wrap = false; // a long value wraps and its row grows, instead of being cut
};

struct Design
{
    QString title;
    QList<Column> columns;
    QString groupField;   // empty: no grouping; fields joined by ";" group by all of them
    QString groupCaption; // the group header's text; empty: the field's caption
    QString groupFormat;  // the display format of the values in the group header
    bool groupCount = true;
    bool filters = false; // the caller's description of its filters ([Filtros]) under the title
    // The page header's first line and the page footer's left text; they may hold [references].
    QString headerText = defaultHeader();
    QString footerText = defaultFooter();

    static QString defaultHeader() { return QStringLiteral("[Empresa]"); }
    static QString defaultFooter() { return QStringLiteral("ZEVIroveraze"); }
};

struct Template
{
    static constexpr int kVersion = 1;

    QSizeF pageSize{210, 297}; // portrait, millimetres
    bool landscape = false;
    double marginLeft = 12, marginTop = 10, marginRight = 12, marginBottom = 10;
    QList<Band> bands;
    bool hasDesign = false;
    Design design;

    const Band* band(BandKind kind) const;
    QSizeF orientedSize() const;
    double contentWidth() const { return orientedSize().width() - marginLeft - marginRight; }
};

// The bands of a tabular report from its design: title, company and date header, column captions,
// one row per record with alternate tint, optional groups with a count, total rows, page x of y.
Template tabular(const Design& design, bool landscape);
// The same on the paper and margins of `page` (a template the design came from).
Template tabular(const Design& design, const Template& page);
// The group header's text a design prints when it has no caption of its own.
QString defaultGroupCaption(const QString& groupField);
// A tabular design of every field of a data set, for a template that does not exist yet.
Design designOfFields(const QStringList& fields, const QString& title);
// The fields of a group ("usuario.001;idPerfil.004" is two).
QStringList groupFields(const QString& groupField);
// The design found in a template: the one it keeps, or one read from its data band's field columns.
Design designOf(const Template& t);

// The templates shipped with the program: the files of the resource folder ":/FReports".
QStringList shippedTemplates();
// Copies them into dir/FReports (made when missing). False with the reason on failure.
bool installShippedTemplates(const QString& dir, QString* error);

} // namespace report
