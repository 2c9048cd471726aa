/*
 * Formats dates and times for people with fixed day-first patterns, and tells which variant types
 * count as quantities.
 */
#include "DisplayText.h"

#include <QDateTime>
#include <QVariant>

namespace DisplayText {

QString datePattern()
{
    return QStringLiteral("dd/MM/yyyy");
}

QString timePattern()
{
    return QStringLiteral("HH:mm:ss");
}

QString dateTimePattern()
{
    return QStringLiteral("dd/MM/yyyy HH:mm:ss");
}

QString date(const QDate& date)
{
    return date.toString(datePattern());
}

QString time(const QTime& time)
{
    return time.toString(timePattern());
}

QString dateTime(const QDateTime& when)
{
    // Only exact midnight, milliseconds included, shows the date alone. A time of 00:00:00.001
    // uses the full pattern, which drops the milliseconds.
    return when.time() == QTime(0, 0) ? date(when.date()) : when.toString(dateTimePattern());
}

bool isNumber(const QVariant& value)
{
    // Booleans, and strings that happen to hold digits, fall to the default branch and are not
    // numbers.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace DisplayText
