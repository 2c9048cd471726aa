#pragma once

#include "reports/engine/ReportDataSet.h"

class Query;

// The data set "Datos" over a caller's query: the field list from FieldCount/FieldName, and the five
// callbacks on GoTop, Skip(1), Skip(-1), Eof and the named field's value. The query must outlive it.
namespace QueryDataSet {
// "usuario.001;descripcion.002;" for columns usuario and descripcion.
QString fieldList(const Query& query);
report::DataSet make(Query* query);
} // namespace QueryDataSet
