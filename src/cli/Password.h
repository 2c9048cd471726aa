#pragma once

#include <QString>

#include <optional>

// Where the command line takes a password from: never its arguments or the environment (other users
// see those in the process list), but the terminal without echo, or a file only its owner can read.
namespace Password {

// The first line of `path` (its line end dropped, nothing else). Refused, with the reason, when the
// file is not a regular file, belongs to another user, or its group or others may read or write it.
std::optional<QString> fromFile(const QString& path, QString* why);

// Asks on the controlling terminal with echo off; the echo comes back even when the program is
// interrupted meanwhile. Refused when there is no terminal to ask on.
std::optional<QString> fromTerminal(const QString& prompt, QString* why);

} // namespace Password
