#pragma once

#include "Verb.h"

// "admin users mirror": the bulk administration's operation (AccessMirror) run as it is, its plan and
// result printed as the other verbs' changes.
class BulkVerbs
{
public:
    explicit BulkVerbs(const Verb& verb) : m_verb(verb) {}

    // The first operand gets the colleague's profile in each system the colleague has one in.
    int mirror(const QString& colleague);

private:
    const Verb& m_verb;
};
