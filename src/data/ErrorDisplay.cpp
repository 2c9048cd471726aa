/*
 * Keeps one process-wide handler that show() calls, logging a warning when none is set; FirstError
 * installs a handler that keeps only the first error and puts the previous handler back on
 * destruction.
 */
#include "ErrorDisplay.h"

#include <QDebug>

namespace {
ErrorDisplay::Handler& handler()
{
    static ErrorDisplay::Handler h;
    return h;
}
} // namespace

namespace ErrorDisplay {

void setHandler(Handler h)
{
    handler() = std::move(h);
}

void show(const DbError& error)
{
    if (handler())
        handler()(error);
    else
        qWarning().noquote() << describe(error);
}

FirstError::FirstError() : m_previous(handler())
{
    // Later errors are dropped while this object lives, so isSet() and error() report the earliest
    // one.
    setHandler([this](const DbError& e) {
        if (!m_error.isSet())
            m_error = e;
    });
}

FirstError::~FirstError()
{
    setHandler(std::move(m_previous));
}

QString describe(const DbError& error)
{
    return error.message + QStringLiteral("\nError nativo: ") + QString::number(error.nativeCode);
}

} // namespace ErrorDisplay
