#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// A statement running on a worker thread, as the thread that waits for it sees it: how long it has
// run, whether it has ended, and a way to stop it. Made and destroyed by the waiting thread, which
// must not destroy it before it has finished.
class RunningStatement : public QObject
{
    Q_OBJECT
public:
    // `stopEngine` is called, from the thread that asks, for every cancel(): it must be safe from
    // any thread (Engine::cancel is).
    explicit RunningStatement(std::function<void()> stopEngine, QObject* parent = nullptr);
    ~RunningStatement() override;

    // Runs `work` on a worker of the statements' pool; finished() follows, from that worker.
    void start(std::function<void()> work);

    qint64 elapsed() const { return m_clock.elapsed(); } // milliseconds since start()
    bool isFinished() const;
    // Blocks the calling thread until the work has ended, at most `milliseconds` (-1: without end).
    bool waitFinished(int milliseconds = -1) const;

    // Asks the engine to stop the statement; it then fails as cancelled. May be called again (a
    // request that came before the engine had begun is repeated by the waiter), and from any thread.
    void cancel();
    bool cancelRequested() const { return m_cancel.load(); }

signals:
    void finished(); // emitted on the worker thread

private:
    std::function<void()> m_stopEngine;
    std::function<void()> m_work;
    QElapsedTimer m_clock;
    std::atomic<bool> m_cancel{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_ended;
    bool m_finished = false;
    bool m_started = false;
};

// How a thread waits for a statement that runs on a worker. The toolkit installs one for the GUI
// thread (wait cursor, painting windows, a progress window with "Cancelar"); a thread without one
// runs its statements itself, as the command line and the tests of the data layer do.
class StatementWaiter
{
public:
    virtual ~StatementWaiter() = default;
    // Returns once `statement` has finished; may cancel it meanwhile.
    virtual void wait(RunningStatement& statement) = 0;
};

namespace StatementWait {
// Installs `waiter` for the calling thread (nullptr removes it). Not owned.
void install(StatementWaiter* waiter);
// The waiter of the calling thread, or nullptr.
StatementWaiter* current();
} // namespace StatementWait
