#include "RunningStatement.h"

#include <QThread>

#include <deque>
#include <thread>

namespace {

// The workers statements run on. Threads wait a minute for the next statement before they end, so a
// window's statements do not each pay for a new thread; there are as many as statements run at once
// (nested waits on several connections). Plain standard threads: their hand-over is what a thread
// checker sees.
class StatementThreads
{
public:
    void start(std::function<void()> job)
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // Every waiting job has a thread of its own: one never waits for another to end.
        if (m_jobs.size() <= size_t(m_idle))
            m_wake.notify_one();
        else
            std::thread([this] { serve(); }).detach();
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_jobs.empty()) {
                ++m_idle;
                const bool woken =
                    m_wake.wait_for(lock, std::chrono::minutes(1), [this] { return !m_jobs.empty(); });
                --m_idle;
                if (!woken)
                    return;
            }
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    int m_idle = 0;
};

StatementThreads& statementThreads()
{
    // Never destroyed: a worker may still wait on it while the program ends.
    static auto* threads = new StatementThreads;
    return *threads;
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
    {
        // Handed over under the lock, so the worker sees everything the caller wrote before.
        const std::lock_guard lock(m_mutex);
        m_work = std::move(work);
        m_started = true;
    }
    m_clock.start();
    statementThreads().start([this] {
        std::function<void()> work;
        {
            const std::lock_guard lock(m_mutex);
            work = std::move(m_work);
        }
        work();
        work = nullptr; // what it captured goes with the thread that used it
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
