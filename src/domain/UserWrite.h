#pragma once

#include "core/RowArray.h"
#include "data/DbError.h"

#include <QList>
#include <QString>

#include <functional>

class clsUsuario;
class DataSource;

// One user's change as one transaction, with the reads it depends on made inside it, quietly: any
// failure, or a body that answers false, rolls everything back, so the user is either changed whole or
// untouched (a process killed meanwhile never commits). The bulk administration stands on this.
class UserWrite
{
public:
    explicit UserWrite(DataSource* source) : m_source(source) {}

    // Runs `body` between BEGIN TRAN and COMMIT; false (and rolled back) when it or the commit fails.
    bool transaction(const std::function<bool(UserWrite&)>& body);
    bool exec(const QString& statement);
    bool rows(const QString& statement, RowArray* out);
    // The failure that ended the last transaction or statement; unset when the body itself said no.
    const DbError& error() const { return m_error; }

    // A profile a user holds, with its system (the code and the name to show).
    struct Held
    {
        qlonglong profile = 0;
        QString description;
        QString system;
        QString systemName;
    };
    // The user's profiles, by system and number; false when they could not be read.
    bool profilesOf(const QString& user, QList<Held>* out);

    enum class Access { Granted, Refused, Failed };
    // Whether `actor` holds the users module's option (as the window's TienePermiso asks it).
    Access permission(clsUsuario& actor, const QString& funcion, const QString& opcion);

private:
    DataSource* m_source;
    DbError m_error;
};
