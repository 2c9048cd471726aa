#pragma once

// The seams every window test switches on, and the clean slate each test starts from.

#include "app/AppData.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include <QApplication>

namespace WindowTests {

// Boxes are recorded instead of shown, opened windows go to the test, the program is named as it names
// itself.
inline void enter()
{
    QApplication::setApplicationName(QStringLiteral("ZEVIroveraze"));
    MessageBox::setTestMode(true);
    WindowOpener::setTestMode(true);
}

// No box, no window and fresh start-up slots; provider errors become stop boxes as in the program.
inline void reset()
{
    MessageBox::installDataErrorHandler();
    MessageBox::clear();
    WindowOpener::clear();
    AppData::createStartupSlots();
}

} // namespace WindowTests
