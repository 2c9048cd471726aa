#pragma once

#include <QString>

// The program's convention for a text written into a CSV file someone will open in a spreadsheet:
// RFC 4180 quoting, and a text that a spreadsheet would take for a formula (one beginning with = + - @)
// gets a leading apostrophe, so it shows as written and never runs.
namespace CsvText {

// A text cell: guarded, then quoted when it must be.
QString field(const QString& text);
// Quoted when it holds a quote, a comma or a line break; otherwise as it is (numbers, dates).
QString quoted(const QString& text);

} // namespace CsvText
