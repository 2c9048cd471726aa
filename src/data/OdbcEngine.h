#pragma once

#include "ConnectionTarget.h"
#include "Engine.h"

#include <QString>
#include <QStringList>

// SQL Server over ODBC (unixODBC with Microsoft's driver or FreeTDS), through Qt's ODBC driver.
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

    // The installed ODBC drivers for SQL Server, best first.
    static QStringList sqlServerDrivers();
    static QString odbcConnectionString(const ConnectionTarget& target, const QString& driver);
    static QString braced(const QString& value);

    static constexpr int loginTimeoutSeconds = 15;

private:
    OdbcEngine() = default;

    QString m_connectionString; // empty: built from m_target when opening
    ConnectionTarget m_target;
    QString m_connectionName;
};
