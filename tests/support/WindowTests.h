#pragma once

// The seams every window test switches on, and the clean slate each test starts from.

#include "app/Startup.h"
#include "domain/AppData.h"
#include "ui/ArrayGrid.h"
#include "ui/FileDialog.h"
#include "ui/InputBox.h"
#include "ui/MessageBox.h"
#include "ui/PrintDialog.h"
#include "ui/WindowOpener.h"

#include <QApplication>
#include <QStandardPaths>
#include <QStringList>

namespace WindowTests {

// Boxes and file and print dialogs are recorded instead of shown, opened windows go to the test, the program
// is named as it names itself.
inline void enter()
{
    QApplication::setApplicationName(QStringLiteral("ZEVIroveraze"));
    // The program's own settings (the day the overview was offered) stay out of the user's.
    QStandardPaths::setTestModeEnabled(true);
    MessageBox::setTestMode(true);
    InputBox::setTestMode(true);
    FileDialog::setTestMode(true);
    PrintDialog::setTestMode(true);
    WindowOpener::setTestMode(true);
    // One half of the administration opens the other's windows as in the program.
    Startup::linkWindows();
}

// No box, no window and fresh start-up slots; provider errors become stop boxes as in the program.
inline void reset()
{
    MessageBox::installDataErrorHandler();
    MessageBox::clear();
    InputBox::clear();
    FileDialog::clear();
    PrintDialog::clear();
    WindowOpener::clear();
    AppData::createStartupSlots();
}

// The texts of the boxes shown, in order.
inline QStringList texts(const QList<MessageBox::Shown>& shown)
{
    QStringList out;
    for (const MessageBox::Shown& s : shown)
        out << s.text;
    return out;
}

// Column `col` (1-based) of the rows a grid shows, its filter bar applied.
inline QStringList shownColumn(const ArrayGrid* grid, int col)
{
    QStringList out;
    for (int r : grid->shownRows())
        out << grid->array().at(r, col).toString();
    return out;
}

// Column `col` (1-based) of every row a grid holds, shown or not.
inline QStringList heldColumn(const ArrayGrid* grid, int col)
{
    QStringList out;
    for (int r = 1; r <= grid->array().count(); ++r)
        out << grid->array().at(r, col).toString();
    return out;
}

} // namespace WindowTests
