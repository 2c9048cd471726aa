#pragma once

// A statement held open after its rows were handed over, as a long one stays open while its rows arrive,
// and a person acting on the grid as soon as its first rows show: for the windows whose grid fills as
// the rows come.

#include "data/Engine.h"
#include "ui/ArrayGrid.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// Hands a listing's rows over and then holds the statement open, as a long one stays open while its
// rows arrive, until the test lets it end or it is cancelled. Other statements run as they come. With
// `afterFirstBatch` it holds after the first kFirstRows rows instead: the rest come once let go, none
// once cancelled.
class HeldEngine : public Engine
{
public:
    static constexpr qsizetype kFirstRows = 100;
    explicit HeldEngine(std::unique_ptr<Engine> inner, bool afterFirstBatch = false)
        : m_inner(std::move(inner)), m_afterFirstBatch(afterFirstBatch)
    {
    }

    bool open(DbError* error) override { return m_inner->open(error); }
    void close() override { m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    bool run(const QString& statement, ResultSet* result, DbError* error) override
    {
        return m_inner->run(statement, result, error);
    }
    bool stream(const QString& statement, const RowSink& sink, DbError* error) override
    {
        bool cancelled = false;
        if (m_afterFirstBatch) {
            // The first rows of the first batch come alone, as the first of many batches would.
            const auto give = [&sink](const RowStore& rows) {
                if (sink.rows)
                    sink.rows(rows);
                else
                    for (const QVariantList& row : rows)
                        sink.row(row);
            };
            bool first = true;
            const RowSink midway{sink.columns, sink.row, [&](const RowStore& batch) {
                                     if (cancelled)
                                         return;
                                     if (!std::exchange(first, false)) {
                                         give(batch);
                                         return;
                                     }
                                     RowStore head;
                                     RowStore tail;
                                     for (qsizetype r = 0; r < batch.size(); ++r)
                                         (r < kFirstRows ? head : tail).append(batch.row(r));
                                     give(head);
                                     cancelled = held();
                                     if (!cancelled && !tail.isEmpty())
                                         give(tail);
                                 }};
            if (!m_inner->stream(statement, midway, error))
                return false;
        } else {
            if (!m_inner->stream(statement, sink, error))
                return false;
            cancelled = held();
        }
        if (cancelled)
            *error = {QStringLiteral("cancelled by the test's engine"), 0};
        return !cancelled;
    }
    void cancel() override
    {
        const std::lock_guard lock(m_mutex);
        m_cancel = true;
        m_ended.notify_all();
    }
    void rollbackAfterCancel() override {}
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_release = true;
        m_ended.notify_all();
    }

private:
    // Waits to be let go; true when cancelled instead.
    bool held()
    {
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [this] { return m_release || m_cancel; });
        m_release = false;
        return std::exchange(m_cancel, false);
    }

    std::unique_ptr<Engine> m_inner;
    bool m_afterFirstBatch;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_release = false;
    bool m_cancel = false;
};

// Runs `act` once the grid shows its first rows (or `arrived` says the new rows came), from the
// window's event loop as a person's click would come; a load that never shows rows before its end is
// let go after two seconds.
class OnFirstRows : public QObject
{
public:
    OnFirstRows(const ArrayGrid* grid, HeldEngine* engine, std::function<void()> act,
                std::function<bool()> arrived = {})
        : m_grid(grid), m_engine(engine), m_act(std::move(act)), m_arrived(std::move(arrived))
    {
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (m_arrived ? m_arrived() : m_grid->array().count() > 0) {
                m_poll.stop();
                acted = true;
                m_act();
            } else if (m_clock.elapsed() > 2000) {
                m_poll.stop();
                m_engine->release();
            }
        });
        m_clock.start();
        m_poll.start();
    }
    bool acted = false;

private:
    const ArrayGrid* m_grid;
    HeldEngine* m_engine;
    std::function<void()> m_act;
    std::function<bool()> m_arrived;
    QTimer m_poll;
    QElapsedTimer m_clock;
};
