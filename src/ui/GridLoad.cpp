/*
 * Wraps a blocking statement call in a load cycle: it starts a GridFill, relabels the button,
 * disables the held controls, runs the statement while a StatementProgress::Answering is alive,
 * then restores everything. An event filter on the window turns a close during a load into a stop
 * followed by a close once the load is over. An action asked for meanwhile is kept in m_deferred
 * and runs after the load.
 */
#include "GridLoad.h"

#include "ArrayGrid.h"
#include "GridFill.h"
#include "MessageBox.h"
#include "StatementProgress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QScopeGuard>

#include <utility>

GridLoad::GridLoad(QWidget* window, ArrayGrid* grid, QAbstractButton* button, std::function<void()> cancel)
    : QObject(window), m_window(window), m_button(button), m_fill(new GridFill(grid, this)),
      m_cancel(std::move(cancel))
{
    window->installEventFilter(this);
}

GridLoad::~GridLoad() = default;

void GridLoad::setHeld(const QList<QWidget*>& controls)
{
    m_held.clear();
    for (QWidget* control : controls)
        m_held << control;
}

bool GridLoad::isLoading() const
{
    return m_fill->isActive();
}

void GridLoad::holdControls(bool hold)
{
    if (hold) {
        m_heldWasEnabled.clear();
        for (const QPointer<QWidget>& control : std::as_const(m_held)) {
            // Records each control's prior enabled state, false for one already destroyed, so that
            // the release restores it rather than enabling everything; the indices of m_held and
            // m_heldWasEnabled match.
            m_heldWasEnabled << (control && control->isEnabled());
            if (control)
                control->setEnabled(false);
        }
        return;
    }
    for (qsizetype i = 0; i < m_held.size() && i < m_heldWasEnabled.size(); ++i)
        if (m_held[i])
            m_held[i]->setEnabled(m_heldWasEnabled[i]);
}

void GridLoad::run(const Statement& statement, const std::function<void()>& whenIn)
{
    // A second run asked for while rows arrive is ignored.
    if (isLoading())
        return;
    m_stopped = false;
    m_closing = false;
    m_deferred = nullptr;
    const QString idleText = m_button->text();
    {
        // Letting go of a large grid's rows takes a moment too: the cursor says so from the click on.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        m_fill->begin(m_keepUntilRows);
        m_button->setText(QStringLiteral("Detener"));
        holdControls(true);
        bool cancelled = false;
        {
            const StatementProgress::Answering answering;
            statement(m_fill->sink(), &cancelled);
        }
        m_fill->end();
        holdControls(false);
        m_button->setText(idleText);
        // A stop counts only if the statement also reports a cancel; a stop that came after it had
        // ended on its own still gets the finished message.
        m_stopped = m_stopped && cancelled;
    }
    if (m_closing) {
        // The close ignored during the load is issued again; isLoading is now false, so the filter
        // lets it through.
        m_window->close();
        return;
    }
    if (whenIn)
        whenIn();
    // Stopped by the person: the rows that came stay, and the query did not end.
    if (!m_stopped)
        MessageBox::information(QStringLiteral("Consulta terminada"));
    // exchange empties m_deferred before running it, so the action may start another run or defer
    // anew.
    if (std::function<void()> deferred = std::exchange(m_deferred, nullptr))
        deferred();
}

void GridLoad::stop()
{
    if (!isLoading())
        return;
    m_stopped = true;
    if (m_cancel)
        m_cancel();
}

bool GridLoad::deferWhileLoading(std::function<void()> action)
{
    if (!isLoading())
        return false;
    m_deferred = std::move(action);
    return true;
}

bool GridLoad::eventFilter(QObject* watched, QEvent* event)
{
    // The statement still runs for this window: it stops first, and the window closes once it has.
    if (watched == m_window && event->type() == QEvent::Close && isLoading()) {
        event->ignore();
        m_closing = true;
        stop();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
