#pragma once

#include <QString>

// The optional [ODBC] section of config.ini: what a site sets when the defaults do not suit its server.
// Empty means "not set".
struct OdbcSettings
{
    QString driver;                 // an installed ODBC driver's name, used instead of the best one found
    QString encrypt;                // yes / no / strict (sent as is)
    QString trustServerCertificate; // yes / no
    QString language;               // the session language; empty keeps the login's default language

    // How long a statement may wait for the server, in seconds (0 = without end): for its first reply
    // and for each later part of it. A dead server or VPN must not freeze the program.
    static constexpr int defaultQueryTimeout = 120;
    int queryTimeout = defaultQueryTimeout;
};

// Where a connection goes, as read from an OLE DB connection string plus the separate user and password
// properties of a form data source.
struct ConnectionTarget
{
    QString server;
    QString database;
    QString user;
    QString password;
    bool trusted = false; // Windows authentication
    bool encrypt = false; // "Use Encryption for Data"; SQLOLEDB does not encrypt unless told to
    OdbcSettings odbc;

    static constexpr auto embeddedPrefix = "sqlite:";

    bool isEmbedded() const;
    QString embeddedFolder() const; // the part after "sqlite:"

    // Reads "key=value;..." pairs (keys without regard to case): Data Source/Server, Initial
    // Catalog/Database, User ID/uid, pwd/Password, Trusted_Connection, Use Encryption for Data.
    static ConnectionTarget fromOleDb(const QString& connectionString);
};

// The OLE DB connection strings of the program, built exactly as the suite's other modules build them:
// they are what we show and log.
namespace ConnectionStrings {
// The form data source's string (user and password travel in properties of their own).
QString formDataSource(const QString& id, const QString& bd, const QString& server, bool sqlLogin);
// The connection class's string (the password is inside it).
QString connectionClass(const QString& server, const QString& bd, const QString& id, const QString& pwd,
                        bool sqlLogin);
} // namespace ConnectionStrings
