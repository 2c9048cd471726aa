/*
 * Turns a provider's connection error into a Cause and a plain Spanish explanation. classify()
 * walks kSigns from the top and returns the cause of the first sign that matches, turning a
 * refused log-in into Kerberos when Windows authentication was used. explain() then picks the
 * sentence for that cause, naming the target's server, user or database. driverInError()
 * separately pulls the answering driver's name out of the bracketed prefix of the raw message.
 */
#include "ConnectionDiagnosis.h"

#include <QRegularExpression>

#include <initializer_list>

namespace ConnectionDiagnosis {

namespace {

// One recognisable form of error, mapped to a cause: a native code, a list of message fragments,
// or both.
struct Sign
{
    Cause cause;
    int nativeCode;                           // 0: any
    std::initializer_list<const char*> texts; // any one of them, without regard to case
};

// First match wins, so the order matters: a missing database is reported by SQL Server as "Cannot
// open database ... The login failed." followed by 18456, and an unknown host by Microsoft's driver as
// 0x2AF9 followed by the generic "not found or not accessible".
const Sign kSigns[] = {
    {Cause::NoDriver,
     0,
     {"No ODBC driver for SQL Server", "Can't open lib", "Data source name not found",
      "Driver's SQLAllocHandle on SQL_HANDLE_HENV failed", "Specified driver could not be loaded"}},
    {Cause::HostNotFound,
     0,
     {"Cannot open the embedded server", "Unknown host machine name", "Error code 0x2AF9",
      "Error code 0x2AFA", "Name or service not known", "Temporary failure in name resolution",
      "No such host is known"}},
    {Cause::DatabaseMissing, 4060, {}},
    {Cause::DatabaseMissing, 911, {}},
    {Cause::DatabaseMissing, 0, {"Cannot open database", "does not exist. Make sure that the name"}},
    {Cause::Certificate,
     0,
     {"certificate verify failed", "certificate chain was issued by an authority that is not trusted",
      "SSL Provider", "TLS handshake", "SSL routines", "self-signed certificate", "self signed certificate"}},
    // A server that cannot be reached says so whatever the log-in would have been.
    {Cause::ServerUnreachable,
     0,
     {"Error code 0x274D", "Error code 0x2749", "Error code 0x274C", "Login timeout expired",
      "not found or not accessible", "Adaptive Server is unavailable or does not exist", "Connection refused",
      "Connection timed out", "Server does not exist or access denied", "No route to host",
      "Network is unreachable"}},
    {Cause::Kerberos,
     0,
     {"SSPI Provider", "Cannot generate SSPI context", "Kerberos", "GSSAPI", "No Kerberos credentials",
      "krb5", "login is from an untrusted domain"}},
    {Cause::Kerberos, 18452, {}},
    {Cause::LoginFailed, 18456, {}},
    {Cause::LoginFailed, 18486, {}},
    {Cause::LoginFailed, 18487, {}},
    {Cause::LoginFailed, 18488, {}},
    {Cause::LoginFailed, 0, {"Login failed for user", "Login incorrect"}},
    // The drivers' catch-all words, when nothing more telling was said.
    {Cause::ServerUnreachable,
     0,
     {"Unable to connect to data source", "Unable to connect: ", "Client unable to establish connection",
      "Communication link failure"}},
};

// A sign with a code needs that exact native code, and a sign with texts needs one of them inside
// the message, ignoring case; with both set both must hold, and a sign with neither would match
// every error.
bool matches(const Sign& sign, const DbError& error)
{
    if (sign.nativeCode != 0 && sign.nativeCode != error.nativeCode)
        return false;
    // An empty text list means the code alone decides.
    if (sign.texts.size() == 0)
        return true;
    for (const char* text : sign.texts)
        if (error.message.contains(QLatin1String(text), Qt::CaseInsensitive))
            return true;
    return false;
}

// The trimmed server, or a placeholder when it is blank, so the server's quotes in the messages
// are never empty.
QString serverName(const ConnectionTarget& target)
{
    const QString s = target.server.trimmed();
    return s.isEmpty() ? QStringLiteral("(sin nombre)") : s;
}

} // namespace

// Example: native code 18456 with "Login failed for user 'sa'." matches none of the earlier signs
// and reaches the LoginFailed entry for 18456, giving LoginFailed, or Kerberos when trustedLogin
// is true. An error that matches no sign gives Unknown.
Cause classify(const DbError& error, bool trustedLogin)
{
    // The table is walked from the top on every call, so inserting a sign changes which cause wins
    // for a message that fits several.
    for (const Sign& sign : kSigns) {
        if (!matches(sign, error))
            continue;
        // A refused Windows log-in on Linux is nearly always a missing or expired Kerberos ticket.
        if (sign.cause == Cause::LoginFailed && trustedLogin)
            return Cause::Kerberos;
        return sign.cause;
    }
    return Cause::Unknown;
}

QString explain(Cause cause, const ConnectionTarget& target)
{
    const QString server = serverName(target);
    // Trimmed; an empty name chooses the sentence about the user's default database.
    const QString database = target.database.trimmed();
    switch (cause) {
    case Cause::NoDriver:
        return QStringLiteral("No hay instalado un controlador ODBC para SQL Server. Instale el paquete "
                              "tdsodbc (FreeTDS) o el controlador ODBC 18 de Microsoft (msodbcsql18).");
    // A missing embedded folder arrives through the host-not-found signs ("Cannot open the
    // embedded server"), so it gets its own sentence here.
    case Cause::HostNotFound:
        if (target.isEmbedded())
            return QStringLiteral("No existe la carpeta del servidor integrado \"%1\".")
                .arg(target.embeddedFolder());
        return QStringLiteral("No se encontró el servidor \"%1\": el nombre no existe en la red. Revise "
                              "cómo está escrito, o use su dirección IP.")
            .arg(server);
    case Cause::ServerUnreachable:
        return QStringLiteral(
                   "El servidor \"%1\" no respondió. Revise que SQL Server esté en marcha y acepte "
                   "conexiones TCP, que el firewall permita el puerto (1433, o el de la instancia) y "
                   "que el nombre de la instancia sea correcto (el servicio SQL Browser, puerto UDP "
                   "1434, debe estar activo para encontrarla).")
            .arg(server);
    case Cause::Certificate:
        return QStringLiteral("El servidor \"%1\" respondió, pero no se confía en su certificado de "
                              "cifrado. Instale el certificado del servidor en este equipo, o ponga "
                              "TrustServerCertificate=yes en la sección [ODBC] de config.ini.")
            .arg(server);
    case Cause::Kerberos:
        return QStringLiteral("La autentificación de Windows no fue aceptada. En Linux se hace con "
                              "Kerberos: obtenga un ticket con \"kinit usuario@DOMINIO\" (compruébelo "
                              "con \"klist\"), o desmarque la autentificación de Windows y use un "
                              "usuario de SQL Server.");
    case Cause::LoginFailed:
        // The user is trimmed and may be empty, leaving the quotes empty.
        return QStringLiteral("El servidor rechazó el usuario \"%1\": el usuario o la contraseña no son "
                              "correctos, o el usuario está deshabilitado o bloqueado en SQL Server.")
            .arg(target.user.trimmed());
    case Cause::DatabaseMissing:
        if (database.isEmpty())
            return QStringLiteral("El servidor respondió, pero no pudo abrirse la base de datos "
                                  "predeterminada del usuario.");
        return QStringLiteral("El servidor respondió, pero la base de datos \"%1\" no existe o el "
                              "usuario no tiene permiso para abrirla.")
            .arg(database);
    // Unknown leaves the switch and gets the generic sentence after it, as would any value not
    // handled by a case.
    case Cause::Unknown:
        break;
    }
    return QStringLiteral("No se reconoce la causa; el detalle del proveedor puede indicarla.");
}

QString driverInError(const DbError& error)
{
    // "[vendor][driver][server]message": the driver is the bracket before the data source's own.
    static const QRegularExpression microsoft(QStringLiteral("\\[Microsoft\\]\\[(ODBC Driver [^\\]]+)\\]"));
    // The expression is built once. Example: "[Microsoft][ODBC Driver 18 for SQL Server][SQL
    // Server]Login failed" gives "ODBC Driver 18 for SQL Server"; a message containing [FreeTDS]
    // anywhere gives "FreeTDS"; any other message gives an empty string.
    if (const auto m = microsoft.match(error.message); m.hasMatch())
        return m.captured(1);
    if (error.message.contains(QLatin1String("[FreeTDS]"), Qt::CaseInsensitive))
        return QStringLiteral("FreeTDS");
    return QString();
}

} // namespace ConnectionDiagnosis
