#pragma once

#include "ConnectionSpec.h"
#include "Engine.h"

#include <memory>

// An open or closed connection to one database, chosen by the spec's server: the embedded engine for
// "sqlite:<folder>", SQL Server over ODBC otherwise. Reports nothing itself.
class Connection
{
public:
    Connection() = default;
    explicit Connection(const ConnectionSpec& spec);
    explicit Connection(std::unique_ptr<Engine> engine); // a ready engine (tests, raw ODBC)
    ~Connection();

    void setSpec(const ConnectionSpec& spec);
    const ConnectionSpec& spec() const { return m_spec; }

    bool open(DbError* error);
    void close();
    bool isOpen() const;

    // Connects first when not connected.
    bool run(const QString& statement, ResultSet* result, DbError* error);

    static std::unique_ptr<Engine> makeEngine(const ConnectionSpec& spec);

private:
    ConnectionSpec m_spec;
    std::unique_ptr<Engine> m_engine;
    bool m_fixedEngine = false;
};
