/*
 * Builds one exec statement for the audit procedure from the verb's day range and filters, runs
 * it, and prints the rows in the chosen output form.
 */
#include "AuditVerb.h"

#include "core/Values.h"
#include "data/DataSource.h"

namespace {
const QString kTodos = QStringLiteral("TODOS");
} // namespace

int AuditVerb::run()
{
    const QString statement = QStringLiteral(" exec reporteBitacoraPorUsuario ") +
                              Sql::quote(m_user.isEmpty() ? kTodos : m_user) + QLatin1Char(',') +
                              Sql::quote(m_system.isEmpty() ? kTodos : m_system) + QLatin1Char(',') +
                              Sql::quote(kTodos) + QLatin1Char(',') + Sql::quote(Values::dateYmd(m_from)) +
                              QLatin1Char(',') + Sql::quote(Values::dateYmd(m_to));
    ResultSet rows;
    // A failed run returns 1 with nothing printed here.
    if (!m_verb.source->run(statement, &rows))
        return 1;
    m_verb.print({rows.columns, rows.rows.toList(), false});
    return 0;
}
