#pragma once

#include "ConnectionTarget.h"
#include "Engine.h"

#include <memory>

// An open or closed connection to one database, chosen by the target's server: the embedded engine for
// "sqlite:<folder>", SQL Server over ODBC otherwise. Reports nothing itself.
class Connection
{
public:
    Connection() = default;
    explicit Connection(const ConnectionTarget& target);
    explicit Connection(std::unique_ptr<Engine> engine); // a ready engine (tests, raw ODBC)
    ~Connection();

    void setTarget(const ConnectionTarget& target);
    const ConnectionTarget& target() const { return m_target; }

    bool open(DbError* error);
    void close();
    bool isOpen() const;

    // Connects first when not connected.
    bool run(const QString& statement, ResultSet* result, DbError* error);
    bool stream(const QString& statement, const RowSink& sink, DbError* error);

    static std::unique_ptr<Engine> makeEngine(const ConnectionTarget& target);

private:
    ConnectionTarget m_target;
    std::unique_ptr<Engine> m_engine;
    bool m_fixedEngine = false;
};
