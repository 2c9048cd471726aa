// The procedures of the profile editor: a profile's header and functions, the company, report and
// cost-centre lists of its tabs, the companies report of a profile, and its deletion.
#include "ProcSupport.h"
#include "SuiteRules.h"

namespace suitedb::proc {

namespace {

void perfilCargaDetalle(ProcContext& ctx)
{
    // The system shows by name, falling back to the profile's code when the sistema table has no
    // row for it.
    ctx.selectResult(QStringLiteral("SELECT p.idPerfil AS idPerfil, p.descripcion AS descripcion,"
                                    " ifnull(s.nombre, p.sistema) AS sistema, p.actualizar AS actualizar,"
                                    " p.sueldo AS sueldo"
                                    " FROM perfiles p LEFT JOIN sistema s ON s.sistema = p.sistema"
                                    " WHERE p.idPerfil = ?"),
                     {ctx.integer(0)});
}

void funcionesLlenar(ProcContext& ctx)
{
    // Descriptions come from the functions of the profile's own system. A granted function missing
    // from that catalogue still appears, with an empty description. DISTINCT and ORDER BY 1 give
    // each code once, sorted.
    ctx.selectResult(
        QStringLiteral("SELECT DISTINCT pf.funcion AS funcion, ifnull(f.descripcion, '') AS descripcion"
                       " FROM perfil_funcion pf JOIN perfiles p ON p.idPerfil = pf.idPerfil"
                       " LEFT JOIN funciones f ON f.sistema = p.sistema AND f.funcion = pf.funcion"
                       " WHERE pf.idPerfil = ? ORDER BY 1"),
        {ctx.integer(0)});
}

// Entries "{number} - {name}": the editor takes the number in front of the first " - ".
void comboEmpresas(ProcContext& ctx)
{
    // Company 3 gives "3 - " followed by its name, or by nothing when the name is null.
    ctx.selectResult(QStringLiteral("SELECT CAST(e.empresa AS TEXT) || ' - ' || ifnull(e.nombre_empresa, '')"
                                    " AS empresa FROM empresas e WHERE e.empresa IS NOT NULL"
                                    " ORDER BY e.empresa"));
}

// Company 0 means every company.
const QString companyFilter = QStringLiteral("(? = 0 OR %1 = ?)");

void reportesTabla(ProcContext& ctx)
{
    const qlonglong empresa = ctx.integer(0);
    // The %1 of companyFilter takes the column name, and the company is bound twice. Company 0
    // keeps every company; company 4 gives (4 = 0 OR r.empresa = 4).
    ctx.selectResult(QStringLiteral("SELECT r.reporte AS reporte, r.empresa AS empresa,"
                                    " ifnull(e.nombre_empresa, '') AS nombre_empresa"
                                    " FROM reportes r LEFT JOIN empresas e ON e.empresa = r.empresa"
                                    " WHERE %1 ORDER BY r.empresa, r.reporte")
                         .arg(companyFilter.arg(QStringLiteral("r.empresa"))),
                     {empresa, empresa});
}

void reportesListadoAnt(ProcContext& ctx)
{
    const qlonglong empresa = ctx.integer(1);
    // The reports granted to the profile in argument 0, filtered by the company in argument 1 the
    // same way reportesTabla filters.
    ctx.selectResult(QStringLiteral("SELECT pr.reporte AS reporte, pr.empresa AS empresa,"
                                    " ifnull(e.nombre_empresa, '') AS nombre_empresa"
                                    " FROM perfil_reporte pr LEFT JOIN empresas e ON e.empresa = pr.empresa"
                                    " WHERE pr.idperfil = ? AND %1 ORDER BY pr.empresa, pr.reporte")
                         .arg(companyFilter.arg(QStringLiteral("pr.empresa"))),
                     {ctx.integer(0), empresa, empresa});
}

// Rows ready for the cost-centre grid: an empty mark first.
void centros(ProcContext& ctx, bool onlyInUse)
{
    const qlonglong empresa = ctx.integer(0);
    // The empty permiso column is the grid's mark. onlyInUse adds enUsoNomina = 'S', so the second
    // registered procedure shows only centres in use.
    ctx.selectResult(QStringLiteral("SELECT '' AS permiso, c.centro AS centro, c.nombre AS nombre,"
                                    " c.empresa AS empresa, ifnull(e.nombre_empresa, '') AS nombre_empresa"
                                    " FROM centros c LEFT JOIN empresas e ON e.empresa = c.empresa"
                                    " WHERE %1%2 ORDER BY c.empresa, c.centro")
                         .arg(companyFilter.arg(QStringLiteral("c.empresa")),
                              onlyInUse ? QStringLiteral(" AND c.enUsoNomina = 'S'") : QString()),
                     {empresa, empresa});
}

void centrosLlenarPerfil(ProcContext& ctx)
{
    const qlonglong empresa = ctx.integer(0);
    // Here the company comes first and the profile second, so ctx.integer(1) is the profile;
    // neither has a default.
    ctx.selectResult(QStringLiteral("SELECT pc.centro AS centro, pc.empresa AS empresa FROM perfil_centro pc"
                                    " WHERE pc.idperfil = ? AND %1 ORDER BY pc.empresa, pc.centro")
                         .arg(companyFilter.arg(QStringLiteral("pc.empresa"))),
                     {ctx.integer(1), empresa, empresa});
}

// The companies of the list, each with the profile it is printed for.
void empresasPorPerfil(ProcContext& ctx)
{
    const qlonglong idPerfil = ctx.integer(0);
    const auto list = rules::parseList(ctx.text(1));
    // An unreadable list fails with 50007 before any query runs.
    if (!list)
        ctx.fail(QStringLiteral("La lista de empresas '%1' no es válida.").arg(ctx.text(1)), 50007);
    // The profile is bound first, then each listed company in order, matching the placeholders. A
    // list of 1 and 3 gives IN (?,?), with the profile, 1 and 3 bound.
    QVariantList binds{idPerfil};
    for (qlonglong n : *list)
        binds << n;
    // The join has no ON: each listed company that exists pairs with the profile, giving one row
    // per company even when the list repeats it. An unknown profile gives no rows rather than an
    // error. An empty list writes IN (NULL), which matches nothing.
    ResultSet rs =
        ctx.select(QStringLiteral("SELECT p.idPerfil AS idPerfil, p.descripcion AS perfil,"
                                  " ifnull(s.nombre, p.sistema) AS sistema, e.empresa AS empresa,"
                                  " e.nombre_empresa AS nombre_empresa,"
                                  " e.registro_patronal AS registro_patronal, e.referencia AS referencia"
                                  " FROM perfiles p JOIN empresas e"
                                  " LEFT JOIN sistema s ON s.sistema = p.sistema"
                                  " WHERE p.idPerfil = ? AND e.empresa IN (%1) ORDER BY e.empresa")
                       .arg(list->isEmpty() ? QStringLiteral("NULL") : placeholders(list->size())),
                   binds);
    ctx.setResult(rs);
}

// A profile held by a user stays: the users would lose their rights without notice.
void eliminarPerfil(ProcContext& ctx)
{
    const qlonglong idPerfil = ctx.integer(0);
    requireProfile(ctx, idPerfil);
    // Existence is checked first (50002). Then any user holding the profile fails the call with
    // 50008, before anything is deleted.
    if (!ctx.scalar(QStringLiteral("SELECT 1 FROM perfil_usuarios WHERE idPerfil = ? LIMIT 1"), {idPerfil})
             .isNull())
        ctx.fail(QStringLiteral("No puede eliminar el perfil porque esta asignado a un usuario."), 50008);
    // Child tables go before perfiles, so no row is left pointing at a deleted profile.
    for (const char* table :
         {"perfil_funcion", "perfil_centro", "perfil_reporte", "perfil_empleados", "perfiles"})
        ctx.exec(QStringLiteral("DELETE FROM %1 WHERE idPerfil = ?").arg(QString::fromLatin1(table)),
                 {idPerfil});
}

} // namespace

void registerProfileProcedures(embedded::ProcedureRegistry& registry)
{
    registry.add({QStringLiteral("usuariosPerfilCargaDetalle"), {integer("@idPerfil")}, perfilCargaDetalle});
    registry.add({QStringLiteral("usuariosFuncionesLlenar"), {integer("@idPerfil")}, funcionesLlenar});
    registry.add({QStringLiteral("usuariosComboEmpresas"), {}, comboEmpresas});
    registry.add({QStringLiteral("usuariosReportesTabla"), {integer("@empresa", 0)}, reportesTabla});
    registry.add({QStringLiteral("usuariosReportesListadoAnt"),
                  {integer("@idPerfil"), integer("@empresa", 0)},
                  reportesListadoAnt});
    // Two procedure names share centros, differing only in the in-use flag.
    registry.add({QStringLiteral("usuariosCentrosLlenar"), {integer("@empresa", 0)}, [](ProcContext& ctx) {
                      centros(ctx, false);
                  }});
    registry.add({QStringLiteral("usuariosCentroCostosListadoPerfilesActivos"),
                  {integer("@empresa", 0)},
                  [](ProcContext& ctx) { centros(ctx, true); }});
    registry.add({QStringLiteral("usuariosCentrosLlenarPerfil"),
                  {integer("@empresa"), integer("@idPerfil")},
                  centrosLlenarPerfil});
    registry.add({QStringLiteral("usuariosEmpresasPorPerfil"),
                  {integer("@idPerfil"), text("@empresas")},
                  empresasPorPerfil});
    registry.add({QStringLiteral("eliminarPerfil"), {integer("@idPerfil")}, eliminarPerfil});
}

} // namespace suitedb::proc
