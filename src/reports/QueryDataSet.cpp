/*
 * Adapts a caller's Query into the engine's data set. The field list gives each column with its
 * position. The navigation callbacks move the query itself, so the data set has no cursor of its
 * own. Each field's column is resolved once per data set and then cached.
 */
#include "QueryDataSet.h"

#include "data/Query.h"

#include <QHash>

#include <memory>

namespace QueryDataSet {

QString fieldList(const Query& query)
{
    QString list;
    for (int i = 1; i <= query.FieldCount(); ++i)
        list += QStringLiteral("%1.%2;").arg(query.FieldName(i)).arg(i, 3, 10, QLatin1Char('0'));
    return list;
}

int column(const Query& query, const QString& field)
{
    const int count = query.FieldCount();
    const QString name = report::DataSet::caption(field);
    bool numbered = false;
    int number =
        field.size() > 4 && field[field.size() - 4] == QLatin1Char('.') ? field.right(3).toInt(&numbered) : 0;
    if (!numbered || number < 1 || number > count)
        number = 0;
    if (number && query.FieldName(number).compare(name, Qt::CaseInsensitive) == 0)
        return number;
    int named = 0;
    for (int i = 1; i <= count; ++i)
        if (query.FieldName(i).compare(name, Qt::CaseInsensitive) == 0) {
            if (named) {
                named = 0; // repeated: the name does not say which
                break;
            }
            named = i;
        }
    // Example, over columns (usuario, nombre, usuario): "usuario.003" returns 3 at once;
    // "usuario.009" finds two matches by name and returns 0.
    return named ? named : number;
}

report::DataSet make(Query* query)
{
    report::DataSet ds;
    ds.fieldList = fieldList(*query);
    ds.first = [query] { query->GoTop(); };
    ds.next = [query] { query->Skip(1); };
    ds.previous = [query] { query->Skip(-1); };
    ds.atEnd = [query] { return query->Eof(); };
    // The columns keep their names for the whole run: each field is bound once.
    auto bound = std::make_shared<QHash<QString, int>>();
    ds.value = [query, bound](const QString& field) -> QVariant {
        auto it = bound->constFind(field);
        if (it == bound->constEnd())
            it = bound->insert(field, column(*query, field));
        return *it ? query->oField(*it).FieldGet() : QVariant();
    };
    // Resolved afresh on each call and not added to the cache used by value.
    ds.binds = [query](const QString& field) { return column(*query, field) > 0; };
    return ds;
}

} // namespace QueryDataSet
