/*
 * Opens the program's database connection from the CONFIG section of config.ini, and opens it only
 * when it is first needed. Conectar builds a connection string from SERVER, BD, ID, PWD and
 * AUTOWIN and opens it; Valida calls Conectar while no connection is held, and Conexion simply
 * returns Valida.
 */
#include "clsConexion.h"

#include "IniFile.h"
#include "ui/MessageBox.h"

clsConexion::clsConexion() = default;
clsConexion::~clsConexion() = default;

bool clsConexion::Conectar()
{
    const IniFile ini = IniFile::config();
    const QString section = QStringLiteral("CONFIG");
    const QString server = ini.read(section, QStringLiteral("SERVER"));
    const QString bd = ini.read(section, QStringLiteral("BD"));
    const QString id = ini.read(section, QStringLiteral("ID"));
    const QString pwd = ini.read(section, QStringLiteral("PWD"));
    const QString autowin = ini.read(section, QStringLiteral("AUTOWIN")).trimmed();
    // This class reads a missing AUTOWIN as Windows authentication, unlike the form data sources.
    const bool sqlLogin = autowin == QLatin1String(".F.") || autowin == QLatin1String(".f.");
    m_connectionString = ConnectionStrings::connectionClass(server, bd, id, pwd, sqlLogin);

    oOdbc = std::make_unique<Connection>(ConnectionTarget::fromOleDb(m_connectionString));
    DbError error;
    if (oOdbc->open(&error))
        return true;
    // After a failure no connection is held, so Valida returns null and tries again on its next
    // call, showing the message again if that also fails.
    oOdbc.reset();
    MessageBox::information(QStringLiteral("Abrir la conexión\n") + error.message,
                            QStringLiteral("CONEXION NO REALIZADA."));
    return false;
}

Connection* clsConexion::Valida()
{
    // Each call without an open connection reads config.ini again, so edits to the file take
    // effect on the next attempt.
    if (!oOdbc)
        Conectar();
    return oOdbc.get();
}

Connection* clsConexion::Conexion()
{
    return Valida();
}
