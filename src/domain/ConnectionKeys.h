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

// What the settings window saves from its fields, under the names it has always written them with:
// server, id, pwd and autowin (".T." for Windows authentication). All of them or none: a value
// config.ini cannot hold is refused before anything is written. False with the reason in `error`.
bool writeLogin(const QString& server, const QString& user, const QString& password,
                bool windowsAuthentication, QString* error);
// The company database the settings window chose (BD); false with the reason in `error`.
bool writeDatabase(const QString& database, QString* error);

// The optional section ODBC (Driver, Encrypt, TrustServerCertificate, Language, QueryTimeout), never
// written.
OdbcSettings odbc();

} // namespace ConnectionKeys
