#include "BulkVerbs.h"

#include "data/DataSource.h"
#include "domain/AccessMirror.h"
#include "domain/clsUsuario.h"

namespace {

QString profileText(const AccessMirror::Profile& p)
{
    return QString::number(p.id) + QLatin1Char(' ') + p.description.trimmed();
}

} // namespace

int BulkVerbs::mirror(const QString& colleague)
{
    const QString user = m_verb.operands.value(0);
    AccessMirror mirror([this] { return m_verb.source; }, *m_verb.actor);
    const AccessMirror::Plan plan = mirror.plan(user, colleague);
    OutputTable table;
    table.columns = {QStringLiteral("usuario"), QStringLiteral("sistema"),  QStringLiteral("cambio"),
                     QStringLiteral("perfil"),  QStringLiteral("quitados"), QStringLiteral("resultado"),
                     QStringLiteral("motivo")};
    if (plan.refused()) {
        table.rows << QVariantList{user,      QString(),        QString(),   QString(),
                                   QString(), Verb::kRechazado, plan.refusal};
        m_verb.print(table);
        return 1;
    }
    AccessMirror::Outcome outcome{true, QString()};
    if (!m_verb.dryRun && plan.writes() > 0)
        outcome = mirror.apply(plan);
    for (const AccessMirror::Change& c : plan.changes) {
        QStringList removed;
        for (const AccessMirror::Profile& p : c.removed)
            removed << profileText(p);
        const bool writes = c.kind != AccessMirror::Kind::Keep;
        const QString result = !writes         ? Verb::kSinCambio
                               : m_verb.dryRun ? Verb::kSimulado
                               : outcome.done  ? Verb::kHecho
                                               : Verb::kFallo;
        table.rows << QVariantList{plan.user.isEmpty() ? user : plan.user,
                                   c.systemName,
                                   AccessMirror::kindText(c.kind),
                                   profileText(c.to),
                                   removed.join(QStringLiteral("; ")),
                                   result,
                                   writes && !outcome.done ? outcome.reason : QString()};
    }
    m_verb.print(table);
    return Verb::status(table, 5);
}
