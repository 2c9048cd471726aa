/*
 * Turns values into year-first text for other programs. text() works from a QVariant. appendDate
 * and appendDateTime work from day numbers and append straight into a byte string, writing the
 * digits themselves through appendDigits.
 */
#include "MachineText.h"

#include <QDateTime>
#include <QVariant>

namespace MachineText {

QString text(const QVariant& value, Form form)
{
    // Null and invalid variants both give an empty text.
    if (!value.isValid() || value.isNull())
        return QString();
    const bool iso = form == Form::Iso;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (iso)
            return dt.toString(dt.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QTime:
        // An ISO time always carries milliseconds, even .000, unlike the date-time above.
        return iso ? value.toTime().toString(Qt::ISODateWithMs)
                   : value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
        // Fifteen significant digits print 0.1 as 0.1, not as its longer binary expansion.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Float:
        // The command line has always printed a float's own shortest text.
        return iso ? value.toString() : QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

namespace {

void appendDigits(std::string& out, int value, int width)
{
    char buf[8];
    // Fills from the right, so the unused leading places become zeros: 7 at width 2 gives 07.
    for (int i = width - 1; i >= 0; --i, value /= 10)
        buf[i] = char('0' + value % 10);
    out.append(buf, size_t(width));
}

} // namespace

bool appendDate(std::string& out, qint64 julianDay)
{
    int y, m, d;
    QDate::fromJulianDay(julianDay).getDate(&y, &m, &d);
    // A year beyond four digits is refused before anything is appended, so out stays unchanged.
    if (y < 1 || y > 9999)
        return false;
    appendDigits(out, y, 4);
    out.push_back('-');
    appendDigits(out, m, 2);
    out.push_back('-');
    appendDigits(out, d, 2);
    return true;
}

bool appendDateTime(std::string& out, qint64 julianDay, int msecsOfDay, Form form)
{
    // The time of day is checked before the date is appended, so either failure leaves out
    // unchanged.
    if (msecsOfDay < 0 || msecsOfDay >= 86400000 || !appendDate(out, julianDay))
        return false;
    out.push_back(form == Form::Iso ? 'T' : ' ');
    // Example: 18367089 ms gives 05:06:07, plus .089 in the ISO form.
    appendDigits(out, msecsOfDay / 3600000, 2);
    out.push_back(':');
    appendDigits(out, msecsOfDay / 60000 % 60, 2);
    out.push_back(':');
    appendDigits(out, msecsOfDay / 1000 % 60, 2);
    if (form == Form::Iso && msecsOfDay % 1000) {
        out.push_back('.');
        appendDigits(out, msecsOfDay % 1000, 3);
    }
    return true;
}

} // namespace MachineText
