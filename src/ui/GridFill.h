#pragma once

#include "data/ResultSet.h"

#include <QObject>
#include <QTimer>

#include <mutex>

class ArrayGrid;

// Puts the rows of a statement on a grid as they arrive, the way DB Browser for SQLite's row cache
// shows a table's first rows while it reads on: the thread that steps the statement hands its batches
// to sink(), and the window's thread moves what has come onto the grid every few tens of
// milliseconds, so the first rows show long before the last. Between begin() and end() the window
// keeps answering (StatementProgress::Answering) and offers its own way to stop.
class GridFill : public QObject
{
    Q_OBJECT
public:
    static constexpr int kShowEveryMs = 40;

    explicit GridFill(ArrayGrid* grid, QObject* parent = nullptr);
    ~GridFill() override;

    // Empties the grid (its rows released first) and starts showing the rows as they come. With
    // `keepUntilRows` the grid is emptied when the first rows come (none: it keeps what it showed).
    void begin(bool keepUntilRows = false);
    // The sink to stream the statement into; its calls may come from any thread.
    RowSink sink();
    // The statement has ended: the rows still waiting go on the grid, which then sorts and filters.
    void end();

    bool isActive() const { return m_active; }
    // Rows the grid has been given so far.
    qsizetype rowsShown() const { return m_shown; }

private:
    void show();

    ArrayGrid* m_grid;
    QTimer m_timer;
    std::mutex m_mutex;
    // Arrived, not yet on the grid, as the statement handed them (not copied); guarded by m_mutex.
    QList<RowStore> m_waiting;
    qsizetype m_shown = 0;
    bool m_active = false;
};
