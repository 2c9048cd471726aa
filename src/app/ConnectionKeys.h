#pragma once

#include "data/ConnectionTarget.h"

#include <QString>

// The connection keys of config.ini, read in one place for the form data sources (Conecta) and the
// connection class (clsConexion). The file is read afresh on every call.
namespace ConnectionKeys {

// What a missing AUTOWIN key means: the form data sources take it for a SQL Server login, the
// connection class for Windows authentication (a present but empty key is Windows authentication for
// both).
enum class MissingAutowin { SqlLogin, WindowsAuthentication };

struct Keys
{
    QString server;
    QString database; // BD
    QString user;     // ID
    QString password; // PWD
    bool sqlLogin = true;
};

// Section CONFIG: SERVER, BD, ID, PWD (default "" each) and AUTOWIN.
Keys read(MissingAutowin whenMissing);

// The optional section ODBC (Driver, Encrypt, TrustServerCertificate, Language, QueryTimeout), never
// written.
OdbcSettings odbc();

} // namespace ConnectionKeys
