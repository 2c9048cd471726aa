// A drawing kept in the cache folder comes back as the rendering it stands for; a kept picture that is
// damaged or of another size is rendered again, never shown.
#include "ui/Icons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
