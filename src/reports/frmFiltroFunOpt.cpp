/*
 * Configures the shared list-filter window for systems entirely through the Forma values handed to
 * FiltroDeLista. The two public members alias the base's list grid and radio button, and the only
 * behaviour of its own is which report query runs for the value the base passes in.
 */
#include "frmFiltroFunOpt.h"

#include "data/Query.h"
#include "domain/mdlOperacion.h"
#include "ui/ArrayGrid.h"

// The base is constructed before these members, so arraySistema and optSistema copy the m_lista
// and m_porOpcion pointers the base constructor has already set.
TFiltroFunOpt::TFiltroFunOpt(QWidget* parent)
    : FiltroDeLista(
          Forma{
              QStringLiteral("Reporte Función/Opción por Sistema"),
              QStringLiteral("Sistema"),
              QStringLiteral("arraySistema"),
              {GridColumn{QStringLiteral("Sistema"), 134, {}, false, {}},
               GridColumn{QStringLiteral("Nombre"), 230, {}, false, {}}},
              {20, 16, 66, 18},
              QStringLiteral("optSistema"),
              QStringLiteral("Por Sistema"),
              {92, 16, 90, 18},
              QStringLiteral(" Select * from sistema"),
              QString(),
              QStringLiteral("funcionesOpcionesPorSistema.fr3"),
              QStringLiteral("Sistema"),
          },
          parent),
      arraySistema(m_lista), optSistema(m_porOpcion)
{
}

// The base supplies `sistema`; this only maps it to the systems report of mdlOperacion.
std::unique_ptr<Query> TFiltroFunOpt::consulta(mdlOperacion& operacion, const QString& sistema)
{
    return operacion.reporteFuncionesOpcionesPorSistema(sistema);
}
