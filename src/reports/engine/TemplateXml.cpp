/*
 * Reads and writes report templates as versioned XML. parse first scans the whole document for
 * nesting depth. A Reader then walks it once, filling a Template from its page, design and band
 * elements, clamping numbers and counting every band, object and column against kMaxObjects. Last,
 * drawnItemsAPage refuses a layout that could draw more than kMaxPageItems items on one page.
 * write produces the inverse and omits attributes that equal the reader's fallbacks; load adds a
 * size limit and reads pictures relative to the template's folder, and save skips unchanged
 * content and can keep the previous file beside the new one.
 */
#include "TemplateXml.h"

#include "PictureSource.h"
#include "ReportFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <optional>

namespace report::TemplateXml {

namespace {

// One table serves both directions; its names are the type attribute of a band element.
const struct
{
    BandKind kind;
    const char* name;
} kBandNames[] = {
    {BandKind::Title, "title"},
    {BandKind::PageHeader, "page-header"},
    {BandKind::ColumnHeader, "column-header"},
    {BandKind::GroupHeader, "group-header"},
    {BandKind::MasterData, "data"},
    {BandKind::GroupFooter, "group-footer"},
    {BandKind::Summary, "summary"},
    {BandKind::PageFooter, "page-footer"},
};

QString bandName(BandKind kind)
{
    for (const auto& b : kBandNames)
        if (b.kind == kind)
            return QString::fromLatin1(b.name);
    return {};
}

bool bandKind(QStringView name, BandKind* kind)
{
    for (const auto& b : kBandNames)
        if (name == QLatin1String(b.name)) {
            *kind = b.kind;
            return true;
        }
    return false;
}

QString alignName(Qt::Alignment a)
{
    // Writes the horizontal word, then an optional vertical one: "right top", "center", "left
    // bottom". Vertical centring writes nothing, and alignOf's default restores it. Right wins
    // when both right and centre flags are set.
    QString h = a & Qt::AlignRight     ? QStringLiteral("right")
                : a & Qt::AlignHCenter ? QStringLiteral("center")
                                       : QStringLiteral("left");
    if (a & Qt::AlignTop)
        h += QStringLiteral(" top");
    else if (a & Qt::AlignBottom)
        h += QStringLiteral(" bottom");
    return h;
}

Qt::Alignment alignOf(QStringView text)
{
    Qt::Alignment a;
    // Uses substring tests, so word order does not matter and unknown words are ignored: "top
    // right" gives AlignRight | AlignTop, and an empty value gives left, vertically centred.
    a |= text.contains(QLatin1String("right"))    ? Qt::AlignRight
         : text.contains(QLatin1String("center")) ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
    a |= text.contains(QLatin1String("top"))      ? Qt::AlignTop
         : text.contains(QLatin1String("bottom")) ? Qt::AlignBottom
                                                  : Qt::AlignVCenter;
    return a;
}

QString number(double v)
{
    // Keeps six significant digits: 186.0 writes "186" and 46.5 writes "46.5", but finer fractions
    // are rounded when saved.
    return QString::number(v, 'g', 6);
}

// Qt reads a text's child elements by recursion: the nesting is looked at before anything is read.
bool nestedTooDeeply(const QByteArray& xml, qint64* line)
{
    QXmlStreamReader scan(xml);
    int depth = 0;
    while (!scan.atEnd()) {
        const QXmlStreamReader::TokenType token = scan.readNext();
        // depth counts open elements. The start tag that would exceed kMaxDepth is the one
        // reported, with its line.
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxDepth) {
            *line = scan.lineNumber();
            return true;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return false; // a document that is not well formed is told by the reader itself
}

// The most a page of the template can hold: the bands printed once a page, and as many rows as fit
// with their group header and footer. A row is at least as tall as its data band and as each text that
// grows with it, whatever it holds; std::nullopt when nothing bounds the rows of a page.
std::optional<qint64> drawnItemsAPage(const Template& t)
{
    const auto objects = [&](BandKind kind) -> qint64 {
        const Band* b = t.band(kind);
        return b ? b->objects.size() : 0;
    };
    // Counts the objects of the first band of each kind, including group header and footer, once
    // per page.
    qint64 once = objects(BandKind::Title) + objects(BandKind::PageHeader) + objects(BandKind::ColumnHeader) +
                  objects(BandKind::Summary) + objects(BandKind::PageFooter) +
                  objects(BandKind::GroupHeader) + objects(BandKind::GroupFooter);
    const Band* data = t.band(BandKind::MasterData);
    if (!data)
        return once;
    // Each row counts its data objects, one more for the tint, plus a whole group header and
    // footer, since in the worst case every row starts a group.
    const qint64 perRow = data->objects.size() + (data->alternateColor.isValid() ? 1 : 0) +
                          objects(BandKind::GroupHeader) + objects(BandKind::GroupFooter);
    double rowHeight = data->height;
    // A wrapping text can grow, so a row is at least its top plus the larger of its rect height
    // and one line of its font; for example, 9 pt × 25.4 / 72 ≈ 3.2 mm.
    for (const Object& o : data->objects)
        if (o.kind == ObjectKind::Text && o.wrap)
            rowHeight = qMax(rowHeight, o.rect.y() + qMax(o.rect.height(), o.font.size * 25.4 / 72));
    if (perRow == 0)
        return once;
    // A data band with zero height and no wrapping text lets rows stack without end on one page.
    if (rowHeight <= 0)
        return std::nullopt;
    const double body = t.orientedSize().height() - t.marginTop - t.marginBottom;
    // Example: A4 portrait has 297 − 10 − 10 = 277 mm of body, and with 5 mm rows floor(55.4) + 1
    // = 56 rows; the + 1 counts a partly visible row.
    const qint64 rows = qint64(std::floor(qMax(0.0, body) / rowHeight)) + 1;
    return once + rows * perRow;
}

// Wraps a single QXmlStreamReader over the document and is meant for one read(); m_objects counts
// bands, objects and design columns together across the whole document.
class Reader
{
public:
    explicit Reader(const QByteArray& xml) : m_xml(xml) {}

    bool read(Template* t, QString* error)
    {
        bool sawPage = false;
        // The root must be <report> with an integer version from 1 to kVersion; a newer version is
        // refused with a message asking to update the program.
        if (!m_xml.readNextStartElement() || m_xml.name() != QLatin1String("report"))
            return fail(error, QStringLiteral("no es una plantilla de reporte"));
        bool ok = false;
        const int version = m_xml.attributes().value(QLatin1String("version")).toInt(&ok);
        if (!ok || version < 1)
            return fail(error, QStringLiteral("no indica su versión"));
        if (version > Template::kVersion)
            return fail(error, QStringLiteral("es de la versión %1 del formato y este programa lee hasta la "
                                              "versión %2; actualice el programa")
                                   .arg(version)
                                   .arg(Template::kVersion));
        // Children of the root may come in any order and unknown ones are skipped. Bands are
        // appended in document order, which is the order band() searches.
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("page")) {
                readPage(t);
                sawPage = true;
            } else if (name == QLatin1String("design")) {
                if (!readDesign(t, error))
                    return false;
            } else if (name == QLatin1String("band")) {
                if (!count(error) || !readBand(t, error))
                    return false;
            } else {
                m_xml.skipCurrentElement();
            }
        }
        // Errors of well-formedness end the loop silently and surface here, with the reader's
        // line.
        if (m_xml.hasError())
            return fail(error,
                        QStringLiteral("%1 (línea %2)").arg(m_xml.errorString()).arg(m_xml.lineNumber()));
        // Template has page defaults, but a document without a page element is still refused.
        if (!sawPage)
            return fail(error, QStringLiteral("le falta la descripción de la página"));
        return true;
    }

private:
    bool fail(QString* error, const QString& text)
    {
        if (error)
            *error = text;
        return false;
    }

    // Bands, their objects and the design's columns: each one more is refused before it is kept.
    bool count(QString* error)
    {
        // The counter is incremented before the test, so the first element beyond kMaxObjects is
        // the one refused.
        if (++m_objects <= kMaxObjects)
            return true;
        return fail(error, QStringLiteral("tiene más de %1 objetos (línea %2)")
                               .arg(Format::grouped(kMaxObjects))
                               .arg(m_xml.lineNumber()));
    }

    double num(QLatin1String attr, double fallback) const
    {
        bool ok = false;
        const double v = m_xml.attributes().value(attr).toDouble(&ok);
        // A missing, unparsable, infinite or NaN value gives the fallback, so the clamps after it
        // always see a finite number.
        return ok && std::isfinite(v) ? v : fallback;
    }
    QString text(QLatin1String attr) const { return m_xml.attributes().value(attr).toString(); }
    bool flag(QLatin1String attr, bool fallback = false) const
    {
        const auto v = m_xml.attributes().value(attr);
        // An absent or empty attribute gives the fallback. Otherwise only "true" or "1" count as
        // true, so "yes" reads false even where the fallback is true.
        return v.isEmpty() ? fallback : v == QLatin1String("true") || v == QLatin1String("1");
    }
    QColor color(QLatin1String attr, const QColor& fallback = QColor()) const
    {
        const QColor c = QColor::fromString(m_xml.attributes().value(attr));
        // An absent or unreadable colour gives the fallback, whose default is invalid, meaning
        // none.
        return c.isValid() ? c : fallback;
    }

    void readPage(Template* t)
    {
        // Page sides are clamped to 50–2000 mm and margins to 0–100 mm. Only the exact value
        // "landscape" turns the page.
        const double w = qBound(50.0, num(QLatin1String("width"), 210), 2000.0);
        const double h = qBound(50.0, num(QLatin1String("height"), 297), 2000.0);
        t->pageSize = QSizeF(w, h);
        t->landscape = text(QLatin1String("orientation")) == QLatin1String("landscape");
        t->marginLeft = qBound(0.0, num(QLatin1String("left"), 12), 100.0);
        t->marginTop = qBound(0.0, num(QLatin1String("top"), 10), 100.0);
        t->marginRight = qBound(0.0, num(QLatin1String("right"), 12), 100.0);
        t->marginBottom = qBound(0.0, num(QLatin1String("bottom"), 10), 100.0);
        m_xml.skipCurrentElement();
    }

    bool readDesign(Template* t, QString* error)
    {
        t->hasDesign = true;
        t->design.title = text(QLatin1String("title"));
        t->design.groupField = text(QLatin1String("group"));
        t->design.groupCount = flag(QLatin1String("group-count"), true);
        t->design.groupCaption = text(QLatin1String("group-caption"));
        t->design.groupFormat = text(QLatin1String("group-format"));
        t->design.filters = flag(QLatin1String("filters"));
        // The header and footer texts are replaced only when their attribute exists: a missing one
        // keeps the Design default, while a present but empty one clears it.
        if (m_xml.attributes().hasAttribute(QLatin1String("header")))
            t->design.headerText = text(QLatin1String("header"));
        if (m_xml.attributes().hasAttribute(QLatin1String("footer")))
            t->design.footerText = text(QLatin1String("footer"));
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("column")) {
                if (!count(error))
                    return false;
                Column c;
                c.field = text(QLatin1String("field"));
                c.caption = text(QLatin1String("caption"));
                // Column width is clamped to 2–1000 mm, and only the horizontal part of the
                // alignment is kept.
                c.width = qBound(2.0, num(QLatin1String("width"), 30), 1000.0);
                c.align =
                    alignOf(m_xml.attributes().value(QLatin1String("align"))) & Qt::AlignHorizontal_Mask;
                c.format = text(QLatin1String("format"));
                c.wrap = flag(QLatin1String("wrap"));
                t->design.columns.append(c);
            }
            // Consumes the rest of each child, column or not, so the loop resumes at the next
            // sibling.
            m_xml.skipCurrentElement();
        }
        return true;
    }

    bool readBand(Template* t, QString* error)
    {
        Band band;
        const QString type = text(QLatin1String("type"));
        // An unknown band type fails the whole parse, unlike an unknown object, which is skipped.
        if (!bandKind(type, &band.kind))
            return fail(error, QStringLiteral("tiene una banda de tipo desconocido \"%1\" (línea %2)")
                                   .arg(type)
                                   .arg(m_xml.lineNumber()));
        band.height = qBound(0.0, num(QLatin1String("height"), 5), 1000.0);
        band.groupField = text(QLatin1String("field"));
        band.alternateColor = color(QLatin1String("alternate"));
        while (m_xml.readNextStartElement()) {
            Object o;
            const auto name = m_xml.name();
            if (name == QLatin1String("text"))
                o.kind = ObjectKind::Text;
            else if (name == QLatin1String("line"))
                o.kind = ObjectKind::Line;
            else if (name == QLatin1String("rect"))
                o.kind = ObjectKind::Rect;
            else if (name == QLatin1String("picture"))
                o.kind = ObjectKind::Picture;
            else {
                // An object this version does not know prints nothing.
                m_xml.skipCurrentElement();
                continue;
            }
            if (!count(error))
                return false;
            // Position is not clamped, but width and height are at least zero.
            o.rect = QRectF(num(QLatin1String("x"), 0), num(QLatin1String("y"), 0),
                            qMax(0.0, num(QLatin1String("w"), 0)), qMax(0.0, num(QLatin1String("h"), 0)));
            // An empty or missing font keeps Font's default family.
            o.font.family =
                text(QLatin1String("font")).isEmpty() ? o.font.family : text(QLatin1String("font"));
            o.font.size = qBound(2.0, num(QLatin1String("size"), 9), 200.0);
            o.font.bold = flag(QLatin1String("bold"));
            o.font.italic = flag(QLatin1String("italic"));
            o.align = alignOf(m_xml.attributes().value(QLatin1String("align")));
            o.wrap = flag(QLatin1String("wrap"));
            o.format = text(QLatin1String("format"));
            o.color = color(QLatin1String("color"), Qt::black);
            o.fill = color(QLatin1String("fill"));
            o.lineWidth = qBound(0.0, num(QLatin1String("line-width"), 0.3), 20.0);
            o.frame = flag(QLatin1String("frame"));
            // A picture keeps its source in text; the image itself is read in load.
            if (o.kind == ObjectKind::Picture)
                o.text = text(QLatin1String("src"));
            if (o.kind == ObjectKind::Text)
                o.text = m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else
                m_xml.skipCurrentElement();
            band.objects.append(o);
        }
        t->bands.append(band);
        return true;
    }

    QXmlStreamReader m_xml;
    int m_objects = 0;
};

} // namespace

bool parse(const QByteArray& xml, Template* out, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The depth scan runs before Reader because readElementText recurses into children.
    if (qint64 line = 0; nestedTooDeeply(xml, &line))
        return fail(QStringLiteral("anida más de %1 elementos (línea %2)").arg(kMaxDepth).arg(line));
    Template t;
    Reader reader(xml);
    // *out is assigned only after every check passes, so a failed parse leaves it as it was.
    if (!reader.read(&t, error))
        return false;
    const std::optional<qint64> items = drawnItemsAPage(t);
    if (!items)
        return fail(QStringLiteral("su banda de datos no tiene altura: todas las filas se dibujarían en la "
                                   "misma página"));
    if (*items > kMaxPageItems)
        return fail(QStringLiteral("dibujaría hasta %1 elementos en una página; el máximo es %2")
                        .arg(Format::grouped(*items), Format::grouped(kMaxPageItems)));
    *out = t;
    return true;
}

// Writes the page, then the design, then the bands; the reader accepts them in any order.
QByteArray write(const Template& t)
{
    QByteArray data;
    QXmlStreamWriter x(&data);
    x.setAutoFormatting(true);
    x.setAutoFormattingIndent(2);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("report"));
    x.writeAttribute(QStringLiteral("version"), QString::number(Template::kVersion));
    x.writeEmptyElement(QStringLiteral("page"));
    x.writeAttribute(QStringLiteral("width"), number(t.pageSize.width()));
    x.writeAttribute(QStringLiteral("height"), number(t.pageSize.height()));
    x.writeAttribute(QStringLiteral("orientation"),
                     t.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    x.writeAttribute(QStringLiteral("left"), number(t.marginLeft));
    x.writeAttribute(QStringLiteral("top"), number(t.marginTop));
    x.writeAttribute(QStringLiteral("right"), number(t.marginRight));
    x.writeAttribute(QStringLiteral("bottom"), number(t.marginBottom));
    // A template without a design is written as bands alone, and designOf later rebuilds a design
    // from those bands.
    if (t.hasDesign) {
        x.writeStartElement(QStringLiteral("design"));
        x.writeAttribute(QStringLiteral("title"), t.design.title);
        x.writeAttribute(QStringLiteral("group"), t.design.groupField);
        x.writeAttribute(QStringLiteral("group-count"),
                         t.design.groupCount ? QStringLiteral("true") : QStringLiteral("false"));
        if (!t.design.groupCaption.isEmpty())
            x.writeAttribute(QStringLiteral("group-caption"), t.design.groupCaption);
        if (!t.design.groupFormat.isEmpty())
            x.writeAttribute(QStringLiteral("group-format"), t.design.groupFormat);
        if (t.design.filters)
            x.writeAttribute(QStringLiteral("filters"), QStringLiteral("true"));
        // Written only when changed, so a template with the usual texts stays as it was shipped.
        if (t.design.headerText != Design::defaultHeader())
            x.writeAttribute(QStringLiteral("header"), t.design.headerText);
        if (t.design.footerText != Design::defaultFooter())
            x.writeAttribute(QStringLiteral("footer"), t.design.footerText);
        for (const Column& c : t.design.columns) {
            x.writeEmptyElement(QStringLiteral("column"));
            x.writeAttribute(QStringLiteral("field"), c.field);
            x.writeAttribute(QStringLiteral("caption"), c.caption);
            x.writeAttribute(QStringLiteral("width"), number(c.width));
            // Only the first, horizontal, word is written, matching the reader's mask.
            x.writeAttribute(QStringLiteral("align"), alignName(c.align).section(QLatin1Char(' '), 0, 0));
            if (!c.format.isEmpty())
                x.writeAttribute(QStringLiteral("format"), c.format);
            if (c.wrap)
                x.writeAttribute(QStringLiteral("wrap"), QStringLiteral("true"));
        }
        x.writeEndElement();
    }
    for (const Band& b : t.bands) {
        x.writeStartElement(QStringLiteral("band"));
        x.writeAttribute(QStringLiteral("type"), bandName(b.kind));
        x.writeAttribute(QStringLiteral("height"), number(b.height));
        if (!b.groupField.isEmpty())
            x.writeAttribute(QStringLiteral("field"), b.groupField);
        if (b.alternateColor.isValid())
            x.writeAttribute(QStringLiteral("alternate"), b.alternateColor.name());
        for (const Object& o : b.objects) {
            // Indexed by the enum's value, which relies on the order Text, Line, Rect, Picture.
            static const char* const names[] = {"text", "line", "rect", "picture"};
            x.writeStartElement(QString::fromLatin1(names[int(o.kind)]));
            x.writeAttribute(QStringLiteral("x"), number(o.rect.x()));
            x.writeAttribute(QStringLiteral("y"), number(o.rect.y()));
            x.writeAttribute(QStringLiteral("w"), number(o.rect.width()));
            x.writeAttribute(QStringLiteral("h"), number(o.rect.height()));
            // Text objects write font and alignment, and other objects only a line width; the
            // reader reads all of them for every kind and falls back for those missing.
            if (o.kind == ObjectKind::Text) {
                if (o.font.family != Font().family)
                    x.writeAttribute(QStringLiteral("font"), o.font.family);
                x.writeAttribute(QStringLiteral("size"), number(o.font.size));
                if (o.font.bold)
                    x.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
                if (o.font.italic)
                    x.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));
                x.writeAttribute(QStringLiteral("align"), alignName(o.align));
                if (o.wrap)
                    x.writeAttribute(QStringLiteral("wrap"), QStringLiteral("true"));
                if (!o.format.isEmpty())
                    x.writeAttribute(QStringLiteral("format"), o.format);
                if (o.frame)
                    x.writeAttribute(QStringLiteral("frame"), QStringLiteral("true"));
            } else {
                x.writeAttribute(QStringLiteral("line-width"), number(o.lineWidth));
            }
            // Black is omitted because the reader falls back to black.
            if (o.color != QColor(Qt::black))
                x.writeAttribute(QStringLiteral("color"), o.color.name());
            if (o.fill.isValid())
                x.writeAttribute(QStringLiteral("fill"), o.fill.name());
            if (o.kind == ObjectKind::Picture)
                x.writeAttribute(QStringLiteral("src"), o.text);
            if (o.kind == ObjectKind::Text)
                x.writeCharacters(o.text);
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndDocument();
    return data;
}

bool load(const QString& path, Template* out, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No se puede abrir la plantilla %1: %2").arg(path, file.errorString());
        return false;
    }
    // A template is a few kilobytes; a huge file is not one of ours.
    if (file.size() > 16 * 1024 * 1024) {
        if (error)
            *error = QStringLiteral("La plantilla %1 es demasiado grande para ser un reporte.").arg(path);
        return false;
    }
    QString why;
    if (!parse(file.readAll(), out, &why)) {
        if (error)
            *error = QStringLiteral("La plantilla %1 no se puede leer: %2.").arg(path, why);
        return false;
    }
    // Pictures are read here, where the template's folder is known, and each file once.
    const QString folder = QFileInfo(path).absolutePath();
    QHash<QString, QImage> pictures;
    for (Band& band : out->bands)
        for (Object& o : band.objects) {
            if (o.kind != ObjectKind::Picture || !o.image.isNull())
                continue;
            auto it = pictures.constFind(o.text);
            if (it == pictures.constEnd())
                it = pictures.insert(o.text, PictureSource::read(o.text, folder));
            o.image = *it;
        }
    return true;
}

QString previousPath(const QString& path)
{
    // The previous version lives beside the template under the same name plus this suffix.
    return path + QStringLiteral(".anterior");
}

bool save(const Template& t, const QString& path, QString* error, Previous previous)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("No se puede guardar la plantilla %1: %2").arg(path, why);
        return false;
    };
    const QFileInfo info(path);
    // Creates any missing parent folders before writing.
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("No se puede crear la carpeta %1.").arg(info.absolutePath());
        return false;
    }
    const QByteArray xml = write(t);
    QFile current(path);
    if (current.open(QIODevice::ReadOnly)) {
        const QByteArray before = current.readAll();
        current.close();
        // Identical content returns at once, so neither the file nor its previous copy is touched.
        if (before == xml)
            return true;
        // A missing or unreadable current file keeps no previous copy.
        if (previous == Previous::Keep) {
            // The previous version is whole beside the template before the template is replaced: a
            // failure in between leaves both files holding the old one, never neither.
            QSaveFile kept(previousPath(path));
            // The kept copy takes the current file's permissions.
            if (!kept.open(QIODevice::WriteOnly) || !kept.setPermissions(current.permissions()) ||
                kept.write(before) < 0 || !kept.commit())
                return fail(QStringLiteral("no se pudo guardar la versión anterior en %1 (%2)")
                                .arg(previousPath(path), kept.errorString()));
        }
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the template only at commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) < 0 || !file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace report::TemplateXml
