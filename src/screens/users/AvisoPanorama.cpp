/*
 * A one-line notice frame: motivo turns the security figures into its text, muestra shows it, and
 * the link or the close button hides it and emits verPanorama or cerrado. Whether it was already
 * offered on a day is an ISO date under one key of an INI settings file, whose path
 * setArchivoAjustes can replace.
 */
#include "AvisoPanorama.h"

#include "ui/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QToolButton>

#include <memory>

namespace {

const char* const kClave = "panorama/ofrecido";

// Empty until setArchivoAjustes gives a path; while empty, ajustes uses the default location.
QString& archivoAjustes()
{
    static QString path;
    return path;
}

std::unique_ptr<QSettings> ajustes()
{
    // ~/.config/zeviroveraze/zeviroveraze.conf; under QStandardPaths' test mode, a folder of the tests.
    const QString path = !archivoAjustes().isEmpty()
                             ? archivoAjustes()
                             : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                   QStringLiteral("/zeviroveraze/zeviroveraze.conf");
    // A new QSettings each call; it writes its changes out when the unique_ptr destroys it.
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// Picks the singular text only for 1: cuenta(1, ...) gives "1 usuario bloqueado", cuenta(3, ...)
// gives "3 usuarios bloqueados".
QString cuenta(qsizetype n, const char* uno, const char* varios)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? uno : varios));
}

} // namespace

AvisoPanorama::AvisoPanorama(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("avisoPanorama"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xce));
    p.setColor(QPalette::WindowText, QColor(0x5c, 0x3c, 0x00));
    setPalette(p);
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("#avisoPanorama { border: 1px solid #e0b84c; }"));

    lblMotivo = new QLabel(this);
    lblMotivo->setObjectName(QStringLiteral("lblMotivo"));
    // A reason longer than the line is cut, never the link or the close button.
    lblMotivo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblVerPanorama = new QLabel(QStringLiteral("<a href=\"panorama\">Ver panorama</a>"), this);
    lblVerPanorama->setObjectName(QStringLiteral("lblVerPanorama"));
    lblVerPanorama->setTextFormat(Qt::RichText);
    lblVerPanorama->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    btnCerrar = new QToolButton(this);
    btnCerrar->setObjectName(QStringLiteral("btnCerrarAviso"));
    btnCerrar->setIcon(Icons::icon(QStringLiteral("cerrar")));
    btnCerrar->setIconSize(QSize(14, 14));
    btnCerrar->setAutoRaise(true);
    btnCerrar->setToolTip(QStringLiteral("Cerrar el aviso"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 1, 2, 1);
    row->setSpacing(12);
    row->addWidget(lblMotivo, 1);
    row->addWidget(lblVerPanorama);
    row->addWidget(btnCerrar);

    // The line hides before the signal, so receivers already see it gone.
    connect(lblVerPanorama, &QLabel::linkActivated, this, [this] {
        hide();
        emit verPanorama();
    });
    connect(btnCerrar, &QToolButton::clicked, this, [this] {
        hide();
        emit cerrado();
    });
    // Starts hidden; only muestra shows it.
    hide();
}

// Each non-empty list adds one part; with 2 locked users and none expiring the text is "2 usuarios
// bloqueados.", with both the two parts are joined by " y ".
QString AvisoPanorama::motivo(const SecurityFigures& f)
{
    QStringList partes;
    if (!f.lockedUsers.isEmpty())
        partes << cuenta(f.lockedUsers.size(), "usuario bloqueado", "usuarios bloqueados");
    if (!f.expiringWeek.isEmpty())
        partes << cuenta(f.expiringWeek.size(), "contraseña que expira en 7 días",
                         "contraseñas que expiran en 7 días");
    if (partes.isEmpty())
        return {};
    return partes.join(QStringLiteral(" y ")) + QLatin1Char('.');
}

void AvisoPanorama::muestra(const QString& texto)
{
    lblMotivo->setText(texto);
    // The tooltip keeps the full reason when the label cuts it.
    lblMotivo->setToolTip(texto);
    show();
    raise();
}

bool AvisoPanorama::ofrecidoEl(const QDate& day)
{
    // Compares the stored text with the day's ISO text, so a missing key or another day reads as
    // not offered.
    return ajustes()->value(QLatin1String(kClave)).toString() == day.toString(Qt::ISODate);
}

void AvisoPanorama::marcaOfrecido(const QDate& day)
{
    // Overwrites the previous day.
    ajustes()->setValue(QLatin1String(kClave), day.toString(Qt::ISODate));
}

void AvisoPanorama::setArchivoAjustes(const QString& path)
{
    archivoAjustes() = path;
}
