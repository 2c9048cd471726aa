#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;

// Our own drawings, compiled in under ":/icons/<name>.svg"; windows name them as the layouts do
// ("angulo", "cerrar", "favicon", ...).
namespace Icons {

QString path(const QString& name);
bool exists(const QString& name);
// A null icon, with a warning, for a name we have no drawing for.
QIcon icon(const QString& name);
// The drawing rendered at `size` (device-independent pixels), aspect ratio kept and centred.
QPixmap pixmap(const QString& name, const QSize& size);
// Draws it stretched over `target` (backgrounds).
void paint(const QString& name, QPainter* painter, const QRectF& target);

} // namespace Icons
