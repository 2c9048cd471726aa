/*
 * Prints a statement's result as tab-separated lines of UTF-8 text, escaping backslash, tab, LF
 * and CR in every cell. run connects through Conecta and streams the statement into a sink. The
 * sink formats header names and variant rows with format(), and typed row batches with
 * appendFormatted(); both give the same text. Output collects in a buffer that is written out
 * about every 64 KiB. A failure prints its message and native code to err and returns 1.
 */
#include "StatementRunner.h"

#include "core/MachineText.h"
#include "data/DataSource.h"
#include "data/ErrorDisplay.h"
#include "domain/Conecta.h"

#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QTextStream>

#include <array>
#include <charconv>
#include <limits>

namespace StatementRunner {

// Invalid or null values print as an empty field. Text is used as stored; every other type goes
// through MachineText in ISO form.
QString format(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Most cells are texts: taken as they are, without the variant's general conversion.
    QString s = value.typeId() == QMetaType::QString ? *static_cast<const QString*>(value.constData())
                                                     : MachineText::text(value, MachineText::Form::Iso);
    // Text with nothing to escape is returned untouched, without any replace pass.
    if (!s.contains(QLatin1Char('\\')) && !s.contains(QLatin1Char('\t')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    // Backslashes are doubled first; otherwise the backslashes added for tab, LF or CR would be
    // doubled too. For example, a, TAB, b becomes a\tb, and a single backslash becomes two.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return s;
}

namespace {

void appendUtf8(std::string& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    out.append(utf8.constData(), size_t(utf8.size()));
}

// A Latin-1 text in UTF-8, escaped as format() escapes it. Runs of characters that stand for
// themselves go in one append: a byte at a time was a third of printing a listing.
void appendLatin1(std::string& out, QLatin1StringView text)
{
    // Built once. Bytes below 0x80, apart from the four escaped ones, copy as they are. Every byte
    // from 0x80 up is false, so it goes to the two-byte encoding below.
    static const auto standsForItself = [] {
        std::array<bool, 256> plain{};
        for (int c = 0; c < 0x80; ++c)
            plain[size_t(c)] = c != '\\' && c != '\t' && c != '\n' && c != '\r';
        return plain;
    }();
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* run = p;
        while (p < end && standsForItself[uchar(*p)])
            ++p;
        out.append(run, size_t(p - run));
        if (p == end)
            return;
        const uchar c = uchar(*p++);
        switch (c) {
        case '\\':
            out.append("\\\\", 2);
            break;
        case '\t':
            out.append("\\t", 2);
            break;
        case '\n':
            out.append("\\n", 2);
            break;
        case '\r':
            out.append("\\r", 2);
            break;
        default:
            // A Latin-1 byte equals its code point, so it takes two UTF-8 bytes: 0xE9 gives 0xC3
            // then 0xA9.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

} // namespace

// Writes one stored cell without building a QVariant. Absent and null cells write nothing, leaving
// an empty field. Kinds not handled here, and failed date conversions, fall through to format() of
// the cell.
void appendFormatted(std::string& out, const RowStore& rows, qsizetype row, int column)
{
    using Kind = RowStore::Kind;
    switch (rows.kind(row, column)) {
    case Kind::Absent:
    case Kind::Null:
        return;
    case Kind::LongLong:
    case Kind::Int: {
        char buf[24];
        // 24 bytes hold any 64-bit integer in decimal, sign included, so to_chars cannot run out
        // of room.
        const auto r = std::to_chars(buf, buf + sizeof buf, rows.number(row, column));
        out.append(buf, r.ptr - buf);
        return;
    }
    case Kind::Date: {
        // A listing in date order repeats each day over many rows: the last one written is kept.
        thread_local qint64 lastDay = std::numeric_limits<qint64>::min();
        thread_local std::string lastText;
        const qint64 day = rows.number(row, column);
        if (day == lastDay) {
            out.append(lastText);
            return;
        }
        const size_t at = out.size();
        if (MachineText::appendDate(out, day)) {
            lastDay = day;
            lastText.assign(out, at, std::string::npos);
            return;
        }
        break;
    }
    case Kind::DateTime: {
        const qint64 v = rows.number(row, column);
        // The value is milliseconds. Division rounds down, so negative times fall on the earlier
        // day: v = -1 gives day -1 and 86399999 ms into it.
        const qint64 day = v >= 0 ? v / 86400000 : (v - 86399999) / 86400000;
        if (MachineText::appendDateTime(out, day, int(v - day * 86400000), MachineText::Form::Iso))
            return;
        break;
    }
    case Kind::Latin1: {
        const QAnyStringView t = rows.text(row, column);
        appendLatin1(out, QLatin1StringView(static_cast<const char*>(t.data()), t.size()));
    }
        return;
    default:
        break;
    }
    appendUtf8(out, format(rows.cell(row, column)));
}

int run(const QString& statement, QTextStream& out, QTextStream& err)
{
    // If an error was already recorded during Conecta, the statement is not run and the error is
    // reported.
    const ErrorDisplay::FirstError failure;
    DataSource source;
    Conecta(&source);
    // Rows are printed as the engine steps them, so a listing of any length needs no more memory
    // than a batch of rows. They are written as UTF-8 bytes straight to the stream's device when it
    // has one (what the text stream would write, without its conversion).
    QIODevice* device = out.device();
    // Text already queued in the stream is flushed first, so it comes out before the bytes written
    // directly to the device.
    if (device)
        out.flush();
    std::string text;
    // Room for the 64 KiB threshold plus one more row or batch, so crossing the threshold rarely
    // reallocates.
    text.reserve(65536 + 4096);
    // write(false) writes only once the buffer reaches 64 KiB; write(true) always drains it.
    // Without a device, the UTF-8 is decoded back into a QString for the stream.
    const auto write = [&](bool always) {
        if (!always && text.size() < 65536)
            return;
        if (device)
            device->write(text.data(), qint64(text.size()));
        else
            out << QString::fromUtf8(text.data(), qsizetype(text.size()));
        text.clear();
    };
    // The callbacks take the column names, a row of variants, and a batch of stored rows. Batches
    // check the threshold once per batch instead of once per row.
    const RowSink sink{[&](const QStringList& columns) {
                           for (int i = 0; i < columns.size(); ++i) {
                               if (i > 0)
                                   text.push_back('\t');
                               appendUtf8(text, format(columns[i]));
                           }
                           text.push_back('\n');
                           write(false);
                       },
                       [&](const QVariantList& row) {
                           for (int i = 0; i < row.size(); ++i) {
                               if (i > 0)
                                   text.push_back('\t');
                               appendUtf8(text, format(row[i]));
                           }
                           text.push_back('\n');
                           write(false);
                       },
                       [&](const RowStore& rows) {
                           for (qsizetype r = 0; r < rows.size(); ++r) {
                               // Rows in one batch may differ in width, so each row prints its own
                               // number of cells.
                               const int width = rows.rowWidth(r);
                               for (int c = 0; c < width; ++c) {
                                   if (c > 0)
                                       text.push_back('\t');
                                   appendFormatted(text, rows, r, c);
                               }
                               text.push_back('\n');
                           }
                           write(false);
                       }};
    const bool ok = failure.isSet() ? false : source.stream(statement, sink);
    // The buffer is drained even after a failure, so rows printed before the error still appear.
    write(true);
    if (!ok) {
        // Standard output is flushed before the error text, so the error follows the rows already
        // printed.
        out.flush();
        err << failure.error().message << "\n"
            << "Native error: " << failure.error().nativeCode << "\n";
        err.flush();
        return 1;
    }
    out.flush();
    return 0;
}

} // namespace StatementRunner
