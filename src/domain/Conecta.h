#pragma once

class DataSource;

// Connects a window's data source to the database configured in config.ini, publishes it in slot
// "oAdo" and the database name in slot "cDataBase". A failure is shown by the data source itself.
// `connectNow` false prepares all of that but leaves opening the connection to the caller
// (setConnected(true)), as the log-in window does after its first paint.
void Conecta(DataSource* dataSource, bool connectNow = true);
