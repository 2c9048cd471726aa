#pragma once

#include <QStringList>

#include <functional>

class Form;

// The one way windows open other windows. Tests switch on the seam to take each window as it opens,
// act inside it and close it, instead of entering its modal loop.
class WindowOpener
{
public:
    // A modal child: initialised, shown, and back here once it is closed. The result is the dialog's
    // result code (0 when it closed itself while initialising).
    static int openModal(Form& child);
    // A window of its own, not modal (the windows that replace one another): initialised and shown;
    // it is deleted when closed.
    static void show(Form* window);

    // The test seam. In test mode every window opened goes to the next queued handler, initialised and
    // shown without a modal loop; a window still open when its handler returns is closed. A window
    // with no handler queued is closed at once.
    using Handler = std::function<void(Form&)>;
    static void setTestMode(bool on);
    static bool testMode();
    static void expect(Handler handler);
    static int pendingHandlers();
    // Class names of the windows opened, in order (kept in and out of test mode).
    static QStringList opened();
    static QStringList takeOpened();
    static void clear(); // opened windows and queued handlers

private:
    static void intercept(Form& window);
};
