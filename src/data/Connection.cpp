#include "Connection.h"

#include "OdbcEngine.h"
#include "RunningStatement.h"
#include "embedded/EmbeddedEngine.h"

Connection::Connection(const ConnectionTarget& target) : m_target(target) {}

Connection::Connection(std::unique_ptr<Engine> engine) : m_engine(std::move(engine)), m_fixedEngine(true) {}

Connection::~Connection()
{
    // The owner goes while a statement it started waits in a window: stop it and let it end first.
    if (m_running) {
        m_running->cancel();
        m_running->waitFinished();
    }
}

QString Connection::cancelledMessage()
{
    return QStringLiteral("Consulta cancelada.");
}

QString Connection::busyMessage()
{
    return QStringLiteral("Hay otra consulta en curso en esta conexión; espere a que termine.");
}

void Connection::setTarget(const ConnectionTarget& target)
{
    m_target = target;
    if (!m_fixedEngine && !m_busy)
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
    if (m_busy)
        return true; // a statement runs on it
    if (!m_engine)
        m_engine = makeEngine(m_target);
    if (m_engine->isOpen())
        return true;
    // Logging in may wait as long as a statement (15 s for a server that does not answer): the
    // windows paint meanwhile too.
    if (StatementWait::current())
        return perform([](DbError*) { return true; }, error);
    return m_engine->open(error);
}

void Connection::close()
{
    // The engine belongs to the worker until the statement ends: it is closed then.
    if (m_busy) {
        m_closeWhenDone = true;
        if (m_running)
            m_running->cancel();
        return;
    }
    if (m_engine)
        m_engine->close();
}

void Connection::cancel()
{
    if (m_running)
        m_running->cancel();
}

bool Connection::isOpen() const
{
    return m_busy || (m_engine && m_engine->isOpen());
}

bool Connection::run(const QString& statement, ResultSet* result, DbError* error)
{
    return perform([&](DbError* e) { return m_engine->run(statement, result, e); }, error);
}

bool Connection::stream(const QString& statement, const RowSink& sink, DbError* error)
{
    return perform([&](DbError* e) { return m_engine->stream(statement, sink, e); }, error);
}

bool Connection::perform(const std::function<bool(DbError*)>& work, DbError* error)
{
    if (m_busy) {
        *error = {busyMessage(), 0};
        return false;
    }
    if (!m_engine)
        m_engine = makeEngine(m_target);
    Engine* engine = m_engine.get();
    const auto openAndRun = [engine, &work](DbError* e) {
        return (engine->isOpen() || engine->open(e)) && work(e);
    };

    StatementWaiter* waiter = StatementWait::current();
    if (!waiter)
        return openAndRun(error);

    m_busy = true;
    bool ok = false;
    DbError failure;
    {
        RunningStatement running([engine] { engine->cancel(); });
        m_running = &running;
        running.start([&] {
            ok = openAndRun(&failure);
            // A cancel does not end the transaction by itself (SQL Server keeps it open): nothing of
            // it may stay half done.
            if (!ok && running.cancelRequested() && engine->isOpen())
                engine->rollbackAfterCancel();
        });
        waiter->wait(running);
        running.waitFinished();
        m_running = nullptr;
        if (!ok && running.cancelRequested())
            failure = {cancelledMessage(), 0};
    }
    m_busy = false;
    if (m_closeWhenDone) {
        m_closeWhenDone = false;
        engine->close();
    }
    if (!ok)
        *error = failure;
    return ok;
}
