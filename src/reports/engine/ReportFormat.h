#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// How the engine prints a value. The format of an object, when it has one:
//   date:PATTERN  datetime:PATTERN  time:PATTERN   Qt date/time patterns (dd/MM/yyyy ...)
//   number:N      N decimals, thousands grouped     int   whole number without grouping (codes)
//   text          the value as text, whatever its type
// Without one, by the value's type: dates dd/MM/yyyy, date-times dd/MM/yyyy HH:mm:ss, times HH:mm:ss,
// whole numbers plain, decimals with two places; null prints nothing.
namespace report::Format {
QString value(const QVariant& value, const QString& format = QString());
// A number as the suite's users write it (es_MX): thousands grouped with ",", "." before the decimals.
// 1000000 -> "1,000,000"; grouped(1234.5, 2) -> "1,234.50".
QString grouped(qint64 n);
QString grouped(double n, int decimals);
// A date or date-time value, also one a server returned as text in one of the suite's forms
// (2026-12-31, 2026-12-31 10:23:00.000, 20261231, 31/12/2026, Dec 31 2026 10:23AM); invalid otherwise.
QDateTime dateTimeOf(const QVariant& value);
} // namespace report::Format
