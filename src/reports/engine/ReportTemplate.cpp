/*
 * Builds report templates from a tabular Design and reads a design back out of a template.
 * tabular() turns the design's columns, grouping and texts into a fixed sequence of bands: page
 * header, title, column header, optional group header, data, optional group footer, summary and
 * page footer. Column widths are scaled to the page's content width. designOf goes the other way:
 * it returns the design a template keeps, or rebuilds one from its title, group header and data
 * band, so that tabular() can regenerate it. installShippedTemplates copies the resource templates
 * listed by shippedTemplates into a private folder.
 */
#include "ReportTemplate.h"

#include "ReportDataSet.h"

#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace report {

// Returns the first band of that kind in list order, so a later band of the same kind is never
// found, or nullptr when there is none. The pointer is valid only while bands is not changed.
const Band* Template::band(BandKind kind) const
{
    for (const Band& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Puts the shorter side first and swaps the sides for landscape, so pageSize means the same
// whichever way it was stored: 297×210 and 210×297 both give 210×297 in portrait and 297×210 in
// landscape.
QSizeF Template::orientedSize() const
{
    const double a = qMin(pageSize.width(), pageSize.height());
    const double b = qMax(pageSize.width(), pageSize.height());
    return landscape ? QSizeF(b, a) : QSizeF(a, b);
}

Object textObject(double x, double y, double w, double h, const QString& content, double size, bool bold,
                  Qt::Alignment align)
{
    Object o;
    o.kind = ObjectKind::Text;
    o.rect = QRectF(x, y, w, h);
    o.text = content;
    o.font.size = size;
    o.font.bold = bold;
    // Vertical centring is always added, so callers pass only a horizontal alignment.
    o.align = align | Qt::AlignVCenter;
    return o;
}

namespace {

// A horizontal rule: its rect has zero height from (x1, y) to (x2, y), following the
// corner-to-corner convention for lines.
Object line(double x1, double y, double x2, const QColor& color = QColor(0x40, 0x40, 0x40),
            double width = 0.3)
{
    Object o;
    o.kind = ObjectKind::Line;
    o.rect = QRectF(QPointF(x1, y), QPointF(x2, y));
    o.color = color;
    o.lineWidth = width;
    return o;
}

// A tinted block with no outline, drawn behind captions.
Object fill(double x, double y, double w, double h, const QColor& color)
{
    Object o;
    o.kind = ObjectKind::Rect;
    o.rect = QRectF(x, y, w, h);
    o.fill = color;
    o.lineWidth = 0;
    return o;
}

// Quotes the field name inside a data reference; this is the quoted form that singleReference's
// first group matches back in designOf.
QString reference(const QString& field)
{
    return QStringLiteral("[Datos.\"%1\"]").arg(field);
}

const QRegularExpression& singleReference()
{
    // Matches a text that is exactly one data reference, either quoted (group 1, any characters)
    // or bare (group 2, up to the first closing bracket). It is compiled once, on the first call.
    static const QRegularExpression re(QStringLiteral(R"re(^\[Datos\.(?:"(.*)"|([^\]]*))\]$)re"));
    return re;
}

} // namespace

Template tabular(const Design& design, bool landscape)
{
    Template page;
    page.landscape = landscape;
    // A default Template supplies only the paper size and margins, with the requested orientation.
    return tabular(design, page);
}

QString defaultGroupCaption(const QString& groupField)
{
    QStringList parts;
    // Makes one "Caption: [reference]" part per group field, with the first letter uppercased, and
    // separates the parts by two spaces. An empty or ";"-only group gives an empty caption.
    for (const QString& field : groupFields(groupField)) {
        QString name = DataSet::caption(field);
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        parts << QStringLiteral("%1: %2").arg(name, reference(field));
    }
    return parts.join(QStringLiteral("  "));
}

Template tabular(const Design& design, const Template& page)
{
    Template t;
    // Only page geometry is taken from page; its bands are discarded and rebuilt. Every band spans
    // contentWidth, which is the oriented page width minus both side margins.
    t.pageSize = page.pageSize;
    t.landscape = page.landscape;
    t.marginLeft = page.marginLeft;
    t.marginTop = page.marginTop;
    t.marginRight = page.marginRight;
    t.marginBottom = page.marginBottom;
    t.hasDesign = true;
    t.design = design;
    const double width = t.contentWidth();
    const QColor ink(0x1f, 0x3a, 0x5f);

    // Columns wider than the page together are narrowed in proportion.
    double total = 0;
    for (const Column& c : design.columns)
        total += c.width;
    // Example: A4 portrait gives 210 − 12 − 12 = 186 mm. Four 60 mm columns total 240 mm, so each
    // becomes 60 × 186 / 240 = 46.5 mm. Columns that already fit keep their widths and leave the
    // rest of the line empty.
    const double scale = total > width ? width / total : 1.0;

    // Header text takes the left 65 % and date and time the right 35 %, with the title smaller
    // below and a rule at 10 mm inside the 11 mm band.
    Band pageHeader{BandKind::PageHeader, 11, {}, {}, {}};
    pageHeader.objects << textObject(0, 0, width * 0.65, 5, design.headerText, 10, true);
    pageHeader.objects << textObject(width * 0.65, 0, width * 0.35, 5, QStringLiteral("[Date] [Time]"), 8,
                                     false, Qt::AlignRight);
    pageHeader.objects.last().color = QColor(0x55, 0x55, 0x55);
    pageHeader.objects << textObject(0, 5, width, 4.5, design.title, 8, false);
    pageHeader.objects.last().color = QColor(0x55, 0x55, 0x55);
    pageHeader.objects << line(0, 10, width, ink, 0.5);
    t.bands << pageHeader;

    // The title band grows from 13 to 18 mm to hold the filter line at y 12.
    Band title{BandKind::Title, design.filters ? 18.0 : 13.0, {}, {}, {}};
    title.objects << textObject(0, 2, width, 9, design.title, 15, true, Qt::AlignHCenter);
    title.objects.last().color = ink;
    if (design.filters) {
        // What chose the rows, so a restricted report is not taken for a complete one.
        title.objects << textObject(0, 12, width, 4.5, QStringLiteral("[Filtros]"), 8.5, false,
                                    Qt::AlignHCenter);
        title.objects.last().wrap = true;
        title.objects.last().color = QColor(0x33, 0x33, 0x33);
    }
    t.bands << title;

    Band columnHeader{BandKind::ColumnHeader, 7, {}, {}, {}};
    columnHeader.objects << fill(0, 0.5, width, 6, QColor(0xdc, 0xe4, 0xef));
    // Captions and data cells use the same running x over the scaled widths, so each caption sits
    // over its cell; designOf later pairs them by this x.
    double x = 0;
    for (const Column& c : design.columns) {
        const double w = c.width * scale;
        columnHeader.objects << textObject(x, 0.5, w, 6, c.caption, 8.5, true, c.align);
        x += w;
    }
    columnHeader.objects << line(0, 6.5, width, ink, 0.4);
    t.bands << columnHeader;

    const bool grouped = !design.groupField.isEmpty();
    if (grouped) {
        // The band carries the group field itself, possibly several fields joined by ";", which is
        // what marks where a group breaks.
        Band header{BandKind::GroupHeader, 7.5, {}, design.groupField, {}};
        header.objects << fill(0, 1, width, 6, QColor(0xee, 0xf2, 0xf7));
        const QString caption =
            design.groupCaption.isEmpty() ? defaultGroupCaption(design.groupField) : design.groupCaption;
        header.objects << textObject(1, 1, width - 2, 6, caption, 9, true);
        header.objects.last().color = ink;
        header.objects.last().format = design.groupFormat;
        t.bands << header;
    }

    // The last member is the tint of every second row.
    Band data{BandKind::MasterData, 5, {}, {}, QColor(0xf4, 0xf6, 0xf9)};
    x = 0;
    for (const Column& c : design.columns) {
        const double w = c.width * scale;
        // Each cell holds only the reference to its field, which is the shape designOf recognises
        // when it reads the band back.
        Object cell = textObject(x, 0, w, 5, reference(c.field), 8.5, false, c.align);
        cell.format = c.format;
        cell.wrap = c.wrap;
        data.objects << cell;
        x += w;
    }
    t.bands << data;

    if (grouped) {
        // Without a count the footer is only a 2 mm separator.
        Band footer{BandKind::GroupFooter, design.groupCount ? 7.0 : 2.0, {}, {}, {}};
        footer.objects << line(0, 0.5, width, QColor(0xb0, 0xb8, 0xc4), 0.2);
        if (design.groupCount)
            footer.objects << textObject(0, 1, width, 5, QStringLiteral("Registros del grupo: [Count]"), 8,
                                         true, Qt::AlignRight);
        t.bands << footer;
    }

    Band summary{BandKind::Summary, 9, {}, {}, {}};
    summary.objects << line(0, 1, width, ink, 0.5);
    summary.objects << textObject(0, 2, width, 6, QStringLiteral("Total de registros: [Count]"), 9, true,
                                  Qt::AlignRight);
    t.bands << summary;

    Band footer{BandKind::PageFooter, 7, {}, {}, {}};
    footer.objects << line(0, 1, width, QColor(0x80, 0x80, 0x80), 0.2);
    footer.objects << textObject(0, 2, width / 2, 5, design.footerText, 7.5);
    footer.objects.last().color = QColor(0x70, 0x70, 0x70);
    footer.objects << textObject(width / 2, 2, width / 2, 5,
                                 QStringLiteral("Página [Page#] de [TotalPages#]"), 8, false, Qt::AlignRight);
    t.bands << footer;
    return t;
}

Design designOfFields(const QStringList& fields, const QString& title)
{
    Design d;
    d.title = title;
    for (const QString& f : fields) {
        Column c;
        c.field = f;
        c.caption = DataSet::caption(f);
        // Every field starts at 30 mm with its data-set caption; tabular() narrows the columns
        // when together they overflow the page.
        c.width = 30;
        d.columns << c;
    }
    return d;
}

QStringList groupFields(const QString& groupField)
{
    QStringList fields;
    // Splits on ";", dropping empty pieces, then trims each piece: "a.001; b.004;" gives "a.001"
    // and "b.004". A piece of spaces only survives the split and becomes an empty string.
    for (const QString& f : groupField.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields << f.trimmed();
    return fields;
}

Design designOf(const Template& t)
{
    if (t.hasDesign)
        return t.design;
    // Without a kept design: the title is the first title-band text containing no "[", the group
    // field comes from the first group header, and filters is set if any title text holds
    // [Filtros]. Columns come only from data texts that are exactly one reference; lines, rects
    // and mixed texts are dropped.
    Design d;
    if (const Band* title = t.band(BandKind::Title))
        for (const Object& o : title->objects)
            if (o.kind == ObjectKind::Text && !o.text.contains(QLatin1Char('['))) {
                d.title = o.text;
                break;
            }
    const Band* data = t.band(BandKind::MasterData);
    const Band* header = t.band(BandKind::ColumnHeader);
    if (const Band* group = t.band(BandKind::GroupHeader))
        d.groupField = group->groupField;
    if (const Band* title = t.band(BandKind::Title))
        for (const Object& o : title->objects)
            d.filters |= o.kind == ObjectKind::Text && o.text.contains(QLatin1String("[Filtros]"));
    if (!data)
        return d;
    for (const Object& o : data->objects) {
        const auto m = singleReference().match(o.text.trimmed());
        if (o.kind != ObjectKind::Text || !m.hasMatch())
            continue;
        Column c;
        // The quoted form fills group 1 and the bare form group 2. A quoted empty name falls
        // through to group 2, which is then empty too.
        c.field = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        c.caption = DataSet::caption(c.field);
        // Takes the width as drawn, which for a band built by tabular() is the already narrowed
        // width.
        c.width = o.rect.width();
        c.align = o.align & Qt::AlignHorizontal_Mask;
        c.format = o.format;
        c.wrap = o.wrap;
        // Takes the caption from a header text whose left edge is within 1 mm of the cell's; if
        // several match, the last one wins. The background rect is skipped because it is not text.
        if (header)
            for (const Object& h : header->objects)
                if (h.kind == ObjectKind::Text && qAbs(h.rect.x() - o.rect.x()) < 1)
                    c.caption = h.text;
        d.columns << c;
    }
    return d;
}

QStringList shippedTemplates()
{
    // Only .fr3 files directly in the resource folder, sorted by name.
    return QDir(QStringLiteral(":/FReports")).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
}

bool installShippedTemplates(const QString& dir, QString* error)
{
    // The demo's folder is its owner's alone, and so is what goes into it.
    const QString target = QDir(dir).filePath(QStringLiteral("FReports"));
    // Stops at the first failure, leaving earlier copies in place; files of the same name in the
    // target are replaced.
    if (!PrivateFiles::makeFolder(target)) {
        if (error)
            *error = QStringLiteral("No se puede crear la carpeta %1.").arg(target);
        return false;
    }
    for (const QString& name : shippedTemplates()) {
        QFile source(QStringLiteral(":/FReports/") + name);
        QSaveFile out(QDir(target).filePath(name));
        // Each copy goes through QSaveFile with the private mode set before writing, so a target
        // file is replaced only at commit and a partial copy never takes its name.
        if (!source.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
            !out.setPermissions(PrivateFiles::fileMode) || out.write(source.readAll()) < 0 || !out.commit()) {
            if (error)
                *error = QStringLiteral("No se puede copiar la plantilla %1 a %2.").arg(name, target);
            return false;
        }
    }
    return true;
}

} // namespace report
