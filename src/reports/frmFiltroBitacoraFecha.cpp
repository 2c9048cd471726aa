/*
 * Lists the audit log for all companies or one chosen company between two dates, first as rows
 * streamed onto a grid and then as a printed report. The constructor lays out the controls and a
 * GridLoad that binds the result grid to the "Cargar" button, and FormInitialize positions the
 * window and fills the company picker. The screen load and the printout both take the company from
 * empresaElegida, so a refused choice stops either one before any query runs. Printing waits for a
 * running load, then runs its own query through consulta and passes it, with the text from
 * filtros, to FiltroReporte::genera.
 */
#include "frmFiltroBitacoraFecha.h"

#include "FiltroReporte.h"

#include "core/Values.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/mdlOperacion.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/GridLoad.h"
#include "ui/MessageBox.h"

TFiltroBitacoraFecha::TFiltroBitacoraFecha(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Bitacora por Fecha"));
    setClientSize(1005, 581);
    setFormFont(8);
    centre();

    oGroupBox3 =
        new GroupBox(this, QStringLiteral("oGroupBox3"), QStringLiteral("Empresa"), {12, 4, 618, 118});
    optTodos =
        new RadioButton(oGroupBox3, QStringLiteral("optTodos"), QStringLiteral("Todas"), {24, 24, 74, 18});
    // Starts on "Todas", so empresaElegida answers 0 (all companies) until the user picks "Por
    // Empresa Seleccionada".
    optTodos->setChecked(true);
    optEmpresa = new RadioButton(oGroupBox3, QStringLiteral("optEmpresa"),
                                 QStringLiteral("Por Empresa Seleccionada"), {24, 48, 154, 26});
    arrayEmpresas = new ArrayGrid(oGroupBox3, QStringLiteral("arrayEmpresas"), {196, 20, 414, 90});
    arrayEmpresas->setColumns(
        {GridColumn{QStringLiteral("Empresa"), 56, QStringLiteral("99999999"), false, {}},
         GridColumn{QStringLiteral("Nombre"), 296, {}, false, {}}});
    arrayEmpresas->setRecordSelector(true);

    oGroupBox2 = new GroupBox(this, QStringLiteral("oGroupBox2"), QStringLiteral("Rango de busqueda"),
                              {636, 4, 154, 118});
    oLabel2 = new Label(oGroupBox2, QStringLiteral("oLabel2"), QStringLiteral("De"), {16, 43, 15, 14});
    dtpDe = new DatePicker(oGroupBox2, QStringLiteral("dtpDe"), {39, 40, 90, 20});
    oLabel1 = new Label(oGroupBox2, QStringLiteral("oLabel1"), QStringLiteral("A"), {23, 71, 8, 14});
    dtpA = new DatePicker(oGroupBox2, QStringLiteral("dtpA"), {39, 68, 90, 20});

    btnCargar = new ImageButton(this, QStringLiteral("btnCargar"), QStringLiteral("Cargar"),
                                QStringLiteral("buscar2"), {792, 72, 122, 50});

    oGroupBox4 = new GroupBox(this, QStringLiteral("oGroupBox4"), QString(), {8, 128, 982, 394});
    arreglo = new ArrayGrid(oGroupBox4, QStringLiteral("arreglo"), {4, 4, 974, 382});
    FiltroReporte::rejillaBitacora(arreglo, {69, 72, 59, 95, 120, 104, 96, 66, 80, 92, 93},
                                   QStringLiteral("99999999"));

    btnGenerar = new ImageButton(this, QStringLiteral("btnGenerar"), QStringLiteral("Imprimir"),
                                 QStringLiteral("impresora"), {768, 524, 106, 46});
    btnGenerar->setCursorName(QStringLiteral("larrow"));
    btnsalir = new ImageButton(this, QStringLiteral("btnsalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {884, 524, 106, 46});
    btnsalir->setCursorName(QStringLiteral("larrow"));

    // btnCargar is handed to the load, which relabels it while rows arrive, and
    // mdlOperacion::detenerConsulta is passed along with it for halting the running query.
    m_carga = new GridLoad(this, arreglo, btnCargar, &mdlOperacion::detenerConsulta);
    // The choices the rows answer stay as they were asked while the rows arrive.
    m_carga->setHeld({oGroupBox3, oGroupBox2});

    connect(btnCargar, &QPushButton::clicked, this, &TFiltroBitacoraFecha::btnCargarClick);
    connect(btnGenerar, &QPushButton::clicked, this, &TFiltroBitacoraFecha::btnGenerarClick);
    connect(btnsalir, &QPushButton::clicked, this, &TFiltroBitacoraFecha::btnsalirClick);
}

TFiltroBitacoraFecha::~TFiltroBitacoraFecha() = default;

void TFiltroBitacoraFecha::FormInitialize()
{
    // Runs after the constructor's centre(), so the place FiltroReporte::aLaVista works out here
    // replaces the centred one.
    const QPoint p = FiltroReporte::aLaVista(this, 300, 100);
    setPosition(p.x(), p.y());
    CargaEmpresas();
}

void TFiltroBitacoraFecha::CargaEmpresas()
{
    // Column 1 holds the company number and column 2 its name, and empresaElegida and filtros read
    // the selected row by those positions.
    arrayEmpresas->SetArray(
        Query::rows(AppData::dataSource(), QStringLiteral(" Select empresa, nombre_empresa  from empresas")));
}

bool TFiltroBitacoraFecha::empresaElegida(qlonglong* empresa)
{
    *empresa = 0;
    // With "Todas" checked the answer is 0, meaning all companies, and no row needs to be
    // selected.
    if (!optEmpresa->isChecked())
        return true;
    QString clave;
    // A company filter with no selected row fails here, and the number is then read again from
    // column 1 of the selected row rather than taken from the key.
    if (!FiltroReporte::claveSeleccionada(arrayEmpresas, &clave))
        return false;
    *empresa = arrayEmpresas->GetValue(1).toLongLong();
    // Example: a selected company 1000000 is above kEmpresaMaxima (999999) and is refused with a
    // message, as is any negative number, while 999999 itself passes.
    if (*empresa > kEmpresaMaxima || *empresa < 0) {
        MessageBox::stop(QStringLiteral("La empresa %1 no puede consultarse: el reporte admite números "
                                        "de empresa de hasta 999999.")
                             .arg(*empresa),
                         QStringLiteral("Atención!!!"));
        return false;
    }
    return true;
}

std::unique_ptr<Query> TFiltroBitacoraFecha::consulta(bool* consultada)
{
    *consultada = false;
    qlonglong empresa = 0;
    if (!empresaElegida(&empresa))
        return nullptr;
    *consultada = true;
    // consultada is already true, so when there is no mdlOperacion instance the null return looks
    // like an empty result and btnGenerarClick reports that there is no information.
    mdlOperacion* op = mdlOperacion::instance();
    if (!op)
        return nullptr;
    return op->BitacoraPorFecha(empresa, Values::dateYmd(dtpDe->date()), Values::dateYmd(dtpA->date()));
}

bool TFiltroBitacoraFecha::cargando() const
{
    return m_carga->isLoading();
}

// The rows go on the grid as they arrive while the window keeps answering: "Cargar" becomes
// "Detener", "Imprimir" waits for the last row and "Salir" stops the load and closes.
void TFiltroBitacoraFecha::btnCargarClick()
{
    // A click during a load stops it instead of starting another.
    if (cargando()) {
        m_carga->stop();
        return;
    }
    qlonglong empresa = 0;
    if (!empresaElegida(&empresa))
        return;
    mdlOperacion* op = mdlOperacion::instance();
    if (!op)
        return;
    const QString de = Values::dateYmd(dtpDe->date());
    const QString a = Values::dateYmd(dtpA->date());
    m_carga->run(
        [&](const RowSink& sink, bool* cancelada) { op->BitacoraPorFecha(empresa, de, a, sink, cancelada); });
}

void TFiltroBitacoraFecha::btnGenerarClick()
{
    // While rows are arriving, the load keeps a call back into this method and deferWhileLoading
    // returns true, so printing waits for the last row.
    if (m_carga->deferWhileLoading([this] { btnGenerarClick(); }))
        return;
    bool consultada = false;
    std::unique_ptr<Query> q = consulta(&consultada);
    if (!consultada)
        return;
    if (!q) {
        MessageBox::stop(QStringLiteral("No existe información para generar el reporte."),
                         QStringLiteral("Atención!!!"));
        return;
    }
    // The report is fed by a fresh query on the same filters, not by the rows already on the grid,
    // and that query is closed once genera returns.
    FiltroReporte::genera(QStringLiteral("bitacoraPorFecha.fr3"), *q, filtros());
    q->Close();
}

QString TFiltroBitacoraFecha::filtros() const
{
    // Picker values are read only when a single company is chosen; for all companies, empty values
    // and "Todas" are passed instead.
    const bool todas = !optEmpresa->isChecked();
    return FiltroReporte::describe(
        {FiltroReporte::rango(dtpDe->date(), dtpA->date()),
         FiltroReporte::eleccion(
             QStringLiteral("Empresa"), todas, todas ? QString() : arrayEmpresas->GetValue(1).toString(),
             todas ? QString() : arrayEmpresas->GetValue(2).toString(), QStringLiteral("Todas"))});
}

void TFiltroBitacoraFecha::btnsalirClick()
{
    close();
}
