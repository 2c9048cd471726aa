/*
 * Shared helpers of the suite's procedures. They include existence and date checks that fail the
 * call with codes 50001 to 50003, and the lock helpers the login procedures use. There are also
 * SQL text helpers and converters that turn stored column values into QDate or QDateTime.
 * registerProcedures gathers every module's procedures into one registry and sets addLaterIndexes
 * as its open upkeep.
 */
#include "ProcSupport.h"

#include "SuiteDb.h"
#include "SuiteRules.h"
#include "core/StoredDateTime.h"

namespace suitedb::proc {

void requireUser(ProcContext& ctx, const QString& user)
{
    if (ctx.scalar(QStringLiteral("SELECT 1 FROM usuarios WHERE usuario = ?"), {user}).isNull())
        ctx.fail(QStringLiteral("El usuario '%1' no existe.").arg(user.trimmed()), 50001);
}

QString requireProfile(ProcContext& ctx, qlonglong idPerfil)
{
    // ifnull and trimmed give an empty code, not a null, for a profile without a system.
    const ResultSet rs =
        ctx.select(QStringLiteral("SELECT ifnull(sistema,'') FROM perfiles WHERE idPerfil = ?"), {idPerfil});
    if (rs.rows.isEmpty())
        ctx.fail(QStringLiteral("El perfil %1 no existe.").arg(idPerfil), 50002);
    return rs.rows.first().value(0).toString().trimmed();
}

QDate requireYmd(ProcContext& ctx, const QString& text, const char* what)
{
    const auto date = rules::parseYmd(text);
    if (!date)
        ctx.fail(QStringLiteral("La fecha %1 '%2' no es válida; se espera AAAAMMDD.")
                     .arg(QString::fromLatin1(what), text.trimmed()),
                 50003);
    return *date;
}

void unlockUser(ProcContext& ctx, const QString& user)
{
    // Writes the unlocked mark and the no-lock time, then drops the user's counters for every
    // system, so the next failure counts from 1 again.
    ctx.exec(
        QStringLiteral("UPDATE usuarios SET bloqueadoPorIntentos = ?, horaDeBloqueo = ? WHERE usuario = ?"),
        {QString::fromLatin1(rules::unlockedMark), QString::fromLatin1(rules::noLockTime), user});
    ctx.exec(QStringLiteral("DELETE FROM usuariosTemporal WHERE usuario = ?"), {user});
}

bool lockIsOver(const QString& lockTime, int minutes, const QDateTime& now)
{
    const QDateTime since = rules::parseLockTime(lockTime);
    // The product is taken in 64 bits. A lock at 10:00 with 15 minutes is over at 10:15 exactly,
    // since the test is <=.
    return !since.isValid() || since.addSecs(qint64(minutes) * 60) <= now;
}

QString placeholders(qsizetype n)
{
    // n = 3 gives "?,?,?"; n = 0 gives an empty string.
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

void columnToDate(ResultSet& rs, int column)
{
    columnToDate(rs.rows, column);
}

void columnToDate(RowStore& rows, int column)
{
    // A date-time held as its day and time is the day: read from the number, without a local
    // date-time made for each row (a million audit entries).
    const auto dayOf = [](qint64 dayAndMs) {
        constexpr qint64 msPerDay = 86400000;
        // Floors toward earlier days: -1 ms gives 0 from the division and a negative remainder, so
        // it lands on day -1, the day before the epoch.
        return dayAndMs / msPerDay - (dayAndMs % msPerDay < 0 ? 1 : 0);
    };
    rows.mapColumn(
        column,
        [](const QVariant& v) {
            if (v.isNull())
                return v;
            // Values that are already dates pass unchanged; others are read as stored date-times,
            // and one that cannot be read becomes null.
            if (v.typeId() == QMetaType::QDate)
                return v;
            const QDateTime dt = StoredDateTime::of(v);
            return dt.isValid() ? QVariant(dt.date()) : QVariant();
        },
        RowStore::Kind::DateTime, RowStore::Kind::Date, dayOf);
}

void columnToDateTime(ResultSet& rs, int column)
{
    columnToDateTime(rs.rows, column);
}

void columnToDateTime(RowStore& rows, int column)
{
    rows.mapColumn(column, [](const QVariant& v) {
        if (v.isNull())
            return v;
        const QDateTime dt = StoredDateTime::of(v);
        return dt.isValid() ? QVariant(dt) : QVariant();
    });
}

bool isTodos(const QString& value)
{
    return value.trimmed().compare(QLatin1String("TODOS"), Qt::CaseInsensitive) == 0;
}

} // namespace suitedb::proc

namespace suitedb {

// Gathers the login, user, profile, portal and report procedures into the one registry, then sets
// addLaterIndexes as its open upkeep.
void registerProcedures(embedded::ProcedureRegistry& registry)
{
    proc::registerLoginProcedures(registry);
    proc::registerUserProcedures(registry);
    proc::registerProfileProcedures(registry);
    proc::registerPortalProcedures(registry);
    proc::registerReportProcedures(registry);
    registry.setOpenUpkeep(addLaterIndexes);
}

void registerProcedures()
{
    registerProcedures(embedded::ProcedureRegistry::global());
}

} // namespace suitedb
