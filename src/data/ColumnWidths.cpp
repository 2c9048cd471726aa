/*
 * Looks up the declared widths of a table's columns in INFORMATION_SCHEMA.COLUMNS and caches them
 * per data source and per lower-cased table name, stamped with the source's connection serial.
 * of() answers from the cache while the serial still matches, else reads the catalogue and stores
 * the answer. A failed read stores nothing, so the next call asks again, and the result it gives
 * is unknown, with every limit 0.
 */
#include "ColumnWidths.h"

#include "DataSource.h"
#include "ResultSet.h"
#include "core/Values.h"

namespace {

struct Cached
{
    quint64 connection = 0;
    // Each inner hash maps lower-cased column names to CHARACTER_MAXIMUM_LENGTH, stored as 0 where
    // the catalogue gives null.
    QHash<QString, QHash<QString, int>> tables; // lower-case table -> widths
};

QHash<const DataSource*, Cached>& cache()
{
    static QHash<const DataSource*, Cached> entries;
    return entries;
}

bool read(DataSource* source, const QString& table, QHash<QString, int>* widths)
{
    ResultSet rs;
    DbError error;
    if (!source->runQuietly(QStringLiteral("select TABLE_SCHEMA, COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH from "
                                           "INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = %1")
                                .arg(Sql::quote(table)),
                            &rs, &error) ||
        rs.columns.size() < 3)
        return false;
    // A name in several schemas: the program's statements mean the one of dbo.
    for (const QVariantList& row : rs.rows) {
        const QString column = row.value(1).toString().trimmed().toLower();
        const QVariant width = row.value(2);
        const bool dbo =
            row.value(0).toString().trimmed().compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0;
        // A dbo row always overwrites; a row of another schema only fills a column not yet seen.
        if (dbo || !widths->contains(column))
            widths->insert(column, width.isNull() ? 0 : width.toInt());
    }
    return true;
}

} // namespace

ColumnWidths ColumnWidths::of(DataSource* source, const QString& table)
{
    ColumnWidths out;
    if (!source)
        return out;
    const QString key = table.trimmed().toLower();
    auto found = cache().find(source);
    // Widths read under an older serial are ignored, so a reconnect makes them be read again.
    if (found != cache().end() && found->connection == source->connectionSerial()) {
        const auto t = found->tables.constFind(key);
        if (t != found->tables.constEnd()) {
            out.m_widths = *t;
            out.m_known = true;
            return out;
        }
    }
    QHash<QString, int> widths;
    if (!read(source, table.trimmed(), &widths))
        return out;
    if (found == cache().end()) {
        found = cache().insert(source, Cached{});
        // Removes the source's entry when that object is destroyed.
        QObject::connect(source, &QObject::destroyed, [source] { cache().remove(source); });
    }
    // An entry stamped with an older serial is emptied whole, not only for this table.
    if (found->connection != source->connectionSerial())
        *found = Cached{source->connectionSerial(), {}};
    found->tables.insert(key, widths);
    out.m_widths = std::move(widths);
    out.m_known = true;
    return out;
}

int ColumnWidths::limit(const QString& column) const
{
    // The clamp turns the -1 stored for (max) into 0, meaning no limit.
    return qMax(0, m_widths.value(column.toLower(), 0));
}

bool ColumnWidths::fits(const QString& text, int limit)
{
    if (limit <= 0 || text.size() <= limit)
        return true;
    qsizetype end = text.size();
    // Trailing blanks past the limit are not counted: with limit 5, "abc   " (six characters)
    // trims to five and fits, while "abcdef" does not.
    while (end > limit && text[end - 1] == QLatin1Char(' '))
        --end;
    return end <= limit;
}
