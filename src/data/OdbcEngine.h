#pragma once

#include "ConnectionTarget.h"
#include "Engine.h"

#include <QString>
#include <QStringList>

#include <mutex>

// SQL Server over ODBC (unixODBC with Microsoft's driver or FreeTDS), on the ODBC API itself: texts of
// the suite's code page are read as their bytes, every result of a batch is read to its end, and the
// error shown is the one that explains the failure.
class OdbcEngine : public Engine
{
public:
    explicit OdbcEngine(const ConnectionTarget& target);
    // A ready ODBC connection string (tests, or a DSN of the administrator's own).
    static std::unique_ptr<OdbcEngine> fromConnectionString(const QString& odbcConnectionString);
    ~OdbcEngine() override;

    bool open(DbError* error) override;
    void close() override;
    bool isOpen() const override;
    bool run(const QString& statement, ResultSet* result, DbError* error) override;
    void cancel() override;

    // Seconds a statement waits for the server (config.ini's [ODBC] QueryTimeout=; 0 = without end).
    int queryTimeout() const { return m_target.odbc.queryTimeout; }

    // The installed ODBC drivers for SQL Server, best first.
    static QStringList sqlServerDrivers();
    // `freeTdsVersion` matters only for FreeTDS: 0 asks the installed library.
    static QString odbcConnectionString(const ConnectionTarget& target, const QString& driver,
                                        int freeTdsVersion = 0);
    // A value between braces as ODBC wants it: "}" doubled.
    static QString braced(const QString& value);
    // FreeTDS before 1.4 ends a braced value at the first "}" followed by ";" and keeps "}}" as is.
    static QString bracedForOldFreeTds(const QString& value);
    // The installed FreeTDS as major * 100 + minor (103 for 1.3), 0 when unknown.
    static int installedFreeTdsVersion();

    static constexpr int loginTimeoutSeconds = 15;

    // unixODBC, opened by the first connection or list of drivers.
    static constexpr const char* driverManagerFile = "libodbc.so.2";
    // Why unixODBC cannot be used (loading it if not yet); empty when it can.
    static QString driverManagerProblem();
    // Tests: the file to open instead, set before anything here is used.
    static void useDriverManager(const QString& fileName);

private:
    OdbcEngine() = default;
    bool connectionLost(const QString& state, int native, const QString& text) const;
    bool connectionDead() const;

    QString m_connectionString; // empty: built from m_target when opening
    ConnectionTarget m_target;
    void* m_env = nullptr;
    void* m_dbc = nullptr;
    bool m_sqlServer = false;       // texts of char columns arrive in the suite's code page
    bool m_freeTds = false;         // ends a statement at U+0000 whatever its length
    bool m_checkBeforeNext = false; // the last statement timed out
    std::mutex m_runningMutex;
    void* m_running = nullptr; // the statement handle cancel() reaches
};
