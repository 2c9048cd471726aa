#include "IniFile.h"
#include "Startup.h"
#include "frmAConfig.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/UiColor.h"
#include "ui/UiFont.h"
#include "ui/WindowOpener.h"

namespace {

// Stands where the login window will: a company database is configured, and the user may go back to
// choose another.
class TPendingLogin : public Form
{
    Q_OBJECT
public:
    explicit TPendingLogin(const QString& database)
    {
        setWindowTitle(QStringLiteral("Administración de Usuarios"));
        setClientSize(440, 250);
        setPaneColor(UiColor::fromColorRef(UiColor::white));
        setIconResource(QStringLiteral("favicon"));
        setMaximizeBox(false);
        centre();

        new PictureBox(this, QStringLiteral("oImage1"), QStringLiteral("zeviroveraze"), {9, 8, 422, 110});
        auto* lblempresa = new Label(this, QStringLiteral("lblempresa"), database, {9, 126, 422, 24});
        lblempresa->setFont(UiFont::msSans(12, true));
        lblempresa->setAlignment(Qt::AlignCenter);
        Controls::setTextColor(lblempresa, UiColor::fromColorRef(UiColor::navy));
        auto* aviso =
            new Label(this, QStringLiteral("lblAviso"),
                      QStringLiteral("La entrada de usuarios aún no está disponible en esta versión."),
                      {9, 152, 422, 20});
        aviso->setAlignment(Qt::AlignCenter);
        auto* configurar = new ImageButton(this, QStringLiteral("btnConfigurarBD"),
                                           QStringLiteral("Configurar\nBase de Datos"),
                                           QStringLiteral("configurarbd"), {60, 184, 150, 50});
        auto* salir = new ImageButton(this, QStringLiteral("btnSalir"), QStringLiteral("Salir"),
                                      QStringLiteral("cerrar"), {230, 184, 150, 50});
        connect(configurar, &QPushButton::clicked, this, [this] {
            IniFile::config().write(QStringLiteral("CONFIG"), QStringLiteral("BD"), QStringLiteral("master"));
            WindowOpener::show(new TAConfig);
            close();
        });
        connect(salir, &QPushButton::clicked, this, &QWidget::close);
    }
};

} // namespace

void Startup::showFirstWindow()
{
    const QString bd = IniFile::config().read(QStringLiteral("CONFIG"), QStringLiteral("BD"));
    if (bd.isEmpty() || bd == QLatin1String("master"))
        WindowOpener::show(new TAConfig);
    else
        WindowOpener::show(new TPendingLogin(bd));
}

#include "FirstWindow.moc"
