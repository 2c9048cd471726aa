#include "QueryDataSet.h"

#include "data/Query.h"

namespace QueryDataSet {

QString fieldList(const Query& query)
{
    QString list;
    for (int i = 1; i <= query.FieldCount(); ++i)
        list += QStringLiteral("%1.%2;").arg(query.FieldName(i)).arg(i, 3, 10, QLatin1Char('0'));
    return list;
}

report::DataSet make(Query* query)
{
    report::DataSet ds;
    ds.fieldList = fieldList(*query);
    ds.first = [query] { query->GoTop(); };
    ds.next = [query] { query->Skip(1); };
    ds.previous = [query] { query->Skip(-1); };
    ds.atEnd = [query] { return query->Eof(); };
    ds.value = [query](const QString& field) -> QVariant {
        // The last four characters are the dot and the column's number. The number finds the column,
        // so a repeated or empty column name still prints its own column; the name must agree with it.
        const QString name = field.left(qMax<qsizetype>(0, field.size() - 4));
        bool ok = false;
        const int number = field.right(3).toInt(&ok);
        if (ok && field.size() >= 4 && field[field.size() - 4] == QLatin1Char('.') && number >= 1 &&
            number <= query->FieldCount() && query->FieldName(number).compare(name, Qt::CaseInsensitive) == 0)
            return query->oField(number).FieldGet();
        return query->oFieldByName(name).FieldGet();
    };
    return ds;
}

} // namespace QueryDataSet
