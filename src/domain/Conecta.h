#pragma once

class DataSource;

// Connects a window's data source to the database configured in config.ini, publishes it in slot
// "oAdo" and the database name in slot "cDataBase". A failure is shown by the data source itself.
void Conecta(DataSource* dataSource);
