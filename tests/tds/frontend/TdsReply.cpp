/*
 * Builds a server reply as bytes. Each public method appends one token to m_out through the
 * little-endian writers and the length-prefixed text helpers, and bytes() returns the whole. A
 * result is written as columns(), then one row() per row with the same column list, then done().
 * value() encodes each cell by its TdsColumn type and chooses between the short length-prefixed
 * form and the chunked (max) form by the same width limits that columns() used. A failing row
 * leaves m_out holding a partial row.
 */
#include "TdsReply.h"

#include "core/Cp1252.h"

#include <QDate>
#include <QDateTime>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>

namespace {

void u8(QByteArray& out, quint8 v)
{
    out.append(char(v));
}
void u16(QByteArray& out, quint16 v)
{
    char b[2];
    // Integers go out least significant byte first: u16(0x1234) appends 34 then 12.
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void u32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void u64(QByteArray& out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}
QByteArray ucs2(const QString& text)
{
    // Each UTF-16 code unit becomes two bytes as held in memory, so a character outside the BMP
    // counts as two units in the length prefixes.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}
// A name or short text: its length in characters in one byte (255 at most on the wire).
void bVarchar(QByteArray& out, const QString& text)
{
    // A 300-character name is cut to 255 so that its count fits in one byte.
    const QString t = text.left(255);
    u8(out, quint8(t.size()));
    out.append(ucs2(t));
}
void usVarchar(QByteArray& out, const QString& text)
{
    // The same rule with a two-byte count, so at most 65535 units.
    const QString t = text.left(65535);
    u16(out, quint16(t.size()));
    out.append(ucs2(t));
}
// A token with a two-byte length before its body.
void sized(QByteArray& out, quint8 token, const QByteArray& body)
{
    u8(out, token);
    u16(out, quint16(body.size()));
    out.append(body);
}

int numericBytes(int precision)
{
    // Storage bytes for a NUMERIC magnitude by precision: 9 gives 4, 18 gives 8, 28 gives 12, 38
    // gives 16.
    return precision <= 9 ? 4 : precision <= 19 ? 8 : precision <= 28 ? 12 : 16;
}

// The bytes of a (max) type's value: its length, then chunks, then an empty chunk.
void partial(QByteArray& out, const QByteArray& data)
{
    // "abc" gives a total of 3, one chunk of length 3 with its bytes, then the zero terminator; an
    // empty text sends total 0 and the terminator only.
    u64(out, quint64(data.size()));
    if (!data.isEmpty()) {
        u32(out, quint32(data.size()));
        out.append(data);
    }
    u32(out, 0);
}

constexpr quint8 kVarChar = 0xA7, kNVarChar = 0xE7, kIntN = 0x26, kBitN = 0x68, kNumericN = 0x6C,
                 kDateTimeN = 0x6F, kDateN = 0x28, kFloatN = 0x6D;

// A decimal's digits at the column's scale, as the unsigned magnitude NUMERIC carries; false when
// they do not fit its precision.
// The magnitude is sixteen bytes, least significant first.
bool magnitude(const QVariant& v, int precision, int scale, bool* negative, std::array<quint8, 16>* out)
{
    QString text;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        // Whole numbers get the scale as zeros: 42 at scale 2 becomes "42.00".
        text = QString::number(v.toLongLong());
        if (scale > 0)
            text += QLatin1Char('.') + QString(scale, QLatin1Char('0'));
    } else {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return false;
        // A double is rounded to the scale by QString::number; NaN and infinities were refused
        // above.
        text = QString::number(d, 'f', scale);
    }
    *negative = text.startsWith(QLatin1Char('-'));
    // Sign and point are dropped to leave the unscaled digits: 1.50 becomes "150". Leading zeros
    // are then stripped, keeping one for zero.
    text.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    while (text.size() > 1 && text.startsWith(QLatin1Char('0')))
        text.remove(0, 1);
    // Digits beyond the precision cannot be stored: 4200 at precision 3 fails.
    if (text.size() > precision)
        return false;
    out->fill(0);
    bool zero = true;
    for (QChar c : text) {
        // Each digit multiplies the 16-byte little-endian number by ten and adds the digit, the
        // carry rippling up byte by byte: "150" leaves 0x96 in the first byte, 4200 leaves 0x68,
        // 0x10.
        unsigned carry = unsigned(c.unicode() - '0');
        zero = zero && carry == 0;
        for (quint8& b : *out) {
            const unsigned x = unsigned(b) * 10 + carry;
            b = quint8(x & 0xFF);
            carry = x >> 8;
        }
    }
    *negative = *negative && !zero;
    return true;
}

} // namespace

QByteArray TdsReply::collation()
{
    return QByteArray("\x09\x04\xD0\x00\x34", 5);
}

void TdsReply::envChange(int kind, const QString& now, const QString& before)
{
    QByteArray body;
    // The kind byte, then the new value, then the old one, each with a one-byte count.
    u8(body, quint8(kind));
    bVarchar(body, now);
    bVarchar(body, before);
    sized(m_out, 0xE3, body);
}

void TdsReply::collationChange()
{
    QByteArray body;
    u8(body, 7);
    // The new value's length, 5, matches collation(); the zero after it is an empty old value.
    u8(body, 5);
    body.append(collation());
    u8(body, 0);
    sized(m_out, 0xE3, body);
}

void TdsReply::message(quint8 token, int number, int state, int severity, const QString& text)
{
    QByteArray body;
    // The number, state and class, the text with a two-byte count, the server name, an empty
    // procedure name, then line number 1.
    u32(body, quint32(number));
    u8(body, quint8(state));
    u8(body, quint8(severity));
    usVarchar(body, text);
    bVarchar(body, QStringLiteral("ZVFRONTEND"));
    bVarchar(body, QString());
    u32(body, 1);
    sized(m_out, token, body);
}

void TdsReply::info(int number, const QString& text)
{
    // Informational messages carry class 0 and state 1; error() passes its own.
    message(0xAB, number, 1, 0, text);
}

void TdsReply::error(int number, int state, int severity, const QString& text)
{
    message(0xAA, number, state, severity, text);
}

void TdsReply::loginAck()
{
    QByteArray body;
    u8(body, 1); // SQL
    body.append("\x74\x00\x00\x04", 4);
    bVarchar(body, QStringLiteral("Microsoft SQL Server"));
    body.append("\x10\x00\x10\x00", 4); // 16.0
    sized(m_out, 0xAD, body);
}

void TdsReply::done(quint16 status, quint16 command, quint64 rows)
{
    // Status flags from Done, the command from Command and a 64-bit row count, with no length
    // prefix.
    u8(m_out, 0xFD);
    u16(m_out, status);
    u16(m_out, command);
    u64(m_out, rows);
}

void TdsReply::columns(const QList<TdsColumn>& columns)
{
    u8(m_out, 0x81);
    // The count is 16 bits. Each column then has its user type, flags, type info and name.
    u16(m_out, quint16(columns.size()));
    for (const TdsColumn& c : columns) {
        u32(m_out, 0);      // user type
        u16(m_out, 0x0009); // nullable, updatable unknown
        switch (c.type) {
        case TdsColumn::Type::VarChar:
            u8(m_out, kVarChar);
            // Widths past 8000, or (max), send 0xFFFF, and value() then writes those columns in
            // chunks.
            u16(m_out, c.length < 0 || c.length > 8000 ? 0xFFFF : quint16(c.length));
            m_out.append(collation());
            break;
        case TdsColumn::Type::NVarChar:
            u8(m_out, kNVarChar);
            // The width is in bytes, two per character: NVARCHAR(50) sends 100.
            u16(m_out, c.length < 0 || c.length > 4000 ? 0xFFFF : quint16(c.length * 2));
            m_out.append(collation());
            break;
        case TdsColumn::Type::Int:
        case TdsColumn::Type::BigInt:
            u8(m_out, kIntN);
            u8(m_out, c.type == TdsColumn::Type::Int ? 4 : 8);
            break;
        case TdsColumn::Type::Numeric:
            u8(m_out, kNumericN);
            // The length byte also counts the sign byte: precision 38 gives 17.
            u8(m_out, quint8(numericBytes(c.precision) + 1));
            u8(m_out, quint8(c.precision));
            u8(m_out, quint8(c.scale));
            break;
        case TdsColumn::Type::Bit:
            u8(m_out, kBitN);
            u8(m_out, 1);
            break;
        case TdsColumn::Type::DateTime:
            u8(m_out, kDateTimeN);
            u8(m_out, 8);
            break;
        case TdsColumn::Type::Date:
            // DATE has a fixed size, so no length byte follows the type.
            u8(m_out, kDateN);
            break;
        case TdsColumn::Type::Float:
            u8(m_out, kFloatN);
            u8(m_out, 8);
            break;
        }
        bVarchar(m_out, c.name);
    }
}

bool TdsReply::row(const QList<TdsColumn>& columns, const QVariantList& values)
{
    u8(m_out, 0xD1);
    // A values list shorter than the columns sends NULL for the missing cells. A failing cell
    // stops the row, leaving the row token and the earlier cells in m_out.
    for (int i = 0; i < columns.size(); ++i)
        if (!value(columns[i], i < values.size() ? values[i] : QVariant()))
            return false;
    return true;
}

bool TdsReply::value(const TdsColumn& c, const QVariant& v)
{
    const bool null = v.isNull();
    switch (c.type) {
    case TdsColumn::Type::VarChar:
    case TdsColumn::Type::NVarChar: {
        // The (max) test must match the one in columns(), or the client reads the cell with the
        // wrong layout.
        const bool plp = c.type == TdsColumn::Type::VarChar ? (c.length < 0 || c.length > 8000)
                                                            : (c.length < 0 || c.length > 4000);
        // NULL is all ones in the 8-byte total for (max) and 0xFFFF for short texts.
        if (null) {
            if (plp)
                u64(m_out, ~quint64(0));
            else
                u16(m_out, 0xFFFF);
            return true;
        }
        const QString text = v.toString();
        // VARCHAR text is encoded into code page 1252 and NVARCHAR text as UTF-16; the two-byte
        // length counts bytes, not characters.
        const QByteArray data = c.type == TdsColumn::Type::VarChar ? Cp1252::encode(text) : ucs2(text);
        if (plp) {
            partial(m_out, data);
        } else {
            u16(m_out, quint16(data.size()));
            m_out.append(data);
        }
        return true;
    }
    case TdsColumn::Type::Int:
    case TdsColumn::Type::BigInt:
    case TdsColumn::Type::Bit: {
        if (null) {
            // A zero length byte means NULL for each of the fixed-size types below.
            u8(m_out, 0);
            return true;
        }
        bool ok = false;
        // A value that does not convert to a number fails the row.
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            return false;
        if (c.type == TdsColumn::Type::Bit) {
            u8(m_out, 1);
            // Any non-zero number is sent as 1.
            u8(m_out, n != 0);
        } else if (c.type == TdsColumn::Type::Int) {
            // An INT column refuses values outside 32 bits instead of truncating them.
            if (n < INT32_MIN || n > INT32_MAX)
                return false;
            u8(m_out, 4);
            u32(m_out, quint32(qint32(n)));
        } else {
            u8(m_out, 8);
            u64(m_out, quint64(n));
        }
        return true;
    }
    case TdsColumn::Type::Numeric: {
        if (null) {
            u8(m_out, 0);
            return true;
        }
        bool negative = false;
        std::array<quint8, 16> n{};
        if (!magnitude(v, c.precision, c.scale, &negative, &n))
            return false;
        // Only the low bytes that the precision needs go out; the digit-count check keeps the
        // magnitude within them, so 999999999 at precision 9 fits in 4.
        const int size = numericBytes(c.precision);
        u8(m_out, quint8(size + 1));
        // The sign byte is 1 for positive and 0 for negative.
        u8(m_out, negative ? 0 : 1);
        m_out.append(reinterpret_cast<const char*>(n.data()), size);
        return true;
    }
    case TdsColumn::Type::DateTime: {
        if (null) {
            u8(m_out, 0);
            return true;
        }
        // A date is taken as midnight of that day.
        const QDateTime t = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        if (!t.isValid())
            return false;
        // Days since 1900-01-01, sent as a signed 32-bit count.
        qint64 days = QDate(1900, 1, 1).daysTo(t.date());
        // 1/300 of a second, rounded as SQL Server rounds.
        qint64 ticks = std::llround(t.time().msecsSinceStartOfDay() * 0.3);
        // Rounding can reach a full day: 23:59:59.999 is 86399999 ms, times 0.3 is 25919999.7,
        // rounded to 25920000, so it becomes tick 0 of the next day.
        if (ticks >= 300LL * 86400) {
            ticks -= 300LL * 86400;
            ++days;
        }
        u8(m_out, 8);
        u32(m_out, quint32(qint32(days)));
        u32(m_out, quint32(ticks));
        return true;
    }
    case TdsColumn::Type::Date: {
        if (null) {
            u8(m_out, 0);
            return true;
        }
        const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        if (!d.isValid())
            return false;
        // Days since 0001-01-01, sent in three bytes, least significant first.
        const qint64 days = QDate(1, 1, 1).daysTo(d);
        u8(m_out, 3);
        m_out.append(char(days & 0xFF)).append(char((days >> 8) & 0xFF)).append(char((days >> 16) & 0xFF));
        return true;
    }
    case TdsColumn::Type::Float: {
        if (null) {
            u8(m_out, 0);
            return true;
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            return false;
        quint64 bits = 0;
        // The double's IEEE-754 bits, copied as they lie in memory.
        std::memcpy(&bits, &d, sizeof bits);
        u8(m_out, 8);
        u64(m_out, bits);
        return true;
    }
    }
    // Reached only by a Type value outside the enumerators.
    return false;
}
