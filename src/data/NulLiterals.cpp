/*
 * Rewrites a statement so that no U+0000 reaches the driver. It walks the text piece by piece,
 * copying line comments, nested block comments, bracketed and double-quoted names unchanged. A
 * closed single-quoted literal holding U+0000 is replaced by a 0x hex constant of its bytes. An N
 * directly before the quote, not ending a longer word, makes the bytes UTF-16 little-endian and is
 * dropped; otherwise the text is encoded as Windows-1252.
 */
#include "NulLiterals.h"

#include "core/Cp1252.h"

namespace NulLiterals {

namespace {

// Characters that can belong to a word, so an N after one of them ends a name rather than
// prefixing a literal.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

// The end (one past) of what opens at `at` and is closed by `close`, a doubled `close` standing for
// itself; the text's end when it is never closed.
qsizetype quotedEnd(const QString& s, qsizetype at, QChar close)
{
    for (qsizetype i = at + 1; i < s.size(); ++i) {
        if (s[i] != close)
            continue;
        // A doubled closer is one escaped character: in 'it''s' the search skips the pair and ends
        // after the final quote.
        if (i + 1 < s.size() && s[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return s.size();
}

// T-SQL block comments nest.
qsizetype blockCommentEnd(const QString& s, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i + 1 < s.size(); ++i) {
        if (s[i] == QLatin1Char('/') && s[i + 1] == QLatin1Char('*')) {
            ++depth;
            ++i;
        } else if (s[i] == QLatin1Char('*') && s[i + 1] == QLatin1Char('/')) {
            ++i;
            if (--depth == 0)
                return i + 1;
        }
    }
    return s.size();
}

} // namespace

std::optional<QString> asBinaryConstants(const QString& statement)
{
    // A statement without U+0000 comes back untouched.
    if (!statement.contains(QChar(0)))
        return statement;
    QString out;
    out.reserve(statement.size() + 32);
    const qsizetype n = statement.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = statement[i];
        const QChar next = i + 1 < n ? statement[i + 1] : QChar();
        qsizetype end = i + 1;
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // The newline is left out of the comment and copied on the next pass.
            end = statement.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            end = blockCommentEnd(statement, i);
        } else if (c == QLatin1Char('[')) {
            end = quotedEnd(statement, i, QLatin1Char(']'));
        } else if (c == QLatin1Char('"')) {
            end = quotedEnd(statement, i, QLatin1Char('"'));
        } else if (c == QLatin1Char('\'')) {
            end = quotedEnd(statement, i, QLatin1Char('\''));
            // A literal left open at the text's end is not closed, so it is copied unchanged.
            const bool closed = end - i >= 2 && statement[end - 1] == QLatin1Char('\'');
            QString text = statement.mid(i + 1, end - i - (closed ? 2 : 1));
            // Literals without U+0000 fall through and are copied verbatim below.
            if (closed && text.contains(QChar(0))) {
                text.replace(QStringLiteral("''"), QStringLiteral("'"));
                // N'...' is the same text in UTF-16; the N goes with the quotes.
                const bool national = !out.isEmpty() && out.back().toUpper() == QLatin1Char('N') &&
                                      (out.size() == 1 || !isWordCharacter(out[out.size() - 2]));
                QByteArray bytes;
                if (national) {
                    out.chop(1);
                    for (const QChar ch : std::as_const(text)) {
                        // Low byte first, then high byte: U+0041 gives 41 00.
                        bytes.append(char(ch.unicode() & 0xFF));
                        bytes.append(char(ch.unicode() >> 8));
                    }
                } else {
                    bytes = Cp1252::encode(text);
                }
                out += QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
                i = end;
                continue;
            }
        }
        out += QStringView(statement).mid(i, end - i);
        i = end;
    }
    // Any U+0000 still present lies in a comment, a name, an unclosed quote or bare text, where no
    // constant can stand for it.
    if (out.contains(QChar(0)))
        return std::nullopt;
    return out;
}

} // namespace NulLiterals
