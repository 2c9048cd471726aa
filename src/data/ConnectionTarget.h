#pragma once

#include <QString>

// Where a connection goes, as read from an OLE DB connection string plus the separate user and password
// properties of a form data source.
struct ConnectionTarget
{
    QString server;
    QString database;
    QString user;
    QString password;
    bool trusted = false; // Windows authentication
    bool encrypt = true;  // "Use Encryption for Data"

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
