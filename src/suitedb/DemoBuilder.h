#pragma once

#include "DemoCatalog.h"
#include "DemoRandom.h"
#include "SuiteDb.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

struct sqlite3;

namespace suitedb {

// Fills an empty suite database with the demo: the fixed catalogue of Grupo Altamira and the rows
// generated to the requested sizes. Every date is relative to `now`, so that expired, about to expire
// and locked users stay so whenever the demo is made.
class DemoBuilder
{
public:
    DemoBuilder(sqlite3* db, const QDateTime& now, const DemoSizes& sizes);

    bool build(QString* error);

    struct Counts
    {
        int users = 0;
        int employees = 0;
        int audit = 0;
        int logins = 0;
    };
    Counts counts() const { return m_counts; }

    // The sizes a request turns into: 0 keeps the demo's own.
    static DemoSizes effectiveSizes(const DemoSizes& requested);

private:
    struct Person
    {
        QString usuario;
        QString equipo;
        QString ip;
        bool active = true;
    };

    // Each company's part of the employees asked for.
    QList<int> employeeShares() const;
    void makeCentres();
    QList<demo::CostCentre> centresOf(int company) const;

    bool catalogue();
    bool companies();
    bool employees();
    bool policy();
    bool profiles();
    bool users();
    bool portal();
    bool audit();
    bool logins();

    bool insertUser(const demo::User& user);
    bool fail(const QString& message);

    // The stored form of a moment of `day`, never later than now.
    QString dateTime(const QDate& day, int secondsOfDay) const;

    sqlite3* m_db;
    QDateTime m_now;
    QDate m_today;
    DemoSizes m_sizes;
    DemoRandom m_random;
    QString m_error;
    Counts m_counts;

    struct Employee
    {
        int empresa;
        int codigo;
        QString clase;
        bool active;
    };
    QList<Employee> m_employees;
    QList<Person> m_people;                        // every user, the dozen first
    QHash<QString, QStringList> m_holders;         // system code -> users holding one of its profiles
    QHash<int, QList<demo::CostCentre>> m_centres; // company -> its cost centres
};

} // namespace suitedb
