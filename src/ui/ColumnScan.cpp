#include "ColumnScan.h"

#include "ArrayModel.h"
#include "core/DisplayText.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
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

// Appends a Latin-1 text folded to one case: by the table, unless one of its characters folds to
// several.
void appendFoldedLatin1(std::vector<char16_t>& to, const uchar* text, qsizetype n)
{
    const Latin1Fold& f = latin1Fold();
    const size_t at = to.size();
    to.resize(at + size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        if (f.several[text[i]]) {
            to.resize(at);
            const QString folded =
                QLatin1StringView(reinterpret_cast<const char*>(text), n).toString().toCaseFolded();
            to.insert(to.end(), folded.utf16(), folded.utf16() + folded.size());
            return;
        }
        to[at + size_t(i)] = f.unit[text[i]];
    }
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

// The distinct cells' keys, end to end in one buffer (no allocation per key).
class Keys
{
public:
    void add(QStringView key)
    {
        m_units.insert(m_units.end(), key.utf16(), key.utf16() + key.size()), close();
    }
    std::vector<char16_t>& units() { return m_units; }
    void close() { m_start.push_back(m_units.size()); }
    qsizetype size() const { return qsizetype(m_start.size()); }
    QStringView at(qsizetype i) const
    {
        const size_t from = i == 0 ? 0 : m_start[size_t(i) - 1];
        return QStringView(m_units.data() + from, qsizetype(m_start[size_t(i)] - from));
    }
    // The units from `first` on, four to a number, so that numbers order as the keys' starts do.
    quint64 prefix(qsizetype i, int first) const
    {
        const QStringView k = at(i);
        quint64 p = 0;
        for (int u = first; u < first + 4; ++u)
            p = (p << 16) | (u < k.size() ? k.utf16()[u] : 0);
        return p;
    }

private:
    std::vector<char16_t> m_units;
    std::vector<size_t> m_start; // where each key ends
};

// Texts: each distinct cell's key is made and ranked once, then the rows are placed by rank (a
// counting sort, stable), so a column of a few thousand names sorts a million rows in one pass.
void sortByText(const ArrayModel& model, int column, bool descending, QVector<int>& rows)
{
    const RowStore& store = model.rows().store();
    const bool image = model.isImageColumn(column);
    std::vector<int> keyOf(size_t(model.rowCount()), 0);
    DistinctCells distinct(store, column);
    Keys keys;
    for (int row : rows) {
        bool isNew = false;
        const int id = distinct.idOf(row, &isNew);
        keyOf[size_t(row)] = id;
        if (!isNew)
            continue;
        const Kind k = store.kind(row, column);
        if (image) { // a picture sorts by the value it pictures, so that rows alike come together
            keys.add(store.cell(row, column).toString());
        } else if (k == Kind::Latin1) {
            const QAnyStringView t = store.text(row, column);
            appendFoldedLatin1(keys.units(), static_cast<const uchar*>(t.data()), t.size());
            keys.close();
        } else if (k == Kind::Utf16) {
            keys.add(store.text(row, column).toString().toCaseFolded());
        } else {
            keys.add(model.displayText(row, column).toCaseFolded());
        }
    }
    // The keys in order: by their first eight units as numbers, the whole text only where those tie.
    struct Ordered
    {
        quint64 first;
        quint64 second;
        int id;
    };
    std::vector<Ordered> byText;
    byText.reserve(size_t(keys.size()));
    for (int id = 0; id < keys.size(); ++id)
        byText.push_back({keys.prefix(id, 0), keys.prefix(id, 4), id});
    std::sort(byText.begin(), byText.end(), [&](const Ordered& a, const Ordered& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second != b.second)
            return a.second < b.second;
        return keys.at(a.id).compare(keys.at(b.id)) < 0;
    });
    std::vector<int> rank(size_t(keys.size()));
    int ranks = 0;
    for (size_t i = 0; i < byText.size(); ++i) {
        if (i > 0 && keys.at(byText[i].id) != keys.at(byText[i - 1].id))
            ++ranks;
        rank[size_t(byText[i].id)] = ranks;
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
