#include "Connection.h"

#include "OdbcEngine.h"
#include "embedded/EmbeddedEngine.h"

Connection::Connection(const ConnectionSpec& spec) : m_spec(spec) {}

Connection::Connection(std::unique_ptr<Engine> engine) : m_engine(std::move(engine)), m_fixedEngine(true) {}

Connection::~Connection() = default;

void Connection::setSpec(const ConnectionSpec& spec)
{
    m_spec = spec;
    if (!m_fixedEngine)
        m_engine.reset();
}

std::unique_ptr<Engine> Connection::makeEngine(const ConnectionSpec& spec)
{
    if (spec.isEmbedded())
        return std::make_unique<EmbeddedEngine>(spec.embeddedFolder(), spec.database);
    return std::make_unique<OdbcEngine>(spec);
}

bool Connection::open(DbError* error)
{
    if (!m_engine)
        m_engine = makeEngine(m_spec);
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
