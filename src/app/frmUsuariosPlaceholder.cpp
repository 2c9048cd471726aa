/*
 * Builds a small white window with one centred label that, once the form initialises, names the
 * user recorded in config.ini under VARIABLES/Usuario.
 */
#include "frmUsuariosPlaceholder.h"

#include "IniFile.h"
#include "ui/Controls.h"
#include "ui/UiColor.h"

TUsuariosPlaceholder::TUsuariosPlaceholder(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Usuarios"));
    setClientSize(420, 120);
    setPaneColor(UiColor::fromColorRef(UiColor::white));
    setIconResource(QStringLiteral("favicon"));
    // The size is set before centre(), so the window is centred at its final 420 by 120 size.
    centre();
    lblSesion = new Label(this, QStringLiteral("lblSesion"), QString(), {16, 40, 388, 40});
    lblSesion->setAlignment(Qt::AlignCenter);
}

void TUsuariosPlaceholder::FormInitialize()
{
    // The logged-in user travels in config.ini, as the main window will read it.
    const QString user = IniFile::config().read(QStringLiteral("VARIABLES"), QStringLiteral("Usuario"));
    lblSesion->setText(QStringLiteral("El usuario %1 ha iniciado sesión.").arg(user));
}
