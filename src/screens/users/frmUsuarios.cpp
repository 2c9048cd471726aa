/*
 * The users screen: a grid of users with an all/active-only filter, the profiles of the current
 * user below it, and buttons, menus and a context menu that act on users or open modal windows for
 * detail, profiles, portal permissions, configuration, logs and reports. FormInitialize builds the
 * menu and the session's user, connects, loads the list and reads the permissions into m_permits.
 * From then on, every change goes through recarga. It reloads the list and calls
 * arrEmpleadosChange, which shows the row's buttons, loads its profiles and ends in
 * actualizaAcciones. That method combines m_permits with whether a row is current. Statements run
 * on the shared AppData data source; oAdoDTS is only connected and checked.
 */
#include "frmUsuarios.h"

#include "AccionesMasivas.h"
#include "AvisoPanorama.h"
#include "frmConfig.h"
#include "frmImportarUsuarios.h"
#include "frmPanoramaSeguridad.h"
#include "frmPortalTrabajador.h"
#include "frmUsuarioDetalle.h"
#include "frmVentanaPendiente.h"

#include "core/Values.h"
#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/Conecta.h"
#include "domain/DatabaseUpdate.h"
#include "domain/IniFile.h"
#include "domain/UserAdmin.h"
#include "domain/clsUsuario.h"
#include "domain/mdlOperacion.h"
#include "reports/frmFiltroBitacoraFecha.h"
#include "reports/frmFiltroBitacoraUsuario.h"
#include "reports/frmReportes.h"
#include "screens/pickers/ScreenLinks.h"
#include "screens/pickers/frmBusPerfiles.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/PrintDialog.h"
#include "ui/UiColor.h"
#include "ui/UiFont.h"
#include "ui/WindowOpener.h"

#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QTimer>
#include <QUrl>

namespace {

// Size of the area below the menu bar; ajustaAreaCliente adds the bar's height to it.
const int kClientWidth = 999;
const int kClientHeight = 702;

// Scripts of earlier versions, taken out of the update folder at the start of every session.
const QStringList kScriptsRetirados{
    QStringLiteral("ActualizaDB_BaseA.sql"),
    QStringLiteral("ActualizaDB_usuariosEmpleados.sql"),
    QStringLiteral("ActualizaDB_usuariosZK.sql"),
};

// Every query of this screen goes through the application's data source, not oAdoDTS; it can be
// null, so callers that execute directly check it first.
DataSource* shared()
{
    return AppData::dataSource();
}

// A fresh UserAdmin per call, given the accessor to the shared data source rather than its current
// value.
UserAdmin administra()
{
    return UserAdmin(&shared);
}

// Picture-only button: the caption is empty and the flat style drops the frame.
ImageButton* flatButton(QWidget* parent, const QString& name, const QString& image, const QRect& bounds)
{
    auto* b = new ImageButton(parent, name, QString(), image, bounds);
    b->setFlat(true);
    return b;
}

} // namespace

QString TUsuarios::manualUrl()
{
    return QStringLiteral("https://www.zeviroveraze.com/manuales/ManualControlDeUsuarios.pdf");
}

// Builds the whole layout with fixed pixel bounds inside oCliente and wires each control to its
// slot; no data is read here, since FormInitialize does that.
TUsuarios::TUsuarios(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Usuarios"));
    setFormFont(8);
    setPaneColor(UiColor::fromColorRef(UiColor::white));
    setBackgroundImage(QStringLiteral("fondousuarios"));
    setIconResource(QStringLiteral("favicon"));

    // The menu is empty until cargaMenu fills it, so the first ajustaAreaCliente call lays it out
    // with zero height.
    oMenu = new QMenuBar(this);
    oMenu->setObjectName(QStringLiteral("oMenu"));
    mnuImpresora = nullptr;
    mnuSalir = nullptr;
    oCliente = new QWidget(this);
    oCliente->setObjectName(QStringLiteral("oCliente"));

    QWidget* c = oCliente;
    oBtnBmp1 = flatButton(c, QStringLiteral("oBtnBmp1"), QStringLiteral("manual2"), {928, 4, 66, 46});
    oBtnBmp1->setToolTip(QStringLiteral("Manual de usuario"));

    oPanel1 = new Panel(c, QStringLiteral("oPanel1"), {4, 76, 170, 398});
    BtnPerfiles = new ImageButton(oPanel1, QStringLiteral("BtnPerfiles"),
                                  QStringLiteral("Administración de\rPerfiles de Usuario"),
                                  QStringLiteral("guardaruser"), {12, 12, 150, 46});
    btnEmpleados = new ImageButton(oPanel1, QStringLiteral("btnEmpleados"),
                                   QStringLiteral("Permisos en el\rPortal del Empleado"),
                                   QStringLiteral("perfiles2"), {10, 76, 150, 46});
    btnConfiguracion = new ImageButton(oPanel1, QStringLiteral("btnConfiguracion"),
                                       QStringLiteral("Configuración\rPassword / Login"),
                                       QStringLiteral("config"), {10, 140, 150, 46});
    btnBitacora = new ImageButton(oPanel1, QStringLiteral("btnBitacora"),
                                  QStringLiteral("Bitacora por fecha \rde movimientos"),
                                  QStringLiteral("bitacora"), {10, 204, 150, 46});
    btnBitacoraUsuario =
        new ImageButton(oPanel1, QStringLiteral("btnBitacoraUsuario"), QStringLiteral("Bitácora por usuario"),
                        QStringLiteral("bitacorausuario"), {12, 264, 150, 46});
    btnReportes = new ImageButton(oPanel1, QStringLiteral("btnReportes"), QStringLiteral("Reportes"),
                                  QStringLiteral("impresora"), {12, 324, 150, 46});

    // Users grid; code reads it by 1-based column, where column 1 holds the user name used as the
    // key of every action.
    arrayEmpleados = new ArrayGrid(c, QStringLiteral("arrayEmpleados"), {176, 76, 718, 278});
    arrayEmpleados->setFont(UiFont::msSans(10));
    arrayEmpleados->setColumns({
        GridColumn{QStringLiteral("Usuario"), 102, {}, false, {}},
        GridColumn{QStringLiteral("Nombre"), 186, {}, false, {}},
        GridColumn{QStringLiteral("Expiración"), 93, {}, false, {}},
        GridColumn{QStringLiteral("Correo Electronico"), 10, {}, true, {}},
        GridColumn{QStringLiteral("Motivo Cambio"), 137, {}, false, {}},
        GridColumn{
            QStringLiteral("Bloqueado"), 78, {}, false, QStringLiteral("Bloqueado por intentos fallidos")},
        GridColumn{QStringLiteral("Activo"), 68, {}, false, {}},
    });
    arrayEmpleados->setRecordSelector(true, 15);
    arrayEmpleados->setHeaderHeight(36);
    arrayEmpleados->setColumnsResizable(false);
    arrayEmpleados->setFilterBar(true);
    arrayEmpleados->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Several users for the context menu's actions; the buttons act on the current row.
    arrayEmpleados->setMultiSelect(true);
    arrayEmpleados->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is rebuilt on each request so its enabled states reflect the current row and
    // permissions at that moment.
    connect(arrayEmpleados, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menuContextual(&menu);
        menu.exec(arrayEmpleados->viewport()->mapToGlobal(at));
    });

    btnVerificarTiempo = new ImageButton(c, QStringLiteral("btnVerificarTiempo"),
                                         QStringLiteral("Volver a cargar listado usuarios"),
                                         QStringLiteral("refresh"), {684, 40, 208, 30});
    btnAgregarUsuario = new ImageButton(c, QStringLiteral("btnAgregarUsuario"), QStringLiteral("Nuevo"),
                                        QStringLiteral("perfilmas"), {896, 76, 100, 54});
    btnModificarUsuario =
        new ImageButton(c, QStringLiteral("btnModificarUsuario"), QStringLiteral("Modificar "),
                        QStringLiteral("modificar"), {896, 136, 100, 50});
    btnEliminarUsuario = new ImageButton(c, QStringLiteral("btnEliminarUsuario"), QStringLiteral("Eliminar "),
                                         QStringLiteral("perfilmenos"), {896, 192, 100, 50});
    // Activar and Desactivar share the same bounds and both start hidden; arrEmpleadosChange shows
    // at most one of them, by the row's state.
    btnActivarUsuario = new ImageButton(c, QStringLiteral("btnActivarUsuario"), QStringLiteral("Activar"),
                                        QStringLiteral("angulo"), {896, 248, 100, 50});
    btnActivarUsuario->hide();
    btnDesactivar = new ImageButton(c, QStringLiteral("btnDesactivar"), QStringLiteral("Desactivar"),
                                    QStringLiteral("cerrar"), {896, 248, 100, 50});
    btnDesactivar->hide();
    // Hidden until the current row reports a lock, see arrEmpleadosChange.
    btnDesbloquea = new ImageButton(c, QStringLiteral("btnDesbloquea"), QStringLiteral("Desbloquear"),
                                    QStringLiteral("perfilguarda"), {896, 304, 100, 54});
    btnDesbloquea->hide();

    // Profiles of the current user; column 2 is read as the profile id and column 3 as its
    // description when one is removed.
    oGroupBox3 = new GroupBox(c, QStringLiteral("oGroupBox3"),
                              QStringLiteral("Perfiles Asignados al Usuario"), {176, 356, 706, 258});
    arrayPerfiles = new ArrayGrid(oGroupBox3, QStringLiteral("arrayPerfiles"), {8, 40, 562, 218});
    arrayPerfiles->setColumns({
        GridColumn{QStringLiteral("Sistema"), 159, {}, false, {}},
        GridColumn{QStringLiteral("Perfil"), 89, QStringLiteral("9999999999"), false, {}},
        GridColumn{QStringLiteral("Descripción"), 248, {}, false, {}},
    });
    arrayPerfiles->setRecordSelector(true);
    btnAgregarP = new ImageButton(oGroupBox3, QStringLiteral("btnAgregarP"),
                                  QStringLiteral("Agregar \rPerfil al Usuario"), QStringLiteral("perfilmas"),
                                  {572, 40, 130, 66});
    btnElimiarPerfil = new ImageButton(oGroupBox3, QStringLiteral("btnElimiarPerfil"),
                                       QStringLiteral("Quitar \rPerfil al Usuario"),
                                       QStringLiteral("perfilmenos"), {572, 116, 130, 66});
    lblPerfilAsignadoA =
        new Label(oGroupBox3, QStringLiteral("lblPerfilAsignadoA"), QString(), {12, 20, 131, 17});
    lblPerfilAsignadoA->setFont(UiFont::msSans(10, true));
    Controls::setTextColor(lblPerfilAsignadoA, Qt::white);

    oLabel1 = new Label(c, QStringLiteral("oLabel1"), QStringLiteral("Ultima Actualización: 14/03/2025"),
                        {372, 648, 160, 14});
    Controls::setTextColor(oLabel1, Qt::white);
    // The exit button has no picture of its own in the layout; the one of every other "Salir" is used.
    btnSalir = flatButton(c, QStringLiteral("btnSalir"), QStringLiteral("cerrar"), {892, 596, 66, 62});
    btnSalir->setToolTip(QStringLiteral("Salir"));
    optInactivos =
        new RadioButton(c, QStringLiteral("optInactivos"), QStringLiteral("Ver todos"), {480, 47, 66, 18});
    optInactivos->setChecked(true);
    optActivos = new RadioButton(c, QStringLiteral("optActivos"), QString(), {564, 47, 18, 18});
    oLabel2 = new Label(c, QStringLiteral("oLabel2"), QStringLiteral("Ver solo activos"), {584, 49, 76, 14});

    // Hidden notice that ofrecePanorama fills; its link opens the same window as the Archivo menu
    // entry.
    avisoPanorama = new AvisoPanorama(c);
    // Beside the logo of the background, above the list.
    avisoPanorama->setGeometry(408, 10, 512, 26);
    connect(avisoPanorama, &AvisoPanorama::verPanorama, this, &TUsuarios::abrePanorama);

    oAdoDTS = new DataSource(this);
    oAdoDTS->setObjectName(QStringLiteral("oAdoDTS"));

    connect(oBtnBmp1, &QPushButton::clicked, this, &TUsuarios::BtnBmp1Click);
    connect(BtnPerfiles, &QPushButton::clicked, this, &TUsuarios::BtnPerfilesClick);
    connect(btnEmpleados, &QPushButton::clicked, this, &TUsuarios::btnEmpleadosClick);
    connect(btnConfiguracion, &QPushButton::clicked, this, &TUsuarios::btnConfiguracionClick);
    connect(btnBitacora, &QPushButton::clicked, this, &TUsuarios::btnBitacoraClick);
    connect(btnBitacoraUsuario, &QPushButton::clicked, this, &TUsuarios::btnBitacoraUsuarioClick);
    connect(btnReportes, &QPushButton::clicked, this, &TUsuarios::btnReportesClick);
    // Changing the current user refreshes the buttons and the profile grid.
    connect(arrayEmpleados, &ArrayGrid::currentRowChanged, this, &TUsuarios::arrEmpleadosChange);
    // Importing users from a CSV file, last on the users grid's context menu.
    mnuImportarUsuarios = new QAction(QStringLiteral("Importar usuarios…"), this);
    mnuImportarUsuarios->setObjectName(QStringLiteral("mnuImportarUsuarios"));
    connect(mnuImportarUsuarios, &QAction::triggered, this, &TUsuarios::importarUsuarios);
    // Removing a profile needs a current profile row, so moving in that grid re-evaluates the
    // buttons.
    connect(arrayPerfiles, &ArrayGrid::currentRowChanged, this, &TUsuarios::actualizaAcciones);
    connect(btnVerificarTiempo, &QPushButton::clicked, this, &TUsuarios::btnVerificarTiempoClick);
    connect(btnAgregarUsuario, &QPushButton::clicked, this, &TUsuarios::btnAgregarUsuarioClick);
    connect(btnModificarUsuario, &QPushButton::clicked, this, &TUsuarios::btnModificarUsuarioClick);
    connect(btnEliminarUsuario, &QPushButton::clicked, this, &TUsuarios::btnEliminarUsuarioClick);
    connect(btnActivarUsuario, &QPushButton::clicked, this, &TUsuarios::btnActivarUsuarioClick);
    connect(btnDesactivar, &QPushButton::clicked, this, &TUsuarios::btnDesactivarClick);
    connect(btnDesbloquea, &QPushButton::clicked, this, &TUsuarios::btnDesbloqueaClick);
    connect(btnAgregarP, &QPushButton::clicked, this, &TUsuarios::btnAgregarClick);
    connect(btnElimiarPerfil, &QPushButton::clicked, this, &TUsuarios::btnElimiarPerfilClick);
    connect(btnSalir, &QPushButton::clicked, this, &TUsuarios::btnSalirClick);
    // Both options reload with the filter read from optInactivos, so either click gives the same
    // handling.
    connect(optActivos, &QRadioButton::clicked, this, &TUsuarios::ptActivosChange);
    connect(optInactivos, &QRadioButton::clicked, this, &TUsuarios::ptInactivosChange);

    // Lays out once with an empty menu; cargaMenu lays out again once the menu has entries.
    ajustaAreaCliente();
}

// Stacks the menu bar over the client area and fixes the window to their sum: the maximum client
// size equals the client size, so the window cannot grow. With a bar 20 pixels high the client
// becomes 999 by 722, the list starting at y = 20.
void TUsuarios::ajustaAreaCliente()
{
    // The menu bar sits above the client area, as a Windows menu does.
    const int menuHeight = oMenu->actions().isEmpty() ? 0 : oMenu->sizeHint().height();
    oMenu->setGeometry(0, 0, kClientWidth, menuHeight);
    oCliente->setGeometry(0, menuHeight, kClientWidth, kClientHeight);
    setSizeable(true);
    setClientSize(kClientWidth, kClientHeight + menuHeight);
    setMaximumClientSize(kClientWidth, kClientHeight + menuHeight);
    centre();
}

// Builds the screen opened after a log-in, handing it the user and the connection; it is not shown
// here, and the caller owns the returned form.
Form* TUsuarios::afterLogin(std::shared_ptr<clsUsuario> user, QObject* connection)
{
    auto* main = new TUsuarios;
    main->oCnx = connection;
    main->objUsuario = std::move(user);
    return main;
}

TUsuarios::~TUsuarios() = default;

// Order matters: the menu, the session's user and the connection must exist before the list is
// loaded and the permissions are read. Without a connection every permit is false, so only the
// menu and the exit stay usable.
void TUsuarios::FormInitialize()
{
    cargaMenu();
    // The session's object is built on the shared data source and named from the ini file's
    // Variables/Usuario key; it is the one passed to every window opened here.
    objUsuario = std::make_shared<clsUsuario>(shared);
    // Registered globally under a name so other code can look up the operation module; it is
    // parented to this form.
    AppData::setObject(QStringLiteral("oOperacion"), new mdlOperacion(this));
    objUsuario->SetUsuario(IniFile::config().read(QStringLiteral("Variables"), QStringLiteral("Usuario")));
    Conecta();
    if (oAdoDTS->isConnected()) {
        CargaUsuario(0);
        arrEmpleadosChange();
        // Read once per session; later reloads keep these permits.
        Permisos();
        // After the first paint: the figures cost a few statements.
        if (!AvisoPanorama::ofrecidoEl(QDate::currentDate()))
            QTimer::singleShot(300, this, &TUsuarios::ofrecePanorama);
    } else {
        // The failure has been shown; without a database no action is allowed.
        m_permits = Permits{false, false, false, false, false, false};
        actualizaAcciones();
    }
    // Runs whether or not the connection succeeded.
    DatabaseUpdate::removeScripts(kScriptsRetirados);
}

// Clears and rebuilds the Archivo menu, so calling it again gives no duplicates; the actions are
// kept in members for later use.
void TUsuarios::cargaMenu()
{
    oMenu->clear();
    QMenu* archivo = oMenu->addMenu(QStringLiteral("Archivo"));
    archivo->setObjectName(QStringLiteral("mnuArchivo"));
    mnuImpresora =
        archivo->addAction(QStringLiteral("&Configurar Impresora"), this, &TUsuarios::ConfigurarImpresora);
    mnuImpresora->setObjectName(QStringLiteral("mnuImpresora"));
    archivo->addAction(QStringLiteral("&Panorama de seguridad"), this, &TUsuarios::abrePanorama)
        ->setObjectName(QStringLiteral("mnuPanorama"));
    archivo->addSeparator();
    mnuSalir = archivo->addAction(QStringLiteral("&Salir"), this, &TUsuarios::btnSalirClick);
    mnuSalir->setObjectName(QStringLiteral("mnuSalir"));
    ajustaAreaCliente();
}

// The printer is created on first use and kept, so settings chosen in the dialog persist for the
// life of the form.
void TUsuarios::ConfigurarImpresora()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    PrintDialog::exec(m_printer.get(), this, QStringLiteral("Configurar Impresora"));
}

void TUsuarios::Conecta()
{
    ::Conecta(oAdoDTS);
}

int TUsuarios::filtro() const
{
    return optInactivos->isChecked() ? 0 : 1;
}

// Empties the grid first, so a failed query leaves it empty rather than showing stale rows. Lock
// checks are run before listing, so the list shows fresh lock states.
void TUsuarios::CargaUsuario(int nTipo)
{
    arrayEmpleados->SetArray(RowArray());
    if (DataSource* ds = shared())
        ds->Execute(QStringLiteral("exec userRevisaBloqueos "));
    arrayEmpleados->SetArray(
        Query::rows(shared(), QStringLiteral(" exec usuariosListaInicial '', ") + QString::number(nTipo)));
}

// Every action that changes users ends here: it reloads with the current filter and re-evaluates
// the first row.
void TUsuarios::recarga()
{
    CargaUsuario(filtro());
    // The first row is current now: the buttons and profiles follow it.
    arrEmpleadosChange();
}

// Modal; choosing a user in the overview selects it in this grid, and choosing a profile opens the
// profile editor on that id.
void TUsuarios::abrePanorama()
{
    TPanoramaSeguridad panorama(this);
    panorama.onUserChosen = [this](const QString& user) { seleccionaUsuario(user); };
    panorama.onProfileChosen = [this](qlonglong idPerfil) { abrePerfiles(idPerfil); };
    WindowOpener::openModal(panorama);
}

// Timer target: re-checks the day because the notice may have been offered meanwhile, and retries
// every 300 ms while the connection is busy.
void TUsuarios::ofrecePanorama()
{
    const QDate today = QDate::currentDate();
    if (AvisoPanorama::ofrecidoEl(today))
        return;
    // The timer may fire while a statement of the window runs (the windows paint meanwhile); the
    // connection takes one at a time, so the figures wait for it.
    if (shared() && shared()->isBusy()) {
        QTimer::singleShot(300, this, &TUsuarios::ofrecePanorama);
        return;
    }
    SecurityFigures figures;
    // Quietly: an overview that cannot be read is no reason to trouble the log-in.
    if (!SecurityOverview(shared(), today).readAttention(&figures, nullptr))
        return;
    const QString motivo = AvisoPanorama::motivo(figures);
    // An empty reason means nothing needs attention: no notice, and the day is not marked.
    if (motivo.isEmpty())
        return;
    avisoPanorama->muestra(motivo);
    AvisoPanorama::marcaOfrecido(today);
}

// A user hidden by "Ver solo activos" is shown by showing them all.
void TUsuarios::seleccionaUsuario(const QString& user)
{
    // Linear search over the 1-based rows, comparing column 1 trimmed and without case; returns 0
    // when not found.
    auto find = [&] {
        const RowArray& rows = arrayEmpleados->array();
        for (int i = 1; i <= rows.count(); ++i)
            if (rows.at(i, 1).toString().trimmed().compare(user, Qt::CaseInsensitive) == 0)
                return i;
        return 0;
    };
    // Only when the user is missing and the filter shows active users only: switching to all and
    // reloading may reveal them. A user absent from the full list stays unselected.
    if (find() == 0 && !optInactivos->isChecked()) {
        optInactivos->setChecked(true);
        recarga();
    }
    if (const int row = find()) {
        arrayEmpleados->setCurrentRow(row);
        arrEmpleadosChange();
    }
}

// Column 1 of the current row, trimmed; empty when no row is current.
QString TUsuarios::usuarioActual() const
{
    return arrayEmpleados->GetValue(1).toString().trimmed();
}

// Runs on every row change and after each reload. The lock button follows column 6, and the
// administrator never gets Activar or Desactivar. Every other user gets exactly one of the two,
// chosen by column 5.
void TUsuarios::arrEmpleadosChange()
{
    if (arrayEmpleados->currentRow() == 0) {
        // No user to show (an empty list, or a filter that leaves none): the profile grid keeps what it
        // showed, and no action on a user or a profile is offered.
        actualizaAcciones();
        return;
    }
    CargaPerfiles();
    btnDesbloquea->setVisible(UserAdmin::isLocked(arrayEmpleados->GetValue(6).toString()));
    if (UserAdmin::isAdministrator(arrayEmpleados->GetValue(1).toString())) {
        btnActivarUsuario->hide();
        btnDesactivar->hide();
    } else {
        const bool inactivo = UserAdmin::isInactive(arrayEmpleados->GetValue(5).toString());
        btnActivarUsuario->setVisible(inactivo);
        btnDesactivar->setVisible(!inactivo);
    }
    actualizaAcciones();
}

// The profile entries need the profiles permit and a current row; the state changes need only a
// row; the import entry keeps the enabled state set by actualizaAcciones.
void TUsuarios::menuContextual(QMenu* menu)
{
    using A = BulkUserActions::Action;
    const bool fila = arrayEmpleados->currentRow() > 0;
    // Adds one action with its object name and enabled state; the accessor is any callable taking
    // no arguments.
    auto agrega = [&](const char* nombre, const QString& texto, bool activa, auto accion) {
        QAction* a = menu->addAction(texto, this, accion);
        a->setObjectName(QString::fromLatin1(nombre));
        a->setEnabled(activa);
    };
    agrega("mnuIgualarAccesos", QStringLiteral("Igualar accesos a…"), m_permits.perfiles && fila,
           [this] { igualaAccesos(); });
    agrega("mnuAsignarPerfil", QStringLiteral("Asignar perfil…"), m_permits.perfiles && fila,
           [this] { accionMasiva(A::AssignProfile); });
    agrega("mnuQuitarPerfil", QStringLiteral("Quitar perfil…"), m_permits.perfiles && fila,
           [this] { accionMasiva(A::RemoveProfile); });
    menu->addSeparator();
    agrega("mnuDesactivar", QStringLiteral("Desactivar"), fila, [this] { accionMasiva(A::Deactivate); });
    agrega("mnuReactivar", QStringLiteral("Reactivar"), fila, [this] { accionMasiva(A::Activate); });
    agrega("mnuDesbloquear", QStringLiteral("Desbloquear"), fila, [this] { accionMasiva(A::Unlock); });
    menu->addSeparator();
    menu->addAction(mnuImportarUsuarios);
}

// Names of every selected row, not only the current one; for example, rows 2 and 5 selected give
// their column 1 values, trimmed.
QStringList TUsuarios::usuariosSeleccionados() const
{
    QStringList usuarios;
    for (int row : arrayEmpleados->selectedRows())
        usuarios << arrayEmpleados->array().at(row, 1).toString().trimmed();
    return usuarios;
}

// Uses the current row only. After a change the list is reloaded and the same user selected again,
// since recarga moves to the first row.
void TUsuarios::igualaAccesos()
{
    if (arrayEmpleados->currentRow() == 0)
        return;
    const QString usuario = usuarioActual();
    if (!AccionesMasivas::igualaAccesos(this, *objUsuario, usuario))
        return;
    recarga();
    seleccionaUsuario(usuario);
}

// Acts on all selected users, but requires a current row; the list is reloaded only when
// AccionesMasivas reports success.
void TUsuarios::accionMasiva(BulkUserActions::Action accion)
{
    if (arrayEmpleados->currentRow() == 0)
        return;
    if (AccionesMasivas::aplica(this, *objUsuario, accion, usuariosSeleccionados()))
        recarga();
}

// Does nothing without a current user, so the grid and label keep the previous user's profiles.
// The name is quoted into the stored procedure call.
void TUsuarios::CargaPerfiles()
{
    const QString usuario = usuarioActual();
    if (arrayEmpleados->currentRow() == 0 || usuario.isEmpty())
        return;
    arrayPerfiles->SetArray(Query::rows(
        shared(), QStringLiteral(" exec usuariosPerfilesAsignadosAUsuarios ") + Sql::quote(usuario)));
    lblPerfilAsignadoA->setText(QStringLiteral("Perfil asignado a: ") + usuario);
    lblPerfilAsignadoA->fitWidth();
    actualizaAcciones();
}

// Each permit is an option of the "US" system checked against the session's user: B1 to B4 govern
// new, modify, delete and profiles; R1 governs reports; C1 governs configuration.
void TUsuarios::Permisos()
{
    auto tiene = [this](const char* funcion, const char* opcion) {
        return objUsuario->TienePermiso(QStringLiteral("US"), QString::fromLatin1(funcion),
                                        QString::fromLatin1(opcion));
    };
    m_permits.nuevo = tiene("B", "B1");
    m_permits.modificar = tiene("B", "B2");
    m_permits.eliminar = tiene("B", "B3");
    m_permits.perfiles = tiene("B", "B4");
    m_permits.reportes = tiene("R", "R1");
    m_permits.configurar = tiene("C", "C1");
    actualizaAcciones();
}

// Single place that enables the actions. Activar, Desactivar and Desbloquear need only a current
// row; visibility is set separately in arrEmpleadosChange. Import needs either the new or modify
// permit.
void TUsuarios::actualizaAcciones()
{
    const bool fila = arrayEmpleados->currentRow() > 0;
    btnAgregarUsuario->setEnabled(m_permits.nuevo);
    mnuImportarUsuarios->setEnabled(m_permits.nuevo || m_permits.modificar);
    btnModificarUsuario->setEnabled(m_permits.modificar && fila);
    btnEliminarUsuario->setEnabled(m_permits.eliminar && fila);
    btnActivarUsuario->setEnabled(fila);
    btnDesactivar->setEnabled(fila);
    btnDesbloquea->setEnabled(fila);
    btnAgregarP->setEnabled(m_permits.perfiles && fila);
    btnElimiarPerfil->setEnabled(m_permits.perfiles && fila && arrayPerfiles->currentRow() > 0);
    btnReportes->setEnabled(m_permits.reportes);
    btnConfiguracion->setEnabled(m_permits.configurar);
}

// A separate object for the user being acted on, so the session's object keeps its identity for
// the audit rows it signs.
std::unique_ptr<clsUsuario> TUsuarios::usuarioObjetivo(const QString& nombre) const
{
    auto usuario = std::make_unique<clsUsuario>(shared);
    usuario->SetUsuario(nombre);
    return usuario;
}

// Reloads after the window closes, whatever it did.
void TUsuarios::importarUsuarios()
{
    TImportarUsuarios importacion(this);
    importacion.objUsuario = objUsuario;
    WindowOpener::openModal(importacion);
    recarga();
}

// Reloads after the detail window closes, whether or not a user was saved.
void TUsuarios::btnAgregarUsuarioClick()
{
    TUsuarioDetalle detalle(this);
    detalle.oCnx = oCnx;
    detalle.objUsuario = objUsuario;
    detalle.tipo = QStringLiteral("Nuevo");
    detalle.IdUsuario = QString();
    WindowOpener::openModal(detalle);
    recarga();
}

// The detail window gets the raw column 1 value as the user to edit, untrimmed.
void TUsuarios::btnModificarUsuarioClick()
{
    if (arrayEmpleados->currentRow() == 0)
        return;
    TUsuarioDetalle detalle(this);
    detalle.oCnx = oCnx;
    detalle.objUsuario = objUsuario;
    detalle.tipo = QStringLiteral("Modificar");
    detalle.IdUsuario = arrayEmpleados->GetValue(1).toString();
    WindowOpener::openModal(detalle);
    recarga();
}

// Asks first, then refuses the administrator by name, comparing trimmed and upper-cased. The list
// is reloaded either way; the success message and audit row come only when the data source reports
// no error after Borrar.
void TUsuarios::btnEliminarUsuarioClick()
{
    if (arrayEmpleados->currentRow() == 0)
        return;
    if (!MessageBox::noYes(QStringLiteral("¿Seguro que desea eliminar el usuario?")))
        return;
    const QString usuario = arrayEmpleados->GetValue(1).toString();
    if (usuario.trimmed().toUpper() == QLatin1String("ADMINISTRADOR")) {
        MessageBox::information(QStringLiteral("El usuario ADMINISTRADOR no puede ser borrado."));
        return;
    }
    // The deleted user is the target; the session's object stays the administrator's, who signs the row.
    usuarioObjetivo(usuario)->Borrar();
    const bool borrado = shared() && !shared()->lastError().isSet();
    recarga();
    if (!borrado)
        return; // the failure has been shown; nothing was deleted, so nothing is recorded
    MessageBox::information(QStringLiteral("Datos Eliminados"));
    objUsuario->Bitacora(QStringLiteral("B"), QStringLiteral("B3"), usuario.trimmed());
}

// Shared by activate, deactivate and unlock: %1 in the question becomes the current user, and the
// list is reloaded only after a successful change.
void TUsuarios::cambiaEstado(const QString& pregunta, UserAdmin::Change cambio, const QString& hecho)
{
    if (arrayEmpleados->currentRow() == 0)
        return;
    const QString usuario = usuarioActual();
    if (!MessageBox::yesNo(pregunta.arg(usuario)))
        return;
    if (!administra().change(cambio, usuario)) {
        MessageBox::information(QStringLiteral("El cambio no pudo realizarse"));
        return;
    }
    MessageBox::information(hecho);
    recarga();
}

void TUsuarios::btnDesactivarClick()
{
    cambiaEstado(QStringLiteral(" \rSeguro que desea desactivar al usuario '%1'"),
                 UserAdmin::Change::Deactivate, QStringLiteral("Usuario Desactivado"));
}

void TUsuarios::btnActivarUsuarioClick()
{
    cambiaEstado(QStringLiteral("\r¿Seguro que desea activar al usuario: '%1'?"), UserAdmin::Change::Activate,
                 QStringLiteral("Usuario Activado"));
}

void TUsuarios::btnDesbloqueaClick()
{
    cambiaEstado(
        QStringLiteral("El usuario fue bloqueado por llegar al límite de intentos fallidos de registro.\r"
                       "¿Seguro que desea desbloquear al usuario '%1'?"),
        UserAdmin::Change::Unlock, QStringLiteral("Usuario Desbloqueado"));
}

void TUsuarios::btnVerificarTiempoClick()
{
    recarga();
}

void TUsuarios::ptActivosChange()
{
    recarga();
}

void TUsuarios::ptInactivosChange()
{
    recarga();
}

// Opens the profile picker for the current user and reloads only the profile grid afterwards, so
// the users list and its current row stay.
void TUsuarios::btnAgregarClick()
{
    if (arrayEmpleados->currentRow() == 0)
        return;
    TBusPerfiles picker(this);
    picker.ocnx = oCnx;
    picker.objUsuario = objUsuario;
    picker.vId = arrayEmpleados->GetValue(1).toString();
    WindowOpener::openModal(picker);
    CargaPerfiles();
}

void TUsuarios::btnElimiarPerfilClick()
{
    EliminaPerfil();
}

// Needs a current user and a current profile. The profile id is read from column 2 and the
// description from column 3, both before the call, because the grid is reloaded afterwards.
void TUsuarios::EliminaPerfil()
{
    if (arrayEmpleados->currentRow() == 0 || arrayPerfiles->currentRow() == 0)
        return;
    if (!MessageBox::yesNo(QStringLiteral("Seguro que desea eliminar el perfil")))
        return;
    const QString usuario = usuarioActual();
    const QString nombreMostrado = arrayEmpleados->GetValue(1).toString().toUpper();
    const QString descripcion = arrayPerfiles->GetValue(3).toString().toUpper();
    const qlonglong idPerfil = arrayPerfiles->GetValue(2).toLongLong();
    if (!administra().remove(usuario, idPerfil)) {
        MessageBox::information(QStringLiteral("El perfil ") + descripcion +
                                QStringLiteral(" no pudo ser eliminado. "));
        return;
    }
    MessageBox::information(QStringLiteral("El perfil ") + descripcion +
                            QStringLiteral(" fue eliminado del usuario ") + nombreMostrado);
    // Audit row signed by the session's user, naming the user whose profile was removed.
    objUsuario->Bitacora(QStringLiteral("B"), QStringLiteral("B4"), usuario);
    CargaPerfiles();
}

// Opens a placeholder window for a named feature with the usual connection, session user and id.
void TUsuarios::abrePendiente(const QString& ventana, const QString& vId)
{
    TVentanaPendiente pendiente(ventana, this);
    pendiente.oCnx = oCnx;
    pendiente.objUsuario = objUsuario;
    pendiente.vId = vId;
    WindowOpener::openModal(pendiente);
}

void TUsuarios::BtnPerfilesClick()
{
    abrePerfiles(0);
}

// An id of 0 opens the editor with no profile chosen; the overview passes a real id to open it on
// that profile.
void TUsuarios::abrePerfiles(qlonglong idPerfil)
{
    ScreenLinks::openProfileEditor(this, oCnx, objUsuario, idPerfil);
}

void TUsuarios::btnEmpleadosClick()
{
    TPortalTrabajador portal(this);
    portal.ocnx = oCnx;
    portal.objUsuario = objUsuario;
    WindowOpener::openModal(portal);
}

void TUsuarios::btnConfiguracionClick()
{
    TConfig config(this);
    config.oCnx = oCnx;
    config.objusuario = objUsuario;
    WindowOpener::openModal(config);
}

void TUsuarios::btnBitacoraClick()
{
    TFiltroBitacoraFecha bitacora(this);
    bitacora.ocnx = oCnx;
    bitacora.objusuario = objUsuario;
    WindowOpener::openModal(bitacora);
}

void TUsuarios::btnBitacoraUsuarioClick()
{
    TFiltroBitacoraUsuario bitacora(this);
    bitacora.ocnx = oCnx;
    bitacora.objusuario = objUsuario;
    WindowOpener::openModal(bitacora);
}

void TUsuarios::btnReportesClick()
{
    TReportes reportes(this);
    reportes.oCNX = oCnx;
    reportes.objUsuario = objUsuario;
    WindowOpener::openModal(reportes);
}

// Hands the manual's address to the system's default handler; nothing checks whether it opened.
void TUsuarios::BtnBmp1Click()
{
    QDesktopServices::openUrl(QUrl(manualUrl()));
}

// Same handler as the Archivo menu's Salir entry.
void TUsuarios::btnSalirClick()
{
    close();
}
