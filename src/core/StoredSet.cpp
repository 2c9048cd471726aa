/*
 * Trims, drops one leading '{' and one trailing '}', splits on commas skipping empty parts, and
 * keeps only members toLongLong accepts: "{1, x,,7}" gives 1, 7.
 */
#include "StoredSet.h"

namespace StoredSet {

QList<qlonglong> parse(const QString& stored)
{
    QString body = stored.trimmed();
    if (body.startsWith(QLatin1Char('{')))
        body.remove(0, 1);
    if (body.endsWith(QLatin1Char('}')))
        body.chop(1);
    QList<qlonglong> members;
    for (const QString& part : body.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong n = part.trimmed().toLongLong(&ok);
        if (ok)
            members.append(n);
    }
    return members;
}

} // namespace StoredSet
