/*
 * Lists users, all of them or only the active ones as the upper radio pair chooses, and prints the
 * permission profiles of every user or of the one selected in the grid. The list is filled when
 * the form initializes and again on each click of either list radio, through usuariosListaInicial
 * with the code from tipo(). The lower radio pair, in its own container, decides whether Generar
 * passes "0" or the selected user's key to reportePerfilesDeUsuario; the printed caption names
 * that choice.
 */
#include "frmFiltroUsuarioPermisos.h"

#include "FiltroReporte.h"

#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/mdlOperacion.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

TFiltroUsuarioPermisos::TFiltroUsuarioPermisos(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Permisos por Usuario"));
    setClientSize(734, 329);
    setFormFont(8);
    centre();

    oGroupBox3 =
        new GroupBox(this, QStringLiteral("oGroupBox3"), QStringLiteral("Usuario"), {12, 4, 714, 306});
    optInactivos = new RadioButton(oGroupBox3, QStringLiteral("optInactivos"), QStringLiteral("Ver todos"),
                                   {4, 20, 82, 18});
    optInactivos->setChecked(true);
    optActivos = new RadioButton(oGroupBox3, QStringLiteral("optActivos"), QStringLiteral("Ver solo activos"),
                                 {88, 20, 122, 18});
    arrayUsuario = new ArrayGrid(oGroupBox3, QStringLiteral("arrayUsuario"), {4, 40, 710, 226});
    arrayUsuario->setColumns({
        GridColumn{QStringLiteral("Usuario"), 134, {}, false, {}},
        GridColumn{QStringLiteral("Descripción"), 230, {}, false, {}},
        GridColumn{QStringLiteral("Expiracion"), 83, {}, false, {}},
        GridColumn{QStringLiteral("Email"), 57, {}, true, {}},
        GridColumn{QStringLiteral("Estatus"), 57, {}, true, {}},
        GridColumn{QStringLiteral("Bloqueado"), 57, {}, true, {}},
        GridColumn{QStringLiteral("Activo"), 57, {}, false, {}},
    });
    arrayUsuario->setRecordSelector(true);
    oLabel3 = new Label(oGroupBox3, QStringLiteral("oLabel3"), QStringLiteral("Generar reporte para:"),
                        {248, 280, 102, 14});
    // A second set of radio buttons: its own container keeps it apart from the list's.
    auto* para = new QWidget(oGroupBox3);
    para->setObjectName(QStringLiteral("oParaQuien"));
    para->setGeometry(360, 278, 154, 18);
    optTodos = new RadioButton(para, QStringLiteral("optTodos"), QStringLiteral("Todos"), {0, 0, 58, 18});
    optTodos->setChecked(true);
    optUsuarios =
        new RadioButton(para, QStringLiteral("optUsuarios"), QStringLiteral("Seleccionado"), {60, 0, 94, 18});
    btnGenerar = new ImageButton(oGroupBox3, QStringLiteral("btnGenerar"), QStringLiteral("Generar"),
                                 QStringLiteral("angulo"), {524, 272, 90, 30});
    btnGenerar->setCursorName(QStringLiteral("larrow"));
    btnsalir = new ImageButton(oGroupBox3, QStringLiteral("btnsalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {620, 272, 90, 30});
    btnsalir->setCursorName(QStringLiteral("larrow"));

    // clicked is emitted by user activation, not by setChecked, so the checks made above trigger
    // no load; FormInitialize does the first one.
    connect(optActivos, &QRadioButton::clicked, this, &TFiltroUsuarioPermisos::ptActivosChange);
    connect(optInactivos, &QRadioButton::clicked, this, &TFiltroUsuarioPermisos::ptInactivosChange);
    connect(btnGenerar, &QPushButton::clicked, this, &TFiltroUsuarioPermisos::btnGenerarClick);
    connect(btnsalir, &QPushButton::clicked, this, &TFiltroUsuarioPermisos::btnsalirClick);
}

TFiltroUsuarioPermisos::~TFiltroUsuarioPermisos() = default;

void TFiltroUsuarioPermisos::FormInitialize()
{
    CargaUsuarios(tipo());
}

QString TFiltroUsuarioPermisos::tipo() const
{
    return optInactivos->isChecked() ? QStringLiteral("0") : QStringLiteral("1");
}

void TFiltroUsuarioPermisos::CargaUsuarios(const QString& nTipo)
{
    // The statement is set field by field, then Create runs it because lOpen is set.
    Query q;
    q.oDataSource = AppData::dataSource();
    q.cProcess = QStringLiteral(" GENERAL");
    // The type is appended after the empty first argument: tipo "1" gives " exec
    // usuariosListaInicial '',1".
    q.cSelect = QStringLiteral(" exec usuariosListaInicial '',") + nTipo;
    q.lOpen = true;
    q.Create();
    // With no rows the earlier list stays: switching to "Ver solo activos" when no user is active
    // keeps the full list on screen.
    if (q.RecCount() > 0) {
        arrayUsuario->SetArray(q.GetRows());
        q.Close();
    }
}

void TFiltroUsuarioPermisos::ptActivosChange()
{
    CargaUsuarios(tipo());
}

void TFiltroUsuarioPermisos::ptInactivosChange()
{
    CargaUsuarios(tipo());
}

void TFiltroUsuarioPermisos::btnGenerarClick()
{
    // "0" is what is passed when reporting every user; it is replaced by the grid's key only in
    // "Seleccionado" mode, and when no key can be taken the click ends without printing.
    QString usuario = QStringLiteral("0");
    if (optUsuarios->isChecked() && !FiltroReporte::claveSeleccionada(arrayUsuario, &usuario))
        return;
    mdlOperacion* op = mdlOperacion::instance();
    // A missing mdlOperacion instance or a null query both end in the no-information box.
    std::unique_ptr<Query> q = op ? op->reportePerfilesDeUsuario(usuario) : nullptr;
    if (!q) {
        MessageBox::stop(FiltroReporte::sinInformacion(), QStringLiteral("Aviso"));
        return;
    }
    // The key and the grid's second column (the description) go into the caption only for one
    // chosen user; both are empty strings otherwise. GetValue reads the grid's current row at this
    // moment.
    const bool todos = !optUsuarios->isChecked();
    FiltroReporte::genera(QStringLiteral("permisosPorUsuario.fr3"), *q,
                          FiltroReporte::eleccion(QStringLiteral("Usuario"), todos,
                                                  todos ? QString() : usuario,
                                                  todos ? QString() : arrayUsuario->GetValue(2).toString()));
}

void TFiltroUsuarioPermisos::btnsalirClick()
{
    close();
}
