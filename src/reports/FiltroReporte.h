#pragma once

#include "core/RowArray.h"

#include <QDate>
#include <QPoint>
#include <QString>
#include <array>

class ArrayGrid;
class clsConexion;
class Query;
class QWidget;

// What the report windows share: their common messages, the lists read through a window's own
// connection, and the hand-over of a query to the report engine.
namespace FiltroReporte {

// The stop box of a report that found no rows.
QString sinInformacion();
// A "Por ..." choice whose list has no current row.
QString seleccioneRegistro();

// Fields 0 and 1 of each record of `statement` run over the window's own connection; one blank row
// when there is none. Empty when the connection could not be opened (its class has said so) or the
// statement failed (shown here).
RowArray listaPropia(clsConexion& conexion, const QString& statement);

// The key (column 1) of the grid's current row into `clave`; false, with the window's message shown,
// when no row is current.
bool claveSeleccionada(const ArrayGrid* grid, QString* clave);

// (left, top), moved only as far as needed for a window of this size to show whole on its screen.
QPoint aLaVista(const QWidget* window, int left, int top);

// The result grid of both audit-log windows: its eleven columns at the window's own widths (the company
// number under `empresaPicture`), record selector, header 36 high, filter bar and sorting.
void rejillaBitacora(ArrayGrid* grid, const std::array<int, 11>& anchos, const QString& empresaPicture);

// Shows the report of `plantilla` over the query's rows, its page naming the filters that chose them
// (the variable [Filtros]; nothing when empty); true when it was shown.
bool genera(const QString& plantilla, Query& query, const QString& filtros = QString());

// The filters as the report prints them: "Del 01/01/2026 al 31/12/2026 · Empresa: Todas".
QString describe(const QStringList& partes);
QString rango(const QDate& de, const QDate& a);
// "Usuario: ANA Ana López" for the entry chosen, "Usuario: Todos" for every entry.
QString eleccion(const QString& etiqueta, bool todos, const QString& clave = QString(),
                 const QString& nombre = QString(), const QString& textoTodos = QStringLiteral("Todos"));

} // namespace FiltroReporte
