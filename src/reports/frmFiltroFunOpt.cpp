#include "frmFiltroFunOpt.h"

#include "FiltroReporte.h"

#include "app/clsConexion.h"
#include "data/Query.h"
#include "screens/profiles/mdlOperacion.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

TFiltroFunOpt::TFiltroFunOpt(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Reporte Función/Opción por Sistema"));
    setClientSize(496, 333);
    setFormFont(8);
    centre();

    btnGenerar = new ImageButton(this, QStringLiteral("btnGenerar"), QStringLiteral("Generar"),
                                 QStringLiteral("angulo"), {284, 296, 90, 30});
    btnGenerar->setCursorName(QStringLiteral("larrow"));
    btnsalir = new ImageButton(this, QStringLiteral("btnsalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {392, 296, 90, 30});
    btnsalir->setCursorName(QStringLiteral("larrow"));
    grupo = new GroupBox(this, QStringLiteral("grupo"), QStringLiteral("Sistema"), {8, 0, 474, 290});
    arraySistema = new ArrayGrid(grupo, QStringLiteral("arraySistema"), {8, 44, 462, 246});
    arraySistema->setColumns({GridColumn{QStringLiteral("Sistema"), 134, {}, false, {}},
                              GridColumn{QStringLiteral("Nombre"), 230, {}, false, {}}});
    arraySistema->setRecordSelector(true);
    optTodos = new RadioButton(grupo, QStringLiteral("optTodos"), QStringLiteral("Todos"), {20, 16, 66, 18});
    optTodos->setChecked(true);
    optSistema =
        new RadioButton(grupo, QStringLiteral("optSistema"), QStringLiteral("Por Sistema"), {92, 16, 90, 18});

    connect(btnGenerar, &QPushButton::clicked, this, &TFiltroFunOpt::btnGenerarClick);
    connect(btnsalir, &QPushButton::clicked, this, &TFiltroFunOpt::btnsalirClick);
}

TFiltroFunOpt::~TFiltroFunOpt() = default;

void TFiltroFunOpt::FormInitialize()
{
    const QPoint p = FiltroReporte::aLaVista(this, 300, 100);
    setPosition(p.x(), p.y());
    oCnx = std::make_unique<clsConexion>();
    CargaSistemas();
}

void TFiltroFunOpt::CargaSistemas()
{
    arraySistema->SetArray(FiltroReporte::listaPropia(*oCnx, QStringLiteral(" Select * from sistema")));
}

void TFiltroFunOpt::btnGenerarClick()
{
    QString sistema;
    if (optSistema->isChecked() && !FiltroReporte::claveSeleccionada(arraySistema, &sistema))
        return;
    mdlOperacion* op = mdlOperacion::instance();
    std::unique_ptr<Query> q = op ? op->reporteFuncionesOpcionesPorSistema(sistema) : nullptr;
    if (!q) {
        MessageBox::stop(FiltroReporte::sinInformacion(), QStringLiteral("Atención!!!"));
        return;
    }
    FiltroReporte::genera(QStringLiteral("funcionesOpcionesPorSistema.fr3"), *q);
}

void TFiltroFunOpt::btnsalirClick()
{
    close();
}
