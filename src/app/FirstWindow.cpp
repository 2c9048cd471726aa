#include "Startup.h"
#include "frmLogin.h"
#include "ui/WindowOpener.h"

// The login window decides at its start whether the settings window must come first.
void Startup::showFirstWindow()
{
    WindowOpener::show(new TLogin);
}
