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

// While it lives, the first error shown is kept instead of shown (the command-line modes report it
// their own way); the handler installed before comes back when it goes.
class FirstError
{
public:
    FirstError();
    ~FirstError();
    FirstError(const FirstError&) = delete;
    FirstError& operator=(const FirstError&) = delete;

    bool isSet() const { return m_error.isSet(); }
    const DbError& error() const { return m_error; }

private:
    DbError m_error;
    Handler m_previous;
};
} // namespace ErrorDisplay
