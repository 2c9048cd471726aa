#pragma once

#include <QString>

class QTextStream;

// "zeviroveraze --report TEMPLATE --sql STATEMENT --pdf|--csv|--xlsx OUT": one report over the database
// that ./config.ini names, written to a file without a window. 0 on success; 1 with the reason on err
// for a failing statement, a template that is missing or unreadable, no rows, or a file not written.
namespace HeadlessReport {
enum class Output { Pdf, Csv, Xlsx };
int run(const QString& templateName, const QString& statement, Output output, const QString& path,
        QTextStream& err);
} // namespace HeadlessReport
