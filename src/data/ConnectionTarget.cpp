/*
 * Reads OLE DB connection strings into a ConnectionTarget and builds the program's two OLE DB
 * string forms, whose keys are all among those fromOleDb reads back.
 */
#include "ConnectionTarget.h"

#include <QStringList>

bool ConnectionTarget::isEmbedded() const
{
    // Example: " SQLite:/data " counts as embedded, since the prefix is matched after trimming and
    // without regard to case.
    return server.trimmed().startsWith(QLatin1String(embeddedPrefix), Qt::CaseInsensitive);
}

QString ConnectionTarget::embeddedFolder() const
{
    // Cuts the prefix length off the trimmed server without checking the prefix, so the result has
    // meaning only when isEmbedded() holds: " SQLite:/data " gives "/data".
    return server.trimmed().mid(int(qstrlen(embeddedPrefix)));
}

ConnectionTarget ConnectionTarget::fromOleDb(const QString& connectionString)
{
    ConnectionTarget target;
    // Splits on every ';' and each piece at its first '=', so a value may contain '=' but not ';'.
    const QStringList pairs = connectionString.split(QLatin1Char(';'));
    for (const QString& pair : pairs) {
        const int eq = pair.indexOf(QLatin1Char('='));
        // Pieces without '=', such as the empty one after a trailing ';', are skipped; unknown
        // keys are ignored, and a repeated key keeps its last value.
        if (eq < 0)
            continue;
        const QString key = pair.left(eq).trimmed().toLower();
        const QString value = pair.mid(eq + 1).trimmed();
        // Example: "Data Source=SRV; Initial Catalog=BD; Trusted_Connection=SSPI" gives server
        // SRV, database BD and trusted true; only yes, true or sspi set trusted, and only true or
        // yes set encrypt.
        if (key == QLatin1String("data source") || key == QLatin1String("server"))
            target.server = value;
        else if (key == QLatin1String("initial catalog") || key == QLatin1String("database"))
            target.database = value;
        else if (key == QLatin1String("user id") || key == QLatin1String("uid"))
            target.user = value;
        else if (key == QLatin1String("pwd") || key == QLatin1String("password"))
            target.password = value;
        else if (key == QLatin1String("trusted_connection"))
            target.trusted = value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
                             value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                             value.compare(QLatin1String("sspi"), Qt::CaseInsensitive) == 0;
        else if (key == QLatin1String("use encryption for data") || key == QLatin1String("encrypt"))
            target.encrypt = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                             value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    }
    return target;
}

namespace ConnectionStrings {

QString formDataSource(const QString& id, const QString& bd, const QString& server, bool sqlLogin)
{
    // The trusted form still carries User ID, followed by the id given.
    const QString head = sqlLogin ? QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=")
                                  : QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;"
                                                   "Trusted_Connection=yes;User ID=");
    return head + id + QStringLiteral(";Initial Catalog=") + bd + QStringLiteral(";Data Source=") + server +
           QStringLiteral(";Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096; ") +
           QStringLiteral(" Use Encryption for Data=False;Tag with column collation when possible=False");
}

QString connectionClass(const QString& server, const QString& bd, const QString& id, const QString& pwd,
                        bool sqlLogin)
{
    // Only the SQL-login form carries uid and pwd; the trusted one ends with
    // Trusted_Connection=yes and names no user.
    if (sqlLogin)
        return QStringLiteral("provider=SQLOLEDB;OLE DB Services= -2;server=") + server +
               QStringLiteral(";database=") + bd + QStringLiteral(";uid=") + id + QStringLiteral(";pwd=") +
               pwd + QStringLiteral(";");
    return QStringLiteral("Provider=SQLOLEDB;OLE DB Services= -2;Server=") + server +
           QStringLiteral(";database=") + bd + QStringLiteral(";Trusted_Connection=yes");
}

} // namespace ConnectionStrings
