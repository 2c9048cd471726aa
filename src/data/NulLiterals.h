#pragma once

#include <QString>

#include <optional>

// FreeTDS sends a statement as a C string and so ends it at the first U+0000, whatever length it is
// given; an encoded password can hold one. A quoted text holding U+0000 is written instead as the
// binary constant of its bytes, which SQL Server converts back to the same text where a text is
// expected (also as a procedure's argument, where no expression is allowed): '...' as its
// Windows-1252 bytes (the suite's code page), N'...' as UTF-16.
namespace NulLiterals {

// The statement with every such text so written; the statement itself when it holds no U+0000;
// nullopt when a U+0000 stands outside any quoted text (nothing could carry it).
std::optional<QString> asBinaryConstants(const QString& statement);

} // namespace NulLiterals
