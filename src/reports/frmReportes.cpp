/*
 * The reports menu: a panel holds six image buttons and Salir sits below it. Four buttons open a
 * filter window modally through abre and then write an audit row through bitacora. The equipment
 * and companies-per-user buttons run a fixed procedure through reporteDirecto and print straight
 * to their template; of those two, only the equipment button writes an audit row.
 */
#include "frmReportes.h"

#include "FiltroReporte.h"
#include "frmFiltroFunOpt.h"
#include "frmFiltroHistUsuario.h"
#include "frmFiltroUsuarioExpiracion.h"
#include "frmFiltroUsuarioPermisos.h"

#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/clsUsuario.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/UiColor.h"
#include "ui/WindowOpener.h"

namespace {

constexpr quint32 kGris = 8421504;

// The window is a local, so it is destroyed as soon as openModal returns; the callers write their
// audit row only after that.
template <typename Ventana> void abre(QWidget* parent)
{
    Ventana ventana(parent);
    WindowOpener::openModal(ventana);
}

} // namespace

TReportes::TReportes(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Reportes"));
    setClientSize(446, 291);
    setFormFont(8);
    centre();

    oPanel2 = new Panel(this, QStringLiteral("oPanel2"), {16, 12, 414, 226});
    // Without autoFillBackground a child widget does not paint its palette's Window colour, and
    // the panel would not show its background.
    oPanel2->setAutoFillBackground(true);
    QPalette pane = oPanel2->palette();
    pane.setColor(QPalette::Window, UiColor::fromColorRef(kGris));
    oPanel2->setPalette(pane);

    // Every menu button is parented to the panel. Captions are read as UTF-8 so their accented
    // letters survive; names and image keys go through QLatin1String.
    auto boton = [this](const char* name, const char* caption, const char* image, const QRect& bounds) {
        return new ImageButton(oPanel2, QLatin1String(name), QString::fromUtf8(caption), QLatin1String(image),
                               bounds);
    };
    btnFuncionesOpciones = boton("btnFuncionesOpciones", "Funciones/Opciones\rpor sistema",
                                 "reportefunciones", {28, 16, 166, 50});
    btnReporte = boton("btnReporte", "Cambios\ra contraseña", "reportecontrasena", {224, 16, 166, 50});
    btnPermisosUsuario =
        boton("btnPermisosUsuario", "Permisos asignados \ra un usuario", "perfiles2", {28, 92, 166, 50});
    btnExpiracion =
        boton("btnExpiracion", "Expiración \rde usuarios", "reporteexpiracion", {224, 92, 166, 50});
    btnEmpresasAUsuario =
        boton("btnEmpresasAUsuario", "Empresas asignadas \ra un usuario", "perfiles2", {28, 160, 166, 50});
    btnRegistroequipos =
        boton("btnRegistroequipos", "Registro desde\requipos", "reporteequipos", {224, 160, 166, 50});
    // Salir belongs to the form, not the panel: the panel spans y 12 to 238 and the button starts
    // at 248.
    btnsalir = new ImageButton(this, QStringLiteral("btnsalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {304, 248, 102, 30});
    btnsalir->setCursorName(QStringLiteral("larrow"));

    connect(btnFuncionesOpciones, &QPushButton::clicked, this, &TReportes::btnFuncionesOpcionesClick);
    connect(btnPermisosUsuario, &QPushButton::clicked, this, &TReportes::btnPermisosUsuarioClick);
    connect(btnReporte, &QPushButton::clicked, this, &TReportes::btnReporteClick);
    connect(btnExpiracion, &QPushButton::clicked, this, &TReportes::btnExpiracionClick);
    connect(btnRegistroequipos, &QPushButton::clicked, this, &TReportes::btnRegistroequiposClick);
    connect(btnEmpresasAUsuario, &QPushButton::clicked, this, &TReportes::btnEmpresasAUsuarioClick);
    connect(btnsalir, &QPushButton::clicked, this, &TReportes::btnsalirClick);
}

TReportes::~TReportes() = default;

// With no user set by the opener nothing is logged, but the report has already run.
void TReportes::bitacora(const QString& opcion)
{
    if (objUsuario)
        objUsuario->Bitacora(QStringLiteral("R"), opcion);
}

// Zero rows show the stop box with an empty title; otherwise the rows go to the template through
// the two-argument genera, with no caption.
void TReportes::reporteDirecto(const QString& statement, const QString& plantilla)
{
    Query q;
    q.oDataSource = AppData::dataSource();
    q.cProcess = QStringLiteral(" GENERAL");
    q.cSelect = statement;
    q.lOpen = true;
    q.Create();
    if (q.RecCount() <= 0) {
        MessageBox::stop(FiltroReporte::sinInformacion(), QString());
        return;
    }
    FiltroReporte::genera(plantilla, q);
}

void TReportes::btnFuncionesOpcionesClick()
{
    // The audit row is written after abre returns, whether or not anything was printed.
    abre<TFiltroFunOpt>(this);
    bitacora(QStringLiteral("Reporte funciones/opciones"));
}

void TReportes::btnPermisosUsuarioClick()
{
    abre<TFiltroUsuarioPermisos>(this);
    bitacora(QStringLiteral("Reporte Permisos Usuario"));
}

void TReportes::btnReporteClick()
{
    abre<TFiltroHistUsuario>(this);
    bitacora(QStringLiteral("Reporte historico usuario"));
}

void TReportes::btnExpiracionClick()
{
    abre<TFiltroUsuarioExpiracion>(this);
    bitacora(QStringLiteral("Reporte expiracion"));
}

// Runs the equipment report alone; the button's slot adds the audit row.
void TReportes::reporteEquipos()
{
    reporteDirecto(QStringLiteral(" exec usuariosReporteEquipos "), QStringLiteral("reporteEquipos.fr3"));
}

void TReportes::btnRegistroequiposClick()
{
    reporteEquipos();
    bitacora(QStringLiteral("Reporte registro equipos"));
}

// The procedure gets an empty @usuario, and this slot writes no audit row.
void TReportes::btnEmpresasAUsuarioClick()
{
    reporteDirecto(QStringLiteral(" exec usuariosEmpresasPorUsuarioReporte @usuario=''"),
                   QStringLiteral("EmpresasPorUsuario.fr3"));
}

void TReportes::btnsalirClick()
{
    close();
}
