#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the code page of the suite's texts. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters U+0081... as Windows maps them, so that
// every byte value has exactly one character and back.
namespace Cp1252 {

QChar toUnicode(unsigned char byte);
QString decode(const QByteArray& bytes);

// -1 when the character has no byte in the code page.
int fromUnicode(QChar c);
bool canEncode(const QString& text);
// Characters without a byte become '?'; `ok` tells whether any did.
QByteArray encode(const QString& text, bool* ok = nullptr);

} // namespace Cp1252
