#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

class QVariant;

// The texts the suite stores for dates and date-times: "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss" and
// "yyyy-MM-dd hh:mm:ss.zzz".
namespace StoredDateTime {

struct Reading
{
    QDate date;
    QTime time; // midnight when the text has none
    bool hasTime = false;

    bool isValid() const { return date.isValid(); }
    // The local instant; a date alone, or with a time the local clock skips, is the start of its day.
    QDateTime toDateTime() const;
};

// Leading white space is skipped and whatever follows the longest form that reads is ignored: a date
// followed by a time that does not read is the date alone. Digits are exactly as many as the form
// has. Invalid for anything else.
Reading read(QStringView text);
// A value as the database hands it back: a date, a date-time, or one of the texts above; an invalid
// date-time otherwise.
QDateTime of(const QVariant& value);

QString dateText(const QDate& date);         // yyyy-MM-dd
QString dateTimeText(const QDateTime& when); // yyyy-MM-dd hh:mm:ss.zzz
QString dateTimeText(const QDate& date, const QTime& time);
QString secondsText(const QDateTime& when); // yyyy-MM-dd hh:mm:ss

} // namespace StoredDateTime
