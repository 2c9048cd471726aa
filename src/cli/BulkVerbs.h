#pragma once

#include "Verb.h"

// "admin users mirror" and "admin users import": the bulk administration's operations (AccessMirror,
// UserImport) run as they are, their plans and results printed as the other verbs' changes.
class BulkVerbs
{
public:
    explicit BulkVerbs(const Verb& verb) : m_verb(verb) {}

    // The first operand gets the colleague's profile in each system the colleague has one in.
    int mirror(const QString& colleague);
    // The users of the CSV file named by the first operand.
    int import(bool updateExisting);

private:
    const Verb& m_verb;
};
