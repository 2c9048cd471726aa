#pragma once

#include <QStringList>

class QTextStream;

// "zeviroveraze admin NOUN VERB ...": reads the options, logs the user in and runs the verb. Exit
// status 0 done, 1 refused or failed, 2 a usage mistake (nothing was asked of the database).
namespace AdminCommand {
// `arguments` are those after "admin".
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);
} // namespace AdminCommand
