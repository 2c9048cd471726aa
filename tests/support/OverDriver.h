#pragma once

// The window tests a second time over FreeTDS. When ZV_OVER_DRIVER names the front-end program
// (tests/tds/frontend), the fixtures start ONE front-end for the whole test process: config.ini and the
// data sources a test hands the program go to it through the program's OdbcEngine, while the
// fixture's own setting up and reading back stays on the embedded connection, as a DBA's tool would.
//
// The front-end asks this process, over a socket only the fixture serves, for the folder of
// databases its next log-in opens (the newest fixture's) and for the clock of each batch (the one
// this process's EmbeddedEngine::now() gives, so that a test that fixes its clock fixes getdate()
// on the far side too).

#include "data/Engine.h"

#include <QString>
#include <QTest>

#include <memory>

namespace OverDriver {

// Whether this test process runs over the driver.
bool active();
// "127.0.0.1,<port>" of the front-end (started on first use; a front-end that does not start ends
// the test process, since not one of its cases could mean anything).
QString server();
// The [CONFIG] lines of config.ini that send the program to the front-end with its SQL login.
QString config(const QString& database);
// The program's engine for `database`, through FreeTDS to the front-end.
std::unique_ptr<Engine> engine(const QString& database);

// The folder the front-end's next log-ins open databases from: the newest one entered and not left.
void enterFolder(const QString& folder);
void leaveFolder(const QString& folder);

} // namespace OverDriver

// A case that cannot pass over the driver skips there (and only there), naming its entry in
// tests/tds/frontend/README.md.
#define ZV_SKIP_OVER_DRIVER(entry)                                                                           \
    do {                                                                                                     \
        if (OverDriver::active())                                                                            \
            QSKIP("not over the driver: " entry " (tests/tds/frontend/README.md)");                          \
    } while (false)
