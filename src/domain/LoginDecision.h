#pragma once

#include "core/Notice.h"

#include <QList>
#include <QString>

#include <functional>

class DataSource;

// The suite's log-in without a window: what the typed name and password must be, the server procedures
// asked in the suite's order, and what each of their answers means. Failures to show come back as
// notices (the window shows them, the command line prints them); a provider error has been shown by the
// data source. Statements run over the data source the provider gives at that moment.
class LoginDecision
{
public:
    using SourceProvider = std::function<DataSource*()>;
    explicit LoginDecision(SourceProvider source);

    // What a step decided: the notices in the order the user reads them, and whether the log-in goes on
    // (after the last step: whether the user enters).
    struct Verdict
    {
        bool passes = false;
        QList<Notice> notices;
    };

    enum class Access { Granted, Refused, Failed };

    // The typed entries before the server is asked: a name and a password, a password the suite can
    // store, a name config.ini can remember. Nothing set when they will do.
    static Notice checkEntries(const QString& user, const QString& password);
    // The failed attempts and the lock-out; a right password clears the attempts, and when that fails
    // nobody enters.
    Verdict checkAttempts(const QString& user, const QString& password);
    // The permission to enter this module, told before the password's validity; an expiring user is
    // warned and enters.
    Verdict checkEntry(const QString& user, const QString& password);
    // The permission alone; a check that could not be made is Failed, which lets nobody in.
    Access accessToModule(const QString& user);

    // The three steps in order, stopping at the first that refuses.
    Verdict logIn(const QString& user, const QString& password);

private:
    DataSource* source() const;
    // The encoded password, or a notice when it cannot be encoded whole.
    QString encoded(const QString& password, Verdict& refusal) const;

    SourceProvider m_source;
};
