#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The records of a CSV text as RFC 4180 writes them, each with the line of the text it begins on, so a
// refusal can name the line the way an editor counts it.
namespace CsvRecords {

struct Record
{
    int line = 0;          // 1-based; a quoted field's line breaks count, and so do blank lines
    QStringList fields;    // as written, quotes undone ("" inside quotes is one ")
    bool unclosed = false; // the text ended inside quotes
};

// Line ends are LF, CRLF or a lone CR, inside quotes too (a line break inside quotes is kept as LF).
// Records whose fields are all blank are left out. Text after a closing quote is kept in its field.
QList<Record> read(const QString& text, QChar separator);

// The separator the first line that is not blank uses: a semicolon where it has more of them than commas
// (what spreadsheets set for a decimal comma save), else a comma.
QChar separatorOf(const QString& text);

} // namespace CsvRecords
