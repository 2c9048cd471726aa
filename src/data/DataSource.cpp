/*
 * Holds one data source's settings and a Connection built from them on first use. Execute and run
 * go through runQuietly, and stream through streamQuietly; these record lastError, and the
 * variants without "Quietly" also show a failure through ErrorDisplay. Changing the string,
 * replacing the engine or disconnecting renews the connection serial, which is how ColumnWidths
 * knows to forget widths read on the old connection.
 */
#include "DataSource.h"

#include "ErrorDisplay.h"

#include <atomic>

DataSource::DataSource(QObject* parent) : QObject(parent)
{
    renewSerial();
}

void DataSource::renewSerial()
{
    // Shared by all data sources, so no two connections of any source get the same number; the
    // first is 1.
    static std::atomic<quint64> next{0};
    m_serial = ++next;
}

DataSource::~DataSource() = default;

void DataSource::setConnectionString(const QString& text)
{
    m_connectionString = text;
    if (m_connection)
        m_connection->close();
    // With the connection dropped, the next statement builds one from the new target.
    m_connection.reset();
    renewSerial();
}

ConnectionTarget DataSource::target() const
{
    ConnectionTarget target = ConnectionTarget::fromOleDb(m_connectionString);
    if (!m_user.isEmpty())
        target.user = m_user;
    // The property password always replaces the one in the string, even when empty, while the user
    // replaces it only when set.
    target.password = m_password;
    target.odbc = m_odbc;
    return target;
}

void DataSource::useEngine(std::unique_ptr<Engine> engine)
{
    m_connection = std::make_shared<Connection>(std::move(engine));
    renewSerial();
}

bool DataSource::setConnected(bool connected)
{
    if (!connected) {
        if (m_connection)
            m_connection->close();
        // Disconnecting keeps the Connection object, which opens again on the next statement, and
        // always answers true.
        renewSerial();
        return true;
    }
    DbError error;
    if (connectNow(&error))
        return true;
    fail(error);
    return false;
}

bool DataSource::isConnected() const
{
    return m_connection && m_connection->isOpen();
}

bool DataSource::connectNow(DbError* error)
{
    if (!m_connection)
        m_connection = std::make_shared<Connection>(target());
    if (m_connection->isOpen())
        return true;
    return m_connection->open(error);
}

void DataSource::fail(const DbError& error)
{
    m_lastError = error;
    ErrorDisplay::show(error);
}

bool DataSource::runQuietly(const QString& statement, ResultSet* result, DbError* error)
{
    m_lastError.clear();
    if (!m_connection)
        m_connection = std::make_shared<Connection>(target());
    // This copy keeps the Connection alive if m_connection is replaced while the statement waits.
    const std::shared_ptr<Connection> connection = m_connection;
    const bool ok = connection->run(statement, result, error);
    if (!ok)
        m_lastError = *error;
    return ok;
}

bool DataSource::run(const QString& statement, ResultSet* result)
{
    DbError error;
    if (runQuietly(statement, result, &error))
        return true;
    fail(error);
    return false;
}

bool DataSource::stream(const QString& statement, const RowSink& sink)
{
    DbError error;
    if (streamQuietly(statement, sink, &error))
        return true;
    fail(error);
    return false;
}

bool DataSource::streamQuietly(const QString& statement, const RowSink& sink, DbError* error)
{
    m_lastError.clear();
    if (!m_connection)
        m_connection = std::make_shared<Connection>(target());
    const std::shared_ptr<Connection> connection = m_connection;
    if (connection->stream(statement, sink, error))
        return true;
    m_lastError = *error;
    return false;
}

void DataSource::cancelRunning()
{
    if (m_connection)
        m_connection->cancel();
}

bool DataSource::Execute(const QString& statement)
{
    // An empty statement returns before run, so lastError keeps its previous value.
    if (statement.isEmpty())
        return false;
    ResultSet ignored;
    return run(statement, &ignored);
}
