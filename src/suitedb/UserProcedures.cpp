// The procedures of the users window and of the user record: the list, details, state changes and
// deletion.
#include "ProcSupport.h"
#include "SuiteRules.h"

namespace suitedb::proc {

namespace {

// This is today in the stored DATE form, so it can be compared as text with expiracion and written
// to fechaCambio.
QString todayText(ProcContext& ctx)
{
    return rules::dateText(ctx.now().date());
}

void revisaBloqueos(ProcContext& ctx)
{
    // tiempoDeBloqueo is the lock length in minutes. Each locked user whose lock lockIsOver judges
    // ended at the current time is unlocked through unlockUser.
    const int minutes = rules::Policy::read(ctx).tiempoDeBloqueo;
    const ResultSet locked = ctx.select(
        QStringLiteral("SELECT usuario, horaDeBloqueo FROM usuarios WHERE bloqueadoPorIntentos = ?"),
        {QString::fromLatin1(rules::lockedMark)});
    const QDateTime now = ctx.now();
    for (const QVariantList& row : locked.rows)
        if (lockIsOver(row[1].toString(), minutes, now))
            unlockUser(ctx, row[0].toString());
}

// Column 5 is the reason of the last change, replaced by "Desactivado" or "Expirado" for inactive users;
// column 7 says whether the user may log in as far as state and validity go.
void listaInicial(ProcContext& ctx)
{
    const QString prefix = ctx.text(0).trimmed();
    // Kind 0 lists every user and kind 1 only the active ones. Any other kind is reported with
    // code 50004.
    const qlonglong kind = ctx.integer(1);
    if (kind != 0 && kind != 1)
        ctx.fail(QStringLiteral("El tipo de lista %1 no es válido: 0 todos los usuarios, 1 los activos.")
                     .arg(kind),
                 50004);
    const QString today = todayText(ctx);
    const QString active = QStringLiteral("(u.activo <> 0 AND (u.expiracion IS NULL OR u.expiracion >= ?))");
    // The first bind is for "expiracion < ?" in estatus and the second is for the active condition
    // placed in the activo column. An expiration dated today still counts as active, because the
    // condition uses >=.
    QVariantList binds{today, today};
    QString sql = QStringLiteral(
                      "SELECT u.usuario AS usuario, u.descripcion AS descripcion, u.expiracion AS expiracion,"
                      " u.email AS email,"
                      " CASE WHEN u.activo = 0 THEN 'Desactivado'"
                      "      WHEN u.expiracion < ? THEN 'Expirado'"
                      "      ELSE ifnull(u.motivoCambio, '') END AS estatus,"
                      " CASE WHEN u.bloqueadoPorIntentos = '1' THEN 'Si' ELSE 'No' END AS bloqueado,"
                      " CASE WHEN %1 THEN 'Si' ELSE 'No' END AS activo"
                      " FROM usuarios u")
                      .arg(active);
    if (kind == 1) {
        sql += QStringLiteral(" WHERE ") + active;
        // For kind 1 the same active condition appears a second time, in the WHERE, so it needs a
        // third today bind.
        binds << today;
    }
    sql += QStringLiteral(" ORDER BY u.usuario");
    // The filter keeps the names as the program compares them (any letter's case), batch by batch,
    // so the list goes out as it is read.
    if (prefix.isEmpty())
        return ctx.selectResult(sql, binds);
    ctx.selectResult(sql, binds, [&prefix](RowStore& rows) {
        rows.removeIf([&prefix](const QVariantList& row) {
            // For example, prefix "ju" keeps JUAN and julia.
            return !row[0].toString().startsWith(prefix, Qt::CaseInsensitive);
        });
    });
}

void perfilesAsignados(ProcContext& ctx)
{
    // ORDER BY 1 is the system's name, or its code when sistema has no row for it.
    ctx.selectResult(QStringLiteral("SELECT ifnull(s.nombre, p.sistema) AS sistema, p.idPerfil AS perfil,"
                                    " p.descripcion AS descripcion"
                                    " FROM perfil_usuarios pu JOIN perfiles p ON p.idPerfil = pu.idPerfil"
                                    " LEFT JOIN sistema s ON s.sistema = p.sistema"
                                    " WHERE pu.usuario = ? ORDER BY 1, p.idPerfil"),
                     {ctx.text(0)});
}

void desactivar(ProcContext& ctx)
{
    const QString user = ctx.text(0);
    requireUser(ctx, user);
    // This check runs after requireUser. Because of the trimmed, case-free match, any spelling of
    // the administrator's login is refused with 50005.
    if (rules::isAdministrator(user))
        ctx.fail(QStringLiteral("El usuario ADMINISTRADOR no puede ser desactivado."), 50005);
    // The reason and date of the change are recorded. The list shows "Desactivado" from activo = 0
    // in any case.
    ctx.exec(QStringLiteral("UPDATE usuarios SET activo = 0, motivoCambio = 'Desactivado', fechaCambio = ?"
                            " WHERE usuario = ?"),
             {todayText(ctx), user});
}

// Reactivates; a password already expired gets the policy's validity from today.
void activar(ProcContext& ctx)
{
    const QString user = ctx.text(0);
    requireUser(ctx, user);
    const QDate today = ctx.now().date();
    // The renewed expiration is today plus the policy's validity, or 90 days when dias_vigencia is
    // 0 or the table is empty.
    const QString renewed = rules::dateText(today.addDays(rules::Policy::read(ctx).validityDays()));
    // An expiration of today or later is kept. A null or past one becomes the renewed date. The
    // binds are fechaCambio, the comparison date, the renewed date and the user, in placeholder
    // order.
    ctx.exec(QStringLiteral(
                 "UPDATE usuarios SET activo = 1, motivoCambio = 'Activado', fechaCambio = ?,"
                 " expiracion = CASE WHEN expiracion IS NULL OR expiracion < ? THEN ? ELSE expiracion END"
                 " WHERE usuario = ?"),
             {rules::dateText(today), rules::dateText(today), renewed, user});
}

void desbloquear(ProcContext& ctx)
{
    const QString user = ctx.text(0);
    requireUser(ctx, user);
    unlockUser(ctx, user);
}

// The user with its profiles, password history and pending attempts; the audit log and the workstation
// register keep their rows, they are the record of what happened.
void eliminaUsuario(ProcContext& ctx)
{
    const QString user = ctx.text(0);
    requireUser(ctx, user);
    if (rules::isAdministrator(user))
        ctx.fail(QStringLiteral("El usuario ADMINISTRADOR no puede ser borrado."), 50006);
    // The dependent rows are deleted before the usuarios row, and each delete matches the exact
    // login text.
    ctx.exec(QStringLiteral("DELETE FROM perfil_usuarios WHERE usuario = ?"), {user});
    ctx.exec(QStringLiteral("DELETE FROM hpwd WHERE usuario = ?"), {user});
    ctx.exec(QStringLiteral("DELETE FROM usuariosTemporal WHERE usuario = ?"), {user});
    ctx.exec(QStringLiteral("DELETE FROM usuarios WHERE usuario = ?"), {user});
}

void detalleUsuario(ProcContext& ctx)
{
    // strftime gives dates as YYYYMMDD, and ifnull turns a missing date into an empty text.
    ctx.selectResult(
        QStringLiteral("SELECT usuario, descripcion, password,"
                       " ifnull(strftime('%Y%m%d', expiracion), '') AS expiracion, email,"
                       " ifnull(strftime('%Y%m%d', fechaCambio), '') AS fechaCambio, motivoCambio"
                       " FROM usuarios WHERE usuario = ?"),
        {ctx.text(0)});
}

void reglasCambio(ProcContext& ctx)
{
    // This reads the same first row by rowid that Policy::read uses. The first eight columns keep
    // their NULLs, while the rest default to 0 or the empty text.
    ctx.selectResult(QStringLiteral(
        "SELECT dias_vigencia, longitud_password, rotacion_password, requiere_numeros, dias_aviso, "
        "especiales,"
        " mayusculas, minusculas, ifnull(intentos, 0) AS intentos, ifnull(tiempoDeBloqueo, 0) AS "
        "tiempoDeBloqueo,"
        " ifnull(bloqueaAdmin, 0) AS bloqueaAdmin, ifnull(AutenDosPasos, 0) AS AutenDosPasos,"
        " ifnull(ServidorDosPasos, '') AS ServidorDosPasos, ifnull(VigenciaEnlace, 0) AS VigenciaEnlace"
        " FROM ctrl_usuarios ORDER BY rowid LIMIT 1"));
}

} // namespace

void registerUserProcedures(embedded::ProcedureRegistry& registry)
{
    registry.add({QStringLiteral("userRevisaBloqueos"), {}, revisaBloqueos});
    // With the defaults, an empty filter and kind 0, a call with no arguments lists every user.
    registry.add({QStringLiteral("usuariosListaInicial"),
                  {text("@filtro", QString()), integer("@tipo", 0)},
                  listaInicial});
    registry.add(
        {QStringLiteral("usuariosPerfilesAsignadosAUsuarios"), {text("@usuario")}, perfilesAsignados});
    registry.add({QStringLiteral("usuariosDesactivar"), {text("@usuario")}, desactivar});
    registry.add({QStringLiteral("usuariosActivar"), {text("@usuario")}, activar});
    registry.add({QStringLiteral("usuariosDesbloquear"), {text("@usuario")}, desbloquear});
    registry.add({QStringLiteral("usuariosEliminaUsuario"), {text("@usuario")}, eliminaUsuario});
    registry.add({QStringLiteral("usuariosDetalleUsuario"), {text("@usuario")}, detalleUsuario});
    registry.add({QStringLiteral("usuariosCargaReglasCambioUsuario"), {}, reglasCambio});
}

} // namespace suitedb::proc
