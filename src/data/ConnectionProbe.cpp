/*
 * Tries a connection once and turns the outcome into a ConnectionProbe. run() opens and closes a
 * fresh Connection, outcome() classifies a failure and chooses which driver name to report, and
 * message() builds the text shown to the user from those fields and the target.
 */
#include "ConnectionProbe.h"

#include "Connection.h"
#include "ErrorDisplay.h"
#include "OdbcEngine.h"

namespace {

// The driver the ODBC engine uses for a target: the site's choice, else the best one installed.
QString chosenOdbcDriver(const ConnectionTarget& target)
{
    const QString configured = target.odbc.driver.trimmed();
    // Empty when no driver is configured and no SQL Server driver is found.
    return configured.isEmpty() ? OdbcEngine::sqlServerDrivers().value(0) : configured;
}

} // namespace

ConnectionProbe ConnectionProbe::run(const ConnectionTarget& target)
{
    Connection connection(target);
    DbError error;
    const bool ok = connection.open(&error);
    connection.close();
    return outcome(target, ok, error);
}

ConnectionProbe ConnectionProbe::outcome(const ConnectionTarget& target, bool ok, const DbError& error)
{
    ConnectionProbe p;
    p.ok = ok;
    // A success keeps no error text, even if one was passed in.
    p.error = ok ? DbError{} : error;
    if (!ok)
        p.cause = ConnectionDiagnosis::classify(error, target.trusted);
    // The order of choice: the embedded label, no name when no driver is installed, the driver
    // named in a failed error, and otherwise the configured or first installed one.
    if (target.isEmbedded())
        p.driver = QStringLiteral("motor integrado (SQLite)");
    else if (!ok && p.cause == ConnectionDiagnosis::Cause::NoDriver)
        p.driver.clear();
    else if (const QString answered = ConnectionDiagnosis::driverInError(error); !ok && !answered.isEmpty())
        p.driver = answered;
    else
        p.driver = chosenOdbcDriver(target);
    return p;
}

QString ConnectionProbe::message(const ConnectionTarget& target) const
{
    const QString server = target.server.trimmed();
    // An empty driver leaves the "mediante el controlador" part out of both sentences.
    const QString through =
        driver.isEmpty() ? QString() : QStringLiteral(" mediante el controlador \"%1\"").arg(driver);
    if (ok) {
        QString text = QStringLiteral("Conexión correcta con el servidor \"%1\"%2.").arg(server, through);
        if (!target.database.trimmed().isEmpty())
            text += QStringLiteral("\nBase de datos: %1.").arg(target.database.trimmed());
        return text;
    }
    return QStringLiteral("No pudo realizarse la conexión con el servidor \"%1\"%2.\n\n")
               .arg(server, through) +
           QStringLiteral("Causa probable: ") + ConnectionDiagnosis::explain(cause, target) +
           QStringLiteral("\n\nDetalle del proveedor: ") + ErrorDisplay::describe(error);
}
