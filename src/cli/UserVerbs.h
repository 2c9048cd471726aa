#pragma once

#include "Verb.h"

// "admin users ...": the users window's list and its actions on a user, through the operations the
// window and the profile picker run (UserAdmin), allowed where the window offers them.
class UserVerbs
{
public:
    explicit UserVerbs(const Verb& verb) : m_verb(verb) {}

    int list();
    int show();
    // unlock, deactivate, activate over every named user.
    int changeState(const QString& action);
    int grant();
    int revoke();

private:
    // The user's row of the window's list (usuario, ..., estatus, bloqueado, activo); empty when there
    // is none. *failed when it could not be read.
    QVariantList listRow(const QString& user, bool* failed) const;
    // (idPerfil, descripcion, sistema code) of a profile; empty when none.
    QVariantList profile(qlonglong id, bool* failed) const;
    bool mayAssignProfiles() const;
    OutputTable changes() const;

    const Verb& m_verb;
};
