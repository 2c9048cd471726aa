/*
 * Chooses a wire type for each result column. refresh reads the declared type of each column of
 * each table and view from the SQLite schema into m_declared, keyed by lower-case name, and
 * rereads it only when the schema version changes. describe gathers each result column's values,
 * tries the declared type through fromDeclared, and falls back to fromValues, which infers a type
 * from the values alone. refresh must run before describe for the declarations to be current. A
 * name declared with differing types in two places is dropped from the map, so its values decide.
 */
#include "ColumnTypes.h"

#include "core/Cp1252.h"
#include "data/embedded/ColumnCatalogue.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <sqlite3.h>

#include <cmath>

namespace {

using Type = TdsColumn::Type;

// Whole numbers as the engine hands them, Int or LongLong; a Double holding 3.0 is not whole.
bool isWhole(const QVariant& v)
{
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int;
}
bool isNumber(const QVariant& v)
{
    return isWhole(v) || v.typeId() == QMetaType::Double;
}
// Dates and date-times both count as moments, so a DATE column may hold date-times and the other
// way round.
bool isMoment(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

// Digits after the point of the shortest form of the value.
int decimals(double d)
{
    // The shortest form avoids trailing noise: 2.5 gives "2.5", one decimal; 3.0 gives "3", none.
    const QString text = QString::number(d, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(text.size() - point - 1);
}

// Texts no longer than the declared width (-1: any): a longer one is an expression named like a column,
// not the column.
bool fitsWidth(const QList<QVariant>& values, int width)
{
    // Any value that is not text also fails, so a VARCHAR(10) column holding 42 or an 11-character
    // string falls back to the value-based type; nulls are skipped.
    for (const QVariant& v : values)
        if (!v.isNull() && (v.typeId() != QMetaType::QString || (width >= 0 && v.toString().size() > width)))
            return false;
    return true;
}

std::optional<TdsColumn> fromDeclared(const QString& declared, const QList<QVariant>& values)
{
    // Only dataType, maxLength, precision and scale of the catalogue's parse are used; a type name
    // not matched below yields no column.
    const auto t = embedded::catalogue::declaredType(declared);
    const QString& d = t.dataType;
    TdsColumn c;
    // True when every non-null value passes fits, so an all-null column fits any declared type.
    auto all = [&](bool (*fits)(const QVariant&)) {
        for (const QVariant& v : values)
            if (!v.isNull() && !fits(v))
                return false;
        return true;
    };
    if (d == QLatin1String("varchar") || d == QLatin1String("char") || d == QLatin1String("text")) {
        c.type = Type::VarChar;
        // text has no width and becomes (max), -1; varchar(20) keeps 20.
        c.length = d == QLatin1String("text") ? -1 : t.maxLength.toInt();
        return fitsWidth(values, c.length) ? std::optional(c) : std::nullopt;
    }
    if (d == QLatin1String("nvarchar") || d == QLatin1String("nchar") || d == QLatin1String("ntext")) {
        c.type = Type::NVarChar;
        c.length = d == QLatin1String("ntext") ? -1 : t.maxLength.toInt();
        return fitsWidth(values, c.length) ? std::optional(c) : std::nullopt;
    }
    if (d == QLatin1String("int") || d == QLatin1String("smallint") || d == QLatin1String("tinyint") ||
        d == QLatin1String("bigint") || d == QLatin1String("bit")) {
        // smallint and tinyint are sent as Int; the values are only checked to be whole, and their
        // range is not checked here.
        c.type = d == QLatin1String("bigint") ? Type::BigInt
                 : d == QLatin1String("bit")  ? Type::Bit
                                              : Type::Int;
        return all(isWhole) ? std::optional(c) : std::nullopt;
    }
    if (d == QLatin1String("numeric") || d == QLatin1String("decimal")) {
        c.type = Type::Numeric;
        c.precision = t.precision.toInt();
        c.scale = t.scale.toInt();
        // A precision that is missing or zero rejects the declaration.
        return all(isNumber) && c.precision > 0 ? std::optional(c) : std::nullopt;
    }
    if (d == QLatin1String("datetime") || d == QLatin1String("smalldatetime")) {
        // smalldatetime is widened to DateTime.
        c.type = Type::DateTime;
        return all(isMoment) ? std::optional(c) : std::nullopt;
    }
    if (d == QLatin1String("date")) {
        c.type = Type::Date;
        return all(isMoment) ? std::optional(c) : std::nullopt;
    }
    if (d == QLatin1String("float") || d == QLatin1String("real")) {
        c.type = Type::Float;
        return all(isNumber) ? std::optional(c) : std::nullopt;
    }
    return std::nullopt;
}

TdsColumn fromValues(const QList<QVariant>& values)
{
    // The first non-null value picks the family and every other non-null value must agree with it;
    // otherwise the column is text, sized by the longest value's text.
    TdsColumn c;
    const QVariant* first = nullptr;
    for (const QVariant& v : values)
        if (!v.isNull()) {
            first = &v;
            break;
        }
    if (!first)
        return c; // VARCHAR(1)
    // The flags start true and are cleared by any value that breaks them; wide turns true at the
    // first text Cp1252 cannot encode.
    bool numbers = true, wholes = true, moments = true, dates = true, narrow = true;
    bool wide = false;
    int scale = 0, length = 1;
    for (const QVariant& v : values) {
        if (v.isNull())
            continue;
        numbers = numbers && isNumber(v);
        wholes = wholes && isWhole(v);
        moments = moments && isMoment(v);
        dates = dates && v.typeId() == QMetaType::QDate;
        if (isWhole(v)) {
            const qlonglong n = v.toLongLong();
            narrow = narrow && n >= INT32_MIN && n <= INT32_MAX;
        } else if (v.typeId() == QMetaType::Double) {
            scale = std::max(scale, decimals(v.toDouble()));
        }
        const QString text = v.toString();
        wide = wide || !Cp1252::canEncode(text);
        // The length counts the text form of every value, numbers included, and stays at least 1.
        length = std::max(length, int(text.size()));
    }
    // Values null, 1, 2.25: the first is 1, all are numbers but not all whole, so NUMERIC(38, 2).
    // Values 5, 3000000000: whole but not narrow, so BIGINT.
    if (isNumber(*first) && numbers) {
        if (wholes) {
            c.type = narrow ? Type::Int : Type::BigInt;
        } else {
            c.type = Type::Numeric;
            c.precision = 38;
            // Capping the scale at 18 leaves at least 20 integer digits within precision 38.
            c.scale = std::min(scale, 18);
        }
    } else if (isMoment(*first) && moments) {
        // DATE only when no value carries a time.
        c.type = dates ? Type::Date : Type::DateTime;
    } else {
        c.type = wide ? Type::NVarChar : Type::VarChar;
        // Past 8000 narrow or 4000 wide characters the column becomes (max): 9000 Latin characters
        // give VARCHAR with length -1.
        c.length = length > (wide ? 4000 : 8000) ? -1 : length;
    }
    return c;
}

} // namespace

void ColumnTypes::refresh(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "pragma schema_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    // An unchanged schema version means no table or view changed, so the cached map stands.
    if (version == m_schemaVersion)
        return;
    m_schemaVersion = version;
    m_declared.clear();
    // Names seen with two different declared types; removing them after the scan lets their values
    // decide.
    QSet<QString> clashing;
    const char* sql = "select p.name, p.type from sqlite_master m join pragma_table_info(m.name) p "
                      "where m.type in ('table', 'view')";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower();
            const QString type =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).toUpper();
            // A column with no declared type adds nothing and cannot cause a clash.
            if (type.isEmpty())
                continue;
            const auto it = m_declared.constFind(name);
            // The same type declared again in another table is not a clash.
            if (it != m_declared.constEnd() && *it != type)
                clashing.insert(name);
            m_declared.insert(name, type);
        }
    }
    sqlite3_finalize(st);
    for (const QString& name : clashing)
        m_declared.remove(name);
}

QList<TdsColumn> ColumnTypes::describe(const ResultSet& result) const
{
    QList<TdsColumn> out;
    for (int i = 0; i < result.columns.size(); ++i) {
        QList<QVariant> values;
        // Values are gathered column by column so that each column's values are judged together.
        values.reserve(result.rows.size());
        for (qsizetype r = 0; r < result.rows.size(); ++r)
            values.append(result.rows.cell(r, i));
        // The lookup is by result column name alone, so an aliased expression sharing a column's
        // name is checked against that column's type and rejected by fromDeclared when its values
        // do not fit.
        const auto declared = m_declared.constFind(result.columns[i].toLower());
        std::optional<TdsColumn> c;
        if (declared != m_declared.constEnd())
            c = fromDeclared(*declared, values);
        TdsColumn column = c ? *c : fromValues(values);
        // The name keeps the result's own case, though the lookup used lower case.
        column.name = result.columns[i];
        out.append(column);
    }
    return out;
}
