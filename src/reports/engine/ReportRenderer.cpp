/*
 * Lays a template's bands out over the data set's rows into pages of draw operations, and paints
 * those pages. paginate runs layoutPage with no output page to count the pages, storing the Cursor
 * each page starts from. page() replays layoutPage from a stored Cursor with an output page, so
 * painting repeats the counting walk row for row. Band heights come from bandHeight, which lays
 * wrapped texts out through layoutText and a cached Measure per font. expand fills in field
 * references, page numbers and variables from a parse cached by text address, and paint turns the
 * DrawOps into painter calls, drawing most lines as glyph runs from a shared GlyphFont cache.
 */
#include "ReportRenderer.h"

#include "PictureSource.h"
#include "ReportFormat.h"
#include "core/DisplayText.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <array>

namespace report {

namespace {

// Texts are measured on an image at this resolution, and the results are turned into millimetres
// with kMmPerMeasureUnit: one unit is 25.4/720, about 0.0353 mm.
constexpr double kMeasureDpi = 720; // fine enough that advances need no rounding
constexpr double kMmPerMeasureUnit = 25.4 / kMeasureDpi;

// m_bands has eight slots, so every BandKind used here must convert to 0..7.
int slot(BandKind kind)
{
    return int(kind);
}

// The room a text keeps from its box's sides, in millimetres.
double textPadding(const Object& o)
{
    // Framed or filled boxes keep 1 mm and plain ones 0.8 mm; layoutText and bandHeight both use
    // this, so measured and placed widths agree.
    return o.frame || o.fill.isValid() ? 1.0 : 0.8;
}

// What decides a group: a date, a date-time or a text that reads as one groups by its day, so rows of
// one day that carry their times stay in one group.
QVariant groupKey(const QVariant& value)
{
    // Other types, such as numbers, group by their exact value; a string that dateTimeOf cannot
    // read stays the string itself.
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QString: {
        const QDateTime dt = Format::dateTimeOf(value);
        // "2026-12-31 10:23:00.000" and "2026-12-31 18:00:00.000" both become the QDate 2026-12-31
        // and compare equal.
        return dt.isValid() ? QVariant(dt.date()) : value;
    }
    default:
        return value;
    }
}

// "Datos."usuario.001"" or Datos.usuario.001 -> usuario.001; empty when it is no field reference.
QString fieldOfReference(const QString& ref, const QString& dataSet)
{
    // Case-insensitive prefix match on the data set's name and a dot: "datos.total" with dataSet
    // "Datos" passes, and mid(6) gives "total".
    if (!ref.startsWith(dataSet + QLatin1Char('.'), Qt::CaseInsensitive))
        return {};
    QString field = ref.mid(dataSet.size() + 1).trimmed();
    // Only a name that both starts and ends with a quote is unquoted; a lone quote stays part of
    // the name.
    if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
        field = field.mid(1, field.size() - 2);
    return field;
}

// A text split into literal parts and references: pairs (literal, reference), the reference possibly empty.
QList<QPair<QString, QString>> parseText(const QString& text)
{
    QList<QPair<QString, QString>> parts;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // A '[' opens a reference only when a closing ']' is found; otherwise it falls through and
        // is kept as literal text.
        if (c == QLatin1Char('[')) {
            const int close = text.indexOf(QLatin1Char(']'), i + 1);
            // A field name may hold brackets only inside its quotes.
            int end = close;
            // When a quote opens before the first ']', the reference ends at the first ']' after
            // the closing quote, so [Datos."a]b"] reads as Datos."a]b".
            const int quote = text.indexOf(QLatin1Char('"'), i + 1);
            if (quote >= 0 && quote < close) {
                const int quoteEnd = text.indexOf(QLatin1Char('"'), quote + 1);
                // An unclosed quote gives -1, and the '[' is then kept as a literal.
                end = quoteEnd < 0 ? -1 : text.indexOf(QLatin1Char(']'), quoteEnd + 1);
            }
            // end > i also turns away a missing ']' (-1).
            if (end > i) {
                // The literal gathered so far pairs with this reference: "Total: [Count] rows"
                // gives ("Total: ", "Count") and then (" rows", "").
                parts.append({literal, text.mid(i + 1, end - i - 1)});
                literal.clear();
                i = end + 1;
                continue;
            }
        }
        literal += c;
        ++i;
    }
    // A trailing literal, or an empty text, gets a final pair with an empty reference, so the list
    // is never empty.
    if (!literal.isEmpty() || parts.isEmpty())
        parts.append({literal, QString()});
    return parts;
}

// A font's glyphs for Latin text, looked up once: a line of such text is drawn as a run of glyphs at
// positions the engine computes, with no shaping per line (the PDF keeps it as text all the same).
struct GlyphFont
{
    // The pixel size is the point size in millimetres (size*25.4/72), matching paint's millimetre
    // scale; a zero glyph and an advance of -1 mark a character not looked up yet.
    explicit GlyphFont(const QFont& font, double pixelSize) : raw(QRawFont::fromFont(font))
    {
        raw.setPixelSize(pixelSize);
        glyph.fill(0);
        advance.fill(-1);
    }
    // False when the text holds a character outside the table or without a glyph.
    bool run(const QString& text, QPointF origin, QGlyphRun* out)
    {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        glyphs.reserve(text.size());
        positions.reserve(text.size());
        double x = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // Characters at or beyond the table's end fail the whole run, and paint falls back to
            // drawText for the line.
            if (u >= glyph.size())
                return false;
            if (advance[u] < 0) {
                const QList<quint32> g = raw.glyphIndexesForString(QString(c));
                // A character that maps to several glyphs, or to glyph 0 (no glyph) when it is not
                // a space, also fails the run.
                if (g.size() != 1 || (g[0] == 0 && u != ' '))
                    return false;
                glyph[u] = g[0];
                // Advances are in the raw font's pixels, millimetres here; positions add up from
                // the origin with no kerning.
                advance[u] = raw.advancesForGlyphIndexes(g).value(0).x();
            }
            glyphs.append(glyph[u]);
            // Positions are absolute page coordinates, which is why paint draws the run at (0, 0).
            positions.append(QPointF(origin.x() + x, origin.y()));
            x += advance[u];
        }
        out->setRawFont(raw);
        out->setGlyphIndexes(glyphs);
        out->setPositions(positions);
        return true;
    }
    QRawFont raw;
    std::array<quint32, 0x250> glyph;
    std::array<double, 0x250> advance;
};

// Fonts alike in family, size, bold and italic share one GlyphFont; the shared_ptr keeps the
// returned reference valid as the hash grows.
GlyphFont& glyphFont(const Font& font)
{
    // Reports are made on the user-interface thread only.
    static QHash<QString, std::shared_ptr<GlyphFont>> fonts;
    const QString key =
        QStringLiteral("%1|%2|%3|%4").arg(font.family).arg(font.size).arg(font.bold).arg(font.italic);
    auto it = fonts.find(key);
    if (it == fonts.end())
        it = fonts.insert(key, std::make_shared<GlyphFont>(qfontOf(font), font.size * 25.4 / 72));
    return **it;
}

} // namespace

QStringList unboundFields(const Template& t, const DataSet& data)
{
    QStringList missing;
    // Without a binds callback every field counts as bound, and the list stays empty.
    if (!data.binds)
        return missing;
    const auto check = [&](const QString& field) {
        // Empty names, which are references that are not fields of this data set, are skipped, and
        // each missing field is listed once.
        if (!field.isEmpty() && !missing.contains(field) && !data.binds(field))
            missing << field;
    };
    for (const Band& b : t.bands) {
        for (const QString& f : groupFields(b.groupField))
            check(f);
        // Only text objects' references are checked, the same texts expand reads fields for.
        for (const Object& o : b.objects)
            if (o.kind == ObjectKind::Text)
                for (const auto& part : parseText(o.text))
                    if (!part.second.isEmpty())
                        check(fieldOfReference(part.second, data.name));
    }
    return missing;
}

QFont qfontOf(const Font& font)
{
    QFont f(font.family);
    f.setPointSizeF(font.size);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    // No hinting and no kerning keep widths measured at 720 dpi proportional at any paint
    // resolution, in line with the unkerned advances GlyphFont adds up.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

Renderer::Renderer(const Template& t, const DataSet& data, const QList<Variable>& variables)
    : m_template(t), m_data(data), m_measureDevice(1, 1, QImage::Format_RGB32)
{
    // 720 dots per inch as dots per metre, so QFontMetricsF and QTextLayout on this image measure
    // in 1/720-inch units.
    m_measureDevice.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
    m_measureDevice.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
    for (const Variable& v : variables)
        m_variables.insert(v.name, v.value);
    // Only the first band of each kind is kept; later bands of the same kind are never placed.
    for (const Band& b : m_template.bands)
        if (!m_bands[slot(b.kind)])
            m_bands[slot(b.kind)] = &b;
    if (const Band* group = m_bands[slot(BandKind::GroupHeader)])
        m_groupFields = groupFields(group->groupField);
    // A wrapping text in the master data makes rows measured even while pages are only counted.
    if (const Band* data = m_bands[slot(BandKind::MasterData)])
        for (const Object& o : data->objects)
            m_dataBandGrows |= o.kind == ObjectKind::Text && o.wrap;
    // Date and time are taken once, so every page, and every replay of a page, shows the same
    // [Date] and [Time].
    const QDateTime now = QDateTime::currentDateTime();
    m_today = DisplayText::date(now.date());
    m_now = DisplayText::time(now.time());
}

Renderer::~Renderer() = default;

// Moves the data set with first, next and previous only. It rewinds when the position is unknown
// (-1) or the target is nearer the start than the current row: at m_pos 100, row 30 gives 30 < 70,
// so one first() and 30 next() calls instead of 70 previous().
void Renderer::seek(int row)
{
    if (row == m_pos)
        return;
    if (m_pos < 0 || row < m_pos - row) {
        m_data.first();
        m_pos = 0;
    }
    while (m_pos < row) {
        m_data.next();
        ++m_pos;
    }
    while (m_pos > row) {
        m_data.previous();
        --m_pos;
    }
}

QVariant Renderer::fieldValue(const QString& field)
{
    return m_data.value(field);
}

QVariant Renderer::groupValue()
{
    // With one group field the key is that field's own key; with several it is a list, equal only
    // when every element is.
    if (m_groupFields.size() == 1)
        return groupKey(fieldValue(m_groupFields.first()));
    QVariantList keys;
    for (const QString& f : m_groupFields)
        keys << groupKey(fieldValue(f));
    return keys;
}

// A font's metrics, with the advance of each Latin character kept: most cells are short texts whose width
// is their characters' sum, well inside their column, and need no shaping to know it.
struct Renderer::Measure
{
    // Advances are filled in as characters are met; -1 marks one not measured yet.
    Measure(const QFont& font, QPaintDevice* device) : fm(font, device) { advance.fill(-1); }
    double estimate(QStringView text)
    {
        double sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // -1 tells width that the text holds a character beyond the table, so it measures the
            // whole text instead.
            if (u >= advance.size())
                return -1;
            if (advance[u] < 0)
                advance[u] = fm.horizontalAdvance(c);
            sum += advance[u];
        }
        return sum;
    }
    // The width of a text; exact unless it is clearly narrower than `room`.
    double width(const QString& text, double room)
    {
        const double e = estimate(text);
        // The sum is trusted only below 95% of room: with room 1000 units, an estimate of 940 is
        // used, while 960 gets the shaped width.
        if (e >= 0 && e < room * 0.95)
            return e;
        return fm.horizontalAdvance(text);
    }
    QFontMetricsF fm;
    std::array<double, 0x250> advance;
};

Renderer::Measure& Renderer::measure(const Font& font)
{
    // Found first by the Font's address, then by its description, so objects with alike fonts
    // share one Measure; the addresses are those of fonts inside m_template, which lives as long
    // as the Renderer.
    if (Measure* known = m_measureOf.value(&font))
        return *known;
    const QString key =
        QStringLiteral("%1|%2|%3|%4").arg(font.family).arg(font.size).arg(font.bold).arg(font.italic);
    auto it = m_measures.find(key);
    if (it == m_measures.end())
        it = m_measures.insert(key, std::make_shared<Measure>(qfontOf(font), &m_measureDevice));
    m_measureOf.insert(&font, it->get());
    return **it;
}

QString Renderer::expand(const QString& text, const QString& format, const Context& ctx)
{
    // The parse is cached by the address of the template's text, so text must be a string inside
    // m_template and not a temporary.
    auto it = m_parsed.constFind(&text);
    if (it == m_parsed.constEnd())
        it = m_parsed.insert(&text, parseText(text));
    QString out;
    // Page# is 1-based from ctx.page, and a reference that names nothing is written back in its
    // brackets, so it shows on the page as typed.
    for (const auto& [literal, ref] : *it) {
        out += literal;
        if (ref.isEmpty())
            continue;
        const QString field = fieldOfReference(ref, m_data.name);
        // A field of this data set wins over the built-in names, and only fields take the format.
        // TotalPages# reads the pages counted so far, and 1 before paginate.
        if (!field.isEmpty())
            out += Format::value(fieldValue(field), format);
        else if (ref == QLatin1String("Page#"))
            out += Format::grouped(ctx.page + 1);
        else if (ref == QLatin1String("TotalPages#"))
            out += Format::grouped(qMax(1, pageCount()));
        else if (ref == QLatin1String("Date"))
            out += m_today;
        else if (ref == QLatin1String("Time"))
            out += m_now;
        else if (ref == QLatin1String("Count"))
            out += Format::grouped(ctx.count);
        else if (ref == QLatin1String("Line#"))
            out += Format::grouped(ctx.line);
        else if (m_variables.contains(ref))
            out += m_variables.value(ref);
        else
            out += QLatin1Char('[') + ref + QLatin1Char(']');
    }
    return out;
}

// Fills op with the box and each line's baseline origin in millimetres, the box's y offset by top;
// widths inside are in measure units.
void Renderer::layoutText(const Object& o, const QString& text, double top, double availableHeight,
                          DrawOp* op)
{
    Measure& m = measure(o.font);
    const QFontMetricsF& fm = m.fm;
    const double pad = textPadding(o);
    // At least one unit, so a box narrower than its padding still lays out; a 50 mm box with 0.8
    // mm padding gives 48.4 mm, about 1372 units.
    const double width = qMax(1.0, o.rect.width() - 2 * pad) / kMmPerMeasureUnit;
    const double lineHeight = fm.lineSpacing() * kMmPerMeasureUnit;
    QStringList lines;
    // Most wrapped values are short: one line that fits needs no line breaking.
    const bool oneLine = !o.wrap || (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
                                     m.width(text, width) <= width);
    // Non-wrapping texts always take the one-line branch.
    if (!oneLine) {
        QString t = text;
        // '\n' becomes QChar::LineSeparator, which QTextLayout breaks at within one paragraph.
        t.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(t, qfontOf(o.font), &m_measureDevice);
        // A word longer than the column (an e-mail address) breaks inside rather than running over the next.
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // Whole lines within availableHeight, at least one: 20 mm with 4.2 mm lines gives 4.
        const int maxLines = qMax(1, int(availableHeight / lineHeight));
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // On the last allowed line, when text remains beyond it, everything from this line's
            // start is collapsed and elided into that line.
            if (lines.size() == maxLines - 1 && line.textStart() + line.textLength() < t.size()) {
                // The last line that fits takes the rest, cut.
                lines.append(fm.elidedText(t.mid(line.textStart()).simplified(), Qt::ElideRight, width));
                break;
            }
            lines.append(t.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        // An empty text still yields one empty line, so the block has a line's height.
        if (lines.isEmpty())
            lines.append(QString());
    } else {
        QString t = text;
        // A one-line text with line breaks is collapsed by simplified(), which also merges runs of
        // spaces.
        if (t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')))
            t = t.simplified();
        lines.append(m.width(t, width) <= width ? t : fm.elidedText(t, Qt::ElideRight, width));
    }
    const double blockHeight = lines.size() * lineHeight;
    // The box grows to hold its lines but never shrinks below the object's height.
    const double height = qMax(o.rect.height(), blockHeight);
    op->rect = QRectF(o.rect.x(), top + o.rect.y(), o.rect.width(), height);
    double y = op->rect.top();
    // Bottom alignment puts the block at the box's bottom; any alignment without AlignTop or
    // AlignBottom centres it.
    if (o.align & Qt::AlignBottom)
        y = op->rect.bottom() - blockHeight;
    else if (!(o.align & Qt::AlignTop))
        y = op->rect.top() + (height - blockHeight) / 2;
    const double ascent = fm.ascent() * kMmPerMeasureUnit;
    for (const QString& line : lines) {
        double x = op->rect.left() + pad;
        // free is the line's unused width in millimetres, all of it added for right alignment and
        // half for centring.
        if (o.align & (Qt::AlignRight | Qt::AlignHCenter)) {
            const double free = (width - m.width(line, width)) * kMmPerMeasureUnit;
            x += o.align & Qt::AlignRight ? free : free / 2;
        }
        op->lines.append(line);
        op->origins.append(QPointF(x, y + ascent));
        y += lineHeight;
    }
}

// Returns the designed height, or the lowest text bottom when that is taller. With measure false
// it still measures a band other than the master data if one of its texts wraps; layoutPage
// decides the master data's case with m_dataBandGrows.
double Renderer::bandHeight(const Band& band, const Context& ctx, bool measure)
{
    double h = band.height;
    // A band whose texts wrap is measured when pages are counted too, or it would take more room on
    // paper than was counted for it.
    if (!measure && &band != m_bands[slot(BandKind::MasterData)]) {
        for (const Object& o : band.objects)
            measure |= o.kind == ObjectKind::Text && o.wrap;
    }
    if (!measure)
        return h;
    // room is the page body's height, so a text's lines stop where they would pass the bottom
    // margin if the band sat at the top margin.
    const double room = m_template.orientedSize().height() - m_template.marginTop - m_template.marginBottom;
    for (const Object& o : band.objects) {
        if (o.kind != ObjectKind::Text || !o.wrap)
            continue;
        const QString text = expand(o.text, o.format, ctx);
        // Most values fit their column: a line within the object's own height, nothing to lay out.
        Measure& m = this->measure(o.font);
        const double width = qMax(1.0, o.rect.width() - 2 * textPadding(o)) / kMmPerMeasureUnit;
        if (m.fm.lineSpacing() * kMmPerMeasureUnit <= o.rect.height() && !text.contains(QLatin1Char('\n')) &&
            !text.contains(QLatin1Char('\r')) && m.width(text, width) <= width) {
            // The object's bottom counts even when it lies below the band's own height.
            h = qMax(h, o.rect.bottom());
            continue;
        }
        DrawOp op;
        // Laid out from top 0, so op.rect.bottom() is the object's extent inside the band.
        layoutText(o, text, 0, room - o.rect.y(), &op);
        h = qMax(h, op.rect.bottom());
    }
    return h;
}

void Renderer::placeBand(const Band& band, double y, const Context& ctx, Page* out)
{
    const double left = m_template.marginLeft;
    // Texts may use the room from this band's top to the bottom margin.
    const double room = m_template.orientedSize().height() - m_template.marginBottom - y;
    // Measured again with measure true, the same height layoutPage used when painting.
    const double height = bandHeight(band, ctx, true);
    // The tint comes before the objects, so they paint over it; it spans the content width and the
    // measured height.
    if (ctx.alternate && band.alternateColor.isValid()) {
        DrawOp tint;
        tint.kind = ObjectKind::Rect;
        tint.rect = QRectF(left, y, m_template.contentWidth(), height);
        tint.fill = band.alternateColor;
        out->ops.append(tint);
    }
    for (const Object& o : band.objects) {
        DrawOp op;
        op.kind = o.kind;
        op.color = o.color;
        op.fill = o.fill;
        op.lineWidth = o.lineWidth;
        op.frame = o.frame;
        op.font = o.font;
        if (o.kind == ObjectKind::Text) {
            layoutText(o, expand(o.text, o.format, ctx), y, room - o.rect.y(), &op);
            // Band objects are placed from the left margin, so the box and every baseline origin
            // shift by it.
            op.rect.translate(left, 0);
            for (QPointF& p : op.origins)
                p.rx() += left;
        } else {
            op.rect = o.rect.translated(left, y);
            // A picture's text is its name, which paint reads when no image is held.
            op.picture = o.text;
            op.image = o.image;
        }
        out->ops.append(op);
    }
}

// Walks rows from cursor c and moves it past every row, footer and summary placed; with out null
// it only measures. Returns true while something is left for a later page.
bool Renderer::layoutPage(Cursor& c, int pageIndex, Page* out)
{
    const QSizeF size = m_template.orientedSize();
    const Band* title = m_bands[slot(BandKind::Title)];
    const Band* pageHeader = m_bands[slot(BandKind::PageHeader)];
    const Band* columnHeader = m_bands[slot(BandKind::ColumnHeader)];
    const Band* groupHeader = m_bands[slot(BandKind::GroupHeader)];
    const Band* data = m_bands[slot(BandKind::MasterData)];
    const Band* groupFooter = m_bands[slot(BandKind::GroupFooter)];
    const Band* summary = m_bands[slot(BandKind::Summary)];
    const Band* pageFooter = m_bands[slot(BandKind::PageFooter)];
    const QString groupField = groupHeader ? groupHeader->groupField : QString();
    const bool grouped = !groupField.isEmpty();
    const bool painting = out != nullptr;

    Context ctx;
    ctx.page = pageIndex;
    double y = m_template.marginTop;
    // The page footer's designed height is kept free; the footer itself is never measured.
    const double limit = size.height() - m_template.marginBottom - (pageFooter ? pageFooter->height : 0);
    const auto place = [&](const Band* band, double height) {
        if (painting)
            placeBand(*band, y, ctx, out);
        y += height;
    };

    if (pageHeader)
        place(pageHeader, bandHeight(*pageHeader, ctx, painting));
    // The title goes on the first page only, after the page header.
    if (title && pageIndex == 0)
        place(title, bandHeight(*title, ctx, painting));
    if (columnHeader)
        place(columnHeader, bandHeight(*columnHeader, ctx, painting));
    // The y > bodyTop tests below let the first item on a page in even when it is too tall, so
    // each page places something.
    const double bodyTop = y;
    int placedRows = 0;

    for (;;) {
        seek(c.row);
        const bool end = data == nullptr || m_data.atEnd();
        QVariant key;
        if (!end && grouped)
            key = groupValue();
        // A group closes when the data ends or the key changes, and its footer shows the group's
        // row count.
        if (grouped && c.groupOpen && (end || key != c.groupKey)) {
            ctx.count = c.groupCount;
            const double h = groupFooter ? bandHeight(*groupFooter, ctx, painting) : 0;
            // When the footer does not fit, the page ends with the group still open, and the next
            // page places the footer first.
            if (y + h > limit && y > bodyTop)
                break;
            if (groupFooter)
                place(groupFooter, h);
            c.groupOpen = false;
        }
        if (end) {
            ctx.count = c.total;
            const double h = summary ? bandHeight(*summary, ctx, painting) : 0;
            if (y + h > limit && y > bodyTop)
                break;
            if (summary)
                place(summary, h);
            // done is set only once the summary is placed, so a summary that does not fit gets a
            // page of its own.
            c.done = true;
            break;
        }
        // Line# and Count for a row are its 1-based position over the whole report.
        ctx.line = c.total + 1;
        ctx.count = c.total + 1;
        ctx.alternate = c.total % 2 == 1;
        // While counting, rows are measured only when a master text wraps; otherwise both passes
        // use the designed height.
        const double rowHeight = bandHeight(*data, ctx, painting || m_dataBandGrows);
        ctx.alternate = false;
        const bool startsGroup = grouped && !c.groupOpen;
        // The group's header goes again at the top of a page that goes on with the group.
        const bool repeatsHeader = grouped && c.groupOpen && placedRows == 0;
        const double headerHeight =
            (startsGroup || repeatsHeader) && groupHeader ? bandHeight(*groupHeader, ctx, painting) : 0;
        // A row, and a group's header with its first row, never split; a row taller than a page goes
        // alone on its page.
        if (y + headerHeight + rowHeight > limit && y > bodyTop)
            break;
        // The group's last row takes its footer along: a footer never opens a page alone. Whether the
        // row is the last is asked only when the footer would not fit after it.
        if (grouped && groupFooter && y > bodyTop) {
            // The count the footer would show after this row: 1 for a group's first row.
            ctx.count = (startsGroup ? 0 : c.groupCount) + 1;
            const double footerHeight = bandHeight(*groupFooter, ctx, painting);
            if (y + headerHeight + rowHeight + footerHeight > limit) {
                // Looks one row ahead and back again; seek moves there with next() and previous().
                seek(c.row + 1);
                const bool last = m_data.atEnd() || groupValue() != key;
                seek(c.row);
                if (last)
                    break;
            }
            // The row itself shows the running total again, not the group's count.
            ctx.count = c.total + 1;
        }
        if (startsGroup) {
            c.groupOpen = true;
            c.groupKey = key;
            c.groupCount = 0;
        }
        if (headerHeight > 0)
            place(groupHeader, headerHeight);
        // Alternation follows the total, so the second, fourth and later even rows (total 1, 3,
        // ...) get the tint.
        ctx.alternate = c.total % 2 == 1;
        place(data, rowHeight);
        ctx.alternate = false;
        ++c.total;
        ++c.groupCount;
        ++c.row;
        ++placedRows;
    }
    if (pageFooter) {
        // The page footer sits at a fixed place above the bottom margin, with the count of rows
        // placed so far.
        y = size.height() - m_template.marginBottom - pageFooter->height;
        ctx.count = c.total;
        if (painting)
            placeBand(*pageFooter, y, ctx, out);
    }
    return !c.done;
}

bool Renderer::paginate(const std::function<bool(int rows)>& progress)
{
    // Each page's starting cursor is stored before the page is walked, so the page count is the
    // number of stored cursors.
    m_starts.clear();
    Cursor c;
    int pageIndex = 0;
    for (;;) {
        m_starts.append(c);
        const bool more = layoutPage(c, pageIndex++, nullptr);
        // Asked after each page with the running row total; cancelling clears the starts, leaving
        // pageCount() at 0.
        if (progress && !progress(c.total)) {
            m_starts.clear();
            return false;
        }
        if (!more)
            break;
        // A page that placed nothing would repeat forever.
        if (c.row == m_starts.last().row && c.groupOpen == m_starts.last().groupOpen)
            break;
    }
    // The final cursor's total is every row placed.
    m_rows = c.total;
    return true;
}

Page Renderer::page(int index)
{
    Page p;
    // Laid out from a fresh cursor, so it shows the first page as it would start.
    if (m_starts.isEmpty() && index == 0) {
        // A first look before the pages are counted (the designer's live view).
        Cursor c;
        layoutPage(c, 0, &p);
        return p;
    }
    // An index out of range gives an empty page.
    if (index < 0 || index >= m_starts.size())
        return p;
    // A copy, so replaying leaves the stored cursor unchanged for a later call.
    Cursor c = m_starts[index];
    layoutPage(c, index, &p);
    return p;
}

bool Renderer::forEachPage(const std::function<bool(const Page& page, int index)>& sink)
{
    // Each page is built and handed over before the next, so one Page is held at a time.
    for (int i = 0; i < m_starts.size(); ++i)
        if (!sink(page(i), i))
            return false;
    return true;
}

void Renderer::paint(QPainter& painter, const Page& page, double dpi)
{
    painter.save();
    const double scale = dpi / 25.4;
    // After this scale the painter's unit is a millimetre, the unit of every DrawOp.
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Pictures read once per call to paint, by name.
    QHash<QString, QImage> pictures;
    const Font* current = nullptr;
    GlyphFont* glyphs = nullptr;
    for (const DrawOp& op : page.ops) {
        switch (op.kind) {
        case ObjectKind::Text: {
            if (op.fill.isValid())
                painter.fillRect(op.rect, op.fill);
            if (op.frame) {
                painter.setPen(QPen(QColor(Qt::darkGray), 0.2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(op.rect);
            }
            // The font is switched only when its description changes; following ops with an alike
            // font keep it.
            if (!current || current->size != op.font.size || current->bold != op.font.bold ||
                current->italic != op.font.italic || current->family != op.font.family) {
                QFont f = qfontOf(op.font);
                // In millimetre units a point size of size*25.4/dpi comes out as size*25.4/72 mm,
                // the size of the glyph runs; 10 pt at 300 dpi sets 0.847.
                f.setPointSizeF(op.font.size * 25.4 / dpi);
                painter.setFont(f);
                current = &op.font;
                glyphs = &glyphFont(op.font);
            }
            painter.setPen(op.color);
            QGlyphRun run;
            for (int i = 0; i < op.lines.size(); ++i) {
                // Empty lines are skipped, keeping their place in the block.
                if (op.lines[i].isEmpty())
                    continue;
                // Lines the glyph table can't draw, or an invalid raw font, go through drawText at
                // the same baseline.
                if (glyphs->raw.isValid() && glyphs->run(op.lines[i], op.origins[i], &run))
                    painter.drawGlyphRun(QPointF(0, 0), run);
                else
                    painter.drawText(op.origins[i], op.lines[i]);
            }
            break;
        }
        case ObjectKind::Line:
            painter.setPen(QPen(op.color, op.lineWidth));
            // A line runs from its box's top-left to its bottom-right corner.
            painter.drawLine(op.rect.topLeft(), op.rect.bottomRight());
            break;
        case ObjectKind::Rect:
            if (op.fill.isValid())
                painter.fillRect(op.rect, op.fill);
            // A border is drawn only for a positive line width; zero leaves just the fill.
            if (op.lineWidth > 0) {
                painter.setPen(QPen(op.color, op.lineWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(op.rect);
            }
            break;
        case ObjectKind::Picture: {
            // An image the object holds is drawn first, and the picture name is then never read.
            if (!op.image.isNull()) {
                // A chart's lines and letters would blur in JPEG.
                painter.setRenderHint(QPainter::LosslessImageRendering);
                painter.drawImage(op.rect, op.image);
                break;
            }
            auto it = pictures.find(op.picture);
            if (it == pictures.end())
                it = pictures.insert(op.picture, PictureSource::read(op.picture, QString()));
            // A picture that is missing leaves its place empty. Files were read with the template (from
            // its folder); here only the resources are.
            if (!it->isNull())
                painter.drawImage(op.rect, *it);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace report
