#pragma once

#include "Verb.h"

#include <QDate>

// "admin audit": the audit log between two days (both included), of one user and one system or of
// all, through the procedure the window "Bitácora por usuario" reads.
class AuditVerb
{
public:
    AuditVerb(const Verb& verb, QDate from, QDate to, QString user, QString system)
        : m_verb(verb), m_from(from), m_to(to), m_user(std::move(user)), m_system(std::move(system))
    {
    }

    int run();

private:
    const Verb& m_verb;
    QDate m_from;
    QDate m_to;
    QString m_user;
    QString m_system;
};
