/*
 * Statements run through the data source's quiet path, so a failure is kept in m_error for error()
 * and not shown. exec and rows are the one route to the database. transaction wraps a body in
 * BEGIN TRAN and COMMIT and rolls back on the first failure, keeping that first error. profilesOf
 * and permission build on rows, so inside a body they read within the open transaction.
 */
#include "UserWrite.h"

#include "clsUsuario.h"

#include "core/Values.h"
#include "data/DataSource.h"
#include "data/ResultSet.h"

bool UserWrite::exec(const QString& statement)
{
    return rows(statement, nullptr);
}

bool UserWrite::rows(const QString& statement, RowArray* out)
{
    // Without a source nothing runs and the error gets code -1. The out array is written only on
    // success, so a failed read leaves the caller's array as it was.
    if (!m_source) {
        m_error = {QStringLiteral("No hay conexión con la base de datos."), -1};
        return false;
    }
    ResultSet result;
    if (!m_source->runQuietly(statement, &result, &m_error))
        return false;
    if (out)
        *out = RowArray(result.rows);
    return true;
}

bool UserWrite::transaction(const std::function<bool(UserWrite&)>& body)
{
    // Cleared first, so a body that answers false with no failed statement leaves error() unset;
    // that is how callers tell a refusal from a database failure.
    m_error.clear();
    if (!exec(QStringLiteral("BEGIN TRAN")))
        return false;
    if (body(*this) && exec(QStringLiteral("COMMIT")))
        return true;
    // The first failure is the one to tell; a failing rollback adds nothing the caller can act on.
    const DbError first = m_error;
    exec(QStringLiteral("ROLLBACK"));
    m_error = first;
    return false;
}

bool UserWrite::profilesOf(const QString& user, QList<Held>* out)
{
    RowArray r;
    if (!rows(QStringLiteral(" select p.sistema, isnull(s.nombre, p.sistema), p.idPerfil, p.descripcion "
                             "from perfil_usuarios pu join perfiles p on p.idPerfil = pu.idPerfil "
                             "left join sistema s on s.sistema = p.sistema where pu.usuario = ") +
                  Sql::quote(user.trimmed()) + QStringLiteral(" order by p.sistema, p.idPerfil"),
              &r))
        return false;
    out->clear();
    // RowArray is read 1-based. Columns 3 and 4 are the profile number and description, and 1 and
    // 2 the system code and its name; isnull makes the name fall back to the code when no sistema
    // row matches.
    for (int i = 1; i <= r.count(); ++i)
        out->append(Held{r.at(i, 3).toLongLong(), r.at(i, 4).toString().trimmed(),
                         r.at(i, 1).toString().trimmed(), r.at(i, 2).toString().trimmed()});
    return true;
}

UserWrite::Access UserWrite::permission(clsUsuario& actor, const QString& funcion, const QString& opcion)
{
    RowArray r;
    if (!rows(actor.permisoStatement(QStringLiteral("US"), funcion, opcion), &r))
        return Access::Failed;
    // Each row is a profile of the actor that grants the option, so only emptiness matters. A
    // failed read is reported as Failed, not as a refusal.
    return r.isEmpty() ? Access::Refused : Access::Granted;
}
