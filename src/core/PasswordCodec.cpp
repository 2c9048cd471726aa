/*
 * Encodes and decodes passwords by shifting each Windows-1252 byte by an amount that cycles with
 * its position, modulo 256. Decoding applies the same amounts in the opposite direction.
 */
#include "PasswordCodec.h"

#include "Cp1252.h"

namespace {
// Position i (from 1) moves by 10 - (i mod 3): +9, +8, +10, +9, ...
QString shift(const QString& text, int direction)
{
    const QByteArray bytes = Cp1252::encode(text);
    QByteArray out(bytes.size(), '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        // k is 1, 2 and 0 for positions 1, 2 and 3, giving shifts of 9, 8 and 10. For example, 'A'
        // (65) at position 1 encodes to 74. Adding 256 keeps the sum positive when decoding.
        const int k = (i + 1) % 3;
        const int b = static_cast<unsigned char>(bytes[i]);
        out[i] = char((b + direction * (10 - k) + 256) % 256);
    }
    return Cp1252::decode(out);
}
} // namespace

namespace PasswordCodec {

bool canEncode(const QString& clear)
{
    return Cp1252::canEncode(clear);
}

int firstUnencodable(const QString& text)
{
    // The position counts UTF-16 units from 1, matching how the header describes it.
    for (int i = 0; i < text.size(); ++i)
        if (Cp1252::fromUnicode(text[i]) < 0)
            return i + 1;
    return 0;
}

QString encode(const QString& clear)
{
    return shift(clear, +1);
}

QString decode(const QString& encoded)
{
    return shift(encoded, -1);
}

} // namespace PasswordCodec
