/*
 * Connects the given data source from config.ini. It reads SERVER, BD, ID, PWD and autowin from
 * section Config, records the database name as cDataBase, sets the connection string, user and
 * password, connects, and publishes the source as oAdo.
 */
#include "Conecta.h"

#include "AppData.h"
#include "IniFile.h"
#include "data/DataSource.h"

void Conecta(DataSource* dataSource)
{
    const IniFile ini = IniFile::config();
    const QString section = QStringLiteral("Config");
    const QString server = ini.read(section, QStringLiteral("SERVER"));
    const QString bd = ini.read(section, QStringLiteral("BD"));
    const QString id = ini.read(section, QStringLiteral("ID"));
    const QString pwd = ini.read(section, QStringLiteral("PWD"));
    const QString autowin = ini.read(section, QStringLiteral("autowin"), QStringLiteral(".F."));

    AppData::setValue(QStringLiteral("cDataBase"), bd);
    // A missing autowin defaults to ".F.", so it means SQL login. Only ".F.", trimmed and in any
    // case, selects SQL login; an empty or other value selects Windows authentication.
    const bool sqlLogin = autowin.trimmed().toUpper() == QLatin1String(".F.");
    dataSource->setConnectionString(ConnectionStrings::formDataSource(id, bd, server, sqlLogin));
    dataSource->setUser(id);
    dataSource->setPassword(pwd);
    dataSource->setConnectionTimeout(0);
    dataSource->setConnected(true);
    AppData::setObject(QStringLiteral("oAdo"), dataSource);
}
