#include "Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QtDebug>

namespace Icons {

QString path(const QString& name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

bool exists(const QString& name)
{
    return !name.isEmpty() && QFile::exists(path(name));
}

QIcon icon(const QString& name)
{
    static QHash<QString, QIcon> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QIcon result;
    if (exists(name))
        result = QIcon(path(name));
    else
        qWarning() << "no icon named" << name;
    cache.insert(name, result);
    return result;
}

QPixmap pixmap(const QString& name, const QSize& size)
{
    if (!exists(name) || size.isEmpty())
        return {};
    QSvgRenderer renderer(path(name));
    if (!renderer.isValid())
        return {};
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap result(size * ratio);
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QSizeF drawn = renderer.defaultSize();
    drawn.scale(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    QPainter painter(&result);
    renderer.render(&painter, target);
    return result;
}

void paint(const QString& name, QPainter* painter, const QRectF& target)
{
    // Kept for the application's life (a background is drawn on every repaint), and owned by it so that
    // they go with it.
    static QHash<QString, QPointer<QSvgRenderer>> renderers;
    QPointer<QSvgRenderer>& renderer = renderers[name];
    if (!renderer) {
        if (!exists(name))
            return;
        renderer = new QSvgRenderer(path(name), qApp);
    }
    renderer->render(painter, target);
}

} // namespace Icons
