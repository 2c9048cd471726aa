#pragma once

#include "Connection.h"

#include <QObject>

// The form data source: every statement of the program runs over one of these (the one published in
// the application data). Failures are shown once through ErrorDisplay and answered with false.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    void setConnectionString(const QString& text);
    QString connectionString() const { return m_connectionString; }
    void setUser(const QString& user) { m_user = user; }
    QString user() const { return m_user; }
    void setPassword(const QString& password) { m_password = password; }
    void setConnectionTimeout(int seconds) { m_timeout = seconds; }
    // The site's ODBC settings (config.ini's [ODBC]), used when the connection goes to SQL Server.
    void setOdbcSettings(const OdbcSettings& settings) { m_odbc = settings; }
    int connectionTimeout() const { return m_timeout; }

    // true connects at once (a failure is shown); false disconnects.
    bool setConnected(bool connected);
    bool isConnected() const;

    // A statement that returns no rows. Empty text sends nothing and gives false.
    bool Execute(const QString& statement);

    // Runs a statement and keeps its first result set with columns; connects first when needed.
    bool run(const QString& statement, ResultSet* result);
    // The same without showing a failure: it is the caller's answer (a probe, a guarded block).
    bool runQuietly(const QString& statement, ResultSet* result, DbError* error);

    // Like run, the rows handed to `sink` as they come instead of kept (a listing of any length).
    bool stream(const QString& statement, const RowSink& sink);
    // The same without showing a failure (a cancel the caller asked for is no news to it).
    bool streamQuietly(const QString& statement, const RowSink& sink, DbError* error);
    // Asks the statement running on this data source to stop (from a window that still answers while
    // its rows arrive); it then fails as cancelled. Nothing happens when none runs.
    void cancelRunning();

    // A statement runs on this data source just now (another would be refused).
    bool isBusy() const { return m_connection && m_connection->isBusy(); }

    const DbError& lastError() const { return m_lastError; }
    // Tells connections apart: a new one (other target, other engine, or after a disconnect) has another
    // number, never used before by any data source.
    quint64 connectionSerial() const { return m_serial; }
    ConnectionTarget target() const;

    // Replaces the engine chosen from the connection string (tests and raw ODBC strings).
    void useEngine(std::unique_ptr<Engine> engine);

private:
    bool connectNow(DbError* error);
    void fail(const DbError& error);

    QString m_connectionString;
    QString m_user;
    QString m_password;
    int m_timeout = 0;
    OdbcSettings m_odbc;
    // Shared with a statement running on it: replacing the connection meanwhile lets that one end.
    std::shared_ptr<Connection> m_connection;
    DbError m_lastError;
    quint64 m_serial = 0;
    void renewSerial();
};
