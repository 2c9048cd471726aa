#include "Icons.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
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

namespace {

// A drawing rendered once is kept as a picture in the user's cache folder: rendering one that holds
// text loads its fonts, which the first window would otherwise wait for at every start. The name says
// which drawing (by its content), at which size, by which Qt; empty when there is no cache folder.
QString cachedPicture(const QString& name, const QSize& size, qreal ratio)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QFile drawing(path(name));
    if (folder.isEmpty() || !drawing.open(QIODevice::ReadOnly))
        return {};
    const QByteArray digest =
        QCryptographicHash::hash(drawing.readAll() + qVersion(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("%1/icons/%2-%3-%4x%5@%6.png")
        .arg(folder, name, QString::fromLatin1(digest))
        .arg(size.width())
        .arg(size.height())
        .arg(ratio);
}

} // namespace

QPixmap pixmap(const QString& name, const QSize& size)
{
    if (!exists(name) || size.isEmpty())
        return {};
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QString cached = cachedPicture(name, size, ratio);
    if (QPixmap kept; !cached.isEmpty() && kept.load(cached, "PNG") && kept.size() == size * ratio) {
        kept.setDevicePixelRatio(ratio);
        return kept;
    }
    QSvgRenderer renderer(path(name));
    if (!renderer.isValid())
        return {};
    QPixmap result(size * ratio);
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QSizeF drawn = renderer.defaultSize();
    drawn.scale(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    QPainter painter(&result);
    renderer.render(&painter, target);
    painter.end();
    // Written beside and renamed: another start never reads half a picture. A cache that cannot be
    // written costs only the rendering next time.
    if (!cached.isEmpty() && QDir().mkpath(QFileInfo(cached).path())) {
        QSaveFile file(cached);
        if (file.open(QIODevice::WriteOnly) && result.save(&file, "PNG"))
            file.commit();
    }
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
