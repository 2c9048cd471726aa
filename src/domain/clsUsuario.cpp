/*
 * Stores a user record: inserts and updates go into one transaction together with a
 * password-history row, and bitacora rows record who did what. Existence, validity and permission
 * are read with queries. Passwords are encoded through PasswordCodec, and a character outside
 * Windows-1252 leaves a Notice in m_failure until takeFailure() reads it. Statements are built as
 * text with every value passed through Sql::quote. execute shows its errors, while the rollback
 * and BitacoraQuietly go through runQuietly and show nothing.
 */
#include "clsUsuario.h"

#include "core/PasswordCodec.h"
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/ErrorDisplay.h"
#include "data/Query.h"
#include "data/ResultSet.h"

#include <QTime>

#include <utility>

namespace {

QString q(const QString& text)
{
    return Sql::quote(text);
}

// The character at a 1-based position, whole even when it takes two UTF-16 units.
QString characterAt(const QString& text, int position)
{
    const int i = position - 1;
    // A high surrogate starts a pair, so two units are taken. For example, position 3 in "ab"
    // followed by an emoji gives i = 2, a high surrogate, so mid(2, 2) returns the whole emoji.
    return text.mid(i, text[i].isHighSurrogate() ? 2 : 1);
}

QString encodingFailure(const QString& operation, const QString& text, int position)
{
    return operation + QLatin1Char('\n') +
           QStringLiteral(
               "El carácter «%1» de la posición %2 no existe en la página de códigos Windows-1252.")
               .arg(characterAt(text, position))
               .arg(position);
}

} // namespace

clsUsuario::clsUsuario(SourceProvider source) : m_source(std::move(source)) {}

DataSource* clsUsuario::source() const
{
    // The provider is asked on every call, so each statement uses whatever source it gives at that
    // moment. An empty provider means no source.
    return m_source ? m_source() : nullptr;
}

bool clsUsuario::execute(const QString& statement) const
{
    DataSource* ds = source();
    if (!ds) {
        // A missing source is shown like a database error, with code 0, and nothing runs.
        ErrorDisplay::show(DbError{QStringLiteral("No hay una fuente de datos para la instrucción."), 0});
        return false;
    }
    return ds->Execute(statement);
}

QVariant clsUsuario::firstValue(const QString& statement) const
{
    const RowArray rows = Query::rows(source(), statement);
    // Only row 1, column 1 counts. No rows gives a null QVariant, which ObtenEmpresa turns into 0.
    return rows.isEmpty() ? QVariant() : rows.at(1, 1);
}

QString clsUsuario::encode(const QString& texto, Notice* failure)
{
    // firstUnencodable gives the 1-based position of the first character that cannot be encoded,
    // or 0 when every character can be.
    const int bad = PasswordCodec::firstUnencodable(texto);
    if (bad == 0)
        return PasswordCodec::encode(texto);
    if (failure)
        *failure = Notice::stop(encodingFailure(QStringLiteral("EncriptaPWD"), texto, bad),
                                QStringLiteral("ERROR EN ENCRIPTACION"));
    // The text before that character is still encoded. With the first bad character at position 3,
    // only characters 1 and 2 go in, and the notice, when asked for, names the character that
    // stopped it.
    return PasswordCodec::encode(texto.left(bad - 1));
}

QString clsUsuario::EncriptaPWD(const QString& texto)
{
    // The failure stays on the object until takeFailure reads it. A later failure replaces one
    // that was never read.
    return encode(texto, &m_failure);
}

QString clsUsuario::DesencriptaPWD(const QString& texto)
{
    const int bad = PasswordCodec::firstUnencodable(texto);
    if (bad == 0)
        return PasswordCodec::decode(texto);
    m_failure = Notice::stop(encodingFailure(QStringLiteral("DesencriptaPWD"), texto, bad),
                             QStringLiteral("ERROR EN DESENCRIPTAR"));
    return PasswordCodec::decode(texto.left(bad - 1));
}

Notice clsUsuario::takeFailure()
{
    // Returns the pending notice and leaves an unset one behind, so each failure is reported once.
    return std::exchange(m_failure, Notice());
}

QString clsUsuario::unencodableRefusal(const QString& password)
{
    const int bad = PasswordCodec::firstUnencodable(password);
    // An empty result means the password can be stored. Otherwise the message names the first
    // character that cannot be stored.
    if (bad == 0)
        return QString();
    return QStringLiteral(
               "La contraseña contiene el carácter «%1», que no puede guardarse. Escríbala sin él.")
        .arg(characterAt(password, bad));
}

bool clsUsuario::Insertar()
{
    // A password that cannot be encoded whole is never stored cut short; takeFailure() says why.
    if (!PasswordCodec::canEncode(vPwd)) {
        // Called only so that m_failure records which character blocks the encoding.
        EncriptaPWD(vPwd);
        return false;
    }
    return storeWithHistory(insertStatement());
}

QString clsUsuario::insertStatement()
{
    return QStringLiteral(" Insert into usuarios (usuario,descripcion,password,   expiracion,email,fechaAlta,"
                          "fechaCambio,motivoCambio,   bloqueadoPorIntentos, horaDeBloqueo) values (") +
           q(GetUsuario()) + QLatin1Char(',') + q(GetDescripcion()) + QLatin1Char(',') +
           q(EncriptaPWD(GetPwd())) + QLatin1Char(',') + q(GetExpiracion()) + QLatin1Char(',') +
           q(GetEmail()) + QStringLiteral(" , getdate(),") + q(vFechaCambio) + QLatin1Char(',') +
           q(vMotivoCambio) + QLatin1Char(',') + q(vbloqueadoPorIntentos) + QLatin1Char(',') +
           q(vhoraDeBloqueo) + QLatin1Char(')');
}

bool clsUsuario::Modificar()
{
    if (!PasswordCodec::canEncode(vPwd)) {
        EncriptaPWD(vPwd);
        return false;
    }
    // The where clause matches the same value that is being set, so this update never renames a
    // user.
    return storeWithHistory(QStringLiteral(" Update usuarios set  usuario=") + q(GetUsuario()) +
                            QStringLiteral(", descripcion=") + q(GetDescripcion()) +
                            QStringLiteral(", password=") + q(EncriptaPWD(GetPwd())) +
                            QStringLiteral(", email=") + q(GetEmail()) + QStringLiteral(", fechacambio=") +
                            q(GetFechaCambio()) + QStringLiteral(", motivocambio=") + q(GetMotivoCambio()) +
                            QStringLiteral(", expiracion = ") + q(GetExpiracion()) +
                            QStringLiteral(", bloqueadoPorIntentos=") + q(GetbloqueadoPorIntentos()) +
                            QStringLiteral(", horaDeBloqueo = ") + q(GethoraDeBloqueo()) +
                            QStringLiteral(" where usuario=") + q(GetUsuario()));
}

// The user row and its password-history row are stored together or not at all; a failure has been
// shown once by the data source, and the caller hears of it to write no audit row.
bool clsUsuario::storeWithHistory(const QString& userStatement)
{
    DataSource* ds = source();
    // ds is non-null at the rollback, because execute refuses BEGIN TRAN when there is no source.
    // Each step shows its own error, while the rollback runs quietly, so the user sees only the
    // first failure.
    if (!execute(QStringLiteral("BEGIN TRAN")))
        return false;
    if (execute(userStatement) && Historial() && execute(QStringLiteral("COMMIT")))
        return true;
    ResultSet none;
    DbError ignored;
    ds->runQuietly(QStringLiteral("ROLLBACK"), &none, &ignored);
    return false;
}

bool clsUsuario::Historial()
{
    // The same guard as Insertar and Modificar, so a history row never holds a shortened encoding
    // either.
    if (!PasswordCodec::canEncode(vPwd)) {
        EncriptaPWD(vPwd);
        return false;
    }
    return execute(historyStatement());
}

QString clsUsuario::historyStatement()
{
    // hpwd is filled by position: the user, the server's current time and the encoded password.
    return QStringLiteral(" Insert into hpwd values(  ") + q(GetUsuario()) + QStringLiteral(", getdate(), ") +
           q(EncriptaPWD(GetPwd())) + QLatin1Char(')');
}

bool clsUsuario::Borrar()
{
    // Deletion is left to the usuariosEliminaUsuario procedure. execute shows any error, and the
    // result is true in every case.
    execute(QStringLiteral("usuariosEliminaUsuario ") + q(GetUsuario()));
    return true;
}

QString clsUsuario::bitacoraStatement(const QString& funcion, const QString& opcion, const QString& afectado)
{
    // The bitacora row is filled by position: the company number formatted by picture9, the server
    // date, the local time as h:m:s, funcion, 0, opcion, the affected user, this user's trimmed
    // name and the module 'US'.
    return QStringLiteral("Insert into bitacora values (") + Values::picture9(ObtenEmpresa()) +
           QStringLiteral(",  GETDATE()  , ") + q(Values::timeHms(QTime::currentTime())) +
           QStringLiteral(", ") + q(funcion) + QStringLiteral(", 0, ") + q(opcion) + QStringLiteral(", ") +
           q(afectado) + QStringLiteral(", '', ") + q(GetUsuario().trimmed()) +
           QStringLiteral(", '' ,  '', 'US')");
}

void clsUsuario::Bitacora(const QString& funcion, const QString& opcion, const QString& afectado)
{
    execute(bitacoraStatement(funcion, opcion, afectado));
}

bool clsUsuario::BitacoraQuietly(const QString& funcion, const QString& opcion, const QString& afectado)
{
    // Unlike Bitacora, nothing is shown. The result is false when there is no source or the insert
    // fails, and the caller decides what to do.
    DataSource* ds = source();
    ResultSet none;
    DbError error;
    return ds && ds->runQuietly(bitacoraStatement(funcion, opcion, afectado), &none, &error);
}

bool clsUsuario::Existe(const QString& nombre)
{
    // True when any row comes back for the name exactly as given.
    return !Query::rows(source(), existeStatement(nombre)).isEmpty();
}

QString clsUsuario::existeStatement(const QString& nombre)
{
    return QStringLiteral(" Select usuario from usuarios where usuario=") + q(nombre);
}

QVariant clsUsuario::Vigencia()
{
    // Only the first row is used, and an empty table gives a null QVariant.
    return firstValue(QStringLiteral(" Select dias_Vigencia from ctrl_usuarios"));
}

qlonglong clsUsuario::ObtenEmpresa()
{
    return firstValue(QStringLiteral(" select empresa from empresas")).toLongLong();
}

QString clsUsuario::permisoStatement(const QString& sistema, const QString& funcion,
                                     const QString& opcion) const
{
    // Each profile of the user in the given system whose perfil_funcion lists this funcion and
    // opcion yields one row, so callers look only at whether any row exists.
    return QStringLiteral("select u.usuario, p.sistema, pu.idPerfil, p.descripcion,pf.funcion, "
                          "pf.opcion from usuarios u, perfil_usuarios pu, perfiles p, perfil_funcion "
                          "pf  where u.usuario=pu.usuario  and pf.idPerfil=pu.idPerfil  and "
                          "pf.idPerfil=p.idPerfil  and p.sistema=") +
           q(sistema) + QStringLiteral(" and pf.opcion=") + q(opcion) + QStringLiteral(" and pf.Funcion=") +
           q(funcion) + QStringLiteral(" and u.usuario=") + q(GetUsuario());
}

bool clsUsuario::TienePermiso(const QString& sistema, const QString& funcion, const QString& opcion)
{
    // Counts only rows. UserWrite::permission runs the same statement quietly and also reports a
    // failed read as its own case.
    return !Query::rows(source(), permisoStatement(sistema, funcion, opcion)).isEmpty();
}
