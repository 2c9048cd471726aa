#include "frmFiltroHistUsuario.h"

#include "FiltroReporte.h"

#include "app/clsConexion.h"
#include "data/Query.h"
#include "screens/profiles/mdlOperacion.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

TFiltroHistUsuario::TFiltroHistUsuario(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Historico de Usuario"));
    setClientSize(496, 333);
    setFormFont(8);
    centre();

    btnGenerar = new ImageButton(this, QStringLiteral("btnGenerar"), QStringLiteral("Generar"),
                                 QStringLiteral("angulo"), {284, 296, 90, 30});
    btnGenerar->setCursorName(QStringLiteral("larrow"));
    btnsalir = new ImageButton(this, QStringLiteral("btnsalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {392, 296, 90, 30});
    btnsalir->setCursorName(QStringLiteral("larrow"));
    grupo = new GroupBox(this, QStringLiteral("grupo"), QStringLiteral("Usuario"), {8, 0, 474, 290});
    arrayUsuario = new ArrayGrid(grupo, QStringLiteral("arrayUsuario"), {8, 44, 462, 246});
    arrayUsuario->setColumns({GridColumn{QStringLiteral("Usuario"), 134, {}, false, {}},
                              GridColumn{QStringLiteral("Descripción"), 230, {}, false, {}}});
    arrayUsuario->setRecordSelector(true);
    optTodos = new RadioButton(grupo, QStringLiteral("optTodos"), QStringLiteral("Todos"), {20, 16, 90, 18});
    optTodos->setChecked(true);
    optUsuarios = new RadioButton(grupo, QStringLiteral("optUsuarios"), QStringLiteral("Por Usuario"),
                                  {144, 16, 90, 18});

    connect(btnGenerar, &QPushButton::clicked, this, &TFiltroHistUsuario::btnGenerarClick);
    connect(btnsalir, &QPushButton::clicked, this, &TFiltroHistUsuario::btnsalirClick);
}

TFiltroHistUsuario::~TFiltroHistUsuario() = default;

void TFiltroHistUsuario::FormInitialize()
{
    const QPoint p = FiltroReporte::aLaVista(this, 300, 100);
    setPosition(p.x(), p.y());
    oCnx = std::make_unique<clsConexion>();
    CargaUsuarios();
}

void TFiltroHistUsuario::CargaUsuarios()
{
    arrayUsuario->SetArray(
        FiltroReporte::listaPropia(*oCnx, QStringLiteral(" Select usuario, descripcion  from usuarios")));
}

void TFiltroHistUsuario::btnGenerarClick()
{
    QString usuario = QStringLiteral("0");
    if (optUsuarios->isChecked() && !FiltroReporte::claveSeleccionada(arrayUsuario, &usuario))
        return;
    mdlOperacion* op = mdlOperacion::instance();
    std::unique_ptr<Query> q = op ? op->reporteHistoricoDeUsuario(usuario) : nullptr;
    if (!q) {
        MessageBox::stop(FiltroReporte::sinInformacion(), QStringLiteral("Atención!!!"));
        return;
    }
    FiltroReporte::genera(QStringLiteral("historicoDeUsuario.fr3"), *q);
}

void TFiltroHistUsuario::btnsalirClick()
{
    close();
}
