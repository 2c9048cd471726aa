#pragma once

#include <QString>

// The suite's reversible password encoding, over the Windows-1252 bytes of the text: every module of
// the suite stores and compares passwords in this form, so it must match theirs bit for bit.
namespace PasswordCodec {

// False when the text holds a character outside Windows-1252 (such a password cannot be stored).
bool canEncode(const QString& clear);
// The position (from 1) of the first character outside Windows-1252; 0 when there is none.
int firstUnencodable(const QString& text);

QString encode(const QString& clear);
QString decode(const QString& encoded);

} // namespace PasswordCodec
