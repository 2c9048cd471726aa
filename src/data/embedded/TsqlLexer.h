#pragma once

#include <QList>
#include <QString>

#include <cstring>

namespace embedded {

struct Token
{
    enum Kind { Word, Identifier, String, Number, Variable, Symbol };
    Kind kind = Symbol;
    QString text;          // as written
    QString value;         // identifier without brackets or quotes; string content without quotes, '' undone
    bool national = false; // N'...'

    // Both run for every token of every statement: the length is compared first, by hand.
    bool isWord(const char* w) const
    {
        if (kind != Word)
            return false;
        const auto n = qsizetype(std::strlen(w));
        return text.size() == n && text.compare(QLatin1String(w, n), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char* s) const
    {
        if (kind != Symbol)
            return false;
        const auto n = qsizetype(std::strlen(s));
        if (text.size() != n)
            return false;
        for (qsizetype i = 0; i < n; ++i)
            if (text[i] != QLatin1Char(s[i]))
                return false;
        return true;
    }
    bool isName() const { return kind == Word || kind == Identifier; }
    QString name() const { return kind == Identifier ? value : text; }
};

// Splits a T-SQL text into tokens, dropping blanks and comments. False (with a SQL Server style
// message and, when asked, its number) for an unclosed quotation mark, bracket or comment (105), an
// empty name written "" or [] (1038), or a NUL character outside a text (102): SQLite would end the
// statement there and run only what comes before it.
bool tokenize(const QString& text, QList<Token>* tokens, QString* error, int* code = nullptr);

} // namespace embedded
