#include "app/Startup.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QTest>

// What the start-up sets up for the whole program.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // A display name makes X11 window managers show every title as "title — name"; the program names
    // itself without one, so each window's title reads exactly as its own.
    void titlesCarryNoApplicationName()
    {
        Startup::prepareApplication();
        QCOMPARE(QApplication::applicationName(), QStringLiteral("ZEVIroveraze"));
        // The display name follows the application name only while none was set.
        QApplication::setApplicationName(QStringLiteral("probe"));
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("probe"));
        QApplication::setApplicationName(QStringLiteral("ZEVIroveraze"));

        // A box without a title still carries the program's name.
        MessageBox::setTestMode(true);
        MessageBox::information(QStringLiteral("x"));
        QCOMPARE(MessageBox::takeShown().value(0).title, QStringLiteral("ZEVIroveraze"));
    }

    // Qt's own dialogs speak the program's language, whatever the desktop's is.
    void qtDialogsSpeakSpanish()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Startup::prepareApplication();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Ver en:"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
