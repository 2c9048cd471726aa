// The procedures the log-in of every module of the suite calls: failed attempts and lock-out, validity,
// and the permission to enter this module.
#include "ProcSupport.h"
#include "SuiteRules.h"
#include "core/LoginCodes.h"
#include "core/StoredDateTime.h"

namespace suitedb::proc {

namespace {

using LoginCodes::Attempt;
using LoginCodes::Lock;
using LoginCodes::Validity;
using LoginCodes::wire;

// Wraps one row of values under the given column names, paired by position; each login procedure
// answers with a single row.
ResultSet oneRow(const QStringList& columns, const QVariantList& values)
{
    ResultSet rs;
    rs.columns = columns;
    rs.rows.append(values);
    return rs;
}

// The password's verdict (a deactivated user is told so whatever the password) and the lock state.
void revisaIntentos(ProcContext& ctx)
{
    // Arguments come by position in the order registered below: user, encoded password, then
    // system ("US" when omitted). The system is trimmed so that padded codes land on the same
    // counter row.
    const QString user = ctx.text(0);
    const QString encoded = ctx.text(1);
    const QString system = ctx.text(2).trimmed();
    const QStringList columns{QStringLiteral("validez"), QStringLiteral("bloqueo")};
    // Every exit goes through this, so the caller always gets one row with the columns validez and
    // bloqueo.
    auto answer = [&](Attempt attempt, Lock lock) {
        ctx.setResult(oneRow(columns, {wire(attempt), wire(lock)}));
    };

    const ResultSet found = ctx.select(
        QStringLiteral("SELECT usuario, password, activo, bloqueadoPorIntentos, horaDeBloqueo FROM usuarios"
                       " WHERE usuario = ?"),
        {user});
    // An unknown user is refused without counting an attempt: there is no usuarios row to lock.
    if (found.rows.isEmpty())
        return answer(Attempt::Wrong, Lock::Free);
    const QVariantList& row = found.rows.first();
    // Later writes use the user name as it is stored in the row, not the argument.
    const QString key = row[0].toString();
    const bool deactivated = row[2].toLongLong() == 0;
    auto verdict = [deactivated](Attempt attempt) { return deactivated ? Attempt::Deactivated : attempt; };
    const rules::Policy policy = rules::Policy::read(ctx);
    const QDateTime now = ctx.now();

    // While the lock mark is set and tiempoDeBloqueo minutes have not passed since horaDeBloqueo,
    // the password is not compared, so even a right one gets StillLocked. Once the time is over,
    // unlockUser clears the mark and every counter of the user, and this attempt is judged afresh.
    if (row[3].toString().trimmed() == QLatin1String(rules::lockedMark)) {
        if (!lockIsOver(row[4].toString(), policy.tiempoDeBloqueo, now))
            return answer(verdict(Attempt::Wrong), Lock::StillLocked);
        unlockUser(ctx, key);
    }

    // Passwords compare exactly: the encoded form keeps letter case.
    if (row[1].toString() == encoded)
        return answer(verdict(Attempt::Right), Lock::Free);

    // For a failed attempt, the counter row starts at 0 when absent and is then raised, so the
    // first failure reads 1.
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
    // Locking is off when the policy allows 0 attempts, and the administrator is exempt unless
    // bloqueaAdmin is set. With intentos 3, the third failure reaches 3 and locks. The counter is
    // kept; only unlockUser or usuariosEliminaTemporalUsuarios clear it.
    const bool lockable = policy.intentos > 0 && (!rules::isAdministrator(key) || policy.bloqueaAdmin);
    if (lockable && attempts >= policy.intentos) {
        ctx.exec(QStringLiteral(
                     "UPDATE usuarios SET bloqueadoPorIntentos = ?, horaDeBloqueo = ? WHERE usuario = ?"),
                 {QString::fromLatin1(rules::lockedMark), rules::lockTimeText(now), key});
        return answer(verdict(Attempt::Wrong), Lock::LockedNow);
    }
    answer(verdict(Attempt::Wrong), Lock::Free);
}

// Expiring: within the policy's warning days.
void validaUsuario(ProcContext& ctx)
{
    // The answer is Wrong when the user is unknown or the password differs exactly; otherwise it
    // is Valid unless the stored expiry reads as a date. With 5 warning days and today the 10th,
    // an expiry on the 15th gives Expiring and the 9th gives Expired. A warning of 0 never gives
    // Expiring.
    const ResultSet found = ctx.select(
        QStringLiteral("SELECT password, expiracion FROM usuarios WHERE usuario = ?"), {ctx.text(0)});
    Validity code = Validity::Wrong;
    if (!found.rows.isEmpty() && found.rows.first()[0].toString() == ctx.text(1)) {
        code = Validity::Valid;
        const QVariant expiry = found.rows.first()[1];
        const QDate today = ctx.now().date();
        const QDate expires = StoredDateTime::of(expiry).date();
        if (expires.isValid()) {
            const int warning = rules::Policy::read(ctx).diasAviso;
            if (expires < today)
                code = Validity::Expired;
            else if (warning > 0 && today.daysTo(expires) <= warning)
                code = Validity::Expiring;
        }
    }
    ctx.setResult(oneRow({QStringLiteral("resultado")}, {wire(code)}));
}

void permisoModuloUsuario(ProcContext& ctx)
{
    // Granted only when the user holds a profile of the module's system that has at least one
    // function row; a profile with no functions gives Refused.
    const QVariant any = ctx.scalar(
        QStringLiteral("SELECT 1 FROM perfil_usuarios pu JOIN perfiles p ON p.idPerfil = pu.idPerfil"
                       " JOIN perfil_funcion pf ON pf.idPerfil = p.idPerfil"
                       " WHERE pu.usuario = ? AND p.sistema = ? LIMIT 1"),
        {ctx.text(0), QString::fromLatin1(rules::moduleSystem)});
    ctx.setResult(
        oneRow({QStringLiteral("permiso")},
               {wire(any.isNull() ? LoginCodes::Permission::Refused : LoginCodes::Permission::Granted)}));
}

void eliminaTemporal(ProcContext& ctx)
{
    // Forgets the failed attempts of one user on one system; the system is trimmed as
    // revisaIntentos does, so the key matches.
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
