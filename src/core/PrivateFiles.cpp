/*
 * Creates a folder path recursively, making the parents first, with each new folder given
 * owner-only mode 0700.
 */
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace PrivateFiles {

bool makeFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(clean);
    if (info.isDir())
        return true;
    // A file, or a link to nothing, already at the path is not replaced.
    if (info.exists() || info.isSymLink())
        return false;
    const QString parent = info.path();
    // At the root, path() gives the path itself, which ends the recursion.
    if (parent != clean && !makeFolder(parent))
        return false;
    // EEXIST with a folder now there means it was made between the check and mkdir, which counts
    // as success.
    return ::mkdir(QFile::encodeName(clean).constData(), 0700) == 0 ||
           (errno == EEXIST && QFileInfo(clean).isDir());
}

} // namespace PrivateFiles
