#include "Startup.h"
#include "frmLogin.h"
#include "ui/WindowOpener.h"

// The login window decides at its start whether the settings window must come first.
void Startup::showFirstWindow()
{
    WindowOpener::show(new TLogin);
}

namespace {
Startup::MainWindowFactory& mainWindowFactory()
{
    static Startup::MainWindowFactory factory;
    return factory;
}
} // namespace

void Startup::setMainWindow(MainWindowFactory factory)
{
    mainWindowFactory() = std::move(factory);
}

Form* Startup::createMainWindow(std::shared_ptr<clsUsuario> user, QObject* connection)
{
    const MainWindowFactory& factory = mainWindowFactory();
    return factory ? factory(std::move(user), connection) : nullptr;
}
