/*
 * Plans and applies making a user's profiles mirror a colleague's, one profile per system. `plan`
 * reads through a `UserWrite` built from the source provider. It checks the actor's B/B4
 * permission, that the two users differ and that both exist, then compares their profiles system
 * by system. `apply` turns down refused plans and plans without writes. Inside a transaction it
 * reads again and requires the same changes before it writes removals and assignments, each
 * followed by an audit statement.
 */
#include "AccessMirror.h"

#include "UserAdmin.h"
#include "UserWrite.h"
#include "clsUsuario.h"

#include "core/ServerName.h"
#include "core/Values.h"

#include <QMap>

namespace {

using Held = UserWrite::Held;

AccessMirror::Profile profileOf(const Held& h)
{
    return {h.profile, h.description};
}

// Returns false only when the query fails; `found` is set only when the query succeeds.
bool exists(UserWrite& read, const QString& user, bool* found)
{
    RowArray r;
    if (!read.rows(
            QStringLiteral(" Select usuario from usuarios where usuario=") + Sql::quote(user.trimmed()), &r))
        return false;
    *found = !r.isEmpty();
    return true;
}

// The plan from what both hold; systems in the order of their codes.
QList<AccessMirror::Change> compare(const QList<Held>& mine, const QList<Held>& theirs)
{
    // Grouping by `ServerName::key` pairs the two users' holdings by system, and QMap iterates in
    // key order, which gives the plan its order.
    QMap<QString, QList<Held>> byMine, byTheirs;
    for (const Held& h : mine)
        byMine[ServerName::key(h.system)] << h;
    for (const Held& h : theirs)
        byTheirs[ServerName::key(h.system)] << h;
    QList<AccessMirror::Change> out;
    for (auto it = byTheirs.cbegin(); it != byTheirs.cend(); ++it) {
        // One per system is the rule; should the colleague hold two, the first by number is mirrored.
        const Held& target = it.value().first();
        AccessMirror::Change c{
            target.system, target.systemName, AccessMirror::Kind::Add, profileOf(target), {}};
        // Any matching profile wins whatever its position. Mine holds A and B in a system where
        // theirs holds B: A gives Replace with removed [A], then B gives Keep and clears removed.
        for (const Held& h : byMine.value(it.key())) {
            if (h.profile == target.profile) {
                c.kind = AccessMirror::Kind::Keep;
                c.removed.clear();
                break;
            }
            c.kind = AccessMirror::Kind::Replace;
            c.removed << profileOf(h);
        }
        out << c;
    }
    // Systems only the user holds are added as Keep, so they are never removed and do not count
    // toward writes.
    for (auto it = byMine.cbegin(); it != byMine.cend(); ++it)
        if (!byTheirs.contains(it.key()))
            for (const Held& h : it.value())
                out << AccessMirror::Change{
                    h.system, h.systemName, AccessMirror::Kind::Keep, profileOf(h), {}};
    return out;
}

// The plan as things stand; the refusal set when there is none.
AccessMirror::Plan look(UserWrite& read, clsUsuario& actor, const QString& user, const QString& colleague)
{
    AccessMirror::Plan plan{user.trimmed(), colleague.trimmed(), {}, {}};
    const auto access = read.permission(actor, QStringLiteral("B"), QStringLiteral("B4"));
    bool userFound = false, colleagueFound = false;
    QList<Held> mine, theirs;
    // The order decides which refusal is reported; no query runs unless permission is granted.
    if (access != UserWrite::Access::Granted)
        plan.refusal = access == UserWrite::Access::Refused ? AccessMirror::kSinPermiso
                                                            : AccessMirror::kNoSePudoComprobar;
    else if (ServerName::same(plan.user, plan.colleague))
        plan.refusal = AccessMirror::kMismoUsuario;
    else if (!exists(read, plan.user, &userFound) || !exists(read, plan.colleague, &colleagueFound))
        plan.refusal = AccessMirror::kNoConsultado;
    else if (!userFound)
        plan.refusal = AccessMirror::kNoExisteUsuario;
    else if (!colleagueFound)
        plan.refusal = AccessMirror::kNoExisteCompanero;
    else if (!read.profilesOf(plan.user, &mine) || !read.profilesOf(plan.colleague, &theirs))
        plan.refusal = AccessMirror::kNoConsultado;
    else
        plan.changes = compare(mine, theirs);
    return plan;
}

} // namespace

// Used by `apply` to detect that holdings changed between planning and applying.
bool AccessMirror::Change::operator==(const Change& o) const
{
    return ServerName::same(system, o.system) && kind == o.kind && to == o.to && removed == o.removed;
}

// Counts the Add and Replace entries.
int AccessMirror::Plan::writes() const
{
    int n = 0;
    for (const Change& c : changes)
        n += c.kind == Kind::Keep ? 0 : 1;
    return n;
}

AccessMirror::AccessMirror(SourceProvider source, clsUsuario& actor)
    : m_source(std::move(source)), m_actor(actor)
{
}

QString AccessMirror::kindText(Kind kind)
{
    switch (kind) {
    case Kind::Add:
        return QStringLiteral("Agregar");
    case Kind::Replace:
        return QStringLiteral("Reemplazar");
    case Kind::Keep:
        return QStringLiteral("Conservar");
    }
    // Reached only for a value outside the enum's cases.
    return QString();
}

AccessMirror::Plan AccessMirror::plan(const QString& user, const QString& colleague)
{
    // An empty provider hands `UserWrite` a null source.
    UserWrite read(m_source ? m_source() : nullptr);
    return look(read, m_actor, user, colleague);
}

AccessMirror::Outcome AccessMirror::apply(const Plan& plan)
{
    if (plan.refused())
        return {false, plan.refusal};
    if (plan.writes() == 0)
        return {false, kSinCambios};
    UserWrite w(m_source ? m_source() : nullptr);
    QString refused;
    // A false return from the lambda makes `done` false; `refused` records why when the cause is a
    // refusal rather than a failed statement.
    const bool done = w.transaction([&](UserWrite& t) {
        // Read again under the transaction: a plan is only a record of what was seen.
        const Plan now = look(t, m_actor, plan.user, plan.colleague);
        if (now.refused()) {
            refused = now.refusal;
            return false;
        }
        // Any difference from what was planned, including a refusal-free but changed comparison,
        // stops the write with `kCambiaron`.
        if (now.changes != plan.changes) {
            refused = kCambiaron;
            return false;
        }
        for (const Change& c : now.changes) {
            if (c.kind == Kind::Keep)
                continue;
            // Each removal and the assignment are each followed by an audit statement for the
            // user; the first failed statement ends the transaction.
            for (const Profile& p : c.removed)
                if (!t.exec(UserAdmin::removeStatement(plan.user, p.id)) ||
                    !t.exec(UserAdmin::profileAuditStatement(m_actor, plan.user)))
                    return false;
            if (!t.exec(UserAdmin::assignStatement(plan.user, c.to.id)) ||
                !t.exec(UserAdmin::profileAuditStatement(m_actor, plan.user)))
                return false;
        }
        return true;
    });
    if (done)
        return {true, {}};
    if (!refused.isEmpty())
        return {false, refused};
    // Without a refusal, the engine's error message is preferred, and `kNoConsultado` is used when
    // none is set.
    return {false, w.error().isSet() ? w.error().message : kNoConsultado};
}
