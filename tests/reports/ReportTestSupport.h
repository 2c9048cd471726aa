/*
 * MemoryRows serves a fixed table of values through the five report::DataSet callbacks and records
 * how far and how often the report read it. The free functions read written output back: run
 * captures a program's standard output, pdfPages splits pdftotext's output into pages, and
 * parseCsv splits CSV text into records of fields.
 */
#pragma once

// Rows in memory behind the five callbacks, and reading written files back the way a user's tools do.

#include "reports/engine/ReportDataSet.h"

#include <QProcess>
#include <QStringList>
#include <QVariant>

#include <memory>

struct MemoryRows
{
    QStringList columns;
    QList<QVariantList> rows;
    // Ranges from -1 (before the first row) to rows.size() (past the last).
    int position = 0;
    int reads = 0;    // values asked for
    // Only next raises it, so it records the furthest row reached moving forward.
    int maxAhead = 0; // the furthest row visited

    report::DataSet dataSet()
    {
        report::DataSet ds;
        // Each field is the column name with its 1-based index in three digits, e.g. columns
        // {"a","b"} give "a.001;b.002;", and value() reads the column back from the last three
        // characters.
        for (int i = 0; i < columns.size(); ++i)
            ds.fieldList += QStringLiteral("%1.%2;").arg(columns[i]).arg(i + 1, 3, 10, QLatin1Char('0'));
        ds.first = [this] { position = 0; };
        ds.next = [this] {
            // next stops at rows.size(), the end position, and never moves past it.
            position = qMin(position + 1, int(rows.size()));
            maxAhead = qMax(maxAhead, position);
        };
        // previous stops at -1, one before the first row.
        ds.previous = [this] { position = qMax(-1, position - 1); };
        ds.atEnd = [this] { return position >= rows.size(); };
        ds.value = [this](const QString& field) -> QVariant {
            ++reads;
            const int column = field.right(3).toInt() - 1;
            // An out-of-range position or column gives an invalid QVariant instead of failing.
            if (position < 0 || position >= rows.size() || column < 0 || column >= columns.size())
                return {};
            return rows[position].value(column);
        };
        return ds;
    }
};

inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to two minutes; only standard output is returned, stderr is dropped.
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's text, one entry per page.
inline QStringList pdfPages(const QString& path)
{
    // With "-" as the output name, pdftotext writes to stdout, ending each page with a form feed.
    QStringList pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    // The form feed after the last page leaves an empty final piece, removed here.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// RFC 4180: fields separated by commas, quoted fields may hold commas, quotes doubled and line ends.
inline QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one literal quote, and both characters
                // are consumed.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    // A single quote closes the quoted part; characters after it are appended as
                    // unquoted text.
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            record << field;
            records << record;
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A last record without a closing CRLF is still added, e.g. "a," gives ["a", ""]; text ending
    // in CRLF adds nothing more.
    if (!field.isEmpty() || !record.isEmpty()) {
        record << field;
        records << record;
    }
    return records;
}
