#pragma once

#include "core/RowArray.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

// The rights grids of the profile editor as rows: column 1 holds the mark (a blank " " for granted,
// empty for not), the others what the statement loaded. Rows and columns are counted from 1, as the
// grids count them.
namespace ProfileMarks {

inline const QString granted = QStringLiteral(" ");

bool isMarked(const QVariant& mark);
// A whole number from a grid cell or a stored value (blanks around it allowed).
std::optional<qlonglong> number(const QVariant& value);

// The rows with an unmarked mark column put in front.
RowArray unmarked(const RowArray& rows);
// The given rows (others untouched) marked or unmarked.
RowArray withMarks(const RowArray& rows, const QList<int>& which, bool mark);
// Every row marked exactly when its code is among the held ones (compared as the server does).
RowArray markCodes(const RowArray& rows, int codeColumn, const QSet<QString>& heldKeys);
// Rows whose number is held are marked; the others keep their mark.
RowArray markNumbers(const RowArray& rows, int numberColumn, const QSet<qlonglong>& held);
// A (code, company) right as the server tells rights apart; empty when the company is no number.
QString pairKey(const QVariant& code, const QVariant& company);
// Rows whose (code, company) pair is one stored row's (code in its column 1, company in 2) are marked.
RowArray markPairs(const RowArray& rows, int codeColumn, int companyColumn, const RowArray& stored);

// The row (from 1) whose code is the given one; 0 when none is.
int rowOfCode(const RowArray& rows, int codeColumn, const QString& code);
bool anyMarked(const RowArray& rows);
// The numbers of the marked rows in a picture of nines, blanks dropped, joined by commas: "1,4,7".
QString markedNumbers(const RowArray& rows, int numberColumn, const QString& nines);
// Every number of the column, joined by commas.
QString allNumbers(const RowArray& rows, int numberColumn);

} // namespace ProfileMarks
