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

// A Latin-1 text folded to one case: by the table, unless one of its characters folds to several.
QString foldedLatin1(const uchar* text, qsizetype n)
{
    const Latin1Fold& f = latin1Fold();
    QString out(n, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        if (f.several[text[i]])
            return QLatin1StringView(reinterpret_cast<const char*>(text), n).toString().toCaseFolded();
        to[i] = f.unit[text[i]];
    }
    return out;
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
// holds every text apart, a repeated one too), other values by how they are held.
class DistinctCells
{
public:
    DistinctCells(const RowStore& store, int column) : m_store(store), m_column(column) {}

    // The cell's number among the distinct ones; `isNew` when it is the first of its kind.
    int idOf(int row, bool* isNew)
    {
        const Kind k = m_store.kind(row, m_column);
        int id;
        if (k == Kind::Latin1) {
            const QAnyStringView t = m_store.text(row, m_column);
            id = find(m_latin1, QByteArrayView(static_cast<const char*>(t.data()), t.size()));
        } else if (k == Kind::Utf16) {
            const QAnyStringView t = m_store.text(row, m_column);
            id = find(m_utf16, QStringView(static_cast<const char16_t*>(t.data()), t.size()));
        } else {
            id = find(m_values, heldAs(m_store, row, m_column));
        }
        const int next = m_count;
        *isNew = id == next;
        if (*isNew)
            ++m_count;
        return id;
    }

private:
    template <typename Hash, typename Key> int find(Hash& hash, const Key& key)
    {
        auto it = hash.constFind(key);
        if (it == hash.constEnd())
            it = hash.insert(key, m_count);
        return *it;
    }

    const RowStore& m_store;
    int m_column;
    int m_count = 0;
    QHash<QByteArrayView, int> m_latin1; // bytes: Qt hashes a Latin-1 view a character at a time
    QHash<QStringView, int> m_utf16;
    QHash<std::pair<int, qint64>, int> m_values;
};

// The first four units of a key, as one number that orders as the key's start does.
quint64 prefixOf(const QString& key)
{
    quint64 p = 0;
    for (int i = 0; i < 4; ++i)
        p = (p << 16) | (i < key.size() ? key.at(i).unicode() : 0);
    return p;
}

// Texts: each distinct cell's key is made and ranked once, then the rows are placed by rank (a
// counting sort, stable), so a column of a few thousand names sorts a million rows in one pass.
void sortByText(const ArrayModel& model, int column, bool descending, QVector<int>& rows)
{
    const RowStore& store = model.rows().store();
    const bool image = model.isImageColumn(column);
    std::vector<int> keyOf(size_t(model.rowCount()), 0);
    DistinctCells distinct(store, column);
    QVector<QString> keys;
    for (int row : rows) {
        bool isNew = false;
        const int id = distinct.idOf(row, &isNew);
        keyOf[size_t(row)] = id;
        if (!isNew)
            continue;
        const Kind k = store.kind(row, column);
        if (image) // a picture sorts by the value it pictures, so that rows alike come together
            keys.append(store.cell(row, column).toString());
        else if (k == Kind::Latin1) {
            const QAnyStringView t = store.text(row, column);
            keys.append(foldedLatin1(static_cast<const uchar*>(t.data()), t.size()));
        } else if (k == Kind::Utf16)
            keys.append(store.text(row, column).toString().toCaseFolded());
        else
            keys.append(model.displayText(row, column).toCaseFolded());
    }
    // The keys in order: by their first units as numbers, the full text only where those are alike.
    std::vector<std::pair<quint64, int>> byText;
    byText.reserve(size_t(keys.size()));
    for (int id = 0; id < keys.size(); ++id)
        byText.emplace_back(prefixOf(keys[id]), id);
    std::sort(byText.begin(), byText.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return QStringView(keys[a.second]).compare(QStringView(keys[b.second])) < 0;
    });
    std::vector<int> rank(size_t(keys.size()));
    int ranks = 0;
    for (size_t i = 0; i < byText.size(); ++i) {
        if (i > 0 && keys[byText[i].second] != keys[byText[i - 1].second])
            ++ranks;
        rank[size_t(byText[i].second)] = ranks;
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
