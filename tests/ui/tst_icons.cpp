// A drawing kept in the cache folder comes back as the rendering it stands for; a kept picture that is
// damaged or of another size is rendered again, never shown.
#include "ui/Icons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QStandardPaths>
#include <QTest>

class TestIcons : public QObject
{
    Q_OBJECT

    static QDir keptFolder()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                    QStringLiteral("/icons"));
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        keptFolder().removeRecursively();
    }
    void cleanupTestCase() { keptFolder().removeRecursively(); }

    void keptPictureReadsAsRendered_data()
    {
        QTest::addColumn<QByteArray>("damage"); // written over the kept picture before the second use
        QTest::newRow("kept as written") << QByteArray();
        QTest::newRow("cut short") << QByteArray("\x89PNG\r\n\x1a\n");
        QTest::newRow("not a picture") << QByteArray("hola");
        QTest::newRow("a header without its pixels") << QByteArray("ZVPIXEL1\x78\0\0\0\x28\0\0\0", 16);
    }
    void keptPictureReadsAsRendered()
    {
        QFETCH(QByteArray, damage);
        keptFolder().removeRecursively();
        const QSize size(120, 40);
        const QImage rendered = Icons::pixmap(QStringLiteral("zeviroveraze"), size).toImage();
        QVERIFY(!rendered.isNull());
        const QStringList kept = keptFolder().entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        if (!damage.isEmpty()) {
            QFile file(keptFolder().filePath(kept.first()));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damage);
        }
        QCOMPARE(Icons::pixmap(QStringLiteral("zeviroveraze"), size).toImage(), rendered);
        // Another size is another picture.
        const QPixmap wider = Icons::pixmap(QStringLiteral("zeviroveraze"), QSize(240, 80));
        QCOMPARE(wider.size(), QSize(240, 80) * qApp->devicePixelRatio());
        QCOMPARE(keptFolder().entryList(QDir::Files).size(), 2);
    }

    // Our icons are drawn from the kept pictures instead of by Qt's SVG icon engine (a plug-in the first
    // window would wait for): what a button shows must not change, in any state.
    void iconsDrawAsQtsSvgEngine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("mode");
        for (const char* name : {"cerrar", "disco", "perfilmas", "zeviroveraze", "favicon"})
            for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 20)})
                for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected}) {
                    const QByteArray row = QByteArray(name) + ' ' + QByteArray::number(size.width()) + 'x' +
                                           QByteArray::number(size.height()) + ' ' +
                                           QByteArray::number(int(mode));
                    QTest::newRow(row.constData()) << QString::fromLatin1(name) << size << int(mode);
                }
    }
    void iconsDrawAsQtsSvgEngine()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(int, mode);
        const QIcon ours = Icons::icon(name);
        const QIcon qts(Icons::path(name));
        const auto m = QIcon::Mode(mode);
        QCOMPARE(ours.actualSize(size, m), qts.actualSize(size, m));
        const QImage a = ours.pixmap(size, m).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage b = qts.pixmap(size, m).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(a.size(), b.size());
        QCOMPARE(a, b);
    }
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
