/*
 * Produces CSV cells: quoted() applies RFC 4180 quoting, and field() first guards a formula-like
 * text with an apostrophe.
 */
#include "CsvText.h"

namespace CsvText {

QString quoted(const QString& text)
{
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char(',')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    // Quotes are doubled inside the surrounding quotes: a"b becomes "a""b".
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString field(const QString& text)
{
    // For example, =1+1 becomes '=1+1, which needs no quotes.
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.front()))
        return quoted(QLatin1Char('\'') + text);
    return quoted(text);
}

} // namespace CsvText
