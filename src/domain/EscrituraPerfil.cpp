#include "EscrituraPerfil.h"

#include "data/DataSource.h"
#include "data/ResultSet.h"

EscrituraPerfil::EscrituraPerfil(DataSource* source, qlonglong idPerfil)
    : m_source(source), m_idPerfil(idPerfil)
{
}

QString EscrituraPerfil::sentenciaDeExistencia(qlonglong idPerfil)
{
    // Under READ COMMITTED a plain read would let another session delete the profile between this check
    // and the writes (leaving orphan rows): the lock is held to the end of the transaction. The embedded
    // engine ignores the hint; its transactions already hold the write lock from their start.
    return QStringLiteral(" Select idPerfil from perfiles with (updlock, holdlock) where idPerfil=") +
           QString::number(idPerfil);
}

EscrituraPerfil::Resultado EscrituraPerfil::ejecuta(const std::function<bool(EscrituraPerfil&)>& cuerpo)
{
    m_error.clear();
    if (!m_source) {
        m_error = {QStringLiteral("No hay conexión con la base de datos."), -1};
        return Resultado::Fallida;
    }
    if (!exec(QStringLiteral("BEGIN TRAN")))
        return Resultado::Fallida;
    RowArray perfil;
    Resultado resultado = Resultado::Hecha;
    if (!rows(sentenciaDeExistencia(m_idPerfil), &perfil))
        resultado = Resultado::Fallida;
    else if (perfil.isEmpty())
        resultado = Resultado::SinPerfil;
    else if (!cuerpo(*this))
        resultado = Resultado::Fallida;
    if (resultado == Resultado::Hecha && exec(QStringLiteral("COMMIT")))
        return resultado;
    if (resultado == Resultado::Hecha)
        resultado = Resultado::Fallida; // the commit itself failed
    // The first failure is the one to tell; a failing rollback adds nothing the user can act on.
    const DbError first = m_error;
    ResultSet ignored;
    DbError rollbackError;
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
    if (!m_source->runQuietly(statement, &result, &m_error))
        return false;
    *out = RowArray(result.rows);
    return true;
}
