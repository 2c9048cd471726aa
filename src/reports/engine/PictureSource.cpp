#include "PictureSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace report::PictureSource {

QImage read(const QString& src, const QString& folder)
{
    if (src.startsWith(QLatin1String(":/")))
        return QImage(src);
    if (src.isEmpty() || folder.isEmpty() || QDir::isAbsolutePath(src))
        return {};
    // Links resolved on both sides, so neither "../" nor a link leads out of the folder.
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QString target = QFileInfo(QDir(base).filePath(src)).canonicalFilePath();
    if (base.isEmpty() || target.isEmpty() || !target.startsWith(base + QLatin1Char('/')))
        return {};
    // Opened without waiting (a FIFO would block the open) and then looked at: only a regular file is read,
    // also when the name was replaced in between.
    const int fd =
        ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st = {};
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QImageReader reader(&file);
    return reader.read();
}

} // namespace report::PictureSource
