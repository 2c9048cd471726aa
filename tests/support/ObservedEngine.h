#pragma once

// An engine wrapper that records the statements the program sends and, when a test says so, fails them
// as a server error would.

#include "data/Engine.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

struct StatementLog
{
    QStringList statements;
    // A statement for which this answers true fails with `failure`.
    std::function<bool(const QString&)> failWhen;
    DbError failure{QStringLiteral("Could not find stored procedure (provoked by the test)"), 2812};
    // Called before each statement runs.
    std::function<void(const QString&)> onRun;

    QStringList take() { return std::exchange(statements, {}); }
    // The statements seen that begin with `start` (after leading blanks).
    QStringList starting(const QString& start) const
    {
        QStringList found;
        for (const QString& s : statements)
            if (s.trimmed().startsWith(start, Qt::CaseInsensitive))
                found << s;
        return found;
    }
};

class ObservedEngine : public Engine
{
public:
    ObservedEngine(std::unique_ptr<Engine> inner, StatementLog* log) : m_inner(std::move(inner)), m_log(log)
    {
    }

    bool open(DbError* error) override { return m_inner->open(error); }
    void close() override { m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    bool run(const QString& statement, ResultSet* result, DbError* error) override
    {
        m_log->statements.append(statement);
        if (m_log->onRun)
            m_log->onRun(statement);
        if (m_log->failWhen && m_log->failWhen(statement)) {
            *error = m_log->failure;
            return false;
        }
        return m_inner->run(statement, result, error);
    }

private:
    std::unique_ptr<Engine> m_inner;
    StatementLog* m_log;
};
