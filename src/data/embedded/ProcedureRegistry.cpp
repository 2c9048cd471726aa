/*
 * Gives procedure bodies their statement helpers and keeps the registry of procedures. Each
 * ProcContext helper runs one statement on the context's connection through sqlite::run and turns
 * a failure into a thrown ProcedureFailure, so the first failing statement ends the body.
 * selectResult either keeps the rows as result() or streams them to the sink the engine set. The
 * registry keys procedures by lower-cased name, so add, find and remove ignore case.
 */
#include "ProcedureRegistry.h"

#include "SqliteSupport.h"

#include <sqlite3.h>

namespace embedded {

ProcContext::ProcContext(sqlite3* db, QString procedure, QVariantList args, std::function<QDateTime()> clock)
    : m_db(db), m_procedure(std::move(procedure)), m_args(std::move(args)), m_clock(std::move(clock))
{
}

void ProcContext::exec(const QString& sql, const QVariantList& binds)
{
    ResultSet ignored;
    DbError error;
    if (!sqlite::run(m_db, sql, binds, &ignored, &error))
        throw ProcedureFailure{error};
}

ResultSet ProcContext::select(const QString& sql, const QVariantList& binds)
{
    ResultSet rs;
    DbError error;
    if (!sqlite::run(m_db, sql, binds, &rs, &error))
        throw ProcedureFailure{error};
    return rs;
}

void ProcContext::selectResult(const QString& sql, const QVariantList& binds,
                               const std::function<void(RowStore&)>& shape)
{
    // Without a sink the whole result is read first, then shaped once and kept as result().
    if (!m_sink) {
        ResultSet rs = select(sql, binds);
        if (shape)
            shape(rs.rows);
        m_result = std::move(rs);
        return;
    }
    const RowSink* to = m_sink;
    // Wraps the caller's sink with only its batch callback set, so sqlite::run takes the batch
    // path; each batch goes on whole when the caller takes batches, otherwise one row at a time.
    const RowSink batches{to->columns, {}, [to](const RowStore& rows) {
                              if (to->rows) {
                                  to->rows(rows);
                                  return;
                              }
                              for (const QVariantList& row : rows)
                                  to->row(row);
                          }};
    ResultSet rs;
    DbError error;
    if (!sqlite::run(m_db, sql, binds, &rs, &error, &batches, nullptr, &shape))
        throw ProcedureFailure{error};
    m_streamed = true;
    m_result = std::move(rs); // the columns, no rows
}

QVariant ProcContext::scalar(const QString& sql, const QVariantList& binds)
{
    const ResultSet rs = select(sql, binds);
    // An empty result gives a null QVariant; otherwise the first column of the first row is
    // returned and any other rows are ignored.
    return rs.rows.isEmpty() ? QVariant() : rs.rows.first().value(0);
}

qint64 ProcContext::changes() const
{
    return sqlite3_changes64(m_db);
}

void ProcContext::fail(const QString& message, int nativeCode)
{
    throw ProcedureFailure{DbError{message, nativeCode}};
}

ProcedureRegistry& ProcedureRegistry::global()
{
    static ProcedureRegistry registry;
    return registry;
}

void ProcedureRegistry::add(Procedure procedure)
{
    // A later add of "Foo" replaces "foo", and the stored Procedure keeps the spelling it was
    // added with, which names() returns.
    const QString key = procedure.name.toLower();
    m_procedures.insert(key, std::move(procedure));
}

const Procedure* ProcedureRegistry::find(const QString& name) const
{
    const auto it = m_procedures.constFind(name.toLower());
    return it == m_procedures.constEnd() ? nullptr : &it.value();
}

QStringList ProcedureRegistry::names() const
{
    QStringList out;
    // Hash order, not name order; catalogueObjects sorts the names itself.
    for (const Procedure& p : m_procedures)
        out.append(p.name);
    return out;
}

void ProcedureRegistry::remove(const QString& name)
{
    m_procedures.remove(name.toLower());
}

} // namespace embedded
