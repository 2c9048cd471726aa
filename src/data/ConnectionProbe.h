#pragma once

#include "ConnectionDiagnosis.h"

// "Probar conexión": opens a connection to a target once, closes it, and says in plain words what
// happened: the driver that was used and, on failure, the likely cause beside the provider's text.
struct ConnectionProbe
{
    bool ok = false;
    QString driver; // empty when none could be used
    DbError error;
    ConnectionDiagnosis::Cause cause = ConnectionDiagnosis::Cause::Unknown;

    static ConnectionProbe run(const ConnectionTarget& target);
    // The same outcome for a connection already tried (tests, callers that connected themselves).
    static ConnectionProbe outcome(const ConnectionTarget& target, bool ok, const DbError& error);

    // The text shown to the user.
    QString message(const ConnectionTarget& target) const;
};
