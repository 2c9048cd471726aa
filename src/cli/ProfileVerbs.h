#pragma once

#include "Verb.h"

// "admin profiles ...": the profiles the picker lists, one profile as the editor holds it, and a copy
// made by the editor's "Copiar Perfil" operation (ProfileCopy).
class ProfileVerbs
{
public:
    explicit ProfileVerbs(const Verb& verb) : m_verb(verb) {}

    int list();
    int show();
    int copy();

private:
    const Verb& m_verb;
};
