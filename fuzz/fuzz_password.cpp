// The password encoding: decode(encode(t)) == t for every Windows-1252 text, and the encoded form is
// itself storable Windows-1252 text of the same length.
#include "FuzzSupport.h"

#include "core/Cp1252.h"
#include "core/PasswordCodec.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // Every byte string is a Windows-1252 text: each byte has exactly one character.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = Cp1252::decode(bytes);
    FUZZ_CHECK(Cp1252::canEncode(text), "a decoded text encodes");
    FUZZ_CHECK(Cp1252::encode(text) == bytes, "bytes -> text -> bytes");
    const QString encoded = PasswordCodec::encode(text);
    FUZZ_CHECK(encoded.size() == text.size(), "the encoded form keeps the length");
    FUZZ_CHECK(PasswordCodec::canEncode(encoded), "the encoded form is Windows-1252");
    FUZZ_CHECK(PasswordCodec::decode(encoded) == text, "decode(encode(t)) == t");

    // Any text at all (as typed): the encoding is only promised for what Windows-1252 holds.
    const QString typed = fuzzText(data, size);
    const int bad = PasswordCodec::firstUnencodable(typed);
    FUZZ_CHECK((bad == 0) == PasswordCodec::canEncode(typed), "firstUnencodable agrees with canEncode");
    if (bad == 0)
        FUZZ_CHECK(PasswordCodec::decode(PasswordCodec::encode(typed)) == typed, "typed text round trip");
    else
        FUZZ_CHECK(Cp1252::fromUnicode(typed[bad - 1]) < 0, "the position named cannot be encoded");
    return 0;
}
