#pragma once

#include <QString>
#include <QVariant>

// How the engine prints a value. The format of an object, when it has one:
//   date:PATTERN  datetime:PATTERN  time:PATTERN   Qt date/time patterns (dd/MM/yyyy ...)
//   number:N      N decimals, thousands grouped     int   whole number without grouping
//   text          the value as text, whatever its type
// Without one, by the value's type: dates dd/MM/yyyy, date-times dd/MM/yyyy HH:mm:ss, times HH:mm:ss,
// whole numbers plain, decimals with two places; null prints nothing.
namespace report::Format {
QString value(const QVariant& value, const QString& format = QString());
} // namespace report::Format
