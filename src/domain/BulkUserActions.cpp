/*
 * Builds a dry-run plan from one snapshot: the permission and the profile are read once, and the
 * whole users list is read with a single statement. Each given user is then judged against that
 * snapshot. apply() asks for the permission again and walks the steps, skipping the refused ones.
 * It sends each remaining user to write(), which re-checks inside that user's own transaction and
 * maps the result to an Outcome and a reason. A stop flag is read only between users.
 */
#include "BulkUserActions.h"

#include "UserAdmin.h"
#include "UserWrite.h"
#include "clsUsuario.h"

#include "core/ServerName.h"
#include "core/Values.h"

#include <QHash>
#include <QSet>

namespace {

// The columns of the users list the window reads a user's state from.
const int kColUsuario = 1;
// Column numbers are 1-based, as RowArray::at is read with row 1 as the first row throughout this
// file.
const int kColMotivo = 5;
const int kColBloqueado = 6;

QString willDo(const BulkUserActions::Plan& plan)
{
    using A = BulkUserActions::Action;
    switch (plan.action) {
    case A::AssignProfile:
        return QStringLiteral("Se asignará el perfil ") + plan.profileText;
    case A::RemoveProfile:
        return QStringLiteral("Se quitará el perfil ") + plan.profileText;
    case A::Deactivate:
        return QStringLiteral("Se desactivará");
    case A::Activate:
        return QStringLiteral("Se reactivará");
    case A::Unlock:
        return QStringLiteral("Se desbloqueará");
    }
    return QString();
}

// As the single-user paths say it.
QString didDo(const BulkUserActions::Plan& plan)
{
    using A = BulkUserActions::Action;
    switch (plan.action) {
    case A::AssignProfile:
        return QStringLiteral("Perfil asignado: ") + plan.profileText;
    case A::RemoveProfile:
        return QStringLiteral("Perfil quitado: ") + plan.profileText;
    case A::Deactivate:
        return QStringLiteral("Usuario Desactivado");
    case A::Activate:
        return QStringLiteral("Usuario Activado");
    case A::Unlock:
        return QStringLiteral("Usuario Desbloqueado");
    }
    return QString();
}

bool holds(const QList<UserWrite::Held>& held, qlonglong profile)
{
    for (const UserWrite::Held& h : held)
        if (h.profile == profile)
            return true;
    return false;
}

} // namespace

// Counts the steps apply() will try to write; apply() reports progress against this number.
int BulkUserActions::Plan::changes() const
{
    int n = 0;
    for (const Step& s : steps)
        n += s.refused ? 0 : 1;
    return n;
}

BulkUserActions::BulkUserActions(SourceProvider source, clsUsuario& actor)
    : m_source(std::move(source)), m_actor(actor)
{
}

bool BulkUserActions::needsProfile(Action action)
{
    return action == Action::AssignProfile || action == Action::RemoveProfile;
}

QString BulkUserActions::actionText(Action action)
{
    switch (action) {
    case Action::AssignProfile:
        return QStringLiteral("Asignar perfil");
    case Action::RemoveProfile:
        return QStringLiteral("Quitar perfil");
    case Action::Deactivate:
        return QStringLiteral("Desactivar");
    case Action::Activate:
        return QStringLiteral("Reactivar");
    case Action::Unlock:
        return QStringLiteral("Desbloquear");
    }
    return QString();
}

QString BulkUserActions::outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return QStringLiteral("Hecho");
    case Outcome::Refused:
        return QStringLiteral("Rechazado");
    case Outcome::Failed:
        return QStringLiteral("Falló");
    case Outcome::Stopped:
        return QStringLiteral("Detenido");
    }
    return QString();
}

BulkUserActions::Plan BulkUserActions::plan(Action action, const QStringList& users, qlonglong profile)
{
    Plan plan;
    plan.action = action;
    // The profile is zeroed for state changes, so a stray argument never reaches the plan.
    plan.profile = needsProfile(action) ? profile : 0;
    UserWrite read(m_source ? m_source() : nullptr);

    // A refusal that holds for everybody (no permission, no such profile, nothing readable).
    QString everybody;
    if (needsProfile(action)) {
        const auto access = read.permission(m_actor, QStringLiteral("B"), QStringLiteral("B4"));
        if (access != UserWrite::Access::Granted)
            everybody = access == UserWrite::Access::Refused ? kSinPermiso : kNoSePudoComprobar;
        RowArray found;
        if (everybody.isEmpty() &&
            !read.rows(
                QStringLiteral(" Select idPerfil, descripcion, sistema from perfiles where idPerfil=") +
                    QString::number(plan.profile),
                &found))
            everybody = kNoConsultado;
        else if (everybody.isEmpty() && found.isEmpty())
            everybody = kNoExistePerfil;
        else if (everybody.isEmpty()) {
            // Row 1, columns 2 and 3 of the single profile row: for example profile 12 becomes "12
            // " plus its trimmed description.
            plan.profileText =
                QString::number(plan.profile) + QLatin1Char(' ') + found.at(1, 2).toString().trimmed();
            plan.profileSystem = found.at(1, 3).toString().trimmed();
        }
    }
    // Every user's state at once, as the window lists them.
    QHash<QString, int> listed;
    RowArray list;
    if (everybody.isEmpty()) {
        // On failure the list stays empty, so no user is indexed and the global refusal covers
        // them all.
        if (!read.rows(QStringLiteral(" exec usuariosListaInicial '', 0"), &list))
            everybody = kNoConsultado;
        for (int i = 1; i <= list.count(); ++i)
            listed.insert(ServerName::key(list.at(i, kColUsuario).toString()), i);
    }

    UserAdmin admin(m_source);
    // Who holds a profile of its system already, read once for all of them.
    QSet<QString> holders;
    // Read only for AssignProfile and only when nothing refuses everybody; the && chain skips the
    // query otherwise.
    const bool holdersRead = everybody.isEmpty() && action == Action::AssignProfile &&
                             admin.holdersOfSystem(plan.profileSystem, &holders);
    QSet<QString> seen;
    for (const QString& given : users) {
        // Every step starts refused with the global reason, and is cleared only in the branches
        // below.
        Step step{given.trimmed(), true, everybody};
        const QString key = ServerName::key(step.user);
        // Zero means the user is not listed, since listed rows start at 1.
        const int row = listed.value(key);
        // A global refusal leaves the step as built.
        if (!everybody.isEmpty()) {
        } else if (seen.contains(key)) {
            // Only the first occurrence of a key is judged; later ones are refused. A name given
            // twice that does not exist gets kNoExisteUsuario, then kRepetido.
            step.text = kRepetido;
        } else if (row == 0) {
            step.text = kNoExisteUsuario;
        } else {
            const QString motivo = list.at(row, kColMotivo).toString();
            const bool inactive = UserAdmin::isInactive(motivo);
            QList<UserWrite::Held> held;
            switch (action) {
            case Action::AssignProfile:
                if (!holdersRead)
                    step.text = kNoConsultado;
                else if (holders.contains(key))
                    step.text = kYaAsignado;
                else
                    step.refused = false;
                break;
            case Action::RemoveProfile:
                if (!read.profilesOf(step.user, &held))
                    step.text = kNoConsultado;
                else if (!holds(held, plan.profile))
                    step.text = kNoLoTiene;
                else
                    step.refused = false;
                break;
            case Action::Deactivate:
            case Action::Activate:
                if (UserAdmin::isAdministrator(step.user))
                    step.text = kAdministrador;
                else if (inactive == (action == Action::Deactivate))
                    step.text = inactive ? kYaInactivo : kYaActivo;
                else
                    step.refused = false;
                break;
            case Action::Unlock:
                if (!UserAdmin::isLocked(list.at(row, kColBloqueado).toString()))
                    step.text = kNoBloqueado;
                else
                    step.refused = false;
                break;
            }
            if (!step.refused)
                step.text = willDo(plan);
        }
        // Recorded for refused users too, so any repeat is reported as a repeat.
        seen.insert(key);
        plan.steps << step;
    }
    return plan;
}

BulkUserActions::Outcome BulkUserActions::write(const Plan& plan, const QString& user, QString* reason)
{
    UserWrite w(m_source ? m_source() : nullptr);
    UserAdmin admin(m_source);
    QString refused;
    const bool done = w.transaction([&](UserWrite& t) {
        QList<UserWrite::Held> held;
        switch (plan.action) {
        case Action::AssignProfile:
            // Looked at again inside the transaction: someone may have assigned one meanwhile, and a
            // second profile of a system is what the suite never allows.
            switch (admin.holding(user, plan.profile, plan.profileSystem)) {
            case UserAdmin::Holding::Held:
                refused = kYaAsignado;
                return false;
            case UserAdmin::Holding::Unknown:
                return false;
            case UserAdmin::Holding::None:
                break;
            }
            // The && stops before the audit row if the assignment fails; a false return makes the
            // transaction report not done.
            return t.exec(UserAdmin::assignStatement(user, plan.profile)) &&
                   t.exec(UserAdmin::profileAuditStatement(m_actor, user));
        case Action::RemoveProfile:
            if (!t.profilesOf(user, &held))
                return false;
            if (!holds(held, plan.profile)) {
                refused = kNoLoTiene;
                return false;
            }
            return t.exec(UserAdmin::removeStatement(user, plan.profile)) &&
                   t.exec(UserAdmin::profileAuditStatement(m_actor, user));
        // The state changes run one statement each, with no profile audit row.
        case Action::Deactivate:
            return t.exec(UserAdmin::changeStatement(UserAdmin::Change::Deactivate, user));
        case Action::Activate:
            return t.exec(UserAdmin::changeStatement(UserAdmin::Change::Activate, user));
        case Action::Unlock:
            return t.exec(UserAdmin::changeStatement(UserAdmin::Change::Unlock, user));
        }
        return false;
    });
    if (done) {
        *reason = didDo(plan);
        return Outcome::Done;
    }
    if (!refused.isEmpty()) {
        *reason = refused;
        return Outcome::Refused;
    }
    *reason = w.error().isSet() ? w.error().message : kNoConsultado;
    return Outcome::Failed;
}

QList<BulkUserActions::Result> BulkUserActions::apply(const Plan& plan, const std::atomic<bool>* stop,
                                                      const Progress& progress)
{
    QList<Result> results;
    // For example, 5 users of whom 2 were refused gives a total of 3.
    const int total = plan.changes();
    // The permission is asked again: a plan is only a record of what was seen.
    QString everybody;
    // Skipped when nothing will be written or the action needs no permission.
    if (total > 0 && needsProfile(plan.action)) {
        const auto access = UserWrite(m_source ? m_source() : nullptr)
                                .permission(m_actor, QStringLiteral("B"), QStringLiteral("B4"));
        if (access != UserWrite::Access::Granted)
            everybody = access == UserWrite::Access::Refused ? kSinPermiso : kNoSePudoComprobar;
    }
    int done = 0;
    bool stopped = false;
    for (const Step& step : plan.steps) {
        // Starts as Refused with the plan's text, so refused steps are copied through unchanged
        // and are not counted.
        Result r{step.user, plan.action, Outcome::Refused, step.text};
        if (step.refused) {
            results << r;
            continue;
        }
        // A permission lost since the plan refuses every remaining user, and they still count
        // towards progress.
        if (!everybody.isEmpty()) {
            r.reason = everybody;
        } else if (stopped || (stop && stop->load())) {
            stopped = true;
            r.outcome = Outcome::Stopped;
            r.reason = kDetenido;
        } else {
            r.outcome = write(plan, step.user, &r.reason);
        }
        results << r;
        ++done;
        if (progress && !stopped)
            progress(done, total);
    }
    return results;
}
