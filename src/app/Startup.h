#pragma once

#include <functional>
#include <memory>

class Form;
class QObject;
class QWidget;
class clsUsuario;

namespace Startup {
// Title, icon and the application-data slots.
void prepareApplication();
// "webservice" of section VARIABLES becomes ".F." when it is blank.
void repairConfig();
// Lets the windows of each half of the administration open those of the other.
void linkWindows();
// Creates and shows the first window of the program.
void showFirstWindow();

// The window a successful log-in opens, for the user who logged in. The program's entry point chooses
// it, so the log-in needs to know nothing of the windows above it.
using MainWindowFactory = std::function<Form*(std::shared_ptr<clsUsuario> user, QObject* connection)>;
void setMainWindow(MainWindowFactory factory);
// Null when none was chosen.
Form* createMainWindow(std::shared_ptr<clsUsuario> user, QObject* connection);
} // namespace Startup
