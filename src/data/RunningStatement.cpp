#include "RunningStatement.h"

#include <QThread>
#include <QThreadPool>

namespace {

QThreadPool& statementPool()
{
    // Its own pool: a statement never queues behind other work of the program. Threads are kept a
    // while, so the next statement does not pay for a new one.
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(16);
        pool.setExpiryTimeout(60000);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

struct Installed
{
    std::mutex mutex;
    QThread* thread = nullptr;
    StatementWaiter* waiter = nullptr;
};

Installed& installed()
{
    static Installed value;
    return value;
}

} // namespace

RunningStatement::RunningStatement(std::function<void()> stopEngine, QObject* parent)
    : QObject(parent), m_stopEngine(std::move(stopEngine))
{
}

RunningStatement::~RunningStatement()
{
    waitFinished();
}

void RunningStatement::start(std::function<void()> work)
{
    m_work = std::move(work);
    m_started = true;
    m_clock.start();
    statementPool().start([this] {
        m_work();
        m_work = nullptr; // what it captured goes with the thread that used it
        emit finished();
        // The waiting thread may destroy this object as soon as it sees the end: nothing after.
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_ended.notify_all();
    });
}

bool RunningStatement::isFinished() const
{
    const std::lock_guard lock(m_mutex);
    return m_finished || !m_started;
}

bool RunningStatement::waitFinished(int milliseconds) const
{
    std::unique_lock lock(m_mutex);
    const auto ended = [this] { return m_finished || !m_started; };
    if (milliseconds < 0) {
        m_ended.wait(lock, ended);
        return true;
    }
    return m_ended.wait_for(lock, std::chrono::milliseconds(milliseconds), ended);
}

void RunningStatement::cancel()
{
    m_cancel = true;
    if (!isFinished() && m_stopEngine)
        m_stopEngine();
}

void StatementWait::install(StatementWaiter* waiter)
{
    Installed& i = installed();
    const std::lock_guard lock(i.mutex);
    i.waiter = waiter;
    i.thread = waiter ? QThread::currentThread() : nullptr;
}

StatementWaiter* StatementWait::current()
{
    Installed& i = installed();
    const std::lock_guard lock(i.mutex);
    return i.thread == QThread::currentThread() ? i.waiter : nullptr;
}
