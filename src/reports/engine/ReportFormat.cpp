/*
 * Turns report values into text and recognises dates written as text. value() applies an optional
 * "kind:arg" format (text, date, datetime, time, number or int) and otherwise picks a display from
 * the value's type. dateTimeOf() turns dates, date-times and date-like strings into a QDateTime,
 * the last through fromText(). grouped() inserts commas every three digits through groupDigits().
 */
#include "ReportFormat.h"

#include "core/DisplayText.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace report::Format {

namespace {

// Each pattern fills captures 1 to 3 with the date parts in its own order and 4 to 7 with hour,
// minute, second and fraction. Only the third also fills capture 8 with AM or PM.
QDateTime fromText(const QString& text)
{
    // Year first (ISO or eight digits), day first (as the suite shows dates), or SQL Server's own
    // conversion of a date-time to text; each with an optional time.
    static const QRegularExpression yearFirst(QStringLiteral(
        R"(^(\d{4})-?(\d{2})-?(\d{2})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,7}))?)?)?$)"));
    static const QRegularExpression dayFirst(QStringLiteral(
        R"(^(\d{1,2})/(\d{1,2})/(\d{4})(?: (\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,7}))?)?)?$)"));
    static const QRegularExpression server(QStringLiteral(
        R"(^([A-Za-z]{3}) +(\d{1,2}) (\d{4})(?: +(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,7}))?)? *([AaPp][Mm])?)?$)"));
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    // Trimmed first. The length bounds below (8 to 40) turn most texts away before any regular
    // expression runs, and they keep t[3] in range.
    const QString t = text.trimmed();
    // Most texts are no dates (a group on a user name asks for every row): a date starts with a digit,
    // or with a month's three letters and a blank.
    if (t.size() < 8 || t.size() > 40 || !(t[0].isDigit() || t[3] == QLatin1Char(' ')))
        return {};
    QRegularExpressionMatch m;
    int y = 0, mo = 0, d = 0;
    if ((m = yearFirst.match(t)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else if ((m = dayFirst.match(t)).hasMatch()) {
        d = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        y = m.captured(3).toInt();
    } else if ((m = server.match(t)).hasMatch()) {
        // Month names are compared with English abbreviations without regard to case. An unknown
        // name leaves mo at 0, and QDate then rejects it.
        for (int i = 0; i < 12; ++i)
            if (m.captured(1).compare(QLatin1String(months[i]), Qt::CaseInsensitive) == 0)
                mo = i + 1;
        d = m.captured(2).toInt();
        y = m.captured(3).toInt();
    } else {
        return {};
    }
    // QDate rejects impossible days, such as the 31st of a 30-day month, so a text that matches
    // can still yield nothing.
    const QDate date(y, mo, d);
    if (!date.isValid())
        return {};
    // Without a time part the captures are empty and toInt() gives 0, so the result is midnight.
    int h = m.captured(4).toInt();
    // lastCapturedIndex() keeps the first two patterns, which have no capture 8, from reading it.
    const QString half = m.lastCapturedIndex() >= 8 ? m.captured(8).toLower() : QString();
    if (!half.isEmpty()) {
        if (h < 1 || h > 12)
            return {};
        // 12 AM becomes 0 because 12 % 12 is 0, 12 PM becomes 12, and 3 PM becomes 15.
        h = h % 12 + (half == QLatin1String("pm") ? 12 : 0);
    }
    // The fraction keeps its first three digits and is padded to three: "5" gives 500 ms and
    // "1234567" gives 123 ms.
    const QTime time(h, m.captured(5).toInt(), m.captured(6).toInt(),
                     m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt());
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

// Commas every three digits of the whole part, whatever the locale data of the Qt at hand would do
// with four-digit numbers.
QString groupDigits(QString text)
{
    // The loop walks left from the point (or the end) in steps of three and stops before any sign.
    // Inserting from the right keeps earlier positions valid: "-1234567.5" gains commas at 5 and
    // then 2, giving "-1,234,567.5".
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype first = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype at = (point < 0 ? text.size() : point) - 3; at > first; at -= 3)
        text.insert(at, QLatin1Char(','));
    return text;
}

} // namespace

QString grouped(qint64 n)
{
    return groupDigits(QString::number(n));
}

QString grouped(double n, int decimals)
{
    // decimals is clamped to 0..10; grouped(1234.5, 2) gives "1,234.50".
    return groupDigits(QString::number(n, 'f', qBound(0, decimals, 10)));
}

QDateTime dateTimeOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString:
        return fromText(v.toString());
    default:
        return {};
    }
}

QString value(const QVariant& v, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (!format.isEmpty()) {
        // section(..., 1) keeps later colons in arg, so "time:hh:mm" gives kind "time" and pattern
        // "hh:mm".
        const QString kind = format.section(QLatin1Char(':'), 0, 0);
        const QString arg = format.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("text"))
            return v.toString();
        if (kind == QLatin1String("date") || kind == QLatin1String("datetime") ||
            kind == QLatin1String("time")) {
            const QDateTime dt = dateTimeOf(v);
            // A value that yields no date falls through to the type-based display below instead of
            // returning empty.
            if (dt.isValid()) {
                const QString pattern = !arg.isEmpty()                  ? arg
                                        : kind == QLatin1String("date") ? DisplayText::datePattern()
                                        : kind == QLatin1String("time") ? DisplayText::timePattern()
                                                                        : DisplayText::dateTimePattern();
                return dt.toString(pattern);
            }
        }
        // number groups digits with arg decimals (2 when arg is empty). int rounds half away from
        // zero, with no grouping: 2.5 gives 3.
        if ((kind == QLatin1String("number") || kind == QLatin1String("int"))) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok) {
                if (kind == QLatin1String("int"))
                    return QString::number(qlonglong(std::llround(d)));
                return grouped(d, arg.isEmpty() ? 2 : arg.toInt());
            }
        }
    }
    // Reached without a format or when the format's kind does not fit the value. Doubles show two
    // decimals without grouping, and other numbers show as whole numbers.
    switch (v.typeId()) {
    case QMetaType::QDate:
        return DisplayText::date(v.toDate());
    case QMetaType::QDateTime:
        return DisplayText::dateTime(v.toDateTime());
    case QMetaType::QTime:
        return DisplayText::time(v.toTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'f', 2);
    default:
        return DisplayText::isNumber(v) ? QString::number(v.toLongLong()) : v.toString();
    }
}

} // namespace report::Format
