#pragma once

#include "core/Notice.h"
#include "data/Connection.h"

#include <memory>

// A connection of a window's own, opened on first use, for record sets read forward by position.
class clsConexion
{
public:
    clsConexion();
    ~clsConexion();

    // Opens the connection that config.ini names; on failure keeps "CONEXION NO REALIZADA." for the
    // caller to show (failure()) and leaves nothing behind, so that the next call tries again.
    bool Conectar();
    Notice failure() const { return m_failure; }
    Connection* Valida();
    Connection* Conexion();

    // The connection string of the last attempt, as the suite's modules write it.
    QString connectionString() const { return m_connectionString; }

private:
    std::unique_ptr<Connection> oOdbc;
    QString m_connectionString;
    Notice m_failure;
};
