#pragma once

// The seams every window test switches on, and the clean slate each test starts from.

#include "app/AppData.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/PrintDialog.h"
#include "ui/WindowOpener.h"

#include <QApplication>
#include <QStandardPaths>

namespace WindowTests {

// Boxes and file and print dialogs are recorded instead of shown, opened windows go to the test, the program
// is named as it names itself.
inline void enter()
{
    QApplication::setApplicationName(QStringLiteral("ZEVIroveraze"));
    // The program's own settings (the day the overview was offered) stay out of the user's.
    QStandardPaths::setTestModeEnabled(true);
    MessageBox::setTestMode(true);
    FileDialog::setTestMode(true);
    PrintDialog::setTestMode(true);
    WindowOpener::setTestMode(true);
}

// No box, no window and fresh start-up slots; provider errors become stop boxes as in the program.
inline void reset()
{
    MessageBox::installDataErrorHandler();
    MessageBox::clear();
    FileDialog::clear();
    PrintDialog::clear();
    WindowOpener::clear();
    AppData::createStartupSlots();
}

} // namespace WindowTests
