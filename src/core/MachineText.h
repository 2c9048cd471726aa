#pragma once

#include <QString>

#include <string>

class QVariant;

// A value as text for another program to read. Dates are year first in both forms; they differ in
// the date-time, which each reader wants its own way.
namespace MachineText {

enum class Form {
    // 2026-03-04 05:06:07, times 05:06:07: what spreadsheets take for a date-time (CSV, XLSX texts).
    Spreadsheet,
    // 2026-03-04T05:06:07, with .089 when there are milliseconds (statements run from the command line).
    Iso,
};

// Empty for null. Decimals with 15 significant digits; other values as their own text.
QString text(const QVariant& value, Form form);

// The date and date-time forms appended as bytes, for rows kept as day numbers; the same text as
// text() gives. False, with nothing appended, for a year outside 1..9999 (text() writes those).
bool appendDate(std::string& out, qint64 julianDay);
bool appendDateTime(std::string& out, qint64 julianDay, int msecsOfDay, Form form);

} // namespace MachineText
