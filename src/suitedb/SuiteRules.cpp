/*
 * Carries out the suite's shared conventions: matching the administrator's login, turning lock
 * times and stored dates into text and back, parsing YYYYMMDD and comma-list arguments, and
 * reading the password policy. Date text goes through StoredDateTime, so every procedure writes
 * and compares the same stored forms. parseLockTime reads back what lockTimeText writes, choosing
 * among the local instants that show the same wall time.
 */
#include "SuiteRules.h"

#include "core/StoredDateTime.h"
#include "core/Values.h"
#include "data/embedded/ProcedureRegistry.h"

namespace suitedb::rules {

bool isAdministrator(const QString& user)
{
    // The comparison is trimmed and ignores case, so " administrador " matches.
    return user.trimmed().compare(QLatin1String(administrator), Qt::CaseInsensitive) == 0;
}

QString lockTimeText(const QDateTime& when)
{
    return StoredDateTime::secondsText(when);
}

QDateTime parseLockTime(const QString& text)
{
    const StoredDateTime::Reading stored = StoredDateTime::read(text);
    if (!stored.hasTime)
        return {};
    // Kept to the second, as the lock is written.
    const QDateTime read(stored.date, QTime(stored.time.hour(), stored.time.minute(), stored.time.second()));
    if (!read.isValid())
        return read;
    // The instants that show this wall time are the wall time less the offset in force a day before or a
    // day after it (clocks never change twice in a day); each one that shows it is a reading.
    const qint64 wall = QDateTime(read.date(), read.time(), Qt::UTC).toMSecsSinceEpoch();
    QDateTime latest = read;
    // In the hour repeated when summer time ends, the two probes give two offsets, for example +2h
    // and +1h. That gives instants wall-2h and wall-1h, and both show the same local time, so the
    // later one is kept. A time the clock skips matches neither probe and stays as read.
    for (const qint64 probe : {wall - 86400000LL, wall + 86400000LL}) {
        const int offset = QDateTime::fromMSecsSinceEpoch(probe, Qt::LocalTime).offsetFromUtc();
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(wall - qint64(offset) * 1000, Qt::LocalTime);
        if (instant.date() == read.date() && instant.time() == read.time() && instant > latest)
            latest = instant;
    }
    return latest;
}

QString dateText(const QDate& date)
{
    return StoredDateTime::dateText(date);
}

QString dateTimeText(const QDateTime& when)
{
    return StoredDateTime::dateTimeText(when);
}

std::optional<QDate> parseYmd(const QString& text)
{
    const QDate date = Values::fromYmd(text);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QList<qlonglong>> parseList(const QString& listText)
{
    QList<qlonglong> members;
    // Blank text is an empty list, not a failure. "1,,2" fails because its empty member is not a
    // number.
    if (listText.trimmed().isEmpty())
        return members;
    for (const QString& part : listText.split(QLatin1Char(','))) {
        bool ok = false;
        const qlonglong n = part.trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        members.append(n);
    }
    return members;
}

Policy Policy::read(embedded::ProcContext& ctx)
{
    const ResultSet rs = ctx.select(QStringLiteral(
        "SELECT ifnull(dias_vigencia,0), ifnull(longitud_password,0), ifnull(rotacion_password,0),"
        " ifnull(requiere_numeros,0), ifnull(dias_aviso,0), ifnull(especiales,0), ifnull(mayusculas,0),"
        " ifnull(minusculas,0), ifnull(intentos,0), ifnull(tiempoDeBloqueo,0), ifnull(bloqueaAdmin,0)"
        " FROM ctrl_usuarios ORDER BY rowid LIMIT 1"));
    Policy p;
    // With no row, every field stays 0 and present stays false, so validityDays() gives 90.
    if (rs.rows.isEmpty())
        return p;
    const QVariantList& r = rs.rows.first();
    p.present = true;
    p.diasVigencia = r[0].toInt();
    p.longitudPassword = r[1].toInt();
    p.rotacionPassword = r[2].toInt();
    p.requiereNumeros = r[3].toInt();
    p.diasAviso = r[4].toInt();
    p.especiales = r[5].toInt();
    p.mayusculas = r[6].toInt();
    p.minusculas = r[7].toInt();
    p.intentos = r[8].toInt();
    p.tiempoDeBloqueo = r[9].toInt();
    p.bloqueaAdmin = r[10].toInt() != 0;
    return p;
}

} // namespace suitedb::rules
