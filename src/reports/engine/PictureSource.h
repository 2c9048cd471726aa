#pragma once

#include <QImage>
#include <QString>

// Where a template's pictures may come from: the program's resources (":/...") or a regular file inside
// the template's own folder, named relative to it. Anything else (an absolute path, a name that leads
// out of the folder, a FIFO or a device) is not read: a template passed around must not read the
// files of whoever prints it, nor wait on a pipe.
namespace report::PictureSource {

// The picture `src` names, or a null image when it is missing, unreadable or not allowed. With an
// empty `folder` only resources are read.
QImage read(const QString& src, const QString& folder);

} // namespace report::PictureSource
