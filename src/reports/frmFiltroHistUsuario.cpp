/*
 * Configures the shared list-filter window for users through the Forma values handed to
 * FiltroDeLista, which fill the list from the usuarios table. The two public members alias the
 * base's grid and radio button, and the class itself only chooses the user-history report query.
 */
#include "frmFiltroHistUsuario.h"

#include "data/Query.h"
#include "domain/mdlOperacion.h"
#include "ui/ArrayGrid.h"

// Base construction comes first, so arrayUsuario and optUsuarios copy the pointers the base
// constructor already set in m_lista and m_porOpcion.
TFiltroHistUsuario::TFiltroHistUsuario(QWidget* parent)
    : FiltroDeLista(
          Forma{
              QStringLiteral("Historico de Usuario"),
              QStringLiteral("Usuario"),
              QStringLiteral("arrayUsuario"),
              {GridColumn{QStringLiteral("Usuario"), 134, {}, false, {}},
               GridColumn{QStringLiteral("Descripción"), 230, {}, false, {}}},
              {20, 16, 90, 18},
              QStringLiteral("optUsuarios"),
              QStringLiteral("Por Usuario"),
              {144, 16, 90, 18},
              QStringLiteral(" Select usuario, descripcion  from usuarios"),
              QStringLiteral("0"),
              QStringLiteral("historicoDeUsuario.fr3"),
              QStringLiteral("Usuario"),
          },
          parent),
      arrayUsuario(m_lista), optUsuarios(m_porOpcion)
{
}

// The base decides the value of `usuario`; this only maps it to the history report of
// mdlOperacion.
std::unique_ptr<Query> TFiltroHistUsuario::consulta(mdlOperacion& operacion, const QString& usuario)
{
    return operacion.reporteHistoricoDeUsuario(usuario);
}
