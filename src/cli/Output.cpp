/*
 * Renders an OutputTable as JSON lines, CSV or aligned text, building each form from small
 * per-value helpers. Every value becomes text through OutputTable::text, which keeps strings as
 * they are and gives other types to MachineText in its ISO form; only JSON keeps integers and
 * booleans unquoted and null as null. The aligned form measures every cell before printing so the
 * columns line up, or, for a record, prints one "column: value" line per cell. Each write ends by
 * flushing the stream.
 */
#include "Output.h"

#include "core/MachineText.h"

#include <QTextStream>

#include <algorithm>

namespace {

QString jsonString(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Only the four integer types and bool print bare; every other type, doubles and dates included,
// goes through text() and comes out as a quoted JSON string.
QString jsonValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("null");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return jsonString(OutputTable::text(v));
    }
}

// A field is quoted only when it holds a comma, a quote, CR or LF, and inner quotes are doubled:
// a"b becomes "a""b".
QString csvField(const QString& s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString quoted = s;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Line ends inside a value would break the columns for a reader; they show as the escapes people know.
QString oneLine(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return s;
}

} // namespace

// Null and invalid both give an empty string, so CSV and aligned output show null and empty text
// alike; JSON tests for null itself before calling this.
QString OutputTable::text(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return MachineText::text(value, MachineText::Form::Iso);
}

void OutputTable::write(Form form, QTextStream& out) const
{
    switch (form) {
    case Form::Json:
        for (const QVariantList& row : rows) {
            out << QLatin1Char('{');
            // Cells are fetched by column index with value(), so a row shorter than the columns
            // gives invalid variants, printed as null, and cells past the last column are not
            // printed.
            for (int c = 0; c < columns.size(); ++c)
                out << (c ? QStringLiteral(",") : QString()) << jsonString(columns[c]) << QLatin1Char(':')
                    << jsonValue(row.value(c));
            out << "}\n";
        }
        break;
    case Form::Csv:
        for (int c = 0; c < columns.size(); ++c)
            out << (c ? QStringLiteral(",") : QString()) << csvField(columns[c]);
        // Lines end in CRLF, and the header line is written even when there are no rows.
        out << "\r\n";
        for (const QVariantList& row : rows) {
            for (int c = 0; c < columns.size(); ++c)
                out << (c ? QStringLiteral(",") : QString()) << csvField(text(row.value(c)));
            out << "\r\n";
        }
        break;
    case Form::Aligned:
        // Labels are padded to the longest column name plus two: with columns "id" and
        // "descripcion" (11), "id:" is padded to 13. An empty value prints only its label, with no
        // trailing blanks.
        if (record) {
            qsizetype width = 0;
            for (const QString& c : columns)
                width = std::max(width, c.size());
            for (const QVariantList& row : rows)
                for (int c = 0; c < columns.size(); ++c) {
                    const QString value = oneLine(text(row.value(c)));
                    const QString label = columns[c] + QLatin1Char(':');
                    out << (value.isEmpty() ? label : label.leftJustified(width + 2) + value) << "\n";
                }
            break;
        }
        // Each width starts at its header's length and grows to its longest cell, measured after
        // oneLine, so it is the escaped text that lines up.
        QList<qsizetype> widths;
        for (const QString& c : columns)
            widths << c.size();
        QList<QStringList> cells;
        for (const QVariantList& row : rows) {
            QStringList line;
            for (int c = 0; c < columns.size(); ++c) {
                line << oneLine(text(row.value(c)));
                widths[c] = std::max(widths[c], line.last().size());
            }
            cells << line;
        }
        const auto print = [&](const QStringList& line) {
            QString s;
            for (int c = 0; c < line.size(); ++c)
                s += c + 1 < line.size() ? line[c].leftJustified(widths[c] + 2) : line[c];
            // Trailing blanks of an empty last column say nothing.
            while (s.endsWith(QLatin1Char(' ')))
                s.chop(1);
            out << s << "\n";
        };
        print(columns);
        for (const QStringList& line : cells)
            print(line);
        break;
    }
    out.flush();
}
