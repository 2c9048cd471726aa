/*
 * Free helpers shared by the report filter windows: the message texts, reading a two-column list
 * through a window's own connection, taking the chosen row's key, keeping a window on screen,
 * printing a template with a filter line, composing that line, and laying out the audit-log grid.
 * Nothing is kept between calls, and each helper works only on what it is given.
 */
#include "FiltroReporte.h"

#include "core/DisplayText.h"
#include "data/ErrorDisplay.h"
#include "data/Query.h"
#include "data/Recordset.h"
#include "domain/clsConexion.h"
#include "reports/GeneraFastReports.h"
#include "ui/ArrayGrid.h"
#include "ui/MessageBox.h"

#include <QScreen>
#include <QWidget>

namespace FiltroReporte {

QString sinInformacion()
{
    return QStringLiteral("El Reporte no puede ser generado, no se encontró información.");
}

QString seleccioneRegistro()
{
    return QStringLiteral("Seleccione un registro de la lista.");
}

RowArray listaPropia(clsConexion& conexion, const QString& statement)
{
    Connection* cnx = conexion.Conexion();
    if (!cnx) {
        MessageBox::show(conexion.failure());
        return {}; // a blank row would pretend a list
    }
    Recordset rs;
    DbError error;
    if (!rs.Open(statement, cnx, &error)) {
        ErrorDisplay::show(error);
        return {};
    }
    QList<QVariantList> filas;
    // An empty result still gives one row of two empty texts, unlike a failure, which gives no row
    // at all.
    if (rs.Eof()) {
        filas.append({QString(), QString()});
        return RowArray(filas);
    }
    rs.MoveFirst();
    while (!rs.Eof()) {
        // Only the first two fields are kept, key first and name second.
        filas.append({rs.Fields(0), rs.Fields(1)});
        rs.MoveNext();
    }
    return RowArray(filas);
}

bool claveSeleccionada(const ArrayGrid* grid, QString* clave)
{
    // Row 0 counts as nothing chosen; the key is then left untouched and false is returned after
    // the message.
    if (grid->currentRow() == 0) {
        MessageBox::information(seleccioneRegistro());
        return false;
    }
    *clave = grid->GetValue(1).toString();
    return true;
}

QPoint aLaVista(const QWidget* window, int left, int top)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return {left, top};
    // The frame adds a title bar and borders the window does not know before it is shown.
    constexpr int kMarco = 40;
    const QRect area = screen->availableGeometry();
    // Clamps the wanted corner so the window plus half the frame allowance fits on the right and
    // the full allowance fits below. Example: a 496×333 window asked at (300,100) on an area whose
    // right is 799 and bottom 599 gets x = min(300, 799−496−20) = 283 and y = min(100, 599−333−40)
    // = 100.
    const int x = qMax(area.left(), qMin(left, area.right() - window->width() - kMarco / 2));
    const int y = qMax(area.top(), qMin(top, area.bottom() - window->height() - kMarco));
    return {x, y};
}

bool genera(const QString& plantilla, Query& query, const QString& filtros)
{
    QList<ReportVariable> variables;
    // An empty filter text adds no variable, so a describe() of an empty list passes no Filtros
    // variable at all.
    if (!filtros.isEmpty())
        variables.append({QStringLiteral("Reporte"), QStringLiteral("Filtros"), filtros});
    return GeneraFastReports(plantilla, QVariant(), &query, false, variables);
}

QString describe(const QStringList& partes)
{
    return partes.join(QStringLiteral(" · "));
}

QString rango(const QDate& de, const QDate& a)
{
    return QStringLiteral("Del %1 al %2").arg(DisplayText::date(de), DisplayText::date(a));
}

QString eleccion(const QString& etiqueta, bool todos, const QString& clave, const QString& nombre,
                 const QString& textoTodos)
{
    if (todos)
        return QStringLiteral("%1: %2").arg(etiqueta, textoTodos);
    // Example: label "Sistema", key " 01 " and name "Nómina" give "Sistema: 01 Nómina". A name of
    // "01" or a blank name gives "Sistema: 01", and a blank key shows "(vacío)".
    const QString cual = clave.trimmed().isEmpty() ? QStringLiteral("(vacío)") : clave.trimmed();
    const bool sinNombre =
        nombre.trimmed().isEmpty() || nombre.trimmed().compare(cual, Qt::CaseInsensitive) == 0;
    return sinNombre ? QStringLiteral("%1: %2").arg(etiqueta, cual)
                     : QStringLiteral("%1: %2 %3").arg(etiqueta, cual, nombre.trimmed());
}

void rejillaBitacora(ArrayGrid* grid, const std::array<int, 11>& anchos, const QString& empresaPicture)
{
    const QString codigo = QStringLiteral("99999999");
    const QStringList titulos{
        QStringLiteral("Fecha"),          QStringLiteral("Hora"),        QStringLiteral("Función"),
        QStringLiteral("Nombre función"), QStringLiteral("Descripción"), QStringLiteral("Descripción 2"),
        QStringLiteral("Descripción 3"),  QStringLiteral("Codigo"),      QStringLiteral("Usuario"),
        QStringLiteral("Nombre Sistema"), QStringLiteral("Empresa")};
    QList<GridColumn> columnas;
    for (int i = 0; i < titulos.size(); ++i) {
        // Only column 7 (Codigo) and column 10 (Empresa) get a picture. There are eleven titles,
        // matching the size of the widths array, so every index is in range.
        const QString picture = i == 7 ? codigo : i == 10 ? empresaPicture : QString();
        columnas << GridColumn{titulos[i], anchos[static_cast<size_t>(i)], picture, false, {}};
    }
    grid->setColumns(columnas);
    grid->setRecordSelector(true);
    grid->setHeaderHeight(36);
    grid->setFilterBar(true);
    grid->setSortable(true);
}

} // namespace FiltroReporte
