// The employee portal: which employees a portal profile holds.
#include "ProcSupport.h"
#include "SuiteRules.h"

namespace suitedb::proc {

namespace {

// The shared head of the employee lists; callers append their own WHERE and ORDER BY. The left
// joins keep an employee whose centre or class is not catalogued, showing an empty name. Any
// status other than 'A' reads as Baja.
const QString employeeColumns = QStringLiteral(
    "SELECT e.empresa AS empresa, e.codigo AS codigo, e.nombre AS nombre, e.puesto AS puesto, e.centro AS "
    "centro,"
    " ifnull(c.nombre, '') AS nombreCentro, e.clase AS clase, ifnull(k.nombre, '') AS nombreClase,"
    " CASE WHEN e.estatus = 'A' THEN 'Activo' ELSE 'Baja' END AS estatus, e.email AS email"
    " FROM empleados e LEFT JOIN centros c ON c.empresa = e.empresa AND c.centro = e.centro"
    " LEFT JOIN clases k ON k.clase = e.clase");

// Status "0" every employee, "1" the active ones, "2" those who left; company 0 every company.
void cargaEmpleados(ProcContext& ctx)
{
    // Arguments are the status text, then the company (0 when omitted). Any status but 0, 1 or 2
    // fails the call with 50009.
    const QString status = ctx.text(0).trimmed();
    const qlonglong empresa = ctx.integer(1);
    QString statusFilter;
    if (status == QLatin1String("1"))
        statusFilter = QStringLiteral(" AND e.estatus = 'A'");
    else if (status == QLatin1String("2"))
        statusFilter = QStringLiteral(" AND e.estatus <> 'A'");
    else if (status != QLatin1String("0"))
        ctx.fail(QStringLiteral("El estatus '%1' no es válido: 0 todos, 1 activos, 2 bajas.").arg(status),
                 50009);
    // The company is bound twice: 0 makes the first test true and keeps every company. Company 2
    // with status 1 gives WHERE (2 = 0 OR e.empresa = 2) AND e.estatus = 'A'.
    ctx.selectResult(employeeColumns +
                         QStringLiteral(" WHERE (? = 0 OR e.empresa = ?)%1 ORDER BY e.empresa, e.codigo")
                             .arg(statusFilter),
                     {empresa, empresa});
}

// Lists the employees assigned to the profile in argument 0, with the same company filter;
// employees who left are included.
void empleadosAsignados(ProcContext& ctx)
{
    const qlonglong empresa = ctx.integer(1);
    ctx.selectResult(employeeColumns + QStringLiteral(" JOIN perfil_empleados pe ON pe.empresa = e.empresa"
                                                      " AND pe.codigo = e.codigo"
                                                      " WHERE pe.idPerfil = ? AND (? = 0 OR e.empresa = ?)"
                                                      " ORDER BY e.empresa, e.codigo"),
                     {ctx.integer(0), empresa, empresa});
}

void requirePortalProfile(ProcContext& ctx, qlonglong idPerfil)
{
    // requireProfile fails first when the profile is missing. A profile of another system,
    // compared without regard to case, fails with 50010.
    if (requireProfile(ctx, idPerfil).compare(QLatin1String(rules::portalSystem), Qt::CaseInsensitive) != 0)
        ctx.fail(QStringLiteral("El perfil %1 no es un perfil del Portal del Trabajador.").arg(idPerfil),
                 50010);
}

void asignar(ProcContext& ctx)
{
    const qlonglong idPerfil = ctx.integer(0);
    const qlonglong empresa = ctx.integer(1);
    const qlonglong codigo = ctx.integer(2);
    requirePortalProfile(ctx, idPerfil);
    // Both checks come before the write, so a bad profile or an unknown employee adds nothing.
    // Assigning a pair already held is a no-op through INSERT OR IGNORE.
    if (ctx.scalar(QStringLiteral("SELECT 1 FROM empleados WHERE empresa = ? AND codigo = ?"),
                   {empresa, codigo})
            .isNull())
        ctx.fail(QStringLiteral("El empleado %1 de la empresa %2 no existe.").arg(codigo).arg(empresa),
                 50011);
    ctx.exec(
        QStringLiteral("INSERT OR IGNORE INTO perfil_empleados (idPerfil, empresa, codigo) VALUES (?, ?, ?)"),
        {idPerfil, empresa, codigo});
}

void elimina(ProcContext& ctx)
{
    const qlonglong idPerfil = ctx.integer(0);
    // Only existence is checked here, for a profile of any system; removing a pair that is not
    // assigned changes nothing.
    requireProfile(ctx, idPerfil);
    ctx.exec(QStringLiteral("DELETE FROM perfil_empleados WHERE idPerfil = ? AND empresa = ? AND codigo = ?"),
             {idPerfil, ctx.integer(1), ctx.integer(2)});
}

void eliminaTodo(ProcContext& ctx)
{
    const qlonglong idPerfil = ctx.integer(0);
    requireProfile(ctx, idPerfil);
    ctx.exec(QStringLiteral("DELETE FROM perfil_empleados WHERE idPerfil = ?"), {idPerfil});
}

void insertarTodos(ProcContext& ctx)
{
    const qlonglong idPerfil = ctx.integer(0);
    // Assigns every employee of every company, those who left included; pairs already assigned are
    // kept once.
    requirePortalProfile(ctx, idPerfil);
    ctx.exec(QStringLiteral("INSERT OR IGNORE INTO perfil_empleados (idPerfil, empresa, codigo)"
                            " SELECT ?, empresa, codigo FROM empleados"),
             {idPerfil});
}

} // namespace

// Parameter lists are positional: their order is the order in which the procedures read
// ctx.integer and ctx.text.
void registerPortalProcedures(embedded::ProcedureRegistry& registry)
{
    registry.add({QStringLiteral("usuariosCargaEmpleados"),
                  {text("@estatus"), integer("@empresa", 0)},
                  cargaEmpleados});
    registry.add({QStringLiteral("usuariosEmpleadosAsignadosAPerfil"),
                  {integer("@idPerfil"), integer("@empresa", 0)},
                  empleadosAsignados});
    registry.add({QStringLiteral("AsignarPerfilEmpleado"),
                  {integer("@idPerfil"), integer("@empresa"), integer("@codigo")},
                  asignar});
    registry.add({QStringLiteral("EliminaPerfilEmpleado"),
                  {integer("@idPerfil"), integer("@empresa"), integer("@codigo")},
                  elimina});
    registry.add({QStringLiteral("EliminaTodoPerfilEmpleado"), {integer("@idPerfil")}, eliminaTodo});
    registry.add({QStringLiteral("InsertarEmpleadoTodos"), {integer("@idPerfil")}, insertarTodos});
}

} // namespace suitedb::proc
