/*
 * Sets and reads the mark column (column 1) of the profile editor's rights grids. `unmarked` puts
 * a blank mark column in front of loaded rows. `markCodes`, `markNumbers` and `markPairs` set
 * marks from stored rights, and `markedNumbers` and `allNumbers` turn a grid back into comma lists
 * for storing. Each function works on a copy of the rows and returns a new RowArray.
 */
#include "ProfileMarks.h"

#include "core/ServerName.h"
#include "core/Values.h"

namespace ProfileMarks {

bool isMarked(const QVariant& mark)
{
    // Any non-empty text counts, so `granted` (" ") is marked and an empty string is not.
    return !mark.toString().isEmpty();
}

std::optional<qlonglong> number(const QVariant& value)
{
    bool ok = false;
    // Blanks are trimmed, so " 12 " gives 12, while "", "1.5" and "abc" give nullopt.
    const qlonglong n = value.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

RowArray unmarked(const RowArray& rows)
{
    QList<QVariantList> out;
    out.reserve(rows.count());
    for (const QVariantList& r : rows.rows()) {
        QVariantList row;
        row.reserve(r.size() + 1);
        row << QString();
        row << r;
        out.append(std::move(row));
    }
    return RowArray(std::move(out));
}

RowArray withMarks(const RowArray& rows, const QList<int>& which, bool mark)
{
    QList<QVariantList> all = rows.rows();
    for (int r : which)
        if (r >= 1 && r <= all.size())
            all[r - 1][0] = mark ? granted : QString();
    return RowArray(std::move(all));
}

RowArray markCodes(const RowArray& rows, int codeColumn, const QSet<QString>& heldKeys)
{
    QList<QVariantList> all = rows.rows();
    for (QVariantList& r : all)
        r[0] = heldKeys.contains(ServerName::key(r.value(codeColumn - 1).toString())) ? granted : QString();
    return RowArray(std::move(all));
}

RowArray markNumbers(const RowArray& rows, int numberColumn, const QSet<qlonglong>& held)
{
    QList<QVariantList> all = rows.rows();
    for (QVariantList& r : all) {
        const auto n = number(r.value(numberColumn - 1));
        // Unlike markCodes, rows not held keep the mark they had.
        if (n && held.contains(*n))
            r[0] = granted;
    }
    return RowArray(std::move(all));
}

QString pairKey(const QVariant& code, const QVariant& company)
{
    const auto n = number(company);
    if (!n)
        return QString();
    // The unit-separator character keeps code and number apart; code "ab" with company " 3 " gives
    // key("ab"), the separator, then "3".
    return ServerName::key(code.toString()) + QLatin1Char('\x1f') + QString::number(*n);
}

RowArray markPairs(const RowArray& rows, int codeColumn, int companyColumn, const RowArray& stored)
{
    QSet<QString> held;
    held.reserve(stored.count());
    for (const QVariantList& r : stored.rows())
        held.insert(pairKey(r.value(0), r.value(1)));
    QList<QVariantList> all = rows.rows();
    for (QVariantList& r : all) {
        const QString key = pairKey(r.value(codeColumn - 1), r.value(companyColumn - 1));
        // An empty key (non-numeric company) is skipped, even though a stored row with a bad
        // company also adds "" to the held set.
        if (!key.isEmpty() && held.contains(key))
            r[0] = granted;
    }
    return RowArray(std::move(all));
}

int rowOfCode(const RowArray& rows, int codeColumn, const QString& code)
{
    for (int r = 1; r <= rows.count(); ++r)
        if (ServerName::same(rows.at(r, codeColumn).toString(), code))
            return r;
    return 0;
}

bool anyMarked(const RowArray& rows)
{
    for (const QVariantList& r : rows.rows())
        if (isMarked(r.value(0)))
            return true;
    return false;
}

QString markedNumbers(const RowArray& rows, int numberColumn, const QString& nines)
{
    QStringList parts;
    for (const QVariantList& r : rows.rows()) {
        const auto n = number(r.value(numberColumn - 1));
        if (isMarked(r.value(0)) && n)
            parts << Values::picture(*n, nines).trimmed();
    }
    return parts.join(QLatin1Char(','));
}

QString allNumbers(const RowArray& rows, int numberColumn)
{
    QStringList parts;
    for (const QVariantList& r : rows.rows())
        if (const auto n = number(r.value(numberColumn - 1)))
            parts << QString::number(*n);
    return parts.join(QLatin1Char(','));
}

} // namespace ProfileMarks
