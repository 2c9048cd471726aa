#pragma once

#include "core/RowStore.h"

#include <QString>

#include <string>

class QTextStream;

// "zeviroveraze --sql": one statement over the data source that config.ini names, its rows printed
// tab-separated under a header of column names.
namespace StatementRunner {
int run(const QString& statement, QTextStream& out, QTextStream& err);
// A value as the runner prints it: dates in ISO 8601, null as nothing, tabs and line ends escaped.
QString format(const QVariant& value);
// The same for one cell of compact rows, appended as UTF-8: texts, whole numbers and dates without
// a QVariant.
void appendFormatted(std::string& out, const RowStore& rows, qsizetype row, int column);
} // namespace StatementRunner
