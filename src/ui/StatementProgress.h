#pragma once

#include "data/RunningStatement.h"

#include <functional>

class QDialog;

// How the GUI thread waits for a statement: the wait cursor from the first moment, the windows
// painting meanwhile, and past half a second a small modal window ("Consultando…", the time it has
// run, "Cancelar") that cancels the statement. Until then user input waits, so nothing else can be
// started; a statement that ends sooner shows nothing but the cursor, which stays until the GUI
// thread is back in its event loop (one wait for a handler's many statements).
class StatementProgress final : public StatementWaiter
{
public:
    static constexpr int kWindowAfterMs = 500;

    // Makes the GUI thread (the caller) wait so; uninstall() goes back to running on it.
    static void install();
    static void uninstall();

    void wait(RunningStatement& statement) override;

    // While one lives, statements show no window: the caller shows its own progress (with its own
    // "Detener") and is not covered. The cursor and the painting stay.
    class OwnProgress
    {
    public:
        OwnProgress();
        ~OwnProgress();
        OwnProgress(const OwnProgress&) = delete;
        OwnProgress& operator=(const OwnProgress&) = delete;
    };

    // While one lives, statements wait with the window answering the user: no progress window, and
    // past the first moment the busy cursor instead of the wait cursor. The caller keeps its controls
    // safe meanwhile and offers its own way to stop (a grid filling as its rows arrive, "Detener").
    class Answering
    {
    public:
        Answering();
        ~Answering();
        Answering(const Answering&) = delete;
        Answering& operator=(const Answering&) = delete;
    };

    // Test seam: called once the window is shown, from inside its event loop, as a person would act
    // on it (a test presses its "Cancelar" there). Null: nothing.
    static void setWindowShownHook(std::function<void(QDialog*)> hook);
};
