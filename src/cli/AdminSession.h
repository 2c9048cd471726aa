#pragma once

#include "data/DataSource.h"
#include "domain/clsUsuario.h"

#include <QString>

#include <memory>

class QTextStream;

// The command line's log-in: the database config.ini names, refused while it waits for its update
// scripts (the command line runs none), then the suite's log-in as the window makes it. It writes
// nothing to config.ini. The logged-in administrator signs every audit row the verbs write.
class AdminSession
{
public:
    AdminSession();
    ~AdminSession();

    // True when the user is in; otherwise why not has been written to `err`. A user about to expire is
    // warned on `err` and goes on.
    bool open(const QString& user, const QString& password, QTextStream& err);

    DataSource* source() { return &m_source; }
    clsUsuario& actor() { return *m_actor; }

private:
    DataSource m_source;
    std::unique_ptr<clsUsuario> m_actor;
};
