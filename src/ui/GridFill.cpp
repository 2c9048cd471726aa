#include "GridFill.h"

#include "ArrayGrid.h"

#include <utility>

GridFill::GridFill(ArrayGrid* grid, QObject* parent) : QObject(parent), m_grid(grid)
{
    m_timer.setInterval(kShowEveryMs);
    connect(&m_timer, &QTimer::timeout, this, &GridFill::show);
}

GridFill::~GridFill() = default;

void GridFill::begin()
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.clear();
    }
    m_shown = 0;
    m_active = true;
    m_grid->beginFill();
    m_timer.start();
}

RowSink GridFill::sink()
{
    const auto take = [this](const RowStore& batch) {
        const std::lock_guard lock(m_mutex);
        m_waiting.appendRows(batch);
    };
    return RowSink{[](const QStringList&) {},
                   [this](const QVariantList& row) {
                       const std::lock_guard lock(m_mutex);
                       m_waiting.append(row);
                   },
                   take};
}

void GridFill::show()
{
    RowStore arrived;
    {
        const std::lock_guard lock(m_mutex);
        arrived = std::exchange(m_waiting, RowStore());
    }
    m_shown += arrived.size();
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
