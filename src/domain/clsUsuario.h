#pragma once

#include "core/Notice.h"

#include <QString>
#include <QVariant>

#include <functional>

class DataSource;
class QObject;

// One user of the suite: the fields of its row of `usuarios`, the writing of that row, of the password
// history and of the audit log, the password rules, and the questions the windows ask about a user.
// Every statement runs over the data source the provider gives at that moment (the application's
// shared one), so a window that reconnects is followed.
class clsUsuario
{
public:
    using SourceProvider = std::function<DataSource*()>;
    explicit clsUsuario(SourceProvider source);

    QString vUsuario;
    QString vPwd; // clear text; encoded only on its way to the database
    QString vDescripcion;
    QString vExpiracion; // as written to the database: YYYYMMDD
    QString vEmail;
    QObject* oCnx = nullptr; // carried for the windows; no operation here uses it
    QString vFechaCambio;
    QString vMotivoCambio;
    QString vhoraDeBloqueo;
    QString vbloqueadoPorIntentos;

    // The writes return true whatever the outcome; a failure has been shown by the data source.
    bool Insertar();
    bool Modificar();
    bool Borrar();
    bool Existe(const QString& nombre);
    static QString existeStatement(const QString& nombre);

    QString GetUsuario() const { return vUsuario; }
    void SetUsuario(const QString& value) { vUsuario = value; }
    QString GetPwd() const { return vPwd; }
    void SetPwd(const QString& value) { vPwd = value; }
    QString GetDescripcion() const { return vDescripcion; }
    void SetDescripcion(const QString& value) { vDescripcion = value; }
    QString GetExpiracion() const { return vExpiracion; }
    void SetExpiracion(const QString& value) { vExpiracion = value; }
    QString GetEmail() const { return vEmail; }
    void SetEmail(const QString& value) { vEmail = value; }
    QString GetFechaCambio() const { return vFechaCambio; }
    void SetFechaCambio(const QString& value) { vFechaCambio = value; }
    QString GetMotivoCambio() const { return vMotivoCambio; }
    void SetMotivoCambio(const QString& value) { vMotivoCambio = value; }
    QString GethoraDeBloqueo() const { return vhoraDeBloqueo; }
    void SethoraDeBloqueo(const QString& value) { vhoraDeBloqueo = value; }
    QString GetbloqueadoPorIntentos() const { return vbloqueadoPorIntentos; }
    void SetbloqueadoPorIntentos(const QString& value) { vbloqueadoPorIntentos = value; }

    // Password rules over GetPwd(), against the first row of ctrl_usuarios.
    bool ValidaNumPWD();      // enough digits; no policy row passes
    bool ValidaRotacionPWD(); // true: the password is one of the last rotacion_password ones
    bool ValidaLongPWD();     // long enough; no policy row passes
    static bool esNumero(const QString& caracter);
    // The classes the policy counts: the special characters the suite allows, and the upper- and
    // lower-case letters (Ñ and ñ among them).
    static const QString& especiales();
    static bool esEspecial(QChar c);
    static bool esMayuscula(QChar c);
    static bool esMinuscula(QChar c);

    bool Historial();
    // The statements of the new user's row and of its password-history row, for a caller that runs them
    // inside its own transaction (the password must be encodable: see PasswordCodec::canEncode).
    QString insertStatement();
    QString historyStatement();
    QVariant Vigencia(); // dias_Vigencia; null when there is no policy row
    // The encoding, protected: a character outside Windows-1252 stops it, the result is the part
    // encoded before it, and the failure naming it waits in takeFailure() for the window to show.
    QString EncriptaPWD(const QString& texto);
    QString DesencriptaPWD(const QString& texto);
    Notice takeFailure();
    bool TienePermiso(const QString& sistema, const QString& funcion, const QString& opcion);
    // The statement of that question: a row when this user holds the option.
    QString permisoStatement(const QString& sistema, const QString& funcion, const QString& opcion) const;
    qlonglong ObtenEmpresa();
    // One audit row; the actor is this object's user. `afectado` names the user the action was done
    // to, when it was done to another one.
    void Bitacora(const QString& funcion, const QString& opcion, const QString& afectado = QString());
    // The same row without showing a failure, for callers that say it their own way.
    bool BitacoraQuietly(const QString& funcion, const QString& opcion, const QString& afectado = QString());
    // The statement of that row, for a caller that runs it inside its own transaction.
    QString bitacoraStatement(const QString& funcion, const QString& opcion,
                              const QString& afectado = QString());

    // The windows' refusal of a typed password that cannot be stored: the message to show, or an
    // empty text when every character has its Windows-1252 byte.
    static QString unencodableRefusal(const QString& password);

    // The same encoding as EncriptaPWD, for the windows that carry their own copy of it.
    static QString encode(const QString& texto, Notice* failure);

private:
    DataSource* source() const;
    bool execute(const QString& statement) const;
    bool storeWithHistory(const QString& userStatement);
    // The first column of the first row of a policy query; null when there is no row.
    QVariant firstValue(const QString& statement) const;

    SourceProvider m_source;
    Notice m_failure;
};
