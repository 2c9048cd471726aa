#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// How values are written into statement texts and shown: one place for each convention.
namespace Sql {
// The text with embedded single quotes doubled, for use between quotes: "O'Hara" -> "O''Hara".
QString escape(const QString& text);
// The text as a quoted literal: 'O''Hara'.
QString quote(const QString& text);
} // namespace Sql

namespace Values {
// A whole number in a picture of nines ("999999999", "99999999", "999999", "99999", "9999"):
// right-aligned and filled with blanks; a number too wide for it is written in full, without padding.
QString picture(qlonglong number, const QString& nines);
inline QString picture9(qlonglong n)
{
    return picture(n, QStringLiteral("999999999"));
}
inline QString picture8(qlonglong n)
{
    return picture(n, QStringLiteral("99999999"));
}

// YYYYMMDD; eight blanks for no date.
QString dateYmd(const QDate& date);
QDate fromYmd(const QString& text); // invalid unless eight digits of a real date
// hh:mm:ss
QString timeHms(const QTime& time);
} // namespace Values
