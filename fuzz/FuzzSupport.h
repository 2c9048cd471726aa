#pragma once

// What every target needs: a failed property is a crash libFuzzer keeps, with the reason printed.

#include <QString>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond, what)                                                                               \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, __FILE__, __LINE__);                 \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

// Inputs are taken as UTF-8, the way the program reads typed and pasted text; invalid bytes become
// replacement characters.
inline QString fuzzText(const unsigned char* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}
