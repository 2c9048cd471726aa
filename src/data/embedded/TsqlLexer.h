#pragma once

#include <QList>
#include <QString>

namespace embedded {

struct Token
{
    enum Kind { Word, Identifier, String, Number, Variable, Symbol };
    Kind kind = Symbol;
    QString text;          // as written
    QString value;         // identifier without brackets or quotes; string content without quotes, '' undone
    bool national = false; // N'...'

    bool isWord(const char* w) const
    {
        return kind == Word && text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char* s) const { return kind == Symbol && text == QLatin1String(s); }
    bool isName() const { return kind == Word || kind == Identifier; }
    QString name() const { return kind == Identifier ? value : text; }
};

// Splits a T-SQL text into tokens, dropping blanks and comments. False (with a SQL Server style
// message and, when asked, its number) for an unclosed quotation mark, bracket or comment (105), an
// empty name written "" or [] (1038), or a NUL character outside a text (102): SQLite would end the
// statement there and run only what comes before it.
bool tokenize(const QString& text, QList<Token>* tokens, QString* error, int* code = nullptr);

} // namespace embedded
