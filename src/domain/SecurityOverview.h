#pragma once

#include "data/DbError.h"

#include <QDate>
#include <QList>
#include <QString>

class DataSource;

// The state of the suite's accounts as the security overview shows it. Each figure is one plain
// SELECT that SQL Server and the embedded engine both run; date limits are literals computed here,
// so no date function of either engine is needed.
struct SecurityFigures
{
    struct Person
    {
        QString usuario;
        QString descripcion;
        QDate fecha; // expiry, lock or last log-in, as the list means it; invalid when none
    };
    struct Profile
    {
        qlonglong idPerfil = 0;
        QString descripcion;
        QString sistema;
    };

    // Each user counts once: deactivated before expired before locked; the rest are active.
    int active = 0;
    int deactivated = 0;
    int expired = 0;
    int locked = 0;
    int total() const { return active + deactivated + expired + locked; }

    QList<QDate> attemptDays; // the last `attemptWindow` days, oldest first
    QList<int> attempts;      // wrong log-in attempts on each of those days
    int attemptTotal() const;

    QList<Person> expiringWeek;  // active, password expiring today or in the next 7 days
    QList<Person> expiringMonth; // the same within 30 days
    QList<Person> lockedUsers;
    QList<Person> dormant; // active, created before the window and no log-in within it
    QList<Profile> unusedProfiles;

    bool needsAttention() const { return !lockedUsers.isEmpty() || !expiringWeek.isEmpty(); }
};

class SecurityOverview
{
public:
    static constexpr int attemptWindow = 90;
    static constexpr int dormantDays = 90;

    SecurityOverview(DataSource* source, const QDate& today) : m_source(source), m_today(today) {}

    // False with the first failure in `error`; the figures read so far stay.
    bool read(SecurityFigures* out, DbError* error);
    // Only what needsAttention() looks at (locked users, passwords expiring within 7 days): two of the
    // cheapest statements, for the main window after log-in.
    bool readAttention(SecurityFigures* out, DbError* error);

    // The statements, for the benchmark and the DBA.
    QString statesStatement() const;
    QString attemptsStatement() const;
    QString expiringStatement(int days) const;
    QString lockedStatement() const;
    QString dormantStatement() const;
    QString unusedProfilesStatement() const;

private:
    bool people(const QString& statement, QList<SecurityFigures::Person>* out, DbError* error);
    QString day(int offset) const;

    DataSource* m_source;
    QDate m_today;
};
