/*
 * Runs the bulk operations for the command line. mirror plans a colleague's profiles onto a user
 * and applies the plan unless it is a dry run; import reads a CSV file, plans each line and
 * applies the plan. Both turn their plan and result into an OutputTable, one row per system or per
 * file line, print it through the Verb, and take the exit status from it.
 */
#include "BulkVerbs.h"

#include "data/DataSource.h"
#include "domain/AccessMirror.h"
#include "domain/UserImport.h"
#include "domain/clsUsuario.h"

#include <QTextStream>

#include <algorithm>

namespace {

// Gives "id description" with the description trimmed: profile 7 with "Ventas  " prints as "7
// Ventas".
QString profileText(const AccessMirror::Profile& p)
{
    return QString::number(p.id) + QLatin1Char(' ') + p.description.trimmed();
}

QString importAction(UserImport::Action action)
{
    // Refuse and any value outside the switch fall through to "rechazar".
    switch (action) {
    case UserImport::Action::Create:
        return QStringLiteral("crear");
    case UserImport::Action::Update:
        return QStringLiteral("actualizar");
    case UserImport::Action::Skip:
        return QStringLiteral("omitir");
    case UserImport::Action::Refuse:
        break;
    }
    return QStringLiteral("rechazar");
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
    // A refused plan prints one row carrying the refusal as its reason and returns 1 without
    // applying anything.
    if (plan.refused()) {
        table.rows << QVariantList{user,      QString(),        QString(),   QString(),
                                   QString(), Verb::kRechazado, plan.refusal};
        m_verb.print(table);
        return 1;
    }
    // Starts as done, so a dry run or a plan with nothing to write reports no failure on any row.
    AccessMirror::Outcome outcome{true, QString()};
    if (!m_verb.dryRun && plan.writes() > 0)
        outcome = mirror.apply(plan);
    for (const AccessMirror::Change& c : plan.changes) {
        QStringList removed;
        for (const AccessMirror::Profile& p : c.removed)
            removed << profileText(p);
        const bool writes = c.kind != AccessMirror::Kind::Keep;
        // Keep rows are always "no change". Otherwise a dry run shows simulated, and a real run
        // shows done or failed according to the single outcome shared by every change of the plan.
        const QString result = !writes         ? Verb::kSinCambio
                               : m_verb.dryRun ? Verb::kSimulado
                               : outcome.done  ? Verb::kHecho
                                               : Verb::kFallo;
        // When the plan has no user name, the operand is shown as typed.
        table.rows << QVariantList{plan.user.isEmpty() ? user : plan.user,
                                   c.systemName,
                                   AccessMirror::kindText(c.kind),
                                   profileText(c.to),
                                   removed.join(QStringLiteral("; ")),
                                   result,
                                   writes && !outcome.done ? outcome.reason : QString()};
    }
    m_verb.print(table);
    // 5 is the index of the resultado column (usuario 0 through resultado 5), the column
    // Verb::status is given.
    return Verb::status(table, 5);
}

int BulkVerbs::import(bool updateExisting)
{
    const QString path = m_verb.operands.value(0);
    const UserImport::File file = UserImport::read(path);
    // A file that cannot be read is refused before any plan is made.
    if (!file.ok())
        return m_verb.refuse(file.refusal.text);
    UserImport import(m_verb.source, *m_verb.actor);
    const UserImport::Plan plan = import.plan(file.rows, updateExisting);
    OutputTable table;
    table.columns = {QStringLiteral("linea"), QStringLiteral("usuario"), QStringLiteral("accion"),
                     QStringLiteral("resultado"), QStringLiteral("motivo")};
    // A dry run lists every planned line as refused, skipped or simulated, and never calls apply.
    if (m_verb.dryRun) {
        for (const UserImport::Entry& e : plan.entries) {
            const QString result = e.action == UserImport::Action::Refuse ? Verb::kRechazado
                                   : e.action == UserImport::Action::Skip ? Verb::kSinCambio
                                                                          : Verb::kSimulado;
            table.rows << QVariantList{e.line, e.user, importAction(e.action), result, e.reason};
        }
        m_verb.print(table);
        // 3 is the index of the resultado column in this table (linea 0 through resultado 3).
        return Verb::status(table, 3);
    }
    const UserImport::Result result = import.apply(plan, path);
    // What the apply did, and what the plan left (refused and skipped lines), in the file's order.
    for (const UserImport::Entry& e : plan.entries)
        if (e.action == UserImport::Action::Refuse || e.action == UserImport::Action::Skip)
            table.rows << QVariantList{
                e.line, e.user, importAction(e.action),
                e.action == UserImport::Action::Skip ? Verb::kSinCambio : Verb::kRechazado, e.reason};
    for (const UserImport::Done& d : result.entries) {
        // An entry that was not done keeps its skip or refuse; any other entry that was not done
        // is a failure.
        const QString what = d.done                                   ? Verb::kHecho
                             : d.action == UserImport::Action::Skip   ? Verb::kSinCambio
                             : d.action == UserImport::Action::Refuse ? Verb::kRechazado
                                                                      : Verb::kFallo;
        table.rows << QVariantList{d.line, d.user, importAction(d.action), what, d.reason};
    }
    std::stable_sort(table.rows.begin(), table.rows.end(), [](const QVariantList& a, const QVariantList& b) {
        return a.value(0).toInt() < b.value(0).toInt();
    });
    m_verb.print(table);
    int status = Verb::status(table, 3);
    // A refusal of the whole apply replaces the status computed from the rows.
    if (result.refusal.isSet())
        status = m_verb.refuse(result.refusal.text);
    // Where the initial passwords are; never the passwords themselves.
    if (!result.passwordsFile.isEmpty()) {
        *m_verb.err << "zeviroveraze: "
                    << QStringLiteral("contraseñas iniciales en %1 (solo usted puede leerlo)")
                           .arg(result.passwordsFile)
                    << "\n";
        m_verb.err->flush();
    }
    return status;
}
