#pragma once

#include "DbError.h"

#include <functional>

// Where the data layer shows a provider error. The windows install a handler that shows a message
// box; the statement runner prints to stderr; tests capture. The data layer itself knows no widgets.
namespace ErrorDisplay {
using Handler = std::function<void(const DbError&)>;

void setHandler(Handler handler);
void show(const DbError& error);

// "message" and the native number, as shown to the user.
QString describe(const DbError& error);
} // namespace ErrorDisplay
