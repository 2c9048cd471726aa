#pragma once

#include "ReportTemplate.h"

#include <QByteArray>

// Reading and writing templates. A file that cannot be read (not XML, cut short, of a newer version,
// without a page) answers false with a message the user can act on; nothing is guessed.
namespace report::TemplateXml {

// What a template may hold; beyond it the template is refused with the reason. Elements nest at most
// this deep, a template holds at most this many bands, objects and design columns together, and a
// page of it at most this many drawn items, counted over as many rows as fit on the page.
inline constexpr int kMaxDepth = 64;
inline constexpr int kMaxObjects = 10000;
inline constexpr qint64 kMaxPageItems = 100000;

bool parse(const QByteArray& xml, Template* out, QString* error);
QByteArray write(const Template& t);

bool load(const QString& path, Template* out, QString* error);
// What a save does with the file it replaces.
enum class Previous {
    Drop,
    Keep, // kept beside it as "NAME.fr3.anterior" (one version: an older one there is replaced)
};

// Written beside the file and renamed over it, so a failed save leaves the old file whole; the folder
// is made when missing. A file that already holds exactly this template is not replaced.
bool save(const Template& t, const QString& path, QString* error, Previous previous = Previous::Drop);
// Where Previous::Keep puts the replaced file.
QString previousPath(const QString& path);

} // namespace report::TemplateXml
