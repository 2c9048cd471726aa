// The report data sets: audit log, users, permissions, expirations, systems, workstations and companies.
// No report carries a password, encoded or not.
#include "ProcSupport.h"
#include "SuiteRules.h"

#include "core/StoredSet.h"

#include <QHash>

namespace suitedb::proc {

namespace {

// Eleven columns: date, time, function code and name, three descriptions, code, user, system name, company.
const QString auditColumns = QStringLiteral(
    "SELECT b.fecha AS fecha, b.hora AS hora, b.funcion AS funcion, ifnull(f.descripcion, '') AS "
    "nombreFuncion,"
    " b.descripcion AS descripcion, b.descripcion2 AS descripcion2, b.descripcion3 AS descripcion3,"
    " b.codigo AS codigo, b.usuario AS usuario, ifnull(s.nombre, b.sistema) AS nombreSistema, b.empresa AS "
    "empresa"
    " FROM bitacora b LEFT JOIN funciones f ON f.sistema = b.sistema AND f.funcion = b.funcion"
    " LEFT JOIN sistema s ON s.sistema = b.sistema");

// Both ends of the range are whole days and included.
void auditReport(ProcContext& ctx, const QString& fromText, const QString& toText, QString filters,
                 QVariantList filterBinds)
{
    const QDate from = requireYmd(ctx, fromText, "inicial");
    const QDate to = requireYmd(ctx, toText, "final");
    // The upper bind is the day after `to` and the query compares with `<`, so every time on the
    // last day is included. A range from day D to day D selects fecha >= D and < D+1, which is one
    // whole day. Both bounds go through rules::dateText, so they are in the same stored form as
    // the fecha column.
    QVariantList binds{rules::dateText(from), rules::dateText(to.addDays(1))};
    // The caller's filter binds go after the two date binds because the filter text is placed
    // after the two date placeholders in the WHERE clause. The binds must stay in placeholder
    // order.
    binds << filterBinds;
    // The rows come back ordered by date and then by time of day. The callback passes column 0,
    // fecha, through columnToDate.
    ctx.selectResult(
        auditColumns +
            QStringLiteral(" WHERE b.fecha >= ? AND b.fecha < ?%1 ORDER BY b.fecha, b.hora").arg(filters),
        binds, [](RowStore& rows) { columnToDate(rows, 0); });
}

// Arguments 0 to 2 are the user, system and function filters, and arguments 3 and 4 are the range.
// For example, user "JPEREZ", system a value isTodos accepts and function "F1" give filters " AND
// b.usuario = ? AND b.funcion = ?" with binds {"JPEREZ", "F1"}.
void bitacoraPorUsuario(ProcContext& ctx)
{
    QString filters;
    QVariantList binds;
    // This table maps each argument index to the audit column it filters. Its order sets the order
    // in which conditions and binds are added, and the two must match.
    const struct
    {
        int arg;
        const char* column;
    } fields[] = {{0, "b.usuario"}, {1, "b.sistema"}, {2, "b.funcion"}};
    for (const auto& field : fields) {
        const QString value = ctx.text(field.arg);
        // A value that isTodos accepts adds neither a condition nor a bind, so that field is not
        // filtered.
        if (isTodos(value))
            continue;
        // The column name comes only from the fixed table above. The caller's value goes in as a
        // bind, never as text in the statement.
        filters += QStringLiteral(" AND %1 = ?").arg(QString::fromLatin1(field.column));
        // The bound value is trimmed, but isTodos was given the untrimmed text.
        binds << value.trimmed();
    }
    auditReport(ctx, ctx.text(3), ctx.text(4), filters, binds);
}

void bitacoraPorFecha(ProcContext& ctx)
{
    const qlonglong empresa = ctx.integer(0);
    // Company 0 means every company, so no condition is added. Any other number is bound as an
    // integer against b.empresa.
    if (empresa == 0)
        return auditReport(ctx, ctx.text(1), ctx.text(2), QString(), {});
    auditReport(ctx, ctx.text(1), ctx.text(2), QStringLiteral(" AND b.empresa = ?"), {empresa});
}

// "0" means every user.
bool everyUser(const QString& value)
{
    // The value is trimmed first, so " 0 " also selects every user. "0" is also the default
    // registered for @usuario.
    return value.trimmed() == QLatin1String("0");
}

// One row per option a user holds through each of its profiles; a profile without options still shows.
void perfilesDeUsuario(ProcContext& ctx)
{
    const QString user = ctx.text(0);
    // For every user there is neither a WHERE nor a bind. Otherwise one bind matches the single
    // placeholder.
    const bool all = everyUser(user);
    // The ORDER BY positions 3, 6 and 8 are the sistema, funcion and opcion output columns. The
    // LEFT JOINs plus ifnull turn a profile with no options into one row with empty funcion and
    // opcion.
    ctx.selectResult(
        QStringLiteral(
            "SELECT u.usuario AS usuario, u.descripcion AS nombre, ifnull(s.nombre, p.sistema) AS sistema,"
            " p.idPerfil AS idPerfil, p.descripcion AS perfil, ifnull(pf.funcion, '') AS funcion,"
            " ifnull(f.descripcion, '') AS nombreFuncion, ifnull(pf.opcion, '') AS opcion,"
            " ifnull(o.Descripcion, '') AS nombreOpcion"
            " FROM perfil_usuarios pu JOIN usuarios u ON u.usuario = pu.usuario"
            " JOIN perfiles p ON p.idPerfil = pu.idPerfil"
            " LEFT JOIN sistema s ON s.sistema = p.sistema"
            " LEFT JOIN perfil_funcion pf ON pf.idPerfil = p.idPerfil"
            " LEFT JOIN funciones f ON f.sistema = p.sistema AND f.funcion = pf.funcion"
            " LEFT JOIN opciones o ON o.sistema = p.sistema AND o.funcion = pf.funcion"
            " AND o.opcion = pf.opcion"
            "%1 ORDER BY u.usuario, 3, p.idPerfil, 6, 8")
            .arg(all ? QString() : QStringLiteral(" WHERE pu.usuario = ?")),
        all ? QVariantList{} : QVariantList{user});
}

// The password changes, numbered per user from the oldest.
void historicoDeUsuarios(ProcContext& ctx)
{
    const QString user = ctx.text(0);
    const bool all = everyUser(user);
    // ROW_NUMBER restarts for each user and counts by fch_modifico ascending, so change 1 is the
    // oldest. The LEFT JOIN keeps history rows whose user is no longer in usuarios, with an empty
    // nombre. Column 3 is converted to a date-time.
    ctx.selectResult(
        QStringLiteral("SELECT h.usuario AS usuario, ifnull(u.descripcion, '') AS nombre,"
                       " ROW_NUMBER() OVER (PARTITION BY h.usuario ORDER BY h.fch_modifico) AS cambio,"
                       " h.fch_modifico AS fechaCambio"
                       " FROM hpwd h LEFT JOIN usuarios u ON u.usuario = h.usuario"
                       "%1 ORDER BY h.usuario, h.fch_modifico")
            .arg(all ? QString() : QStringLiteral(" WHERE h.usuario = ?")),
        all ? QVariantList{} : QVariantList{user}, [](RowStore& rows) { columnToDateTime(rows, 3); });
}

void usuarioExpiracion(ProcContext& ctx)
{
    const QDate today = ctx.now().date();
    // diasAviso is the warning window in days. When the policy table is empty, Policy::read gives
    // 0, which turns off "Por expirar".
    const int warning = rules::Policy::read(ctx).diasAviso;
    ResultSet rs =
        ctx.select(QStringLiteral("SELECT usuario, descripcion AS nombre, email, expiracion, activo"
                                  " FROM usuarios ORDER BY expiracion IS NULL, expiracion, usuario"));
    // The five selected columns are renamed to six. Column 4, activo, is overwritten with the days
    // left, and estado is appended by the transform below.
    rs.columns =
        QStringList{QStringLiteral("usuario"),    QStringLiteral("nombre"),        QStringLiteral("email"),
                    QStringLiteral("expiracion"), QStringLiteral("diasRestantes"), QStringLiteral("estado")};
    // Column 3 is converted before the transform so that row[3].toDate() reads a date.
    columnToDate(rs, 3);
    rs.rows.transformRows([&](QVariantList& row) {
        const QDate expires = row[3].toDate();
        // activo must be read before row[4] is overwritten with the day count further down.
        const bool active = row[4].toLongLong() != 0;
        QVariant days;
        QString state;
        if (expires.isValid()) {
            // Here is a worked case: expiration 5 days ahead with diasAviso 7 gives left 5 <= 7,
            // so "Por expirar". An expiration of today gives left 0, which is still not
            // "Expirado". Yesterday gives -1, which is "Expirado".
            const qint64 left = today.daysTo(expires);
            days = qlonglong(left);
            state = left < 0                           ? QStringLiteral("Expirado")
                    : (warning > 0 && left <= warning) ? QStringLiteral("Por expirar")
                                                       : QStringLiteral("Vigente");
        } else {
            // With no expiration, the days column stays a null QVariant.
            state = QStringLiteral("Sin expiración");
        }
        if (!active)
            state = QStringLiteral("Desactivado");
        row[4] = days;
        row.append(state);
    });
    ctx.setResult(rs);
}

// The empty text means every system.
void funcionesOpcionesPorSistema(ProcContext& ctx)
{
    // The argument is trimmed, so blanks alone also mean every system. The inner JOIN leaves out
    // systems with no functions. The LEFT JOIN keeps functions with no options, giving an empty
    // opcion.
    const QString system = ctx.text(0).trimmed();
    ctx.selectResult(
        QStringLiteral("SELECT s.sistema AS sistema, s.nombre AS nombreSistema, f.funcion AS funcion,"
                       " f.descripcion AS nombreFuncion, ifnull(o.opcion, '') AS opcion,"
                       " ifnull(o.Descripcion, '') AS nombreOpcion"
                       " FROM sistema s JOIN funciones f ON f.sistema = s.sistema"
                       " LEFT JOIN opciones o ON o.sistema = f.sistema AND o.funcion = f.funcion"
                       "%1 ORDER BY s.sistema, f.funcion, o.opcion")
            .arg(system.isEmpty() ? QString() : QStringLiteral(" WHERE s.sistema = ?")),
        system.isEmpty() ? QVariantList{} : QVariantList{system});
}

// One row per user, workstation and system: how often and between which dates.
void reporteEquipos(ProcContext& ctx)
{
    // There is one group per user, workstation, IP address and system. MIN and MAX of fecha give
    // the first and last log-ins and COUNT gives how many there were. ORDER BY 5 is the system
    // name. The LEFT JOINs keep rows of users or systems no longer listed.
    ctx.selectResult(
        QStringLiteral(
            "SELECT r.usuario AS usuario, ifnull(u.descripcion, '') AS nombre, r.equipo AS equipo,"
            " r.direccionIP AS direccionIP, ifnull(s.nombre, r.sistema) AS sistema, MIN(r.fecha) AS "
            "primerRegistro,"
            " MAX(r.fecha) AS ultimoRegistro, COUNT(*) AS registros"
            " FROM registro_equipos r LEFT JOIN usuarios u ON u.usuario = r.usuario"
            " LEFT JOIN sistema s ON s.sistema = r.sistema"
            " GROUP BY r.usuario, r.equipo, r.direccionIP, r.sistema ORDER BY r.usuario, r.equipo, 5"),
        {}, [](RowStore& rows) {
            // Columns 5 and 6, the first and last log-in, become date-times.
            columnToDateTime(rows, 5);
            columnToDateTime(rows, 6);
        });
}

// The companies each user reaches through its profiles; the empty text means every user.
void empresasPorUsuario(ProcContext& ctx)
{
    const QString user = ctx.text(0).trimmed();
    // Company number maps to name, from empresas rows that have a number. A profile's company
    // missing from this map yields no row.
    QHash<qlonglong, QString> companies;
    for (const QVariantList& row :
         ctx.select(QStringLiteral("SELECT empresa, nombre_empresa FROM empresas WHERE empresa IS NOT NULL"))
             .rows)
        companies.insert(row[0].toLongLong(), row[1].toString());

    // This query returns one row per profile the user holds. Column 5 is the profile's empresas
    // text, which is expanded into companies below.
    const ResultSet held = ctx.select(
        QStringLiteral(
            "SELECT u.usuario, u.descripcion, ifnull(s.nombre, p.sistema), p.idPerfil, p.descripcion,"
            " p.empresas"
            " FROM perfil_usuarios pu JOIN usuarios u ON u.usuario = pu.usuario"
            " JOIN perfiles p ON p.idPerfil = pu.idPerfil LEFT JOIN sistema s ON s.sistema = p.sistema"
            "%1 ORDER BY u.usuario, 3, p.idPerfil")
            .arg(user.isEmpty() ? QString() : QStringLiteral(" WHERE pu.usuario = ?")),
        user.isEmpty() ? QVariantList{} : QVariantList{user});

    ResultSet rs;
    rs.columns =
        QStringList{QStringLiteral("usuario"),       QStringLiteral("nombre"), QStringLiteral("sistema"),
                    QStringLiteral("idPerfil"),      QStringLiteral("perfil"), QStringLiteral("empresa"),
                    QStringLiteral("nombre_empresa")};
    for (const QVariantList& row : held.rows) {
        // Each profile's members are sorted so that its companies come out in ascending number. A
        // company reached through two profiles appears once for each profile.
        QList<qlonglong> members = StoredSet::parse(row[5].toString());
        std::sort(members.begin(), members.end());
        for (qlonglong company : members) {
            const auto it = companies.constFind(company);
            // Numbers listed in a profile but absent from empresas are skipped.
            if (it == companies.constEnd())
                continue;
            rs.rows.append({row[0], row[1], row[2], row[3], row[4], company, *it});
        }
    }
    ctx.setResult(rs);
}

} // namespace

// The argument order in each list is the index that ctx.text and ctx.integer read. For example,
// @fechaDe of reporteBitacoraPorUsuario is argument 3. The defaults "0" and the empty text are the
// values that mean every user or system.
void registerReportProcedures(embedded::ProcedureRegistry& registry)
{
    registry.add({QStringLiteral("reporteBitacoraPorUsuario"),
                  {text("@usuario"), text("@sistema"), text("@funcion"), text("@fechaDe"), text("@fechaA")},
                  bitacoraPorUsuario});
    registry.add({QStringLiteral("reporteBitacoraPorFecha"),
                  {integer("@empresa"), text("@fechaDe"), text("@fechaA")},
                  bitacoraPorFecha});
    registry.add({QStringLiteral("reportePerfilesDeUsuario"),
                  {text("@usuario", QStringLiteral("0"))},
                  perfilesDeUsuario});
    registry.add({QStringLiteral("reporteHistoricoDeUsuarios"),
                  {text("@usuario", QStringLiteral("0"))},
                  historicoDeUsuarios});
    registry.add({QStringLiteral("reporteUsuarioExpiracion"), {}, usuarioExpiracion});
    registry.add({QStringLiteral("reporteFuncionesOpcionesPorSistema"),
                  {text("@sistema", QString())},
                  funcionesOpcionesPorSistema});
    registry.add({QStringLiteral("usuariosReporteEquipos"), {}, reporteEquipos});
    registry.add({QStringLiteral("usuariosEmpresasPorUsuarioReporte"),
                  {text("@usuario", QString())},
                  empresasPorUsuario});
}

} // namespace suitedb::proc
