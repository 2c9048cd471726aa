/*
 * Reads the CONFIG keys, taking a missing AUTOWIN for a SQL Server login, and sets the data
 * source's connection string, ODBC settings, credentials and timeout from them.
 */
#include "Conecta.h"

#include "AppData.h"
#include "ConnectionKeys.h"
#include "data/DataSource.h"

void Conecta(DataSource* dataSource, bool connectNow)
{
    const ConnectionKeys::Keys keys = ConnectionKeys::read(ConnectionKeys::MissingAutowin::SqlLogin);
    AppData::setValue(QStringLiteral("cDataBase"), keys.database);
    dataSource->setConnectionString(
        ConnectionStrings::formDataSource(keys.user, keys.database, keys.server, keys.sqlLogin));
    dataSource->setOdbcSettings(ConnectionKeys::odbc());
    dataSource->setUser(keys.user);
    dataSource->setPassword(keys.password);
    dataSource->setConnectionTimeout(0);
    if (connectNow)
        dataSource->setConnected(true);
    // Published even when connectNow is false, so AppData::dataSource() finds it before it is
    // opened.
    AppData::setObject(QStringLiteral("oAdo"), dataSource);
}
