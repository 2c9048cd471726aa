#pragma once

#include <QString>

class QDate;
class QDateTime;
class QTime;
class QVariant;

// How a value reads to a person, on screen and on paper: the suite's users read the day first.
namespace DisplayText {

QString datePattern();     // dd/MM/yyyy
QString timePattern();     // HH:mm:ss
QString dateTimePattern(); // dd/MM/yyyy HH:mm:ss

// Empty for an invalid date or time.
QString date(const QDate& date);
QString time(const QTime& time);
// A date-time at midnight is a date: it shows the date alone.
QString dateTime(const QDateTime& when);

// Whether the value is a quantity: it lines up on the right and takes a number's picture. A boolean
// is not one, whatever its conversion to a number says.
bool isNumber(const QVariant& value);

} // namespace DisplayText
