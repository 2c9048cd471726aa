/*
 * Builds the security overview's figures by running one statement after another on the data
 * source, quietly, and copying the rows into a SecurityFigures. read() fills the figures in a
 * fixed order: user states, wrong attempts per day, the expiring, locked and dormant lists, then
 * unused profiles. It stops at the first failure and keeps whatever it had already written.
 * readAttention() runs only the locked list and the 7-day expiring list. Every date limit comes
 * from day(), which offsets the today given at construction and quotes it as a literal, so no
 * statement calls a date function of the engine.
 */
#include "SecurityOverview.h"

#include "core/StoredDateTime.h"
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/ResultSet.h"

#include <QDateTime>
#include <QHash>

namespace {

// Null gives an invalid date. A value that StoredDateTime reads gives that date. Anything else is
// read from the first eight characters of its trimmed text.
QDate dateOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    const QDate d = StoredDateTime::of(v).date();
    // The server's compact form too, for dates it hands back converted to text.
    return d.isValid() ? d : Values::fromYmd(v.toString().trimmed().left(8));
}

} // namespace

// Adds up the per-day counts. While attempts is still empty, before read() fills it, the total is
// 0.
int SecurityFigures::attemptTotal() const
{
    int sum = 0;
    for (int n : attempts)
        sum += n;
    return sum;
}

// day(0) is today and day(-89) is the first day of the attempt window. The date is formatted by
// Values::dateYmd and quoted, ready to be placed in a statement.
QString SecurityOverview::day(int offset) const
{
    return Sql::quote(Values::dateYmd(m_today.addDays(offset)));
}

// One row of four sums. The CASE conditions exclude each other, so a user lands in at most one
// bucket: inactive first, then active and expired before today, then active, not expired and
// locked by attempts. A NULL expiracion counts as not expired. COUNT(*) covers the whole table, so
// read() takes active as the remainder.
QString SecurityOverview::statesStatement() const
{
    const QString today = day(0);
    return QStringLiteral("SELECT"
                          " SUM(CASE WHEN activo = 0 THEN 1 ELSE 0 END),"
                          " SUM(CASE WHEN activo <> 0 AND expiracion < %1 THEN 1 ELSE 0 END),"
                          " SUM(CASE WHEN activo <> 0 AND (expiracion IS NULL OR expiracion >= %1)"
                          " AND bloqueadoPorIntentos = '1' THEN 1 ELSE 0 END),"
                          " COUNT(*) FROM usuarios")
        .arg(today);
}

// The attempts table keeps per user and system the wrong attempts since the last good log-in and the
// time of the last one: they are counted on that day.
QString SecurityOverview::attemptsStatement() const
{
    // With attemptWindow at 90 the limit is day(-89), so the statement reads today and the 89 days
    // before it. These are the same 90 days that read() lays out.
    return QStringLiteral("SELECT ultimoIntento, intentos FROM usuariosTemporal"
                          " WHERE intentos > 0 AND ultimoIntento >= %1")
        .arg(day(-(attemptWindow - 1)));
}

QString SecurityOverview::expiringStatement(int days) const
{
    // Both ends are inclusive: expiringStatement(7) takes expiries from today through today plus
    // 7. So the 30-day list also holds every user of the 7-day list.
    return QStringLiteral("SELECT usuario, descripcion, expiracion FROM usuarios"
                          " WHERE activo <> 0 AND expiracion >= %1 AND expiracion <= %2"
                          " ORDER BY expiracion, usuario")
        .arg(day(0), day(days));
}

QString SecurityOverview::lockedStatement() const
{
    // There is no activity or expiry condition here, so a deactivated user still marked as locked
    // is listed. The third column, the lock time, fills Person::fecha.
    return QStringLiteral("SELECT usuario, descripcion, horaDeBloqueo FROM usuarios"
                          " WHERE bloqueadoPorIntentos = '1' ORDER BY usuario");
}

// Each user's last log-in and whether one falls within the window are two seeks into the index on
// (usuario, fecha): reading the whole log-in history to group it cost most of the overview.
QString SecurityOverview::dormantStatement() const
{
    // A user whose fechaAlta is on or after since is left out, and a NULL fechaAlta counts as old.
    // ultimo is NULL for a user who never logged in, and dateOf turns that into an invalid date.
    const QString since = day(-dormantDays);
    return QStringLiteral(
               "SELECT u.usuario, u.descripcion,"
               " (SELECT MAX(r.fecha) FROM registro_equipos r WHERE r.usuario = u.usuario) AS ultimo"
               " FROM usuarios u"
               " WHERE u.activo <> 0 AND (u.fechaAlta IS NULL OR u.fechaAlta < %1)"
               " AND NOT EXISTS (SELECT 1 FROM registro_equipos r WHERE r.usuario = u.usuario AND r.fecha >= "
               "%1)"
               " ORDER BY u.usuario")
        .arg(since);
}

// Portal profiles hold employees, not users: they are not "unused".
QString SecurityOverview::unusedProfilesStatement() const
{
    // A NULL portalTrabajador counts as a non-portal profile, the same as 0.
    return QStringLiteral("SELECT idPerfil, descripcion, sistema FROM perfiles"
                          " WHERE (portalTrabajador IS NULL OR portalTrabajador = 0)"
                          " AND NOT EXISTS (SELECT 1 FROM perfil_usuarios WHERE perfil_usuarios.idPerfil ="
                          " perfiles.idPerfil)"
                          " ORDER BY descripcion, idPerfil");
}

// *out is replaced only after the statement has run, so a failure leaves the previous list in
// place. Columns 0 and 1 are trimmed text, and column 2 goes through dateOf.
bool SecurityOverview::people(const QString& statement, QList<SecurityFigures::Person>* out, DbError* error)
{
    ResultSet rs;
    if (!m_source->runQuietly(statement, &rs, error))
        return false;
    out->clear();
    for (const QVariantList& r : rs.rows)
        out->append({r.value(0).toString().trimmed(), r.value(1).toString().trimmed(), dateOf(r.value(2))});
    return true;
}

bool SecurityOverview::read(SecurityFigures* out, DbError* error)
{
    DbError local;
    // With a null error there is still somewhere to write the failure: a local DbError takes it
    // and then drops it.
    DbError* err = error ? error : &local;
    ResultSet rs;
    // A null source fails before out or the error is touched.
    if (!m_source || !m_source->runQuietly(statesStatement(), &rs, err))
        return false;
    // An empty result leaves the four counts as they were.
    if (!rs.rows.isEmpty()) {
        const QVariantList& r = rs.rows.first();
        out->deactivated = r.value(0).toInt();
        out->expired = r.value(1).toInt();
        out->locked = r.value(2).toInt();
        // Example: COUNT 100 with 5 inactive, 3 expired and 2 locked gives active 90, so total()
        // returns 100 again.
        out->active = r.value(3).toInt() - out->deactivated - out->expired - out->locked;
    }

    rs = {};
    if (!m_source->runQuietly(attemptsStatement(), &rs, err))
        return false;
    out->attemptDays.clear();
    out->attempts.clear();
    // first is today minus 89. Every day gets a zero slot before any row is added, so days without
    // attempts still appear.
    const QDate first = m_today.addDays(-(attemptWindow - 1));
    for (int i = 0; i < attemptWindow; ++i) {
        out->attemptDays.append(first.addDays(i));
        out->attempts.append(0);
    }
    for (const QVariantList& r : rs.rows) {
        // A row's date becomes its slot: a last attempt on first plus 3 adds its count to
        // attempts[3]. Indexes outside 0 to 89 are dropped.
        const qint64 index = first.daysTo(dateOf(r.value(0)));
        if (index >= 0 && index < attemptWindow)
            out->attempts[int(index)] += r.value(1).toInt();
    }

    // The calls short-circuit. The first list that fails stops the rest, and the lists after it
    // keep what out already held.
    if (!people(expiringStatement(7), &out->expiringWeek, err) ||
        !people(expiringStatement(30), &out->expiringMonth, err) ||
        !people(lockedStatement(), &out->lockedUsers, err) || !people(dormantStatement(), &out->dormant, err))
        return false;

    rs = {};
    if (!m_source->runQuietly(unusedProfilesStatement(), &rs, err))
        return false;
    out->unusedProfiles.clear();
    for (const QVariantList& r : rs.rows)
        out->unusedProfiles.append(
            {r.value(0).toLongLong(), r.value(1).toString().trimmed(), r.value(2).toString().trimmed()});
    return true;
}

// No other field of out is touched. Locked users are read first, so a failure there leaves
// expiringWeek as it was.
bool SecurityOverview::readAttention(SecurityFigures* out, DbError* error)
{
    DbError local;
    DbError* err = error ? error : &local;
    return m_source && people(lockedStatement(), &out->lockedUsers, err) &&
           people(expiringStatement(7), &out->expiringWeek, err);
}
