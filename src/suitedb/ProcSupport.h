#pragma once

#include "data/embedded/ProcedureRegistry.h"

#include <QString>

// What the server procedures of the suite share: parameter declarations and the checks that turn bad
// input into a clear error before anything is written.
namespace suitedb::proc {

using embedded::ParamType;
using embedded::ProcContext;
using embedded::ProcParam;

inline ProcParam text(const char* name)
{
    return {QString::fromLatin1(name), ParamType::Text, std::nullopt};
}
inline ProcParam text(const char* name, const QString& byDefault)
{
    return {QString::fromLatin1(name), ParamType::Text, QVariant(byDefault)};
}
inline ProcParam integer(const char* name)
{
    return {QString::fromLatin1(name), ParamType::Integer, std::nullopt};
}
inline ProcParam integer(const char* name, qlonglong byDefault)
{
    return {QString::fromLatin1(name), ParamType::Integer, QVariant(byDefault)};
}

// Fails the call unless the user exists.
void requireUser(ProcContext& ctx, const QString& user);
// Fails the call unless the profile exists; gives its system code.
QString requireProfile(ProcContext& ctx, qlonglong idPerfil);
// Fails the call unless the date argument is YYYYMMDD.
QDate requireYmd(ProcContext& ctx, const QString& text, const char* what);

// Ends a user's lock by attempts and forgets the failed attempts of every system.
void unlockUser(ProcContext& ctx, const QString& user);
// Whether a lock that began at the stored lock time has lasted `minutes` by now; a lock time that cannot
// be read counts as long past.
bool lockIsOver(const QString& lockTime, int minutes, const QDateTime& now);

// "?,?,?" for an in-list of n bound values.
QString placeholders(qsizetype n);

// Columns the procedures hand out as dates or date-times whatever SQLite gave back (expressions over
// DATE/DATETIME columns come back as their stored text).
void columnToDate(ResultSet& rs, int column);
void columnToDate(RowStore& rows, int column);
void columnToDateTime(ResultSet& rs, int column);
void columnToDateTime(RowStore& rows, int column);

// "TODOS" (any case, blanks around) in a report filter means no filter on that field.
bool isTodos(const QString& value);

void registerLoginProcedures(embedded::ProcedureRegistry& registry);
void registerUserProcedures(embedded::ProcedureRegistry& registry);
void registerProfileProcedures(embedded::ProcedureRegistry& registry);
void registerPortalProcedures(embedded::ProcedureRegistry& registry);
void registerReportProcedures(embedded::ProcedureRegistry& registry);

} // namespace suitedb::proc
