/*
 * Names compare ignoring case and trailing spaces: the length functions strip only ' ' from the
 * end and key case-folds the rest, so "Abc  " and "aBC" share a key.
 */
#include "ServerName.h"

namespace ServerName {

qsizetype significantLength(QStringView text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == QLatin1Char(' '))
        --n;
    return n;
}

int significantLength(const char* utf8, int size)
{
    while (size > 0 && utf8[size - 1] == ' ')
        --size;
    return size;
}

QString key(QStringView text)
{
    return text.left(significantLength(text)).toString().toCaseFolded();
}

bool same(QStringView a, QStringView b)
{
    return key(a) == key(b);
}

} // namespace ServerName
