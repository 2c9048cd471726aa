#pragma once

#include "ConnectionTarget.h"
#include "Engine.h"

#include <functional>
#include <memory>

// An open or closed connection to one database, chosen by the target's server: the embedded engine for
// "sqlite:<folder>", SQL Server over ODBC otherwise. Reports nothing itself.
//
// One statement at a time: while one runs, another is refused. On a thread with a StatementWaiter
// (the GUI thread) a statement runs on a worker while the waiter waits, and can be cancelled there:
// it then fails with cancelledMessage(), and a transaction it was part of is rolled back.
class Connection
{
public:
    Connection() = default;
    explicit Connection(const ConnectionTarget& target);
    explicit Connection(std::unique_ptr<Engine> engine); // a ready engine (tests, raw ODBC)
    ~Connection();

    void setTarget(const ConnectionTarget& target);
    const ConnectionTarget& target() const { return m_target; }

    bool open(DbError* error);
    void close();
    bool isOpen() const;

    // Connects first when not connected. A sink is called on the thread that runs the statement.
    bool run(const QString& statement, ResultSet* result, DbError* error);
    bool stream(const QString& statement, const RowSink& sink, DbError* error);

    // A statement is running on this connection just now.
    bool isBusy() const { return m_busy; }
    // Stops the statement running on it, as the progress window's "Cancelar" does; none: nothing.
    void cancel();

    static QString cancelledMessage();
    static QString busyMessage();

    static std::unique_ptr<Engine> makeEngine(const ConnectionTarget& target);

private:
    bool perform(const std::function<bool(DbError*)>& work, DbError* error);

    ConnectionTarget m_target;
    std::unique_ptr<Engine> m_engine;
    bool m_fixedEngine = false;
    bool m_busy = false;
    bool m_closeWhenDone = false;
    class RunningStatement* m_running = nullptr;
};
