#pragma once

class QWidget;

namespace Startup {
// Title, icon and the application-data slots.
void prepareApplication();
// "webservice" of section VARIABLES becomes ".F." when it is blank.
void repairConfig();
// Creates and shows the first window of the program.
void showFirstWindow();
} // namespace Startup
