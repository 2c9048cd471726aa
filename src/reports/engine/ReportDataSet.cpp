/*
 * Splits a DataSet's field list on ';' and drops a field name's last four characters.
 */
#include "ReportDataSet.h"

namespace report {

QStringList DataSet::fields() const
{
    return fieldList.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString DataSet::caption(const QString& field)
{
    return field.size() > 4 ? field.left(field.size() - 4) : QString();
}

} // namespace report
