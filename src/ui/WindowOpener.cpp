/*
 * Opens windows from other windows and records the class name of each one in the order it opened.
 * Outside test mode, openModal initialises the child and runs its modal loop, and show initialises
 * a window and shows it modelessly. In test mode both calls hand the window to intercept instead:
 * intercept initialises and shows it, runs the next queued handler and then closes the window if
 * it is still open. The mode, the handler queue and the record are kept in one function-local
 * static, so they last across tests until clear() empties them.
 */
#include "WindowOpener.h"

#include "Form.h"

#include <QPointer>
#include <QQueue>

#include <utility>

namespace {

struct Seam
{
    bool testMode = false;
    QQueue<WindowOpener::Handler> handlers;
    QStringList opened;
};

Seam& seam()
{
    static Seam s;
    return s;
}

} // namespace

void WindowOpener::intercept(Form& window)
{
    // The handler may close or destroy the window, so the guard lets the final close act only on a
    // window that still exists.
    QPointer<Form> guard(&window);
    // A window that closes itself while initialising is never shown and takes no handler, so the
    // handler stays queued for the next window.
    if (!window.initialize())
        return;
    window.show();
    if (!seam().handlers.isEmpty()) {
        // Handlers are taken here, after initialize() and show(), while opened() records a window
        // as soon as it enters. If a window opens from inside another window's start, the two
        // orders can therefore differ.
        const Handler handler = seam().handlers.dequeue();
        handler(window);
    }
    if (guard && !guard->isClosed())
        guard->close();
}

int WindowOpener::openModal(Form& child)
{
    seam().opened.append(QString::fromLatin1(child.metaObject()->className()));
    if (seam().testMode) {
        intercept(child);
        // No modal loop runs, so the result is whatever the window set while its handler ran.
        return child.result();
    }
    if (!child.initialize())
        return child.result();
    return child.exec();
}

void WindowOpener::show(Form* window)
{
    seam().opened.append(QString::fromLatin1(window->metaObject()->className()));
    // Set before the test-mode branch, so an intercepted window is also deleted when intercept
    // closes it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (seam().testMode) {
        intercept(*window);
        return;
    }
    if (window->initialize())
        window->show();
}

void WindowOpener::setTestMode(bool on)
{
    seam().testMode = on;
}

bool WindowOpener::testMode()
{
    return seam().testMode;
}

void WindowOpener::expect(Handler handler)
{
    seam().handlers.enqueue(std::move(handler));
}

int WindowOpener::pendingHandlers()
{
    return int(seam().handlers.size());
}

QStringList WindowOpener::opened()
{
    return seam().opened;
}

QStringList WindowOpener::takeOpened()
{
    return std::exchange(seam().opened, {});
}

void WindowOpener::clear()
{
    seam().opened.clear();
    seam().handlers.clear();
}
