#include "frmFiltroBitacoraUsuario.h"

#include "FiltroReporte.h"

#include "core/Values.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/mdlOperacion.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/GridLoad.h"
#include "ui/MessageBox.h"

namespace {

// Passed to the query in place of a user, system or function key when that filter is off; filtros
// also compares funcion() against it to word the function line.
const QString kTodos = QStringLiteral("TODOS");

// A picker list with the look of the result grid's header.
void conFiltro(ArrayGrid* grid)
{
    grid->setRecordSelector(true);
    grid->setHeaderHeight(36);
    grid->setFilterBar(true);
}

} // namespace

TFiltroBitacoraUsuario::TFiltroBitacoraUsuario(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Bitácora por Usuario"));
    setClientSize(998, 626);
    setFormFont(8);
    setSizeable(false);
    centre();

    oGroupBox3 =
        new GroupBox(this, QStringLiteral("oGroupBox3"), QStringLiteral("Usuario"), {8, 4, 338, 138});
    optTodos =
        new RadioButton(oGroupBox3, QStringLiteral("optTodos"), QStringLiteral("Todos"), {16, 20, 70, 18});
    optTodos->setChecked(true);
    optUsuario = new RadioButton(oGroupBox3, QStringLiteral("optUsuario"),
                                 QStringLiteral("Por usuario seleccionado"), {96, 20, 206, 18});
    arrayUsuario = new ArrayGrid(oGroupBox3, QStringLiteral("arrayUsuario"), {0, 40, 338, 98});
    arrayUsuario->setColumns({GridColumn{QStringLiteral("Usuario"), 95, {}, false, {}},
                              GridColumn{QStringLiteral("Nombre"), 206, {}, false, {}}});
    conFiltro(arrayUsuario);

    oGroupBox4 =
        new GroupBox(this, QStringLiteral("oGroupBox4"), QStringLiteral("Sistema"), {352, 4, 502, 142});
    optTodosS =
        new RadioButton(oGroupBox4, QStringLiteral("optTodosS"), QStringLiteral("Todos"), {16, 16, 70, 18});
    optTodosS->setChecked(true);
    optSistema = new RadioButton(oGroupBox4, QStringLiteral("optSistema"),
                                 QStringLiteral("Por sistema seleccionado"), {96, 16, 230, 18});
    arraySistema = new ArrayGrid(oGroupBox4, QStringLiteral("arraySistema"), {0, 40, 274, 98});
    arraySistema->setColumns({GridColumn{QStringLiteral("Sistema"), 58, {}, false, {}},
                              GridColumn{QStringLiteral("Nombre"), 176, {}, false, {}}});
    conFiltro(arraySistema);
    grupofuncion = new GroupBox(oGroupBox4, QStringLiteral("grupofuncion"), QStringLiteral("Función"),
                                {276, 36, 222, 90});
    // Enabled only by ptSistemaChange once the system filter is on; while optTodasF is checked,
    // funcion() answers kTodos whatever the combo holds.
    grupofuncion->setEnabled(false);
    optTodasF =
        new RadioButton(grupofuncion, QStringLiteral("optTodasF"), QStringLiteral("Todas"), {20, 20, 90, 18});
    optTodasF->setChecked(true);
    optFuncion = new RadioButton(grupofuncion, QStringLiteral("optFuncion"), QStringLiteral("Por Función"),
                                 {20, 40, 90, 18});
    cmbFuncion = new ComboBox(grupofuncion, QStringLiteral("cmbFuncion"), {20, 60, 198, 21});

    oGroupBox2 = new GroupBox(this, QStringLiteral("oGroupBox2"), QStringLiteral("Rango de busqueda"),
                              {860, 8, 126, 78});
    oLabel2 = new Label(oGroupBox2, QStringLiteral("oLabel2"), QStringLiteral("De"), {9, 27, 15, 14});
    dtpDe = new DatePicker(oGroupBox2, QStringLiteral("dtpDe"), {32, 24, 90, 20});
    oLabel1 = new Label(oGroupBox2, QStringLiteral("oLabel1"), QStringLiteral("A"), {17, 53, 8, 14});
    dtpA = new DatePicker(oGroupBox2, QStringLiteral("dtpA"), {33, 50, 90, 20});

    btnConsultar = new ImageButton(this, QStringLiteral("btnConsultar"), QStringLiteral("Consultar"),
                                   QStringLiteral("buscar2"), {860, 92, 126, 50});
    btnConsultar->setCursorName(QStringLiteral("larrow"));

    arreglo = new ArrayGrid(this, QStringLiteral("arreglo"), {4, 148, 986, 418});
    FiltroReporte::rejillaBitacora(arreglo, {69, 83, 55, 93, 103, 95, 115, 54, 97, 89, 93},
                                   QStringLiteral("999999"));

    btnGenerar = new ImageButton(this, QStringLiteral("btnGenerar"), QStringLiteral("Generar"),
                                 QStringLiteral("impresora"), {772, 568, 102, 50});
    btnGenerar->setCursorName(QStringLiteral("larrow"));
    btnsalir = new ImageButton(this, QStringLiteral("btnsalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {888, 568, 102, 50});
    btnsalir->setCursorName(QStringLiteral("larrow"));

    m_carga = new GridLoad(this, arreglo, btnConsultar, &mdlOperacion::detenerConsulta);
    // The rows from the last query stay on the grid until the first new row comes, so an empty
    // result leaves them in place, unlike the date window's load, which does not set this.
    m_carga->setKeepUntilRows(true);
    // The choices the rows answer stay as they were asked while the rows arrive; choosing a system
    // would also read its functions on the connection the load holds.
    m_carga->setHeld({oGroupBox3, oGroupBox4, oGroupBox2});

    // Either radio button of the pair changes the state of "Por sistema seleccionado".
    connect(optSistema, &QRadioButton::clicked, this, &TFiltroBitacoraUsuario::ptSistemaChange);
    connect(optTodosS, &QRadioButton::clicked, this, &TFiltroBitacoraUsuario::ptSistemaChange);
    // Each change of the current system row rereads its functions, whether or not the system
    // filter is on.
    connect(arraySistema, &ArrayGrid::currentRowChanged, this, &TFiltroBitacoraUsuario::arraySistemaaChange);
    connect(btnConsultar, &QPushButton::clicked, this, &TFiltroBitacoraUsuario::btnConsultarClick);
    connect(btnGenerar, &QPushButton::clicked, this, &TFiltroBitacoraUsuario::btnGenerarClick);
    connect(btnsalir, &QPushButton::clicked, this, &TFiltroBitacoraUsuario::btnsalirClick);
}

TFiltroBitacoraUsuario::~TFiltroBitacoraUsuario() = default;

void TFiltroBitacoraUsuario::FormInitialize()
{
    // Users first, then systems; the function list waits until a system filter is chosen.
    CargaUsuarios();
    CargaSistemas();
}

void TFiltroBitacoraUsuario::CargaUsuarios()
{
    arrayUsuario->SetArray(
        Query::rows(AppData::dataSource(), QStringLiteral(" Select usuario, descripcion from usuarios")));
}

void TFiltroBitacoraUsuario::CargaSistemas()
{
    arraySistema->SetArray(
        Query::rows(AppData::dataSource(), QStringLiteral(" Select sistema, nombre from sistema")));
}

void TFiltroBitacoraUsuario::CargaFuncion()
{
    // The current system's key from column 1 selects the functions, and it goes through
    // Sql::escape before it is placed between the quotes.
    const QString sistema = arraySistema->GetValue(1).toString();
    const RowArray filas = Query::rows(AppData::dataSource(),
                                       QStringLiteral("Select funcion + ' - ' + descripcion from FUNCIONES "
                                                      "WHERE SISTEMA='") +
                                           Sql::escape(sistema) + QLatin1Char('\''));
    QStringList items;
    // RowArray rows and columns are counted from 1, so the loop runs from 1 to count inclusive and
    // takes the single joined column of each row.
    for (int r = 1; r <= filas.count(); ++r)
        items << filas.at(r, 1).toString();
    cmbFuncion->clear();
    cmbFuncion->addItems(items);
    // A fresh list has no item chosen until the user chooses one.
    cmbFuncion->setCurrentIndex(-1);
}

void TFiltroBitacoraUsuario::ptSistemaChange()
{
    // Compared with the state last acted on, so that a click on a radio button that is already
    // chosen does not reread the function list.
    const bool porSistema = optSistema->isChecked();
    if (porSistema == m_porSistema)
        return; // clicked again on the radio already chosen: nothing changed
    m_porSistema = porSistema;
    grupofuncion->setEnabled(porSistema);
    // Only turning the filter on reads the functions for the current system; turning it off just
    // disables the group.
    if (porSistema)
        CargaFuncion();
}

void TFiltroBitacoraUsuario::arraySistemaaChange()
{
    cmbFuncion->clear();
    // Goes back to "Todas" so that no function chosen for the previous system is carried over to
    // the new one.
    optTodasF->setChecked(true);
    CargaFuncion();
}

QString TFiltroBitacoraUsuario::funcion() const
{
    // Three answers: kTodos when "Todas" is checked, an empty string when "Por Función" is checked
    // but no item is chosen, otherwise the code before " - ", so an item "A1 - Altas" gives "A1".
    if (optTodasF->isChecked())
        return kTodos;
    if (cmbFuncion->currentIndex() < 0)
        return QString();
    return cmbFuncion->currentText().section(QStringLiteral(" - "), 0, 0);
}

bool TFiltroBitacoraUsuario::elegidos(QString* usuario, QString* sistema)
{
    *usuario = kTodos;
    *sistema = kTodos;
    // A filter that is off keeps kTodos; a filter that is on writes the selected key over it, and
    // it fails here when claveSeleccionada finds no selected row.
    if (optUsuario->isChecked() && !FiltroReporte::claveSeleccionada(arrayUsuario, usuario))
        return false;
    if (optSistema->isChecked() && !FiltroReporte::claveSeleccionada(arraySistema, sistema))
        return false;
    return true;
}

std::unique_ptr<Query> TFiltroBitacoraUsuario::consulta(bool* consultada)
{
    *consultada = false;
    QString usuario;
    QString sistema;
    if (!elegidos(&usuario, &sistema))
        return nullptr;
    *consultada = true;
    mdlOperacion* op = mdlOperacion::instance();
    if (!op)
        return nullptr;
    return op->BitacoraPorUsuario(usuario, sistema, funcion(), Values::dateYmd(dtpDe->date()),
                                  Values::dateYmd(dtpA->date()));
}

bool TFiltroBitacoraUsuario::cargando() const
{
    return m_carga->isLoading();
}

// The rows go on the grid as they arrive while the window keeps answering: "Consultar" becomes
// "Detener", "Generar" waits for the last row and "Salir" stops the query and closes. The rows shown
// before stay until the first new ones come, so a query that finds nothing leaves them.
void TFiltroBitacoraUsuario::btnConsultarClick()
{
    // A click during a load stops it instead of starting another.
    if (cargando()) {
        m_carga->stop();
        return;
    }
    QString usuario;
    QString sistema;
    if (!elegidos(&usuario, &sistema))
        return;
    mdlOperacion* op = mdlOperacion::instance();
    if (!op)
        return;
    // All filter values are read into locals before the load starts, while the held groups still
    // show what was asked.
    const QString f = funcion();
    const QString de = Values::dateYmd(dtpDe->date());
    const QString a = Values::dateYmd(dtpA->date());
    m_carga->run([&](const RowSink& sink, bool* cancelada) {
        op->BitacoraPorUsuario(usuario, sistema, f, de, a, sink, cancelada);
    });
}

void TFiltroBitacoraUsuario::btnGenerarClick()
{
    // While rows are arriving, the load keeps a call back into this method and deferWhileLoading
    // returns true, so "Generar" waits for the last row.
    if (m_carga->deferWhileLoading([this] { btnGenerarClick(); }))
        return;
    bool consultada = false;
    std::unique_ptr<Query> q = consulta(&consultada);
    if (!consultada)
        return;
    if (!q) {
        MessageBox::stop(FiltroReporte::sinInformacion(), QStringLiteral("Atención!!!"));
        return;
    }
    // The report runs its own query on the same filters, not on the rows already shown on the
    // grid.
    FiltroReporte::genera(QStringLiteral("bitacoraPorUsuarios.fr3"), *q, filtros());
}

QString TFiltroBitacoraUsuario::filtros() const
{
    const bool todosU = !optUsuario->isChecked();
    const bool todosS = !optSistema->isChecked();
    const QString f = funcion();
    // The function line reads "Todas" when that filter is off, "(ninguna elegida)" when "Por
    // Función" has no item chosen, and otherwise the full combo text such as "A1 - Altas".
    QString textoFuncion = QStringLiteral("Todas");
    if (f != kTodos)
        textoFuncion =
            cmbFuncion->currentIndex() < 0 ? QStringLiteral("(ninguna elegida)") : cmbFuncion->currentText();
    // Picker values are read only for filters that are on, and each one takes column 1 as the key
    // and column 2 as the name from the selected row.
    return FiltroReporte::describe(
        {FiltroReporte::rango(dtpDe->date(), dtpA->date()),
         FiltroReporte::eleccion(QStringLiteral("Usuario"), todosU,
                                 todosU ? QString() : arrayUsuario->GetValue(1).toString(),
                                 todosU ? QString() : arrayUsuario->GetValue(2).toString()),
         FiltroReporte::eleccion(QStringLiteral("Sistema"), todosS,
                                 todosS ? QString() : arraySistema->GetValue(1).toString(),
                                 todosS ? QString() : arraySistema->GetValue(2).toString()),
         QStringLiteral("Función: ") + textoFuncion});
}

void TFiltroBitacoraUsuario::btnsalirClick()
{
    close();
}
