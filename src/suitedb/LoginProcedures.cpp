// The procedures the log-in of every module of the suite calls: failed attempts and lock-out, validity,
// and the permission to enter this module.
#include "ProcSupport.h"
#include "SuiteRules.h"
#include "core/StoredDateTime.h"

namespace suitedb::proc {

namespace {

ResultSet oneRow(const QStringList& columns, const QVariantList& values)
{
    ResultSet rs;
    rs.columns = columns;
    rs.rows.append(values);
    return rs;
}

// Validity: 0 wrong user or password, 1 right, 2 deactivated. Lock state: 1 not locked, 5 locked by this
// attempt, 9 locked earlier and still locked.
void revisaIntentos(ProcContext& ctx)
{
    const QString user = ctx.text(0);
    const QString encoded = ctx.text(1);
    const QString system = ctx.text(2).trimmed();
    const QStringList columns{QStringLiteral("validez"), QStringLiteral("bloqueo")};
    auto answer = [&](int validity, int lock) {
        ctx.setResult(oneRow(columns, {qlonglong(validity), qlonglong(lock)}));
    };

    const ResultSet found = ctx.select(
        QStringLiteral("SELECT usuario, password, activo, bloqueadoPorIntentos, horaDeBloqueo FROM usuarios"
                       " WHERE usuario = ?"),
        {user});
    if (found.rows.isEmpty())
        return answer(0, 1);
    const QVariantList& row = found.rows.first();
    const QString key = row[0].toString();
    const bool deactivated = row[2].toLongLong() == 0;
    const rules::Policy policy = rules::Policy::read(ctx);
    const QDateTime now = ctx.now();

    if (row[3].toString().trimmed() == QLatin1String(rules::lockedMark)) {
        if (!lockIsOver(row[4].toString(), policy.tiempoDeBloqueo, now))
            return answer(deactivated ? 2 : 0, 9);
        unlockUser(ctx, key);
    }

    // Passwords compare exactly: the encoded form keeps letter case.
    if (row[1].toString() == encoded)
        return answer(deactivated ? 2 : 1, 1);

    ctx.exec(QStringLiteral(
                 "INSERT OR IGNORE INTO usuariosTemporal (usuario, sistema, intentos) VALUES (?, ?, 0)"),
             {key, system});
    ctx.exec(QStringLiteral("UPDATE usuariosTemporal SET intentos = intentos + 1, ultimoIntento = ?"
                            " WHERE usuario = ? AND sistema = ?"),
             {rules::dateTimeText(now), key, system});
    const int attempts =
        ctx.scalar(QStringLiteral("SELECT intentos FROM usuariosTemporal WHERE usuario = ? AND sistema = ?"),
                   {key, system})
            .toInt();
    const bool lockable = policy.intentos > 0 && (!rules::isAdministrator(key) || policy.bloqueaAdmin);
    if (lockable && attempts >= policy.intentos) {
        ctx.exec(QStringLiteral(
                     "UPDATE usuarios SET bloqueadoPorIntentos = ?, horaDeBloqueo = ? WHERE usuario = ?"),
                 {QString::fromLatin1(rules::lockedMark), rules::lockTimeText(now), key});
        return answer(deactivated ? 2 : 0, 5);
    }
    answer(deactivated ? 2 : 0, 1);
}

// 0 wrong user or password, 2 expired, 3 expires within the warning days, 1 valid.
void validaUsuario(ProcContext& ctx)
{
    const ResultSet found = ctx.select(
        QStringLiteral("SELECT password, expiracion FROM usuarios WHERE usuario = ?"), {ctx.text(0)});
    int code = 0;
    if (!found.rows.isEmpty() && found.rows.first()[0].toString() == ctx.text(1)) {
        code = 1;
        const QVariant expiry = found.rows.first()[1];
        const QDate today = ctx.now().date();
        const QDate expires = StoredDateTime::of(expiry).date();
        if (expires.isValid()) {
            const int warning = rules::Policy::read(ctx).diasAviso;
            if (expires < today)
                code = 2;
            else if (warning > 0 && today.daysTo(expires) <= warning)
                code = 3;
        }
    }
    ctx.setResult(oneRow({QStringLiteral("resultado")}, {qlonglong(code)}));
}

void permisoModuloUsuario(ProcContext& ctx)
{
    const QVariant any = ctx.scalar(
        QStringLiteral("SELECT 1 FROM perfil_usuarios pu JOIN perfiles p ON p.idPerfil = pu.idPerfil"
                       " JOIN perfil_funcion pf ON pf.idPerfil = p.idPerfil"
                       " WHERE pu.usuario = ? AND p.sistema = ? LIMIT 1"),
        {ctx.text(0), QString::fromLatin1(rules::moduleSystem)});
    ctx.setResult(oneRow({QStringLiteral("permiso")}, {qlonglong(any.isNull() ? 0 : 1)}));
}

void eliminaTemporal(ProcContext& ctx)
{
    ctx.exec(QStringLiteral("DELETE FROM usuariosTemporal WHERE usuario = ? AND sistema = ?"),
             {ctx.text(0), ctx.text(1).trimmed()});
}

} // namespace

void registerLoginProcedures(embedded::ProcedureRegistry& registry)
{
    registry.add({QStringLiteral("usuariosRevisaIntentos"),
                  {text("@usuario"), text("@password"), text("@sistema", QStringLiteral("US"))},
                  revisaIntentos});
    registry.add(
        {QStringLiteral("usuariosValidaUsuario"), {text("@usuario"), text("@password")}, validaUsuario});
    registry.add({QStringLiteral("usuariosPermisoModuloUsuario"), {text("@usuario")}, permisoModuloUsuario});
    registry.add({QStringLiteral("usuariosEliminaTemporalUsuarios"),
                  {text("@usuario"), text("@sistema", QStringLiteral("US"))},
                  eliminaTemporal});
}

} // namespace suitedb::proc
