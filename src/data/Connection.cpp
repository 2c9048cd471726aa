#include "Connection.h"

#include "OdbcEngine.h"
#include "embedded/EmbeddedEngine.h"

Connection::Connection(const ConnectionTarget& target) : m_target(target) {}

Connection::Connection(std::unique_ptr<Engine> engine) : m_engine(std::move(engine)), m_fixedEngine(true) {}

Connection::~Connection() = default;

void Connection::setTarget(const ConnectionTarget& target)
{
    m_target = target;
    if (!m_fixedEngine)
        m_engine.reset();
}

std::unique_ptr<Engine> Connection::makeEngine(const ConnectionTarget& target)
{
    if (target.isEmbedded())
        return std::make_unique<EmbeddedEngine>(target.embeddedFolder(), target.database);
    return std::make_unique<OdbcEngine>(target);
}

bool Connection::open(DbError* error)
{
    if (!m_engine)
        m_engine = makeEngine(m_target);
    if (m_engine->isOpen())
        return true;
    return m_engine->open(error);
}

void Connection::close()
{
    if (m_engine)
        m_engine->close();
}

bool Connection::isOpen() const
{
    return m_engine && m_engine->isOpen();
}

bool Connection::run(const QString& statement, ResultSet* result, DbError* error)
{
    if (!isOpen() && !open(error))
        return false;
    return m_engine->run(statement, result, error);
}

bool Connection::stream(const QString& statement, const RowSink& sink, DbError* error)
{
    if (!isOpen() && !open(error))
        return false;
    return m_engine->stream(statement, sink, error);
}
