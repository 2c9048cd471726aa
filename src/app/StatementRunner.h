#pragma once

#include <QString>

class QTextStream;

// "zeviroveraze --sql": one statement over the data source that config.ini names, its rows printed
// tab-separated under a header of column names.
namespace StatementRunner {
int run(const QString& statement, QTextStream& out, QTextStream& err);
// A value as the runner prints it: dates in ISO 8601, null as nothing, tabs and line ends escaped.
QString format(const QVariant& value);
} // namespace StatementRunner
