/*
 * Runs a caller's writes for one profile inside a single transaction. ejecuta begins the
 * transaction, checks that the profile row still exists, runs the body, and commits only when
 * every step succeeded; any other outcome is rolled back. exec and rows record the first database
 * error in `m_error`. Resultado tells the caller whether the write was done, the profile had
 * vanished, or the write failed.
 */
#include "EscrituraPerfil.h"

#include "data/DataSource.h"
#include "data/ResultSet.h"

EscrituraPerfil::EscrituraPerfil(DataSource* source, qlonglong idPerfil)
    : m_source(source), m_idPerfil(idPerfil)
{
}

EscrituraPerfil::Resultado EscrituraPerfil::ejecuta(const std::function<bool(EscrituraPerfil&)>& cuerpo)
{
    // Each run starts with no error, so error() reports only this run.
    m_error.clear();
    if (!m_source) {
        // The -1 code marks a missing connection, as opposed to an error returned by the server.
        m_error = {QStringLiteral("No hay conexión con la base de datos."), -1};
        return Resultado::Fallida;
    }
    if (!exec(QStringLiteral("BEGIN TRAN")))
        return Resultado::Fallida;
    RowArray perfil;
    Resultado resultado = Resultado::Hecha;
    // The profile is looked up after BEGIN, so the body runs only against a profile that existed
    // inside this transaction.
    if (!rows(QStringLiteral(" Select idPerfil from perfiles where idPerfil=") + QString::number(m_idPerfil),
              &perfil))
        resultado = Resultado::Fallida;
    else if (perfil.isEmpty())
        resultado = Resultado::SinPerfil;
    else if (!cuerpo(*this))
        resultado = Resultado::Fallida;
    // COMMIT is tried only for a run that succeeded; its own failure is turned into Fallida just
    // below.
    if (resultado == Resultado::Hecha && exec(QStringLiteral("COMMIT")))
        return resultado;
    if (resultado == Resultado::Hecha)
        resultado = Resultado::Fallida; // the commit itself failed
    // The first failure is the one to tell; a failing rollback adds nothing the user can act on.
    const DbError first = m_error;
    ResultSet ignored;
    DbError rollbackError;
    // The rollback error goes to a local variable, and `m_error` is then restored to the first
    // failure.
    m_source->runQuietly(QStringLiteral("ROLLBACK"), &ignored, &rollbackError);
    m_error = first;
    return resultado;
}

bool EscrituraPerfil::exec(const QString& statement)
{
    ResultSet ignored;
    return m_source->runQuietly(statement, &ignored, &m_error);
}

bool EscrituraPerfil::rows(const QString& statement, RowArray* out)
{
    ResultSet result;
    // `out` is left untouched when the statement fails.
    if (!m_source->runQuietly(statement, &result, &m_error))
        return false;
    *out = RowArray(result.rows);
    return true;
}
