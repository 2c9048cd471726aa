/*
 * Runs the user administration statements against whichever data source the provider returns at
 * each call. The error text is thrown away, so each method answers only true or false, or one of
 * three Holding values. The static builders produce the exact texts the instance methods send, so
 * a caller with a transaction of its own can run them unchanged. assign() and the signed remove()
 * wrap the change and its B4 audit row in BEGIN TRAN and COMMIT through signedChange(). holding()
 * asks its two questions in order. The is* helpers judge only the shown text of a users-list row.
 */
#include "UserAdmin.h"

#include "clsUsuario.h"
#include "core/ServerName.h"
#include "core/Values.h"
#include "data/DataSource.h"

namespace {

// Maps each change to its stored procedure. The final empty return covers a value outside the
// three cases.
QString procedure(UserAdmin::Change change)
{
    switch (change) {
    case UserAdmin::Change::Deactivate:
        return QStringLiteral("usuariosDesactivar");
    case UserAdmin::Change::Activate:
        return QStringLiteral("usuariosActivar");
    case UserAdmin::Change::Unlock:
        return QStringLiteral("usuariosDesbloquear");
    }
    return QString();
}

} // namespace

UserAdmin::UserAdmin(SourceProvider source) : m_source(std::move(source)) {}

// The provider is called on every run, so it may return a different source or none. An empty
// provider or a null source fails. The DbError is local and dropped.
bool UserAdmin::run(const QString& statement, ResultSet* rows) const
{
    DataSource* ds = m_source ? m_source() : nullptr;
    ResultSet ignored;
    DbError error;
    return ds && ds->runQuietly(statement, rows ? rows : &ignored, &error);
}

QString UserAdmin::changeStatement(Change change, const QString& user)
{
    return QStringLiteral(" exec ") + procedure(change) + QLatin1Char(' ') + Sql::quote(user);
}

// The values go in by position, the profile number first and then the escaped user name, with no
// column list.
QString UserAdmin::assignStatement(const QString& user, qlonglong idPerfil)
{
    return QStringLiteral(" insert into perfil_usuarios values (") + Values::picture9(idPerfil) +
           QStringLiteral(", '") + Sql::escape(user) + QStringLiteral("')");
}

QString UserAdmin::removeStatement(const QString& user, qlonglong idPerfil)
{
    return QStringLiteral(" Delete from perfil_usuarios where idPerfil= ") + Values::picture8(idPerfil) +
           QStringLiteral("  and usuario= ") + Sql::quote(user);
}

QString UserAdmin::profileAuditStatement(clsUsuario& actor, const QString& user)
{
    return actor.bitacoraStatement(QStringLiteral("B"), QStringLiteral("B4"), user.trimmed());
}

bool UserAdmin::change(Change change, const QString& user)
{
    return run(changeStatement(change, user));
}

UserAdmin::Holding UserAdmin::holding(const QString& user, qlonglong idPerfil, const QString& system)
{
    // The name is trimmed and escaped once, then used in both look-ups.
    const QString name = Sql::escape(user.trimmed());
    const QString same = QStringLiteral(" Select idPerfil from perfil_usuarios where idperfil=") +
                         Values::picture8(idPerfil) + QStringLiteral(" and usuario='") + name +
                         QLatin1Char('\'');
    const QString sameSystem =
        QStringLiteral(" Select idPerfil from perfil_usuarios where  usuario='") + name +
        QStringLiteral("' and idperfil in (select idperfil from perfiles where sistema='") +
        Sql::escape(system) + QStringLiteral("')");
    // The first look-up asks for this very profile, the second for any profile of the same system.
    // The first one that returns a row gives Held. A failed query gives Unknown at once, and only
    // two empty answers give None.
    for (const QString& statement : {same, sameSystem}) {
        ResultSet rows;
        if (!run(statement, &rows))
            return Holding::Unknown;
        if (!rows.rows.isEmpty())
            return Holding::Held;
    }
    return Holding::None;
}

bool UserAdmin::holdersOfSystem(const QString& system, QSet<QString>* users)
{
    ResultSet rows;
    if (!run(QStringLiteral(" Select usuario from perfil_usuarios where idperfil in (select idperfil from "
                            "perfiles where sistema='") +
                 Sql::escape(system) + QStringLiteral("')"),
             &rows))
        return false;
    // The set is cleared only after the query succeeds, so a failure leaves the caller's previous
    // set untouched.
    users->clear();
    for (const QVariantList& r : rows.rows)
        users->insert(ServerName::key(r.value(0).toString()));
    return true;
}

bool UserAdmin::signedChange(const QString& statement, const QString& user, clsUsuario& actor)
{
    // If BEGIN TRAN fails, nothing else runs.
    if (!run(QStringLiteral("BEGIN TRAN")))
        return false;
    // The change, its audit row and COMMIT run in that order, each only if the one before
    // succeeded. Any failure sends a ROLLBACK, and the outcome of the ROLLBACK itself is ignored.
    const bool done =
        run(statement) && run(profileAuditStatement(actor, user)) && run(QStringLiteral("COMMIT"));
    if (!done)
        run(QStringLiteral("ROLLBACK"));
    return done;
}

bool UserAdmin::assign(const QString& user, qlonglong idPerfil, clsUsuario& actor)
{
    return signedChange(assignStatement(user, idPerfil), user, actor);
}

bool UserAdmin::remove(const QString& user, qlonglong idPerfil, clsUsuario& actor)
{
    return signedChange(removeStatement(user, idPerfil), user, actor);
}

// Without an actor, the removal is a single statement with no audit row and no transaction.
bool UserAdmin::remove(const QString& user, qlonglong idPerfil)
{
    return run(removeStatement(user, idPerfil));
}

// These are case-sensitive prefix tests on the shown text, so any reason that begins with
// Desactivado counts as inactive.
bool UserAdmin::isInactive(const QString& motivo)
{
    return motivo.startsWith(QLatin1String("Desactivado")) || motivo.startsWith(QLatin1String("Expirado"));
}

bool UserAdmin::isLocked(const QString& bloqueado)
{
    return bloqueado.startsWith(QLatin1String("Si"));
}

// The name is upper-cased before the test, so administrador2 also matches.
bool UserAdmin::isAdministrator(const QString& user)
{
    return user.toUpper().startsWith(QLatin1String("ADMINISTRADOR"));
}
