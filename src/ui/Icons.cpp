#include "Icons.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QtDebug>

#include <cstring>

namespace Icons {

QString path(const QString& name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

bool exists(const QString& name)
{
    return !name.isEmpty() && QFile::exists(path(name));
}

namespace {

enum class Fit {
    Centred, // the whole size, the drawing centred in it (pictures on a window)
    Scaled,  // the drawing's own proportions within the size (icons: the style places them)
};

// A drawing rendered once is kept as a picture in the user's cache folder: rendering one that holds
// text loads its fonts, which the first window would otherwise wait for at every start. The name says
// which drawing (by its content), at which size and fit, by which Qt; empty when there is no cache folder.
QString cachedPicture(const QString& name, const QSize& pixels, Fit fit)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QFile drawing(path(name));
    if (folder.isEmpty() || !drawing.open(QIODevice::ReadOnly))
        return {};
    const QByteArray digest =
        QCryptographicHash::hash(drawing.readAll() + qVersion(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("%1/icons/%2-%3-%4x%5%6.pixels")
        .arg(folder, name, QString::fromLatin1(digest))
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(fit == Fit::Centred ? QLatin1String("") : QLatin1String("s"));
}

bool fits(const QSize& kept, const QSize& pixels, Fit fit)
{
    if (fit == Fit::Centred)
        return kept == pixels;
    return !kept.isEmpty() && kept.width() <= pixels.width() && kept.height() <= pixels.height() &&
           (kept.width() == pixels.width() || kept.height() == pixels.height());
}

// A kept picture is its pixels as they lie in memory after a short header: reading one back is a copy,
// where decoding the logo as a PNG cost the first window a few milliseconds at every start.
struct KeptHeader
{
    char magic[8];
    quint32 width;
    quint32 height;
};
constexpr char kKeptMagic[8] = {'Z', 'V', 'P', 'I', 'X', 'E', 'L', '1'};
constexpr QImage::Format kKeptFormat = QImage::Format_ARGB32_Premultiplied;

// A null picture when the file is missing, damaged or of another program.
QPixmap readKept(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    KeptHeader header;
    if (bytes.size() < qsizetype(sizeof header))
        return {};
    std::memcpy(&header, bytes.constData(), sizeof header);
    if (std::memcmp(header.magic, kKeptMagic, sizeof kKeptMagic) != 0 || header.width == 0 ||
        header.height == 0 || header.width > 8192 || header.height > 8192 ||
        bytes.size() != qsizetype(sizeof header) + qsizetype(header.width) * header.height * 4)
        return {};
    QImage image(int(header.width), int(header.height), kKeptFormat);
    const char* row = bytes.constData() + sizeof header;
    for (int y = 0; y < image.height(); ++y, row += header.width * 4)
        std::memcpy(image.scanLine(y), row, header.width * 4);
    return QPixmap::fromImage(std::move(image));
}

bool writeKept(QIODevice* out, const QPixmap& picture)
{
    const QImage image = picture.toImage().convertToFormat(kKeptFormat);
    KeptHeader header;
    std::memcpy(header.magic, kKeptMagic, sizeof kKeptMagic);
    header.width = quint32(image.width());
    header.height = quint32(image.height());
    if (out->write(reinterpret_cast<const char*>(&header), sizeof header) != qint64(sizeof header))
        return false;
    for (int y = 0; y < image.height(); ++y)
        if (out->write(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4) !=
            image.width() * 4)
            return false;
    return true;
}

// The drawing at `pixels` device pixels, device pixel ratio 1.
QPixmap rendered(const QString& name, const QSize& pixels, Fit fit)
{
    if (!exists(name) || pixels.isEmpty())
        return {};
    const QString cached = cachedPicture(name, pixels, fit);
    if (QPixmap kept; !cached.isEmpty() && (kept = readKept(cached), fits(kept.size(), pixels, fit)))
        return kept;
    QSvgRenderer renderer(path(name));
    if (!renderer.isValid())
        return {};
    QSize drawn = renderer.defaultSize();
    drawn.scale(pixels, Qt::KeepAspectRatio);
    if (drawn.isEmpty())
        return {};
    QPixmap result(fit == Fit::Centred ? pixels : drawn);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    renderer.render(&painter, QRectF(QPointF((result.width() - drawn.width()) / 2.0,
                                             (result.height() - drawn.height()) / 2.0),
                                     QSizeF(drawn)));
    painter.end();
    // Written beside and renamed: another start never reads half a picture. A cache that cannot be
    // written costs only the rendering next time.
    if (!cached.isEmpty() && QDir().mkpath(QFileInfo(cached).path())) {
        QSaveFile file(cached);
        if (file.open(QIODevice::WriteOnly) && writeKept(&file, result))
            file.commit();
    }
    return result;
}

// Icons drawn from the kept pictures, as Qt's SVG icon engine would draw them: the drawing scaled to
// fit, the style's disabled look. Spares the first window Qt's SVG plug-ins and a rendering per size.
class DrawingEngine : public QIconEngine
{
public:
    explicit DrawingEngine(const QString& name) : m_name(name) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const quint64 key =
            (quint64(quint32(size.width())) << 34) | (quint64(quint32(size.height())) << 4) | quint64(mode);
        if (const auto found = m_pixmaps.constFind(key); found != m_pixmaps.constEnd())
            return *found;
        QPixmap result = rendered(m_name, size, Fit::Scaled);
        if (!result.isNull() && mode != QIcon::Normal) {
            if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
                QStyleOption option;
                option.palette = QGuiApplication::palette();
                result = app->style()->generatedIconPixmap(mode, result, &option);
            }
        }
        Q_UNUSED(state);
        m_pixmaps.insert(key, result);
        return result;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        const QSizeF shown = QSizeF(pm.size()) / ratio;
        painter->drawPixmap(QPointF(rect.x() + (rect.width() - shown.width()) / 2,
                                    rect.y() + (rect.height() - shown.height()) / 2),
                            pm);
    }
    QIconEngine* clone() const override { return new DrawingEngine(m_name); }
    QString key() const override { return QStringLiteral("ZvDrawing"); }
    bool isNull() override { return !exists(m_name); }

private:
    QString m_name;
    QHash<quint64, QPixmap> m_pixmaps;
};

} // namespace

QIcon icon(const QString& name)
{
    static QHash<QString, QIcon> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QIcon result;
    if (exists(name))
        result = QIcon(new DrawingEngine(name));
    else
        qWarning() << "no icon named" << name;
    cache.insert(name, result);
    return result;
}

QPixmap pixmap(const QString& name, const QSize& size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap result = rendered(name, size * ratio, Fit::Centred);
    result.setDevicePixelRatio(ratio);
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
