#pragma once

#include "data/ResultSet.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ArrayGrid;
class GridFill;
class QAbstractButton;
class QWidget;

// How a window loads a grid whose rows arrive while it keeps answering (GridFill): from the first
// moment the wait cursor; while the rows arrive the load button reads "Detener" and stops the load
// (the rows that came stay), the window's way out and its close box stop the load and then close it,
// an action that needs every row waits for the last one, and the controls named as held are disabled.
// Once the last row is in: "Consulta terminada", unless the person stopped the load.
class GridLoad : public QObject
{
    Q_OBJECT
public:
    // Streams the rows into `sink`; sets `cancelled` when it ended by a cancel rather than by itself.
    using Statement = std::function<void(const RowSink& sink, bool* cancelled)>;

    // The window's close requests are watched from now on; `cancel` asks the running statement to stop
    // (from the window's thread, while the statement runs on another).
    GridLoad(QWidget* window, ArrayGrid* grid, QAbstractButton* button, std::function<void()> cancel);
    ~GridLoad() override;

    // The rows shown stay until the first new ones come (a load that finds none leaves them).
    void setKeepUntilRows(bool keep) { m_keepUntilRows = keep; }
    // Controls that would act on rows not all there yet: disabled while the rows arrive.
    void setHeld(const QList<QWidget*>& controls);

    bool isLoading() const;

    // Loads the grid through `statement`. `whenIn` runs after the rows, stopped or not (not when the
    // window is closing), before "Consulta terminada". The window may be closed on return.
    void run(const Statement& statement, const std::function<void()>& whenIn = {});
    // "Detener": the rows arriving stop.
    void stop();
    // While loading, `action` is kept to run once the load is over and true is answered (the latest
    // one asked for runs, once); otherwise false, and the caller acts now.
    bool deferWhileLoading(std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void holdControls(bool hold);

    QWidget* m_window;
    QAbstractButton* m_button;
    GridFill* m_fill;
    std::function<void()> m_cancel;
    bool m_keepUntilRows = false;
    QList<QPointer<QWidget>> m_held;
    QList<bool> m_heldWasEnabled;
    bool m_stopped = false; // "Detener", the way out or the close box during this load
    bool m_closing = false; // the window closes once the rows stop
    std::function<void()> m_deferred;
};
