#include "Startup.h"

#include "domain/AppData.h"
#include "domain/IniFile.h"
#include "frmLogin.h"
#include "screens/pickers/ScreenLinks.h"
#include "screens/profiles/frmPerfiles.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"
#include "ui/StatementProgress.h"
#include "ui/WindowOpener.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

void Startup::prepareApplication()
{
    // No display name: X11 would append it to every window's title.
    QApplication::setApplicationName(QStringLiteral("ZEVIroveraze"));
    QApplication::setApplicationVersion(QStringLiteral(ZV_VERSION));
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("mx.zevi.zeviroveraze"));
    if (Icons::exists(QStringLiteral("favicon")))
        QApplication::setWindowIcon(Icons::icon(QStringLiteral("favicon")));
    // The program speaks Spanish whatever the desktop's language: Qt's own dialogs (saving a file,
    // printing) and context menus too, when Qt's translations are installed.
    auto* qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
    // The program lives on while a window replaces another, and ends with its last window.
    QApplication::setQuitOnLastWindowClosed(true);
    AppData::createStartupSlots();
    MessageBox::installDataErrorHandler();
    // Statements run on a worker while the windows paint; a long one can be cancelled.
    StatementProgress::install();
    // The log-in window is painted before the database is brought up to date.
    TLogin::setUpdateAfterFirstPaint(true);
    linkWindows();
}

void Startup::linkWindows()
{
    ScreenLinks::setProfileEditor(
        [](QWidget* parent, QObject* connection, std::shared_ptr<clsUsuario> user, qlonglong idPerfil) {
            TPerfiles perfiles(parent);
            perfiles.ocnx = connection;
            perfiles.objusuario = std::move(user);
            if (idPerfil != 0 && perfiles.initialize())
                perfiles.abrePerfil(idPerfil);
            WindowOpener::openModal(perfiles);
        });
}

void Startup::repairConfig()
{
    const IniFile ini = IniFile::config();
    if (ini.read(QStringLiteral("VARIABLES"), QStringLiteral("webservice")).trimmed().isEmpty())
        ini.write(QStringLiteral("VARIABLES"), QStringLiteral("webservice"), QStringLiteral(".F."));
}
