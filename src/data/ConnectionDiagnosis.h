#pragma once

#include "ConnectionTarget.h"
#include "DbError.h"

#include <QString>

// What a failed connection most likely means, said in plain words to an administrator who is not a
// database specialist. It reads the provider's raw error as FreeTDS, Microsoft's ODBC driver, the
// unixODBC manager and the embedded engine word it; the raw text is always kept beside the diagnosis.
namespace ConnectionDiagnosis {

enum class Cause {
    NoDriver,          // no ODBC driver for SQL Server (or Qt's ODBC plugin) is installed
    HostNotFound,      // the server's name does not resolve (or the embedded folder is missing)
    ServerUnreachable, // the name resolves but nothing answers: stopped, firewall, instance, port
    Certificate,       // encryption asked for and the server's certificate is not trusted
    Kerberos,          // Windows authentication without a usable Kerberos ticket
    LoginFailed,       // wrong login or password, or the login is disabled or locked
    DatabaseMissing,   // the server answered but the database does not exist or may not be opened
    Unknown,
};

Cause classify(const DbError& error, bool trustedLogin);

// One or two sentences: what is wrong and what to check first.
QString explain(Cause cause, const ConnectionTarget& target);

// The ODBC driver named in a raw error ("[FreeTDS]", "[Microsoft][ODBC Driver 18 for SQL Server]"),
// or empty: the driver that actually answered, whatever was asked for.
QString driverInError(const DbError& error);

} // namespace ConnectionDiagnosis
