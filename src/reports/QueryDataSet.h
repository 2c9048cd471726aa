#pragma once

#include "reports/engine/ReportDataSet.h"

class Query;

// The data set "Datos" over a caller's query: the field list from FieldCount/FieldName, and the five
// callbacks on GoTop, Skip(1), Skip(-1), Eof and the named field's value. The query must outlive it.
namespace QueryDataSet {
// "usuario.001;descripcion.002;" for columns usuario and descripcion.
QString fieldList(const Query& query);
// The column (from 1) that field "name.NNN" reads: column NNN when its name agrees; else the one column
// of that name; else column NNN when there is one (the suite's procedures are read by position, and a
// server may name a column otherwise); 0 when none.
int column(const Query& query, const QString& field);
report::DataSet make(Query* query);
} // namespace QueryDataSet
