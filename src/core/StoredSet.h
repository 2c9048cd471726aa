#pragma once

#include <QList>
#include <QString>

// The sets of numbers the suite stores in one text column ("{1,4,7}": a profile's companies and payroll
// types), read the same way by the editor and by the embedded procedures.
namespace StoredSet {
// "{1,4,7}" -> 1, 4, 7, in stored order. Braces and blanks around members are optional; a member that is
// not a whole number is left out (a stored text never reaches a statement through it).
QList<qlonglong> parse(const QString& stored);
} // namespace StoredSet
