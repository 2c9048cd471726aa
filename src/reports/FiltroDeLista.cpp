/*
 * Base window for the list-filtered reports. The constructor lays out its controls from a Forma
 * that a subclass supplies, and FormInitialize places the window, opens the window's own
 * connection and fills the grid. Generar turns the user's choice into a key, asks the subclass's
 * consulta for the rows, and prints them with a filter line. FormInitialize must run before
 * cargaLista, because cargaLista dereferences oCnx, which is only created there.
 */
#include "FiltroDeLista.h"

#include "FiltroReporte.h"

#include "data/Query.h"
#include "domain/clsConexion.h"
#include "domain/mdlOperacion.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

FiltroDeLista::FiltroDeLista(const Forma& forma, QWidget* parent)
    : Form(parent), m_sentencia(forma.sentencia), m_claveTodos(forma.claveTodos),
      m_plantilla(forma.plantilla), m_filtro(forma.filtro)
{
    setWindowTitle(forma.titulo);
    setClientSize(496, 333);
    setFormFont(8);
    centre();

    btnGenerar = new ImageButton(this, QStringLiteral("btnGenerar"), QStringLiteral("Generar"),
                                 QStringLiteral("angulo"), {284, 296, 90, 30});
    btnGenerar->setCursorName(QStringLiteral("larrow"));
    btnsalir = new ImageButton(this, QStringLiteral("btnsalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {392, 296, 90, 30});
    btnsalir->setCursorName(QStringLiteral("larrow"));
    grupo = new GroupBox(this, QStringLiteral("grupo"), forma.grupo, {8, 0, 474, 290});
    m_lista = new ArrayGrid(grupo, forma.lista, {8, 44, 462, 246});
    m_lista->setColumns(forma.columnas);
    m_lista->setRecordSelector(true);
    optTodos = new RadioButton(grupo, QStringLiteral("optTodos"), QStringLiteral("Todos"), forma.todos);
    optTodos->setChecked(true);
    m_porOpcion = new RadioButton(grupo, forma.opcion, forma.textoOpcion, forma.porOpcion);

    connect(btnGenerar, &QPushButton::clicked, this, &FiltroDeLista::btnGenerarClick);
    connect(btnsalir, &QPushButton::clicked, this, &FiltroDeLista::btnsalirClick);
}

FiltroDeLista::~FiltroDeLista() = default;

void FiltroDeLista::FormInitialize()
{
    const QPoint p = FiltroReporte::aLaVista(this, 300, 100);
    setPosition(p.x(), p.y());
    // Opens a fresh connection each time the window initialises; listaPropia reads the list
    // through it rather than through the shared source.
    oCnx = std::make_unique<clsConexion>();
    cargaLista();
}

void FiltroDeLista::cargaLista()
{
    m_lista->SetArray(FiltroReporte::listaPropia(*oCnx, m_sentencia));
}

void FiltroDeLista::btnGenerarClick()
{
    // Starts as the key for all entries and is replaced by the chosen row's key only under the
    // "Por" option. When nothing is chosen, claveSeleccionada has already said so and Generar
    // stops.
    QString clave = m_claveTodos;
    if (m_porOpcion->isChecked() && !FiltroReporte::claveSeleccionada(m_lista, &clave))
        return;
    mdlOperacion* op = mdlOperacion::instance();
    // A missing mdlOperacion instance and a report with no rows both end in the same
    // no-information message.
    std::unique_ptr<Query> q = op ? consulta(*op, clave) : nullptr;
    if (!q) {
        MessageBox::stop(FiltroReporte::sinInformacion(), QStringLiteral("Atención!!!"));
        return;
    }
    const bool todos = !m_porOpcion->isChecked();
    FiltroReporte::genera(m_plantilla, *q,
                          FiltroReporte::eleccion(m_filtro, todos, todos ? QString() : clave,
                                                  todos ? QString() : m_lista->GetValue(2).toString()));
}

void FiltroDeLista::btnsalirClick()
{
    close();
}
