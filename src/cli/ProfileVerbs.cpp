/*
 * Implements the "admin profiles" verbs on top of the shared Verb: its data source, operands,
 * actor and dry-run flag, with output through Verb::print. list prints the picker's query with its
 * own column names. show combines ProfileStore's detail, the users who hold the profile and the
 * function options it holds into one record. copy either hands the work to ProfileCopy or, on a
 * dry run, asks the same questions without writing. list and show return 1 when a read fails.
 */
#include "ProfileVerbs.h"

#include "core/ServerName.h"
#include "core/Values.h"
#include "data/DataSource.h"
#include "domain/LoginDecision.h"
#include "domain/ProfileCopy.h"
#include "domain/ProfileStore.h"
#include "domain/clsUsuario.h"

#include <algorithm>

int ProfileVerbs::list()
{
    ResultSet rows;
    // The profile picker's list.
    if (!m_verb.source->run(QStringLiteral(" Select p.idPerfil, p.Descripcion, s.nombre as nombreSistema, "
                                           "p.actualizar, p.sueldo, "
                                           "s.sistema   from perfiles p, sistema s where p.sistema=s.sistema "
                                           "order by p.idPerfil"),
                            &rows))
        return 1;
    // The columns are passed on as the query names them, and the output is a table rather than a
    // record.
    m_verb.print({rows.columns, rows.rows.toList(), false});
    return 0;
}

int ProfileVerbs::show()
{
    // A missing or non-numeric operand gives 0, which is then looked up as profile 0.
    const qlonglong id = m_verb.operands.value(0).toLongLong();
    ProfileStore store(m_verb.source);
    const RowArray detail = store.detail(id);
    // failed() is checked before emptiness, so a read error returns 1 instead of being reported as
    // a missing profile.
    if (store.failed())
        return 1;
    if (detail.isEmpty())
        return m_verb.refuse(ProfileCopy::kNoExiste);
    const QString system = detail.at(1, 3).toString().trimmed();
    const QString code = store.systemKey(system);
    // The functions held and their options, as the editor's grids mark them: "A:A1 A:A2 B:B4".
    const QSet<QString> held = store.heldFunctions(id);
    QStringList options;
    // For each function of the profile's system whose key is in held, every held option pair is
    // added as "function:option", both trimmed. Functions not held add nothing.
    for (const QVariantList& f : store.functions(code).rows()) {
        const QString function = f.value(1).toString();
        if (!held.contains(ServerName::key(function)))
            continue;
        for (const QVariantList& pair : store.heldOptions(code, function, id).rows())
            options << pair.value(0).toString().trimmed() + QLatin1Char(':') +
                           pair.value(1).toString().trimmed();
    }
    ResultSet users;
    if (!m_verb.source->run(QStringLiteral(" Select usuario from perfil_usuarios where idPerfil=") +
                                Values::picture8(id) + QStringLiteral(" order by usuario"),
                            &users))
        return 1;
    QStringList holders;
    for (qsizetype r = 0; r < users.rows.size(); ++r)
        holders << users.rows.cell(r, 0).toString().trimmed();
    OutputTable table;
    table.columns = {QStringLiteral("perfil"),     QStringLiteral("descripcion"), QStringLiteral("sistema"),
                     QStringLiteral("actualizar"), QStringLiteral("sueldo"),      QStringLiteral("usuarios"),
                     QStringLiteral("opciones")};
    // The first five detail cells, with the description trimmed and the system replaced by its
    // trimmed form. Holders and options are then appended, seven cells for the seven columns.
    QVariantList row = detail.row(1).mid(0, 5);
    row[1] = row.value(1).toString().trimmed();
    row[2] = system;
    table.rows = {row << holders.join(QLatin1Char(' ')) << options.join(QLatin1Char(' '))};
    table.record = true;
    m_verb.print(table);
    return 0;
}

int ProfileVerbs::copy()
{
    const qlonglong from = m_verb.operands.value(0).toLongLong();
    const QString description = m_verb.operands.value(1);
    OutputTable table;
    table.columns = {QStringLiteral("perfil"), QStringLiteral("descripcion"), QStringLiteral("resultado"),
                     QStringLiteral("motivo"), QStringLiteral("nuevo")};
    // Every outcome is a single row: source id, trimmed description, result, reason, and the new
    // profile (null unless it was made).
    const auto result = [&](const QString& what, const QString& why, const QVariant& created = QVariant()) {
        table.rows << QVariantList{from, description.trimmed(), what, why, created};
    };
    // The checks run in order: empty description, then access to the module, then read failures,
    // then a missing source, then a description already in use.
    if (m_verb.dryRun) {
        // The copy's own refusals, asked without writing.
        ProfileStore store(m_verb.source);
        const auto access =
            LoginDecision([this] { return m_verb.source; }).accessToModule(m_verb.actor->GetUsuario());
        // With an empty description the store is not read at all, because that case is refused
        // first.
        const RowArray detail = description.trimmed().isEmpty() ? RowArray() : store.detail(from);
        if (description.trimmed().isEmpty())
            result(Verb::kRechazado, ProfileCopy::kRequeridos);
        else if (access == LoginDecision::Access::Refused)
            result(Verb::kRechazado, ProfileCopy::kSinPermiso);
        else if (access == LoginDecision::Access::Failed || store.failed())
            result(Verb::kFallo, ProfileCopy::kNoGuardado);
        else if (detail.isEmpty())
            result(Verb::kRechazado, ProfileCopy::kNoExiste);
        else if (store.descriptionExists(description.trimmed()))
            result(Verb::kRechazado, ProfileCopy::kExiste);
        else
            result(Verb::kSimulado, QString());
    } else {
        // When the copy is not done, a set error counts as a failure and anything else as a
        // refusal. The notice's text is the reason when set, otherwise kNoGuardado.
        const ProfileCopy::Outcome outcome =
            ProfileCopy(m_verb.source, *m_verb.actor).copy(from, description);
        if (outcome.done())
            result(Verb::kHecho, QString(), outcome.profile);
        else
            result(outcome.error.isSet() ? Verb::kFallo : Verb::kRechazado,
                   outcome.notice.isSet() ? outcome.notice.text : ProfileCopy::kNoGuardado);
    }
    m_verb.print(table);
    return Verb::status(table, 2);
}
