#pragma once

#include "core/Notice.h"
#include "data/DbError.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

class clsUsuario;
class DataSource;

// A user account created or its name and e-mail changed, each as one transaction with its audit rows
// signed by the administrator who logged in. The new-user window and the import from CSV both create
// users here, so a user is stored the same way whichever made it. Nothing is shown: the caller says
// what happened.
class UserAccounts
{
public:
    // `actor` signs the audit rows; without one none is written (a window opened without a session).
    UserAccounts(DataSource* source, clsUsuario* actor) : m_source(source), m_actor(actor) {}

    struct Outcome
    {
        bool done = false;
        bool exists = false;  // refused: a user of that name is there already
        bool missing = false; // refused: no user of that name to update
        Notice notice;        // refused before any statement (a password that cannot be encoded)
        DbError error;        // the statement failure that rolled everything back
    };

    // The user's row, its password-history row and its "B1" audit row, then each profile's assignment
    // with its "B4" row: all stored or none.
    Outcome create(clsUsuario& user, const QList<qlonglong>& profiles = {});
    // Only the name and the e-mail (never the password, its history or the lock marks), with its "B2" row.
    Outcome updateNameAndMail(const QString& user, const QString& descripcion, const QString& email);

    // The expiry a new user gets: the policy's days of validity from today; today without a policy row.
    static QDate expiry(const QVariant& diasVigencia, const QDate& today);

private:
    DataSource* m_source;
    clsUsuario* m_actor;
};
