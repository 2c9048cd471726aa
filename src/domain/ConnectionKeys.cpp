/*
 * Each function opens config.ini afresh through IniFile::config(). read() maps section CONFIG into
 * Keys, and odbc() reads section ODBC with a bounded query timeout. writeLogin checks every value
 * with IniFile::refusal before writing any of them.
 */
#include "ConnectionKeys.h"

#include "IniFile.h"

#include <QList>
#include <QPair>

namespace ConnectionKeys {

Keys read(MissingAutowin whenMissing)
{
    const IniFile ini = IniFile::config();
    const QString section = QStringLiteral("CONFIG");
    Keys keys;
    keys.server = ini.read(section, QStringLiteral("SERVER"));
    keys.database = ini.read(section, QStringLiteral("BD"));
    keys.user = ini.read(section, QStringLiteral("ID"));
    keys.password = ini.read(section, QStringLiteral("PWD"));
    // With SqlLogin, a missing AUTOWIN defaults to ".F."; with WindowsAuthentication it defaults
    // to empty.
    const QString autowin =
        ini.read(section, QStringLiteral("AUTOWIN"),
                 whenMissing == MissingAutowin::SqlLogin ? QStringLiteral(".F.") : QString());
    // Only ".F." after trimming and upper-casing counts as a SQL login: " .f." does, while "",
    // ".T." or anything else means Windows authentication.
    keys.sqlLogin = autowin.trimmed().toUpper() == QLatin1String(".F.");
    return keys;
}

bool writeLogin(const QString& server, const QString& user, const QString& password,
                bool windowsAuthentication, QString* error)
{
    const IniFile ini = IniFile::config();
    const QList<QPair<QString, QString>> keys = {
        {QStringLiteral("server"), server},
        {QStringLiteral("id"), user},
        {QStringLiteral("pwd"), password},
        {QStringLiteral("autowin"), windowsAuthentication ? QStringLiteral(".T.") : QStringLiteral(".F.")}};
    // The refusal pass covers all four keys before any write, so one bad value leaves the file as
    // it was.
    for (const auto& [key, value] : keys)
        if (QString why = IniFile::refusal(key, value); !why.isEmpty()) {
            if (error)
                *error = why;
            return false;
        }
    // Writing stops at the first key that fails, returning false with its reason in error.
    for (const auto& [key, value] : keys)
        if (!ini.write(QStringLiteral("CONFIG"), key, value, error))
            return false;
    return true;
}

bool writeDatabase(const QString& database, QString* error)
{
    return IniFile::config().write(QStringLiteral("CONFIG"), QStringLiteral("BD"), database, error);
}

OdbcSettings odbc()
{
    const IniFile ini = IniFile::config();
    const QString section = QStringLiteral("ODBC");
    OdbcSettings settings;
    settings.driver = ini.read(section, QStringLiteral("Driver"));
    settings.encrypt = ini.read(section, QStringLiteral("Encrypt"));
    settings.trustServerCertificate = ini.read(section, QStringLiteral("TrustServerCertificate"));
    settings.language = ini.read(section, QStringLiteral("Language"));
    // Whole seconds up to a day; anything else keeps the default rather than waiting without end.
    bool ok = false;
    const int timeout = ini.read(section, QStringLiteral("QueryTimeout")).trimmed().toInt(&ok);
    // For example, "30" gives 30 seconds, while "-5", "90000" or "abc" leave queryTimeout at its
    // default.
    if (ok && timeout >= 0 && timeout <= 86400)
        settings.queryTimeout = timeout;
    return settings;
}

} // namespace ConnectionKeys
