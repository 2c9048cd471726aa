#include "ColumnScan.h"

#include "ArrayModel.h"
#include "core/DisplayText.h"

#include <QDate>
#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace {

using Kind = RowStore::Kind;

// Latin-1 characters folded to one case as QString::toCaseFolded folds them; a character that folds
// to more than one unit is marked, and a cell holding one is folded the slow way.
struct Latin1Fold
{
    char16_t unit[256];
    bool several[256];
};

const Latin1Fold& latin1Fold()
{
    static const Latin1Fold fold = [] {
        Latin1Fold f{};
        for (int c = 0; c < 256; ++c) {
            const QString folded = QString(QChar(c)).toCaseFolded();
            f.several[c] = folded.size() != 1;
            f.unit[c] = f.several[c] ? 0 : folded.at(0).unicode();
        }
        return f;
    }();
    return fold;
}

// 1 when the Latin-1 text holds the folded needle, 0 when not, -1 when it must be folded whole.
int latin1Contains(const uchar* text, qsizetype n, QStringView needle)
{
    const Latin1Fold& f = latin1Fold();
    const qsizetype m = needle.size();
    const char16_t first = needle.utf16()[0];
    for (qsizetype i = 0; i < n; ++i) {
        if (f.several[text[i]])
            return -1;
        if (f.unit[text[i]] != first || i + m > n)
            continue;
        qsizetype j = 1;
        while (j < m && f.unit[text[i + j]] == needle.utf16()[j])
            ++j;
        if (j == m)
            return 1;
    }
    return 0;
}

std::pair<int, qint64> heldAs(const RowStore& store, int row, int column)
{
    return {int(store.kind(row, column)), store.number(row, column)};
}

} // namespace

ColumnFilter::ColumnFilter(const ArrayModel& model, int column, const QString& needle)
    : m_model(model), m_store(model.rows().store()), m_column(column), m_needle(needle),
      m_image(model.isImageColumn(column))
{
    Q_ASSERT(!needle.isEmpty());
}

bool ColumnFilter::matches(int row)
{
    if (m_image)
        return false; // a picture shows no text
    const Kind k = m_store.kind(row, m_column);
    if (k == Kind::Null || k == Kind::Absent)
        return false;
    if (k == Kind::Latin1) {
        const QAnyStringView text = m_store.text(row, m_column);
        const int found = latin1Contains(static_cast<const uchar*>(text.data()), text.size(), m_needle);
        if (found >= 0)
            return found == 1;
        return shownTextMatches(row);
    }
    const auto held = heldAs(m_store, row, m_column);
    auto it = m_seen.constFind(held);
    if (it == m_seen.constEnd())
        it = m_seen.insert(held, shownTextMatches(row));
    return *it;
}

bool ColumnFilter::shownTextMatches(int row)
{
    return m_model.displayText(row, m_column).toCaseFolded().contains(m_needle);
}

namespace ColumnSort {

namespace {

enum class KeyKind { Number, Moment, Text };

KeyKind kindOf(const RowStore& store, int rows, int column)
{
    bool numbers = true;
    bool moments = true;
    bool any = false;
    for (int r = 0; r < rows && (numbers || moments); ++r) {
        const Kind k = store.kind(r, column);
        bool isNumber = false;
        bool isMoment = false;
        switch (k) {
        case Kind::Absent:
        case Kind::Null:
            continue;
        case Kind::Int:
        case Kind::LongLong:
        case Kind::Double:
            isNumber = true;
            break;
        case Kind::Date:
        case Kind::DateTime:
            isMoment = true;
            break;
        case Kind::Other: {
            const QVariant v = store.cell(r, column);
            if (v.isNull())
                continue;
            isNumber = DisplayText::isNumber(v);
            isMoment = v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
            break;
        }
        default:
            break;
        }
        any = true;
        numbers = numbers && isNumber;
        moments = moments && isMoment;
    }
    if (!any || (!numbers && !moments))
        return KeyKind::Text;
    return numbers ? KeyKind::Number : KeyKind::Moment;
}

constexpr qint64 msPerDay = 86400000;

// Seconds for dates and date-times, the value for numbers; empty cells (and a value that is not a
// number at all) before every value.
double numericKey(const RowStore& store, int row, int column)
{
    constexpr double empty = -std::numeric_limits<double>::infinity();
    double key = empty;
    switch (store.kind(row, column)) {
    case Kind::Int:
    case Kind::LongLong:
        key = double(store.number(row, column));
        break;
    case Kind::Double: {
        const qint64 bits = store.number(row, column);
        std::memcpy(&key, &bits, sizeof key);
        break;
    }
    case Kind::Date:
        key = double(store.number(row, column)) * 86400.0;
        break;
    case Kind::DateTime: {
        const qint64 v = store.number(row, column);
        qint64 day = v / msPerDay;
        qint64 ms = v % msPerDay;
        if (ms < 0) {
            ms += msPerDay;
            --day;
        }
        key = double(day) * 86400.0 + double(ms) / 1000.0;
        break;
    }
    case Kind::Other: {
        const QVariant v = store.cell(row, column);
        if (v.isNull())
            break;
        if (v.typeId() == QMetaType::QDate)
            key = double(v.toDate().toJulianDay()) * 86400.0;
        else if (v.typeId() == QMetaType::QDateTime)
            key = double(v.toDateTime().date().toJulianDay()) * 86400.0 +
                  v.toDateTime().time().msecsSinceStartOfDay() / 1000.0;
        else
            key = v.toDouble();
        break;
    }
    default:
        break;
    }
    return std::isnan(key) ? empty : key;
}

void sortByValue(const RowStore& store, int column, bool descending, QVector<int>& rows)
{
    // Each row's place breaks ties: the sort keeps rows of equal value in their order.
    std::vector<std::pair<double, int>> keyed;
    keyed.reserve(size_t(rows.size()));
    for (int at = 0; at < rows.size(); ++at)
        keyed.emplace_back(numericKey(store, rows[at], column), at);
    std::sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        if (a.first != b.first)
            return descending ? b.first < a.first : a.first < b.first;
        return a.second < b.second;
    });
    QVector<int> sorted(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        sorted[i] = rows[keyed[size_t(i)].second];
    rows = std::move(sorted);
}

// The distinct cells of a column, each once: texts by what they say (a column read from a statement
// holds every text apart, a repeated one too), other values by how they are held. An open table of
// its own: Qt's hash of a text costs more than the rest of a sort of a million rows.
class DistinctCells
{
public:
    DistinctCells(const RowStore& store, int column) : m_store(store), m_column(column), m_slots(1024, -1) {}

    // The cell's number among the distinct ones; `isNew` when it is the first of its kind.
    int idOf(int row, bool* isNew)
    {
        Cell cell{int(m_store.kind(row, m_column)), 0, nullptr, 0};
        if (cell.kind == int(Kind::Latin1) || cell.kind == int(Kind::Utf16)) {
            const QAnyStringView t = m_store.text(row, m_column);
            cell.data = static_cast<const char*>(t.data());
            cell.bytes = t.size() * (cell.kind == int(Kind::Utf16) ? 2 : 1);
        } else {
            cell.number = m_store.number(row, m_column);
        }
        const quint64 h = hashOf(cell);
        size_t mask = m_slots.size() - 1;
        for (size_t at = size_t(h) & mask;; at = (at + 1) & mask) {
            const int id = m_slots[at];
            if (id < 0) {
                m_slots[at] = int(m_cells.size());
                m_cells.push_back(cell);
                m_hashes.push_back(h);
                if (m_cells.size() * 2 > m_slots.size())
                    grow();
                *isNew = true;
                return int(m_cells.size()) - 1;
            }
            if (m_hashes[size_t(id)] == h && same(m_cells[size_t(id)], cell)) {
                *isNew = false;
                return id;
            }
        }
    }

private:
    struct Cell
    {
        int kind;
        qint64 number;
        const char* data;
        qsizetype bytes;
    };

    static quint64 mix(quint64 h)
    {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return h;
    }
    static quint64 hashOf(const Cell& c)
    {
        quint64 h = quint64(c.kind) * 0x9e3779b97f4a7c15ULL;
        if (!c.data)
            return mix(h ^ quint64(c.number));
        qsizetype i = 0;
        for (; i + 8 <= c.bytes; i += 8) {
            quint64 chunk;
            std::memcpy(&chunk, c.data + i, 8);
            h = (h ^ chunk) * 0x9e3779b97f4a7c15ULL;
            h ^= h >> 29;
        }
        quint64 tail = 0;
        std::memcpy(&tail, c.data + i, size_t(c.bytes - i));
        return mix(h ^ tail ^ (quint64(c.bytes) << 56));
    }
    static bool same(const Cell& a, const Cell& b)
    {
        if (a.kind != b.kind)
            return false;
        if (!a.data)
            return a.number == b.number;
        return a.bytes == b.bytes && std::memcmp(a.data, b.data, size_t(a.bytes)) == 0;
    }
    void grow()
    {
        std::vector<int> wider(m_slots.size() * 2, -1);
        const size_t mask = wider.size() - 1;
        for (size_t id = 0; id < m_cells.size(); ++id) {
            size_t at = size_t(m_hashes[id]) & mask;
            while (wider[at] >= 0)
                at = (at + 1) & mask;
            wider[at] = int(id);
        }
        m_slots = std::move(wider);
    }

    const RowStore& m_store;
    int m_column;
    std::vector<int> m_slots; // ids, -1 free; a power of two, at most half full
    std::vector<Cell> m_cells;
    std::vector<quint64> m_hashes;
};

// Sort keys: a cell's folded text as bytes whose plain order (byte by byte, a key before its
// continuations) is the order of the folded UTF-16 texts. A unit that a Latin-1 character folds to is
// one byte, ranked as the units rank; any other unit is three bytes: a byte ranked between its
// neighbours among those, then the unit itself. Byte 0 begins no unit, so a key that has ended reads
// as lower than any that goes on. So a Latin-1 text is folded and coded in one pass of a table.
class SortKeyCode
{
public:
    static const SortKeyCode& get()
    {
        static const SortKeyCode code;
        return code;
    }

    // False (nothing appended) when a character folds to several.
    bool appendLatin1(std::vector<uchar>& to, const uchar* text, qsizetype n) const
    {
        const size_t at = to.size();
        to.resize(at + size_t(n));
        uchar* out = to.data() + at;
        for (qsizetype i = 0; i < n; ++i) {
            const uchar b = m_latin1[text[i]];
            if (b == 0) {
                to.resize(at);
                return false;
            }
            out[i] = b;
        }
        return true;
    }

    void appendUnits(std::vector<uchar>& to, QStringView units) const
    {
        for (const QChar c : units) {
            const char16_t u = c.unicode();
            to.push_back(m_byte[u]);
            if (m_escaped[u]) {
                to.push_back(uchar(u >> 8));
                to.push_back(uchar(u & 0xff));
            }
        }
    }

private:
    SortKeyCode()
    {
        const Latin1Fold& f = latin1Fold();
        std::vector<bool> single(0x10000, false);
        for (int c = 0; c < 256; ++c)
            if (!f.several[c])
                single[f.unit[c]] = true;
        int next = 1;
        bool inGap = false;
        for (int u = 0; u < 0x10000; ++u) {
            if (single[size_t(u)]) {
                m_byte[u] = uchar(next++);
                m_escaped[u] = false;
                inGap = false;
            } else {
                if (!inGap)
                    ++next;
                inGap = true;
                m_byte[u] = uchar(next - 1);
                m_escaped[u] = true;
            }
        }
        Q_ASSERT(next <= 256);
        for (int c = 0; c < 256; ++c)
            m_latin1[c] = f.several[c] ? 0 : m_byte[f.unit[c]];
    }

    uchar m_latin1[256]; // each Latin-1 character folded and coded; 0 when it folds to several
    uchar m_byte[0x10000];
    bool m_escaped[0x10000];
};

// Keys end to end in one buffer (no allocation per key).
class SortKeys
{
public:
    void reserve(size_t keys, size_t bytes)
    {
        m_end.reserve(keys);
        m_bytes.reserve(bytes);
    }

    // The key the cell sorts by: its shown text folded to one case; a picture column's value as it is.
    void add(const ArrayModel& model, int row, int column, bool image)
    {
        const SortKeyCode& code = SortKeyCode::get();
        const RowStore& store = model.rows().store();
        const Kind k = store.kind(row, column);
        if (image) {
            code.appendUnits(m_bytes, store.cell(row, column).toString());
        } else if (k == Kind::Latin1) {
            const QAnyStringView t = store.text(row, column);
            const auto* text = static_cast<const uchar*>(t.data());
            if (!code.appendLatin1(m_bytes, text, t.size()))
                code.appendUnits(m_bytes, QLatin1StringView(reinterpret_cast<const char*>(text), t.size())
                                              .toString()
                                              .toCaseFolded());
        } else if (k == Kind::Utf16) {
            code.appendUnits(m_bytes, store.text(row, column).toString().toCaseFolded());
        } else if (k != Kind::Null && k != Kind::Absent) {
            code.appendUnits(m_bytes, model.displayText(row, column).toCaseFolded());
        }
        m_end.push_back(m_bytes.size());
    }

    size_t size() const { return m_end.size(); }
    size_t length(size_t i) const { return m_end[i] - start(i); }
    bool same(size_t a, size_t b) const
    {
        return length(a) == length(b) &&
               std::memcmp(m_bytes.data() + start(a), m_bytes.data() + start(b), length(a)) == 0;
    }
    // Eight bytes of the key from `depth` on as one number (0 past its end), so numbers order as keys.
    quint64 prefix(size_t i, size_t depth) const
    {
        const size_t from = start(i) + depth;
        if (from + 8 <= m_end[i]) {
            quint64 v;
            std::memcpy(&v, m_bytes.data() + from, 8);
            return qFromBigEndian(v);
        }
        quint64 v = 0;
        for (size_t at = from; at < from + 8; ++at)
            v = (v << 8) | (at < m_end[i] ? m_bytes[at] : 0);
        return v;
    }

    // The keys' numbers in key order, equal keys in the order of their numbers.
    std::vector<quint32> order() const
    {
        std::vector<quint32> ids(size());
        std::iota(ids.begin(), ids.end(), 0u);
        std::vector<quint32> spare(ids.size());
        std::vector<uchar> digits;
        std::vector<Item> items;
        std::vector<Range> todo{{0, ids.size(), 0}};
        while (!todo.empty()) {
            const Range r = todo.back();
            todo.pop_back();
            const size_t n = r.to - r.from;
            if (n <= 2048) {
                sortRange(ids, r, items, todo);
                continue;
            }
            // A large range is split by one byte, its ids moved stably: each part keeps them ascending
            // (equal keys in order), and the next pass reads their keys front to back.
            std::array<size_t, 257> at{};
            digits.resize(n);
            for (size_t i = 0; i < n; ++i) {
                const size_t id = ids[r.from + i];
                const size_t from = start(id) + r.depth;
                digits[i] = from < m_end[id] ? m_bytes[from] : 0;
                ++at[size_t(digits[i]) + 1];
            }
            if (std::find(at.begin() + 1, at.end(), n) != at.end()) {
                // One byte for them all (a long common start): sixteen bytes a pass go further.
                sortRange(ids, r, items, todo);
                continue;
            }
            std::partial_sum(at.begin(), at.end(), at.begin());
            for (int b = 1; b < 256; ++b)
                if (at[size_t(b) + 1] - at[size_t(b)] > 1)
                    todo.push_back({r.from + at[size_t(b)], r.from + at[size_t(b) + 1], r.depth + 1});
            // Part 0: the keys that end here, all equal.
            for (size_t i = 0; i < n; ++i)
                spare[r.from + at[digits[i]]++] = ids[r.from + i];
            std::copy(spare.begin() + qsizetype(r.from), spare.begin() + qsizetype(r.to),
                      ids.begin() + qsizetype(r.from));
        }
        return ids;
    }

private:
    struct Range
    {
        size_t from, to, depth;
    };
    struct Item
    {
        quint64 first;
        quint64 second;
        quint32 id;
    };

    // Orders a range by sixteen bytes from its depth at once; a run that ties on them and goes on is
    // left to be ordered by the next sixteen.
    void sortRange(std::vector<quint32>& ids, const Range& r, std::vector<Item>& items,
                   std::vector<Range>& todo) const
    {
        items.resize(r.to - r.from);
        for (size_t i = 0; i < items.size(); ++i) {
            const quint32 id = ids[r.from + i];
            items[i] = {prefix(id, r.depth), prefix(id, r.depth + 8), id};
        }
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.first != b.first)
                return a.first < b.first;
            if (a.second != b.second)
                return a.second < b.second;
            return a.id < b.id;
        });
        for (size_t from = 0; from < items.size();) {
            size_t to = from + 1;
            bool goesOn = length(items[from].id) > r.depth + 16;
            while (to < items.size() && items[to].first == items[from].first &&
                   items[to].second == items[from].second) {
                goesOn = goesOn || length(items[to].id) > r.depth + 16;
                ++to;
            }
            if (to - from > 1 && goesOn)
                todo.push_back({r.from + from, r.from + to, r.depth + 16});
            from = to;
        }
        for (size_t i = 0; i < items.size(); ++i)
            ids[r.from + i] = items[i].id;
    }

    size_t start(size_t i) const { return i == 0 ? 0 : m_end[i - 1]; }

    std::vector<uchar> m_bytes;
    std::vector<size_t> m_end; // where each key ends
};

// A column of mostly different texts (a user per row): each row's key is made and the rows sorted by
// them; finding the distinct texts first would cost more than it saves.
void sortEveryRow(const ArrayModel& model, int column, bool descending, QVector<int>& rows)
{
    const bool image = model.isImageColumn(column);
    SortKeys keys;
    keys.reserve(size_t(rows.size()), size_t(rows.size()) * 16);
    for (int row : rows)
        keys.add(model, row, column, image);
    const std::vector<quint32> order = keys.order();
    QVector<int> sorted(rows.size());
    if (!descending) {
        for (size_t i = 0; i < order.size(); ++i)
            sorted[qsizetype(i)] = rows[order[i]];
    } else {
        // Runs of equal keys from the last to the first, each keeping its rows' order.
        qsizetype at = 0;
        size_t to = order.size();
        while (to > 0) {
            size_t from = to - 1;
            while (from > 0 && keys.same(order[from - 1], order[to - 1]))
                --from;
            for (size_t i = from; i < to; ++i)
                sorted[at++] = rows[order[i]];
            to = from;
        }
    }
    rows = std::move(sorted);
}

// Texts: each distinct cell's key is made and ranked once, then the rows are placed by rank (a
// counting sort, stable), so a column of a few thousand names sorts a million rows in one pass. A
// column found to hold mostly different texts is sorted row by row instead.
void sortByText(const ArrayModel& model, int column, bool descending, QVector<int>& rows)
{
    const RowStore& store = model.rows().store();
    const bool image = model.isImageColumn(column);
    const qsizetype manyDistinct = std::max<qsizetype>(4096, rows.size() / 8);
    std::vector<int> keyOf(size_t(model.rowCount()), 0);
    DistinctCells distinct(store, column);
    SortKeys keys;
    for (int row : rows) {
        bool isNew = false;
        const int id = distinct.idOf(row, &isNew);
        keyOf[size_t(row)] = id;
        if (!isNew)
            continue;
        if (id >= manyDistinct) {
            sortEveryRow(model, column, descending, rows);
            return;
        }
        keys.add(model, row, column, image);
    }
    const std::vector<quint32> byText = keys.order();
    std::vector<int> rank(keys.size());
    int ranks = 0;
    for (size_t i = 0; i < byText.size(); ++i) {
        if (i > 0 && !keys.same(byText[i], byText[i - 1]))
            ++ranks;
        rank[byText[i]] = ranks;
    }
    ++ranks;
    if (descending)
        for (int& r : rank)
            r = ranks - 1 - r;
    std::vector<qsizetype> start(size_t(ranks) + 1, 0);
    for (int row : rows)
        ++start[size_t(rank[size_t(keyOf[size_t(row)])]) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    QVector<int> sorted(rows.size());
    for (int row : rows)
        sorted[start[size_t(rank[size_t(keyOf[size_t(row)])])]++] = row;
    rows = std::move(sorted);
}

} // namespace

void sort(const ArrayModel& model, int column, bool descending, QVector<int>& rows)
{
    if (rows.size() < 2)
        return;
    const RowStore& store = model.rows().store();
    if (kindOf(store, model.rowCount(), column) != KeyKind::Text)
        sortByValue(store, column, descending, rows);
    else
        sortByText(model, column, descending, rows);
}

} // namespace ColumnSort
