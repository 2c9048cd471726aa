/*
 * Builds a connection from ConnectionKeys and keeps it in oOdbc until destruction. Valida and
 * Conexion open it lazily on first use. A failed Conectar leaves the pointer empty and keeps a
 * notice for failure().
 */
#include "clsConexion.h"

#include "ConnectionKeys.h"

clsConexion::clsConexion() = default;
clsConexion::~clsConexion() = default;

bool clsConexion::Conectar()
{
    m_failure = {};
    const ConnectionKeys::Keys keys =
        ConnectionKeys::read(ConnectionKeys::MissingAutowin::WindowsAuthentication);
    m_connectionString = ConnectionStrings::connectionClass(keys.server, keys.database, keys.user,
                                                            keys.password, keys.sqlLogin);
    ConnectionTarget target = ConnectionTarget::fromOleDb(m_connectionString);
    target.odbc = ConnectionKeys::odbc();
    oOdbc = std::make_unique<Connection>(target);
    DbError error;
    if (oOdbc->open(&error))
        return true;
    // Dropped, so the next Valida sees no connection and tries to open it again.
    oOdbc.reset();
    m_failure = Notice::information(QStringLiteral("Abrir la conexión\n") + error.message,
                                    QStringLiteral("CONEXION NO REALIZADA."));
    return false;
}

Connection* clsConexion::Valida()
{
    if (!oOdbc)
        Conectar();
    return oOdbc.get();
}

Connection* clsConexion::Conexion()
{
    return Valida();
}
