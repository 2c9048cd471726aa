/*
 * Splits CSV text into records in one pass over its characters. The pass tracks whether it is
 * inside quotes, which line it is on, and whether the current field has begun. The endField and
 * endRecord lambdas close fields and records, and records whose fields are all blank are dropped.
 * separatorOf looks only at the first line that is not blank to choose between a semicolon and a
 * comma.
 */
#include "CsvRecords.h"

#include <utility>

namespace CsvRecords {

QList<Record> read(const QString& text, QChar separator)
{
    QList<Record> out;
    Record current;
    QString field;
    int line = 1;
    current.line = 1;
    bool quoted = false;
    bool fieldStarted = false;
    const auto endField = [&] {
        current.fields << field;
        field.clear();
        fieldStarted = false;
    };
    // nextLine is the line the following record begins on; the caller has already advanced line
    // past the break.
    const auto endRecord = [&](int nextLine) {
        endField();
        bool blank = true;
        for (const QString& f : std::as_const(current.fields))
            blank = blank && f.trimmed().isEmpty();
        if (!blank)
            out << current;
        current = Record();
        current.line = nextLine;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A CR followed by an LF is one line end: the LF is skipped below, so it does not close a
        // second, empty record.
        const bool crlf = c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n');
        const bool lineEnd = c == QLatin1Char('\n') || c == QLatin1Char('\r');
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote. A single quote closes the
                // quotes, but the field stays open, so text after the closing quote joins it.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
                continue;
            }
            if (lineEnd) {
                ++line;
                field += QLatin1Char('\n');
                if (crlf)
                    ++i;
                continue;
            }
            field += c;
            continue;
        }
        // An opening quote counts only before any non-blank character, and the leading spaces are
        // dropped. For example, a,  "b" gives the fields a and b. A quote later in a field is
        // plain text.
        if (c == QLatin1Char('"') && !fieldStarted && field.trimmed().isEmpty()) {
            quoted = true;
            fieldStarted = true;
            field.clear();
            continue;
        }
        if (c == separator) {
            endField();
            continue;
        }
        if (lineEnd) {
            if (crlf)
                ++i;
            ++line;
            endRecord(line);
            continue;
        }
        field += c;
        // Spaces alone do not start the field, so a quote may still follow them and open quotes.
        if (!c.isSpace())
            fieldStarted = true;
    }
    // Text that ends inside quotes still yields its partial field, with the record flagged.
    if (quoted)
        current.unclosed = true;
    // Closes the last record, which may have no line end. A trailing newline leaves an empty
    // record here, which is dropped as blank.
    endRecord(line);
    return out;
}

QChar separatorOf(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    qsizetype end = start;
    while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
        ++end;
    const QStringView first = QStringView(text).mid(start, end - start);
    // A tie, including a line with neither character, chooses the comma.
    return first.count(QLatin1Char(';')) > first.count(QLatin1Char(',')) ? QLatin1Char(';')
                                                                         : QLatin1Char(',');
}

} // namespace CsvRecords
