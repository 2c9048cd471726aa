/*
 * Implements the "admin users" verbs: list, show, the state changes (unlock, activate,
 * deactivate), and granting and revoking profiles. Each verb finds its user through listRow, which
 * runs the window's listing procedure and matches the name case-insensitively, then judges from
 * that row's status and lock columns. Writes go through UserAdmin; a dry run passes every check
 * and records Verb::kSimulado instead of writing. The change verbs collect their results in a
 * four-column table, one row per user or operation, and print it through Verb::print.
 */
#include "UserVerbs.h"

#include "core/Values.h"
#include "data/DataSource.h"
#include "domain/UserAdmin.h"
#include "domain/clsUsuario.h"

namespace {

// The window's list, columns as the procedure names them.
enum ListColumn { Usuario = 0, Estatus = 4, Bloqueado = 5 };

// A case-sensitive prefix test on the value's text. A null value gives empty text, so it is false.
bool startsWith(const QVariant& v, const char* prefix)
{
    return v.toString().startsWith(QLatin1String(prefix));
}

// Compared against the upper-cased user name as a prefix, so "administrador2" also counts as
// ADMINISTRADOR.
const QString kAdministrador = QStringLiteral("ADMINISTRADOR");

} // namespace

// The procedure gets the trimmed name, but only a row whose trimmed name equals it, ignoring case,
// is taken. Both a failed query and an absent user give an empty row; *failed tells the two apart.
QVariantList UserVerbs::listRow(const QString& user, bool* failed) const
{
    ResultSet rows;
    *failed = !m_verb.source->run(QStringLiteral(" exec usuariosListaInicial ") + Sql::quote(user.trimmed()) +
                                      QStringLiteral(", 0"),
                                  &rows);
    for (qsizetype r = 0; r < rows.rows.size(); ++r)
        if (rows.rows.cell(r, Usuario).toString().trimmed().compare(user.trimmed(), Qt::CaseInsensitive) == 0)
            return rows.rows.row(r);
    return {};
}

int UserVerbs::list()
{
    // As the window lists them: the locks whose time is over end first.
    m_verb.source->Execute(QStringLiteral("exec userRevisaBloqueos "));
    ResultSet rows;
    // An empty name as the filter lists every user the procedure returns.
    if (!m_verb.source->run(QStringLiteral(" exec usuariosListaInicial '', 0"), &rows))
        return 1;
    m_verb.print({rows.columns, rows.rows.toList(), false});
    return 0;
}

int UserVerbs::show()
{
    const QString user = m_verb.operands.value(0);
    bool failed = false;
    const QVariantList row = listRow(user, &failed);
    if (failed)
        return 1;
    if (row.isEmpty())
        return m_verb.refuse(QStringLiteral("no existe el usuario %1").arg(user));
    ResultSet held;
    // The profiles are asked for by the name as stored, not as typed.
    if (!m_verb.source->run(QStringLiteral(" exec usuariosPerfilesAsignadosAUsuarios ") +
                                Sql::quote(row.value(Usuario).toString().trimmed()),
                            &held))
        return 1;
    QStringList profiles;
    // Each held profile becomes "column 1 column 2", and they are joined with "; ".
    for (qsizetype r = 0; r < held.rows.size(); ++r)
        profiles << held.rows.cell(r, 1).toString() + QLatin1Char(' ') +
                        held.rows.cell(r, 2).toString().trimmed();
    OutputTable table;
    table.columns = {QStringLiteral("usuario"), QStringLiteral("descripcion"), QStringLiteral("expiracion"),
                     QStringLiteral("email"),   QStringLiteral("estatus"),     QStringLiteral("bloqueado"),
                     QStringLiteral("activo"),  QStringLiteral("perfiles")};
    // Seven listed cells plus the profiles text, eight cells for the eight columns.
    table.rows = {row.mid(0, 7) << profiles.join(QStringLiteral("; "))};
    table.record = true;
    m_verb.print(table);
    return 0;
}

// The header shared by every change verb. Each verb then adds one row per user or operation.
OutputTable UserVerbs::changes() const
{
    OutputTable table;
    table.columns = {QStringLiteral("usuario"), QStringLiteral("accion"), QStringLiteral("resultado"),
                     QStringLiteral("motivo")};
    return table;
}

int UserVerbs::changeState(const QString& action)
{
    // Any action other than unlock or deactivate is taken as Activate.
    const UserAdmin::Change change = action == QLatin1String("unlock")       ? UserAdmin::Change::Unlock
                                     : action == QLatin1String("deactivate") ? UserAdmin::Change::Deactivate
                                                                             : UserAdmin::Change::Activate;
    // The window lists the users after ending the locks whose time is over; a dry run leaves them.
    if (!m_verb.dryRun)
        m_verb.source->Execute(QStringLiteral("exec userRevisaBloqueos "));
    UserAdmin admin([this] { return m_verb.source; });
    OutputTable table = changes();
    // Each user is judged and changed on its own; a failure on one does not stop the rest.
    for (const QString& user : m_verb.operands) {
        const auto result = [&](const QString& what, const QString& why = QString()) {
            table.rows << QVariantList{user, action, what, why};
        };
        bool failed = false;
        const QVariantList row = listRow(user, &failed);
        if (failed) {
            result(Verb::kFallo, QStringLiteral("no se pudo leer el usuario"));
            continue;
        }
        if (row.isEmpty()) {
            result(Verb::kRechazado, QStringLiteral("no existe el usuario"));
            continue;
        }
        // Where the window offers the button: unlock for a locked user; neither activate nor deactivate
        // for ADMINISTRADOR; activate for a deactivated or expired one, deactivate for the others.
        const bool locked = startsWith(row.value(Bloqueado), "Si");
        const bool deactivated = startsWith(row.value(Estatus), "Desactivado");
        const bool expired = startsWith(row.value(Estatus), "Expirado");
        const bool administrator = row.value(Usuario).toString().toUpper().startsWith(kAdministrador);
        // The order matters: unlock is allowed for ADMINISTRADOR, while activate and deactivate on
        // it are refused before its state is looked at.
        if (change == UserAdmin::Change::Unlock && !locked) {
            result(Verb::kSinCambio, QStringLiteral("no está bloqueado"));
            continue;
        }
        if (change != UserAdmin::Change::Unlock && administrator) {
            result(Verb::kRechazado, QStringLiteral("el usuario ADMINISTRADOR no se activa ni se desactiva"));
            continue;
        }
        if (change == UserAdmin::Change::Deactivate && deactivated) {
            result(Verb::kSinCambio, QStringLiteral("ya está desactivado"));
            continue;
        }
        // Deactivating an expired user is a refusal, not "no change".
        if (change == UserAdmin::Change::Deactivate && expired) {
            result(Verb::kRechazado, QStringLiteral("su vigencia expiró: solo puede activarse"));
            continue;
        }
        // Activate applies to a deactivated or an expired user; anyone else is reported as already
        // active.
        if (change == UserAdmin::Change::Activate && !deactivated && !expired) {
            result(Verb::kSinCambio, QStringLiteral("ya está activo"));
            continue;
        }
        if (m_verb.dryRun) {
            result(Verb::kSimulado);
            continue;
        }
        // The name from the row, trimmed, is the one changed, so the case typed does not matter.
        if (admin.change(change, row.value(Usuario).toString().trimmed()))
            result(Verb::kHecho);
        else
            result(Verb::kFallo, QStringLiteral("El cambio no pudo realizarse"));
    }
    m_verb.print(table);
    return Verb::status(table, 2);
}

bool UserVerbs::mayAssignProfiles() const
{
    // Grant and revoke both check this actor permission first and refuse as a whole before reading
    // anything.
    return m_verb.actor->TienePermiso(QStringLiteral("US"), QStringLiteral("B"), QStringLiteral("B4"));
}

// The join with sistema means a profile whose system row does not exist reads as absent. Returns
// id, description and system from the first row.
QVariantList UserVerbs::profile(qlonglong id, bool* failed) const
{
    ResultSet rows;
    *failed =
        !m_verb.source->run(QStringLiteral(" Select p.idPerfil, p.Descripcion, s.sistema from perfiles p, "
                                           "sistema s where p.sistema=s.sistema and p.idPerfil=") +
                                Values::picture8(id),
                            &rows);
    return rows.rows.isEmpty() ? QVariantList() : rows.rows.row(0);
}

int UserVerbs::grant()
{
    if (!mayAssignProfiles())
        return m_verb.refuse(QStringLiteral("%1 no tiene el permiso de asignar perfiles (US B4)")
                                 .arg(m_verb.actor->GetUsuario()));
    const QString user = m_verb.operands.value(0);
    const qlonglong id = m_verb.operands.value(1).toLongLong();
    OutputTable table = changes();
    const auto result = [&](const QString& what, const QString& why = QString()) {
        table.rows << QVariantList{user, QStringLiteral("grant %1").arg(id), what, why};
    };
    bool failed = false;
    const QVariantList row = listRow(user, &failed);
    // The profile is not read after a failed user read, so failed keeps the user read's result.
    const QVariantList perfil = failed ? QVariantList() : profile(id, &failed);
    if (failed)
        result(Verb::kFallo, QStringLiteral("no se pudo leer el usuario o el perfil"));
    else if (row.isEmpty())
        result(Verb::kRechazado, QStringLiteral("no existe el usuario"));
    else if (perfil.isEmpty())
        result(Verb::kRechazado, QStringLiteral("No existe el perfil capturado."));
    else {
        const QString name = row.value(Usuario).toString().trimmed();
        UserAdmin admin([this] { return m_verb.source; });
        // Asked with the profile's system (column 2): the user may already hold this profile or
        // another one for the same system. Unknown counts as a failure.
        switch (admin.holding(name, id, perfil.value(2).toString())) {
        case UserAdmin::Holding::Unknown:
            result(Verb::kFallo, QStringLiteral("El perfil no puede ser asignado"));
            break;
        case UserAdmin::Holding::Held:
            result(Verb::kRechazado,
                   QStringLiteral("Ese perfil ya lo tiene asignado o ya tiene un perfil para ese sistema"));
            break;
        case UserAdmin::Holding::None:
            // The dry run comes after the holding check, so it reports the same refusals a real
            // grant would.
            if (m_verb.dryRun)
                result(Verb::kSimulado);
            else if (admin.assign(name, id, *m_verb.actor))
                result(Verb::kHecho);
            else
                result(Verb::kFallo, QStringLiteral("El perfil no puede ser asignado"));
            break;
        }
    }
    m_verb.print(table);
    return Verb::status(table, 2);
}

int UserVerbs::revoke()
{
    if (!mayAssignProfiles())
        return m_verb.refuse(QStringLiteral("%1 no tiene el permiso de quitar perfiles (US B4)")
                                 .arg(m_verb.actor->GetUsuario()));
    const QString user = m_verb.operands.value(0);
    const qlonglong id = m_verb.operands.value(1).toLongLong();
    OutputTable table = changes();
    const auto result = [&](const QString& what, const QString& why = QString()) {
        table.rows << QVariantList{user, QStringLiteral("revoke %1").arg(id), what, why};
    };
    bool failed = false;
    const QVariantList row = listRow(user, &failed);
    ResultSet held;
    // The holding query runs only for a user who was found. It does not check that the profile
    // exists, so an unknown id is reported as no change.
    if (!failed && !row.isEmpty())
        failed = !m_verb.source->run(QStringLiteral(" Select idPerfil from perfil_usuarios where idperfil=") +
                                         Values::picture8(id) + QStringLiteral(" and usuario=") +
                                         Sql::quote(row.value(Usuario).toString().trimmed()),
                                     &held);
    if (failed)
        result(Verb::kFallo, QStringLiteral("no se pudo leer el usuario o sus perfiles"));
    else if (row.isEmpty())
        result(Verb::kRechazado, QStringLiteral("no existe el usuario"));
    else if (held.rows.isEmpty())
        result(Verb::kSinCambio, QStringLiteral("no tiene ese perfil"));
    else if (m_verb.dryRun)
        result(Verb::kSimulado);
    else {
        const QString name = row.value(Usuario).toString().trimmed();
        UserAdmin admin([this] { return m_verb.source; });
        // With the window's audit row, signed by the administrator, as the bulk removal stores them.
        if (admin.remove(name, id, *m_verb.actor))
            result(Verb::kHecho);
        else
            result(Verb::kFallo, QStringLiteral("El perfil no pudo ser eliminado."));
    }
    // One row for the single user and profile.
    m_verb.print(table);
    return Verb::status(table, 2);
}
