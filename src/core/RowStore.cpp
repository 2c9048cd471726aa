/*
 * Holds result rows column by column in compact byte vectors instead of one QVariant per cell.
 * Each Column keeps a kind byte and a 4- or 8-byte number per row, length-prefixed texts in one
 * buffer, and a QVariant list for anything else. Copies of a RowStore share one Data block. Rows
 * are added whole through append, or cell by cell between beginRow and endRow, where cursor picks
 * the next column. Reads decode a cell back into a QVariant or, for a text, a view into the
 * buffer.
 */
#include "RowStore.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Kind = RowStore::Kind;

// Appends n bytes; the vector grows as it must, without first zeroing what the copy overwrites.
void put(std::vector<char>& to, const void* from, size_t n)
{
    const char* bytes = static_cast<const char*>(from);
    to.insert(to.end(), bytes, bytes + n);
}

// Whether n bytes are all ASCII, a word at a time.
bool allAscii(const char* p, qsizetype n)
{
    // ORs every byte together, so one test of the high bits at the end answers for the whole text.
    quint64 all = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        all |= w;
    }
    for (; i < n; ++i)
        all |= uchar(p[i]);
    return !(all & 0x8080808080808080ULL);
}

// With julianLimit at 1e9, the largest packed date-time, day * msPerDay + ms, is about 8.64e16,
// far inside qint64.
constexpr qint64 msPerDay = 86400000;
// Julian days whose date-time in milliseconds still fits comfortably in 64 bits.
constexpr qint64 julianLimit = 1000000000;

// One column: per row a kind byte and a number (4 bytes each while every number fits, else 8); a text
// cell's number is where the text starts in `texts`: its length in characters (7 bits a byte, low
// first), then its Latin-1 bytes, or its UTF-16 units from an even offset.
struct Column
{
    // Plain vectors: a cell adds a few bytes to each, and their appends compile inline.
    std::vector<char> kinds;
    // Row r's number sits at r*4 or r*8 bytes, depending on wide. Every row of a column uses the
    // same width.
    std::vector<char> numbers;
    bool wide = false;
    std::vector<char> texts;
    // A cell of kind Other holds its index into this list as its number.
    QList<QVariant> others;
    // Short texts seen lately, by hash: a repeated one (a user, a system name) is held once.
    // Each entry is where the text starts times two, plus one when it is UTF-16; -1 when empty.
    QList<qint64> recent;
    // With sharing off, no repeat lookups are made, and UTF-8 whose characters are all Latin-1 may
    // take the direct path in pushUtf8.
    bool shareRepeats = true;
    // recentSize must stay a power of two, because a hash is masked with recentSize - 1 to pick a
    // slot.
    static constexpr qsizetype recentSize = 4096;
    // Only texts up to this length are looked up or remembered; for ASCII UTF-8 the length is in
    // bytes.
    static constexpr qsizetype shortText = 64;

    // memcpy reads positions that may be unaligned. Narrow numbers come back sign-extended to 64
    // bits.
    qint64 number(qsizetype r) const
    {
        if (wide) {
            qint64 v;
            std::memcpy(&v, numbers.data() + r * 8, 8);
            return v;
        }
        qint32 v;
        std::memcpy(&v, numbers.data() + r * 4, 4);
        return v;
    }

    static bool fitsNarrow(qint64 v)
    {
        return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    }

    // Rewrites every number at 8 bytes. This happens the first time a value outside qint32
    // arrives, and the column then stays wide until narrow().
    void widen()
    {
        const qsizetype n = qsizetype(kinds.size());
        std::vector<char> wider(size_t(n) * 8);
        for (qsizetype r = 0; r < n; ++r) {
            const qint64 v = number(r);
            std::memcpy(wider.data() + r * 8, &v, 8);
        }
        numbers = std::move(wider);
        wide = true;
    }

    // Back to 4 bytes a number when every number fits again (date-times turned into days).
    void narrow()
    {
        if (!wide)
            return;
        const qsizetype n = qsizetype(kinds.size());
        // Every number is checked before any is rewritten, so a single value that does not fit
        // leaves the column as it was.
        for (qsizetype r = 0; r < n; ++r)
            if (!fitsNarrow(number(r)))
                return;
        // Rewriting in place from the front works because row r's 4 bytes land before any wide
        // value not yet read.
        for (qsizetype r = 0; r < n; ++r) {
            const qint32 v = qint32(number(r));
            std::memcpy(numbers.data() + r * 4, &v, 4);
        }
        numbers.resize(size_t(n) * 4);
        numbers.shrink_to_fit();
        wide = false;
    }

    void push(Kind k, qint64 v)
    {
        // Widening happens before the kind is pushed, so widen() sees matching counts of kinds and
        // numbers.
        if (!wide && !fitsNarrow(v))
            widen();
        kinds.push_back(char(k));
        if (wide) {
            put(numbers, &v, 8);
        } else {
            const qint32 n = qint32(v);
            put(numbers, &n, 4);
        }
    }

    void set(qsizetype r, Kind k, qint64 v)
    {
        if (!wide && !fitsNarrow(v))
            widen();
        kinds[r] = char(k);
        if (wide) {
            std::memcpy(numbers.data() + r * 8, &v, 8);
        } else {
            const qint32 n = qint32(v);
            std::memcpy(numbers.data() + r * 4, &n, 4);
        }
    }

    // UTF-8 as it comes from the database: plain ASCII goes in as it is.
    void pushUtf8(const char* text, qsizetype n)
    {
        // Non-ASCII UTF-8 goes through addText. When sharing is off and every character is
        // Latin-1, it is copied straight into Latin-1 bytes instead.
        if (!allAscii(text, n)) {
            if (!shareRepeats && pushLatin1FromUtf8(text, n))
                return;
            Kind k;
            const qint64 at = addText(QString::fromUtf8(text, n), &k);
            push(k, at);
            return;
        }
        qint64* slot = nullptr;
        // For an ASCII repeat, a slot holding an even (Latin-1) entry with equal text gives its
        // offset again. On a hash collision the slot is simply overwritten below with the new
        // text.
        if (shareRepeats && n <= shortText) {
            if (recent.isEmpty())
                recent.fill(-1, recentSize);
            slot = recent.data() + (qHash(QByteArrayView(text, n)) & (recentSize - 1));
            if (*slot >= 0 && !(*slot & 1) &&
                QAnyStringView::equal(textAt(*slot >> 1, Kind::Latin1), QLatin1StringView(text, n))) {
                push(Kind::Latin1, *slot >> 1);
                return;
            }
        }
        const qsizetype at = qsizetype(texts.size());
        char length[10];
        // ASCII bytes are already Latin-1, so they follow the prefix unchanged, and the length in
        // characters equals n.
        const int used = lengthPrefix(n, length);
        put(texts, length, size_t(used));
        put(texts, text, size_t(n));
        if (slot)
            *slot = at * 2;
        push(Kind::Latin1, at);
    }

    // UTF-8 whose characters are all Latin-1 (accented Spanish) straight to its Latin-1 bytes, as
    // addText would hold it, without a QString on the way; false, nothing held, for any other text.
    bool pushLatin1FromUtf8(const char* text, qsizetype n)
    {
        const qsizetype at = qsizetype(texts.size());
        qsizetype chars = 0;
        // This first pass only counts characters, accepting one-byte ASCII and the two-byte
        // sequences led by C2 or C3 (U+0080 to U+00FF). Any other byte fails before anything is
        // appended.
        for (qsizetype i = 0; i < n; ++chars) {
            const uchar c = uchar(text[i]);
            if (c < 0x80) {
                ++i;
                continue;
            }
            if ((c != 0xC2 && c != 0xC3) || i + 1 >= n || (uchar(text[i + 1]) & 0xC0) != 0x80)
                return false;
            i += 2;
        }
        char length[10];
        const int used = lengthPrefix(chars, length);
        put(texts, length, size_t(used));
        for (qsizetype i = 0; i < n;) {
            const uchar c = uchar(text[i]);
            if (c < 0x80) {
                texts.push_back(char(c));
                ++i;
            } else {
                // Two-byte sequences are folded into one byte: C3 A9 gives ((0xC3 & 0x03) << 6) |
                // (0xA9 & 0x3F) = 0xE9.
                texts.push_back(char(((c & 0x03) << 6) | (uchar(text[i + 1]) & 0x3F)));
                i += 2;
            }
        }
        push(Kind::Latin1, at);
        return true;
    }

    // Writes seven bits a byte, low first, with the high bit set on every byte but the last: 300
    // gives 0xAC 0x02. Ten bytes cover any 64-bit length.
    static int lengthPrefix(qsizetype n, char* out)
    {
        int used = 0;
        for (quint64 rest = quint64(n);; rest >>= 7) {
            const quint8 low = quint8(rest & 0x7f);
            if (rest < 0x80) {
                out[used++] = char(low);
                return used;
            }
            out[used++] = char(low | 0x80);
        }
    }

    // Looks the text up among recent short texts. Otherwise it appends the text as Latin-1 when
    // every UTF-16 unit is below 0x100, or as UTF-16 when not. The slot remembers the offset
    // doubled, plus one for UTF-16.
    qint64 addText(const QString& s, Kind* kind)
    {
        const qsizetype n = s.size();
        const auto* units = reinterpret_cast<const char16_t*>(s.utf16());
        qint64* slot = nullptr;
        if (shareRepeats && n <= shortText) {
            if (recent.isEmpty())
                recent.fill(-1, recentSize);
            slot = recent.data() + (qHash(QStringView(s)) & (recentSize - 1));
            if (*slot >= 0) {
                const Kind k = (*slot & 1) ? Kind::Utf16 : Kind::Latin1;
                if (QAnyStringView::equal(textAt(*slot >> 1, k), QStringView(s))) {
                    *kind = k;
                    return *slot >> 1;
                }
            }
        }
        // The OR of all the units is below 0x100 exactly when every unit is.
        char16_t all = 0;
        for (qsizetype i = 0; i < n; ++i)
            all |= units[i];
        const bool latin1 = all < 0x100;
        const qsizetype at = qsizetype(texts.size());
        if (slot)
            *slot = at * 2 + (latin1 ? 0 : 1);
        char length[10];
        const int used = lengthPrefix(n, length);
        qsizetype from = at + used;
        // UTF-16 units must start at an even offset of the buffer, so one padding byte may follow
        // the prefix; textAt skips it the same way.
        if (!latin1)
            from += from & 1;
        // The buffer is resized first, and data() is taken afterwards, because resizing may move
        // it.
        texts.resize(size_t(from + (latin1 ? n : n * 2)));
        char* out = texts.data();
        std::memcpy(out + at, length, size_t(used));
        if (latin1) {
            char* p = out + from;
            for (qsizetype i = 0; i < n; ++i)
                p[i] = char(units[i]);
        } else {
            std::memcpy(out + from, units, size_t(n) * 2);
        }
        *kind = latin1 ? Kind::Latin1 : Kind::Utf16;
        return at;
    }

    QAnyStringView text(qsizetype r, Kind k) const { return textAt(number(r), k); }

    // Reads the length prefix back, then returns a view into the buffer. The view holds only until
    // the buffer next grows or is cleared.
    QAnyStringView textAt(qint64 at, Kind k) const
    {
        const char* p = texts.data() + at;
        qsizetype n = 0;
        int shift = 0;
        for (;;) {
            // This loop mirrors lengthPrefix, adding seven bits per byte until a byte without the
            // high bit.
            const quint8 b = quint8(*p++);
            n |= qsizetype(b & 0x7f) << shift;
            if (!(b & 0x80))
                break;
            shift += 7;
        }
        if (k == Kind::Latin1)
            return QAnyStringView(QLatin1StringView(p, n));
        // Skips the same padding byte addText added after an odd-length prefix.
        if (quintptr(p - texts.data()) & 1)
            ++p;
        return QAnyStringView(QStringView(reinterpret_cast<const char16_t*>(p), n));
    }

    // The kind and number a value is held as; texts and other values are added to the column.
    std::pair<Kind, qint64> encode(const QVariant& v)
    {
        // An invalid variant becomes Null. A null QString, an invalid or out-of-range date, and
        // any type not packed below fall through to others.
        if (!v.isValid())
            return {Kind::Null, 0};
        const void* data = v.constData();
        switch (v.typeId()) {
        case QMetaType::Int:
            // Reading through constData relies on the variant holding exactly the type typeId just
            // reported.
            return {Kind::Int, *static_cast<const int*>(data)};
        case QMetaType::LongLong:
            return {Kind::LongLong, *static_cast<const qlonglong*>(data)};
        case QMetaType::Double: {
            qint64 bits;
            // A double's bits are kept as the number, so most doubles widen the column; 0.0, whose
            // bits are all zero, does not.
            std::memcpy(&bits, data, 8);
            return {Kind::Double, bits};
        }
        case QMetaType::Bool:
            return {Kind::Bool, *static_cast<const bool*>(data) ? 1 : 0};
        case QMetaType::QDate: {
            const QDate& d = *static_cast<const QDate*>(data);
            if (d.isValid() && qAbs(d.toJulianDay()) < julianLimit)
                return {Kind::Date, d.toJulianDay()};
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime& dt = *static_cast<const QDateTime*>(data);
            // Only local-time date-times are packed, since the packed form keeps no time spec and
            // decodes as local time. Others go to others with their spec.
            if (dt.isValid() && dt.timeSpec() == Qt::LocalTime && qAbs(dt.date().toJulianDay()) < julianLimit)
                return {Kind::DateTime,
                        dt.date().toJulianDay() * msPerDay + dt.time().msecsSinceStartOfDay()};
            break;
        }
        case QMetaType::QTime: {
            const QTime& t = *static_cast<const QTime*>(data);
            if (t.isValid())
                return {Kind::Time, t.msecsSinceStartOfDay()};
            break;
        }
        case QMetaType::QString: {
            const QString& s = *static_cast<const QString*>(data);
            if (s.isNull())
                break;
            Kind k;
            const qint64 at = addText(s, &k);
            return {k, at};
        }
        default:
            break;
        }
        // Any value not packed above is kept whole, and its index becomes the cell's number.
        others.append(v);
        return {Kind::Other, others.size() - 1};
    }

    QVariant decode(qsizetype r) const
    {
        // Both Absent and Null decode to an invalid QVariant; only rowWidth tells them apart.
        const Kind k = Kind(kinds[r]);
        switch (k) {
        case Kind::Absent:
        case Kind::Null:
            return {};
        case Kind::Int:
            return int(number(r));
        case Kind::LongLong:
            return qlonglong(number(r));
        case Kind::Double: {
            const qint64 bits = number(r);
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        case Kind::Bool:
            return number(r) != 0;
        case Kind::Date:
            return QDate::fromJulianDay(number(r));
        case Kind::DateTime: {
            const qint64 v = number(r);
            // Division truncates toward zero, so a negative value leaves a negative remainder,
            // which is moved into 0..msPerDay-1 while the day drops by one. For example, -1 gives
            // day -1 and 86399999 ms.
            qint64 day = v / msPerDay;
            qint64 ms = v % msPerDay;
            if (ms < 0) {
                ms += msPerDay;
                --day;
            }
            return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
        }
        case Kind::Time:
            return QTime::fromMSecsSinceStartOfDay(int(number(r)));
        case Kind::Latin1:
        case Kind::Utf16:
            // Both text kinds come back as a new QString built from the view.
            return text(r, k).toString();
        case Kind::Other:
            return others[number(r)];
        }
        return {};
    }

    qsizetype bytes() const
    {
        // Counts capacity, not size, so room reserved but not yet used is included.
        return qsizetype(kinds.capacity() + numbers.capacity() + texts.capacity()) +
               others.capacity() * qsizetype(sizeof(QVariant)) +
               recent.capacity() * qsizetype(sizeof(qint64));
    }

    void squeeze()
    {
        kinds.shrink_to_fit();
        numbers.shrink_to_fit();
        texts.shrink_to_fit();
        // Drops the repeat table entirely; a later text lookup refills it with -1.
        recent = QList<qint64>();
    }
};

} // namespace

// rows counts finished rows. Between rows, every column holds exactly that many entries.
struct RowStore::Data : QSharedData
{
    qsizetype rows = 0;
    QList<Column> columns;
    qsizetype reserved = 0;
    int cursor = 0; // the next cell of a row built cell by cell
    bool shareRepeats = true;

    // A column first reached while building a row is added with Absent entries for all earlier
    // rows.
    Column& next()
    {
        if (cursor >= columns.size())
            addColumn();
        return columns[cursor++];
    }

    void addColumn()
    {
        Column c;
        c.shareRepeats = shareRepeats;
        // reserved, set by reserve(), sizes new columns for the rows still to come.
        c.kinds.reserve(size_t(qMax(rows, reserved)));
        c.numbers.reserve(size_t(qMax(rows, reserved)) * 4);
        c.kinds.assign(size_t(rows), char(Kind::Absent));
        // Numbers are filled at 4 bytes a row, since a new column starts narrow.
        c.numbers.assign(size_t(rows) * 4, '\0');
        columns.append(std::move(c));
    }

    void append(const QVariantList& row)
    {
        // A longer row adds columns, backfilled with Absent. A shorter row gets Absent past its
        // end, which rowWidth treats as the end of that row.
        while (columns.size() < row.size())
            addColumn();
        for (qsizetype c = 0; c < columns.size(); ++c) {
            Column& col = columns[c];
            if (c < row.size()) {
                const auto [k, v] = col.encode(row[c]);
                col.push(k, v);
            } else {
                col.push(Kind::Absent, 0);
            }
        }
        ++rows;
    }
};

RowStore::RowStore() : d(new Data) {}

RowStore::RowStore(const QList<QVariantList>& rows) : d(new Data)
{
    // Reserves room for every row up front, so adding them does not keep regrowing the vectors.
    reserve(rows.size());
    for (const QVariantList& r : rows)
        d->append(r);
}

RowStore::RowStore(std::initializer_list<QVariantList> rows) : d(new Data)
{
    for (const QVariantList& r : rows)
        d->append(r);
}

RowStore::RowStore(const RowStore& other) = default;
// A moved-from store keeps the rows (a shared copy): it stays usable, as a moved-from list does.
RowStore::RowStore(RowStore&& other) noexcept : d(other.d) {}
RowStore& RowStore::operator=(const RowStore& other) = default;
RowStore& RowStore::operator=(RowStore&& other) noexcept
{
    d = other.d;
    return *this;
}
RowStore::~RowStore() = default;

qsizetype RowStore::size() const
{
    return d ? d->rows : 0;
}

int RowStore::width() const
{
    return d ? int(d->columns.size()) : 0;
}

// A row's width runs up to its last cell that is not Absent. Trailing Absent cells vanish from
// row(), but a Null in the last column keeps it.
int RowStore::rowWidth(qsizetype row) const
{
    if (!d || row < 0 || row >= d->rows)
        return 0;
    int w = int(d->columns.size());
    while (w > 0 && Kind(d->columns[w - 1].kinds[row]) == Kind::Absent)
        --w;
    return w;
}

RowStore::Kind RowStore::kind(qsizetype row, int column) const
{
    if (!d || row < 0 || row >= d->rows || column < 0 || column >= d->columns.size())
        return Kind::Absent;
    return Kind(d->columns[column].kinds[row]);
}

QVariant RowStore::cell(qsizetype row, int column) const
{
    if (!d || row < 0 || row >= d->rows || column < 0 || column >= d->columns.size())
        return {};
    return d->columns[column].decode(row);
}

QAnyStringView RowStore::text(qsizetype row, int column) const
{
    // kind() checks the bounds and returns Absent outside them, so the column index below is
    // always in range.
    const Kind k = kind(row, column);
    if (k != Kind::Latin1 && k != Kind::Utf16)
        return {};
    return d->columns[column].text(row, k);
}

QVariantList RowStore::row(qsizetype r) const
{
    QVariantList out;
    // The row list is only as long as rowWidth, so a short row comes back short, as it was
    // appended.
    const int w = rowWidth(r);
    out.reserve(w);
    for (int c = 0; c < w; ++c)
        out.append(d->columns[c].decode(r));
    return out;
}

QVariantList RowStore::value(qsizetype r) const
{
    return r >= 0 && r < size() ? row(r) : QVariantList();
}

QList<QVariantList> RowStore::toList() const
{
    QList<QVariantList> out;
    out.reserve(size());
    for (qsizetype r = 0; r < size(); ++r)
        out.append(row(r));
    return out;
}

void RowStore::append(const QVariantList& row)
{
    d->append(row);
}

void RowStore::appendRows(const RowStore& more)
{
    // An empty source adds nothing.
    if (!more.d || more.d->rows == 0)
        return;
    // Appending to an empty store takes the source's Data itself. If the source shares repeats
    // differently, this store's setting is then applied again.
    if (d->rows == 0 && d->columns.isEmpty()) {
        const bool share = d->shareRepeats;
        *this = more; // shared until the next change
        if (d->shareRepeats != share)
            setRepeatsShared(share);
        return;
    }
    Data& to = *d;
    const Data& from = *more.d;
    // Columns this store lacks are added with Absent for its own rows. Columns the source lacks
    // get Absent for the source's rows.
    while (to.columns.size() < from.columns.size())
        to.addColumn();
    for (qsizetype c = 0; c < to.columns.size(); ++c) {
        Column& col = to.columns[c];
        if (c >= from.columns.size()) {
            for (qsizetype r = 0; r < from.rows; ++r)
                col.push(Kind::Absent, 0);
            continue;
        }
        const Column& src = from.columns[c];
        if (src.wide && !col.wide)
            col.widen();
        // UTF-16 texts start at even offsets of the buffer: an even base keeps them there.
        if (col.texts.size() & 1)
            col.texts.push_back('\0');
        // Source text offsets and Other indices are moved by these bases: a text at offset 5 in
        // the source lands at textBase + 5.
        const qint64 textBase = qint64(col.texts.size());
        const qint64 otherBase = col.others.size();
        // The source's repeat table is not copied, so later texts are not matched against the ones
        // copied here.
        col.texts.insert(col.texts.end(), src.texts.begin(), src.texts.end());
        col.others.append(src.others);
        for (qsizetype r = 0; r < from.rows; ++r) {
            const Kind k = Kind(src.kinds[size_t(r)]);
            qint64 v = src.number(r);
            if (k == Kind::Latin1 || k == Kind::Utf16)
                v += textBase;
            else if (k == Kind::Other)
                v += otherBase;
            col.push(k, v);
        }
    }
    // The row count rises only after every column has taken all the source rows.
    to.rows += from.rows;
}

// Reserves capacity only; numbers are reserved at each column's current width, and later columns
// use reserved.
void RowStore::reserve(qsizetype rows)
{
    d->reserved = rows;
    for (Column& c : d->columns) {
        c.kinds.reserve(size_t(rows));
        c.numbers.reserve(size_t(rows) * (c.wide ? 8 : 4));
    }
}

void RowStore::clear()
{
    const bool share = d->shareRepeats;
    // A fresh Data keeps nothing of the old one except the repeat-sharing setting.
    d = new Data;
    d->shareRepeats = share;
}

void RowStore::clearKeepingRoom()
{
    if (d->ref.loadRelaxed() != 1)
        return clear(); // another store holds these rows: they stay as they are
    // The columns stay, with their vectors emptied but their capacity kept, so the next batch
    // fills them without reallocating.
    Data& data = *d;
    data.rows = 0;
    data.cursor = 0;
    for (Column& c : data.columns) {
        c.kinds.clear();
        c.numbers.clear();
        c.wide = false;
        c.texts.clear();
        c.others.clear();
        // The repeat table is emptied too, and the next text lookup refills it.
        c.recent.clear();
    }
}

void RowStore::setRepeatsShared(bool on)
{
    // The setting is stored on Data, so columns added later copy it, as well as on each column
    // already made.
    d->shareRepeats = on;
    for (auto& c : d->columns)
        c.shareRepeats = on;
}

// Each add call then fills the next column in turn, and endRow pads the rest with Absent and
// counts the row.
void RowStore::beginRow()
{
    d->cursor = 0;
}

void RowStore::addNull()
{
    d->next().push(Kind::Null, 0);
}

// Integers are always kept as LongLong, and the number itself still takes 4 bytes while it fits 32
// bits.
void RowStore::addInteger(qint64 value)
{
    d->next().push(Kind::LongLong, value);
}

void RowStore::addDouble(double value)
{
    qint64 bits;
    std::memcpy(&bits, &value, 8);
    d->next().push(Kind::Double, bits);
}

void RowStore::addDate(qint64 julianDay)
{
    // A day number beyond julianLimit goes through addValue, whose encode then keeps the QDate
    // among others.
    if (qAbs(julianDay) < julianLimit)
        d->next().push(Kind::Date, julianDay);
    else
        addValue(QDate::fromJulianDay(julianDay));
}

void RowStore::addDateTime(qint64 julianDay, int msecs)
{
    // A day or time out of range falls back to a QDateTime built from the parts, encoded through
    // addValue.
    if (qAbs(julianDay) < julianLimit && msecs >= 0 && msecs < msPerDay)
        d->next().push(Kind::DateTime, julianDay * msPerDay + msecs);
    else
        addValue(QDateTime(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecs)));
}

void RowStore::addUtf8(const char* text, qsizetype bytes)
{
    d->next().pushUtf8(text, bytes);
}

void RowStore::addValue(const QVariant& value)
{
    Column& col = d->next();
    const auto [k, v] = col.encode(value);
    col.push(k, v);
}

void RowStore::endRow()
{
    // Columns the row did not reach get Absent, so each column keeps one entry per row.
    for (qsizetype c = d->cursor; c < d->columns.size(); ++c)
        d->columns[c].push(Kind::Absent, 0);
    ++d->rows;
    d->cursor = 0;
}

// Absent reads as 0. Other kinds give their raw number: a text offset, an Other index or a
// double's bits.
qint64 RowStore::number(qsizetype row, int column) const
{
    if (kind(row, column) == Kind::Absent)
        return 0;
    return d->columns[column].number(row);
}

void RowStore::setCell(qsizetype row, int column, const QVariant& value)
{
    // Only an existing row may be set. A new column made to reach the cell is backfilled with
    // Absent for all rows.
    Q_ASSERT(row >= 0 && row < size() && column >= 0);
    while (d->columns.size() <= column)
        d->addColumn();
    // Cells between the row's end and this one become nulls, as a list grown to reach it would hold.
    for (int c = rowWidth(row); c < column; ++c)
        d->columns[c].set(row, Kind::Null, 0);
    Column& col = d->columns[column];
    const auto [k, v] = col.encode(value);
    col.set(row, k, v);
}

void RowStore::mapColumn(int column, const std::function<QVariant(const QVariant&)>& map)
{
    // No quick path is given, so every cell that is not Absent goes through map.
    mapColumn(column, map, Kind::Absent, Kind::Absent, nullptr);
}

// When quickNumber is given, cells of kind quickFrom become kind quickTo from their raw number
// alone, without being decoded or mapped.
void RowStore::mapColumn(int column, const std::function<QVariant(const QVariant&)>& map, Kind quickFrom,
                         Kind quickTo, qint64 (*quickNumber)(qint64))
{
    if (column < 0 || column >= width())
        return;
    if (quickNumber) {
        // A column of nothing but such cells (and nulls the map keeps null) changes where it is: no
        // second column is built for each batch of a listing.
        const Column& seen = std::as_const(*d).columns[column];
        bool inPlace = true;
        bool nullStaysNull = true;
        bool nullChecked = false;
        // The map is called on a Null at most once, to learn whether it keeps nulls null. Any
        // other kind besides quickFrom and Absent forces the rebuild below.
        for (qsizetype r = 0; r < d->rows && inPlace; ++r) {
            const Kind k = Kind(seen.kinds[size_t(r)]);
            if (k == Kind::Null && !nullChecked) {
                nullChecked = true;
                const QVariant mapped = map(seen.decode(r));
                nullStaysNull = !mapped.isValid();
            }
            inPlace = k == Kind::Absent || k == quickFrom || (k == Kind::Null && nullStaysNull);
        }
        if (inPlace) {
            Column& col = d->columns[column];
            for (qsizetype r = 0; r < d->rows; ++r)
                if (Kind(col.kinds[size_t(r)]) == quickFrom)
                    col.set(r, quickTo, quickNumber(col.number(r)));
            // After the rewrite, the column goes back to 4 bytes a number if every value fits.
            col.narrow();
            return;
        }
    }
    // Otherwise a new column is built row by row: Absent stays Absent, quickFrom cells take the
    // quick path, and the rest are decoded, mapped and encoded into the new column's own buffers.
    const Column& from = d->columns[column];
    Column to;
    to.kinds.reserve(size_t(d->rows));
    to.numbers.reserve(size_t(d->rows) * 4);
    for (qsizetype r = 0; r < d->rows; ++r) {
        if (Kind(from.kinds[r]) == Kind::Absent) {
            to.push(Kind::Absent, 0);
            continue;
        }
        if (quickNumber && Kind(from.kinds[r]) == quickFrom) {
            to.push(quickTo, quickNumber(from.number(r)));
            continue;
        }
        const auto [k, v] = to.encode(map(from.decode(r)));
        to.push(k, v);
    }
    // The finished column gives back its spare room and repeat table before it replaces the old
    // one.
    to.squeeze();
    d->columns[column] = std::move(to);
}

void RowStore::transformRows(const std::function<void(QVariantList&)>& change)
{
    // Every row is decoded, changed and appended to a fresh Data, which then replaces this
    // store's.
    Data* out = new Data;
    out->reserved = size();
    for (qsizetype r = 0; r < size(); ++r) {
        QVariantList values = row(r);
        change(values);
        out->append(values);
    }
    d = out;
}

// Kept rows are encoded again into a fresh Data with the same sharing setting, and the number of
// dropped rows is returned.
qsizetype RowStore::removeIf(const std::function<bool(const QVariantList&)>& drop)
{
    Data* out = new Data;
    out->shareRepeats = d->shareRepeats;
    qsizetype removed = 0;
    for (qsizetype r = 0; r < size(); ++r) {
        const QVariantList values = row(r);
        if (drop(values))
            ++removed;
        else
            out->append(values);
    }
    d = out;
    return removed;
}

// Compares decoded values, so stores that hold the same rows in different layouts (narrow or wide,
// shared or repeated texts) are equal.
bool RowStore::operator==(const RowStore& other) const
{
    if (size() != other.size())
        return false;
    for (qsizetype r = 0; r < size(); ++r)
        if (row(r) != other.row(r))
            return false;
    return true;
}

// Sums each column's capacity-based count, which includes the repeat table until squeeze drops it.
qsizetype RowStore::bytes() const
{
    qsizetype n = 0;
    for (const Column& c : d->columns)
        n += c.bytes();
    return n;
}

// Call once every batch is in: the repeat tables go, so later texts are no longer matched against
// earlier ones.
void RowStore::squeeze()
{
    for (Column& c : d->columns)
        c.squeeze();
}
