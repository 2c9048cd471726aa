/*
 * Buffers rows produced on a statement's thread under a mutex and, on a timer in the window's
 * thread, hands everything waiting to the grid in one appendRows call. begin resets the buffer and
 * the count and starts the timer; end stops it, flushes the remainder and tells the grid the fill
 * is over.
 */
#include "GridFill.h"

#include "ArrayGrid.h"

#include <utility>

GridFill::GridFill(ArrayGrid* grid, QObject* parent) : QObject(parent), m_grid(grid)
{
    m_timer.setInterval(kShowEveryMs);
    connect(&m_timer, &QTimer::timeout, this, &GridFill::show);
}

GridFill::~GridFill() = default;

void GridFill::begin(bool keepUntilRows)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.clear();
    }
    m_shown = 0;
    m_active = true;
    m_grid->beginFill(keepUntilRows);
    m_timer.start();
}

RowSink GridFill::sink()
{
    const auto take = [this](const RowStore& batch) {
        const std::lock_guard lock(m_mutex);
        m_waiting.append(batch); // shares the batch's rows: the statement starts a new batch
    };
    return RowSink{[](const QStringList&) {},
                   [this](const QVariantList& row) {
                       const std::lock_guard lock(m_mutex);
                       // Single rows go into the last batch, starting one when none is waiting;
                       // after each flush the next row opens a fresh batch.
                       if (m_waiting.isEmpty())
                           m_waiting.append(RowStore());
                       m_waiting.last().append(row);
                   },
                   take};
}

void GridFill::show()
{
    QList<RowStore> arrived;
    {
        const std::lock_guard lock(m_mutex);
        arrived = std::exchange(m_waiting, {});
    }
    for (const RowStore& batch : arrived)
        m_shown += batch.size();
    m_grid->appendRows(arrived);
}

void GridFill::end()
{
    if (!m_active)
        return;
    m_timer.stop();
    show();
    m_active = false;
    m_grid->endFill();
}
