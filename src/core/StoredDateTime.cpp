/*
 * Reads and writes the suite's date texts by fixed character positions. read skips leading white
 * space, checks separators and digit runs at set offsets, and fills a Reading that toDateTime
 * turns into a local instant; of routes database values through it. The writers format dates and
 * times back, dateTimeText filling a preallocated buffer directly for four-digit years.
 */
#include "StoredDateTime.h"

#include <QVariant>

namespace StoredDateTime {

namespace {

// The number in text[from, from + count), -1 unless those are all digits.
int digitsAt(QStringView text, qsizetype from, int count)
{
    // A run cut short by the end of the text gives -1, just as a non-digit does.
    if (from + count > text.size())
        return -1;
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

bool charAt(QStringView text, qsizetype at, char16_t c)
{
    return at < text.size() && text[at].unicode() == c;
}

} // namespace

QDateTime Reading::toDateTime() const
{
    if (!isValid())
        return {};
    if (hasTime) {
        const QDateTime at(date, time);
        if (at.isValid())
            return at;
    }
    return date.startOfDay();
}

Reading read(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace())
        ++at;
    text = text.mid(at);
    Reading r;
    // Positions are fixed: "2024-03-05 14:07:09.250" has '-' at 4 and 7, ' ' at 10, ':' at 13 and
    // 16, and '.' at 19.
    if (!charAt(text, 4, u'-') || !charAt(text, 7, u'-'))
        return r;
    const int y = digitsAt(text, 0, 4), m = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
    if (y < 0 || m < 0 || d < 0 || !QDate::isValid(y, m, d))
        return r;
    r.date = QDate(y, m, d);
    // From here on a failed check returns the date alone, with midnight and hasTime false.
    r.time = QTime(0, 0);
    if (!charAt(text, 10, u' ') || !charAt(text, 13, u':') || !charAt(text, 16, u':'))
        return r;
    const int h = digitsAt(text, 11, 2), mi = digitsAt(text, 14, 2), s = digitsAt(text, 17, 2);
    if (h < 0 || mi < 0 || s < 0 || !QTime::isValid(h, mi, s))
        return r;
    // Fewer than three digits after the point are no milliseconds of ours: the seconds stand alone.
    const int ms = charAt(text, 19, u'.') ? digitsAt(text, 20, 3) : -1;
    r.time = QTime(h, mi, s, ms < 0 ? 0 : ms);
    r.hasTime = true;
    return r;
}

QDateTime of(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    default:
        return value.isNull() ? QDateTime() : read(value.toString()).toDateTime();
    }
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString dateTimeText(const QDate& date, const QTime& time)
{
    // Written by hand for the years of four digits: the embedded engine writes one per stored row.
    if (!date.isValid() || !time.isValid())
        return {};
    // Years of other widths would not fit the four digit places below, so Qt's formatting writes
    // them.
    if (date.year() < 1000 || date.year() > 9999)
        return dateText(date) + QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss.zzz"));
    // 23 characters: 17 digits and 6 separators; each field is written right to left, so month 3
    // becomes "03".
    QString text(23, Qt::Uninitialized);
    const int fields[][2] = {{date.year(), 4},   {date.month(), 2},  {date.day(), 2}, {time.hour(), 2},
                             {time.minute(), 2}, {time.second(), 2}, {time.msec(), 3}};
    // before[f] precedes field f; entry 0 is never read, since the year comes first.
    const char16_t before[] = u"\0-- ::.";
    QChar* out = text.data();
    for (int f = 0; f < 7; ++f) {
        if (f > 0)
            *out++ = QChar(before[f]);
        int value = fields[f][0];
        for (int i = fields[f][1] - 1; i >= 0; --i, value /= 10)
            out[i] = QChar(char16_t(u'0' + value % 10));
        out += fields[f][1];
    }
    return text;
}

QString dateTimeText(const QDateTime& when)
{
    return dateTimeText(when.date(), when.time());
}

QString secondsText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace StoredDateTime
