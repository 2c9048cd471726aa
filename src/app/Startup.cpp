#include "Startup.h"

#include "AppData.h"
#include "IniFile.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

void Startup::prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("ZEVIroveraze"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZEVIroveraze"));
    QApplication::setApplicationVersion(QStringLiteral(ZV_VERSION));
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("mx.zevi.zeviroveraze"));
    if (QFile::exists(QStringLiteral(":/icons/favicon.svg")))
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/favicon.svg")));
    // The program lives on while a window replaces another, and ends with its last window.
    QApplication::setQuitOnLastWindowClosed(true);
    AppData::createStartupSlots();
    MessageBox::installDataErrorHandler();
}

void Startup::repairConfig()
{
    const IniFile ini = IniFile::config();
    if (ini.read(QStringLiteral("VARIABLES"), QStringLiteral("webservice")).trimmed().isEmpty())
        ini.write(QStringLiteral("VARIABLES"), QStringLiteral("webservice"), QStringLiteral(".F."));
}
