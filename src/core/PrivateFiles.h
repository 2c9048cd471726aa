#pragma once

#include <QFileDevice>
#include <QString>

// Folders and files that hold the suite's passwords (config.ini, the embedded databases with their
// reversible encoding): readable by their owner only.
namespace PrivateFiles {

inline constexpr QFileDevice::Permissions fileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Makes `path` and every folder above it that is missing, each with mode 0700; a folder that exists
// keeps the mode its owner gave it. False when a folder cannot be made.
bool makeFolder(const QString& path);

} // namespace PrivateFiles
