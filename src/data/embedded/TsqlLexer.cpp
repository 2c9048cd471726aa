/*
 * Splits a T-SQL text into tokens in one pass from left to right, skipping blanks and comments.
 * Each token keeps the text as written and, for names and texts, the value the translator works
 * with. The first character of each token decides which kind it is read as. An error stops at
 * once, leaving the tokens read up to that point in the list.
 */
#include "TsqlLexer.h"

#include "core/Cp1252.h"

#include <array>

namespace embedded {

namespace {
bool isHexDigit(QChar c)
{
    return c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}
// A leading # is allowed, so names such as #work read as one word.
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#');
}
// Besides letters and digits, $, # and @ may continue a name, so @@rowcount reads as one variable
// token through the loop at 184.
bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('$') ||
           c == QLatin1Char('@');
}
// The punctuation of a statement, shared instead of a new text for each comma and parenthesis.
const QString& oneCharacter(QChar c)
{
    // The table is built on the first call and covers the 128 ASCII code points only; the single
    // caller checks c.unicode() < 128 before indexing.
    static const auto texts = [] {
        std::array<QString, 128> all;
        for (char16_t u = 0; u < 128; ++u)
            all[u] = QString(QChar(u));
        return all;
    }();
    return texts[c.unicode()];
}
} // namespace

bool tokenize(const QString& text, QList<Token>* tokens, QString* error, int* code)
{
    // Sets the message and, only when the caller passed a code pointer, the number, then returns
    // false so each error site is a single return.
    const auto fail = [&](int number, const QString& message) {
        *error = message;
        if (code)
            *code = number;
        return false;
    };
    tokens->clear();
    const int n = int(text.size());
    // Only a capacity hint: a text of 100 characters reserves 24 slots, and the list grows past
    // that if needed.
    tokens->reserve(n / 5 + 4); // about one token for every five characters of the suite's statements
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // The comment runs up to the newline, which the next round then skips as a blank; a
        // comment on the last line simply ends the loop.
        if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                return fail(105, QStringLiteral("Missing end comment mark '*/'."));
            i = end + 2;
            continue;
        }
        // Checked only where a token would start; a NUL inside a quoted text is consumed by the
        // quote branch as part of its value.
        if (c.unicode() == 0)
            return fail(102, QStringLiteral("Incorrect syntax: the statement holds a NUL character (0x00)."));
        Token t;
        const int start = i;
        // N or n counts as a national prefix only when a quotation mark follows at once; "N 'x'"
        // reads as the word N and then a text.
        const bool national =
            (c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && text[i + 1] == QLatin1Char('\'');
        if (c == QLatin1Char('\'') || national || c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const bool string = c == QLatin1Char('\'') || national;
            const QChar close = string                  ? QLatin1Char('\'')
                                : c == QLatin1Char('[') ? QLatin1Char(']')
                                                        : QLatin1Char('"');
            // Starts after the opening mark, which is two characters for N'.
            int j = national ? i + 2 : i + 1;
            QString value;
            bool closed = false;
            // Copies each run up to the next closing mark; a doubled mark adds one mark and the
            // search goes on, so 'it''s' gives the value it's and [a]]b] gives a]b.
            while (j < n) {
                const int end = int(text.indexOf(close, j));
                // With no closing mark, the rest of the text goes into the value so the error
                // message can show what was read.
                if (end < 0) {
                    value += QStringView(text).mid(j);
                    j = n;
                    break;
                }
                value += QStringView(text).mid(j, end - j);
                // A doubled closing mark stands for itself.
                if (end + 1 < n && text[end + 1] == close) {
                    value += close;
                    j = end + 2;
                    continue;
                }
                closed = true;
                j = end + 1;
                break;
            }
            if (!closed)
                return fail(
                    105,
                    QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(value));
            // An empty text '' is allowed; only an empty name in brackets or double quotes is
            // refused.
            if (!string && value.isEmpty())
                return fail(1038,
                            QStringLiteral("An object or column name is missing or empty. For SELECT INTO "
                                           "statements, verify each column has a name. For other "
                                           "statements, look for empty alias names. Aliases defined as \"\" "
                                           "or [] are not allowed. Change the alias to a valid name."));
            t.kind = string ? Token::String : Token::Identifier;
            t.value = value;
            t.national = national;
            i = j;
        } else if (c == QLatin1Char('0') && i + 1 < n &&
                   (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
            // A binary constant (how a text holding U+0000 travels through FreeTDS): the program puts
            // them only into character values, so it stands for the text SQL Server converts it to,
            // its bytes read in the suite's code page. An odd digit count has a leading zero implied.
            int j = i + 2;
            while (j < n && isHexDigit(text[j]))
                ++j;
            QString digits = text.mid(i + 2, j - i - 2);
            // Example: 0x414 gives the digits 414, padded to 0414, which are the two bytes 0x04
            // and 0x14. With no digits after 0x the byte array is empty.
            if (digits.size() % 2)
                digits.prepend(QLatin1Char('0'));
            t.kind = Token::String;
            t.value = Cp1252::decode(QByteArray::fromHex(digits.toLatin1()));
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && text[i + 1].isDigit())) {
            // Digits and dots are taken greedily, so 1.2.3 is one token; an exponent is taken only
            // when a digit or sign follows the e, so 1.5e-3 is one token while in 1e the e is left
            // to start a word.
            int j = i;
            while (j < n && (text[j].isDigit() || text[j] == QLatin1Char('.')))
                ++j;
            if (j < n && (text[j] == QLatin1Char('e') || text[j] == QLatin1Char('E')) && j + 1 < n &&
                (text[j + 1].isDigit() || text[j + 1] == QLatin1Char('-') ||
                 text[j + 1] == QLatin1Char('+'))) {
                j += 2;
                while (j < n && text[j].isDigit())
                    ++j;
            }
            t.kind = Token::Number;
            i = j;
        } else if (c == QLatin1Char('@')) {
            // The name after @ uses the name-part rule, which includes @, so @@error is one token.
            int j = i + 1;
            while (j < n && isIdentPart(text[j]))
                ++j;
            t.kind = Token::Variable;
            i = j;
        } else if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentPart(text[j]))
                ++j;
            t.kind = Token::Word;
            i = j;
        } else {
            // <> <= >= != || !< !>
            t.kind = Token::Symbol;
            // One character, or two for the listed pairs: a<=b gives a, <= and b, while a=<b gives
            // =, < as two symbols.
            i = start + 1;
            if (i < n) {
                const char16_t a = c.unicode();
                const char16_t b = text[i].unicode();
                if ((a == u'<' && (b == u'>' || b == u'=')) || (a == u'>' && b == u'=') ||
                    (a == u'!' && (b == u'=' || b == u'<' || b == u'>')) || (a == u'|' && b == u'|'))
                    i = start + 2;
            }
        }
        // Single ASCII punctuation reuses the shared text; two-character operators and other
        // characters take a substring of the input.
        if (t.kind == Token::Symbol && i == start + 1 && c.unicode() < 128)
            t.text = oneCharacter(c);
        else
            t.text = text.mid(start, i - start);
        // For these kinds the value is the text as written; strings and bracketed names got their
        // value from the quote branch.
        if (t.kind == Token::Word || t.kind == Token::Number || t.kind == Token::Variable)
            t.value = t.text;
        tokens->append(std::move(t));
    }
    return true;
}

} // namespace embedded
