/*
 * Builds text for SQL statements and fixed-width stored fields: escape doubles each single quote
 * ("O'Neil" becomes "O''Neil") and quote wraps that in quotes; dates go to and from eight-digit
 * yyyyMMdd, with eight blanks standing for an invalid date.
 */
#include "Values.h"

namespace Sql {

QString escape(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

QString quote(const QString& text)
{
    return QLatin1Char('\'') + escape(text) + QLatin1Char('\'');
}

} // namespace Sql

namespace Values {

QString picture(qlonglong number, const QString& nines)
{
    // picture(42, "9999") gives "  42": the width is the count of characters in nines, whatever
    // they are.
    const int width = int(nines.size());
    const QString digits = QString::number(number);
    // A number too wide keeps every digit: asterisks would be stored or sent as the value.
    return digits.rightJustified(width, QLatin1Char(' '));
}

QString dateYmd(const QDate& date)
{
    if (!date.isValid())
        return QString(8, QLatin1Char(' '));
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QDate fromYmd(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() != 8)
        return {};
    for (QChar c : t)
        if (!c.isDigit())
            return {};
    return QDate::fromString(t, QStringLiteral("yyyyMMdd"));
}

QString timeHms(const QTime& time)
{
    return time.toString(QStringLiteral("hh:mm:ss"));
}

} // namespace Values
