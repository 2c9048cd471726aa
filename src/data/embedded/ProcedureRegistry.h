#pragma once

#include "../DbError.h"
#include "../ResultSet.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>

#include <functional>
#include <optional>

struct sqlite3;

namespace embedded {

enum class ParamType { Text, Integer, Number };

struct ProcParam
{
    ProcParam(QString n, ParamType t = ParamType::Text) : name(std::move(n)), type(t) {}
    ProcParam(QString n, ParamType t, std::optional<QVariant> byDefault)
        : name(std::move(n)), type(t), defaultValue(std::move(byDefault))
    {
    }

    QString name; // with its "@", as SQL Server names it: "@usuario"
    ParamType type = ParamType::Text;
    std::optional<QVariant> defaultValue; // set: the argument may be left out
};

// Thrown by ProcContext when a statement of a procedure body fails or the body calls fail(); the engine
// catches it, rolls the whole call back and reports the error. It never leaves the engine.
struct ProcedureFailure
{
    DbError error;
};

// What a procedure body sees: its arguments (already converted to the parameter types) and the
// connection it runs on. Statements take ?-bound values; argument text is never pasted into SQL.
class ProcContext
{
public:
    ProcContext(sqlite3* db, QString procedure, QVariantList args, std::function<QDateTime()> clock);

    const QVariantList& args() const { return m_args; }
    QVariant arg(int i) const { return m_args.value(i); } // 0-based
    QString text(int i) const { return m_args.value(i).toString(); }
    qlonglong integer(int i) const { return m_args.value(i).toLongLong(); }

    void exec(const QString& sql, const QVariantList& binds = {});
    ResultSet select(const QString& sql, const QVariantList& binds = {});
    QVariant scalar(const QString& sql, const QVariantList& binds = {}); // null when no row
    qint64 changes() const;

    void setResult(ResultSet result) { m_result = std::move(result); }
    ResultSet& result() { return m_result; }

    // The procedure's result is this SELECT, each batch of its rows first shaped by `shape` (a column
    // read as dates). When the caller lists the rows as they come (a sink), they go there as they are
    // stepped and are not kept; otherwise they become result(). Call it last: nothing may follow.
    void selectResult(const QString& sql, const QVariantList& binds = {},
                      const std::function<void(RowStore&)>& shape = {});
    // Set by the engine for a call whose rows a sink takes.
    void setSink(const RowSink* sink) { m_sink = sink; }
    bool streamed() const { return m_streamed; }

    [[noreturn]] void fail(const QString& message, int nativeCode = 50000);

    QDateTime now() const { return m_clock(); }
    sqlite3* handle() const { return m_db; }
    const QString& procedure() const { return m_procedure; }

private:
    sqlite3* m_db;
    QString m_procedure;
    QVariantList m_args;
    std::function<QDateTime()> m_clock;
    ResultSet m_result;
    const RowSink* m_sink = nullptr;
    bool m_streamed = false;
};

using ProcBody = std::function<void(ProcContext&)>;

struct Procedure
{
    QString name;
    QList<ProcParam> params;
    ProcBody body;
};

// The server procedures the embedded engine knows, by name without regard to case.
class ProcedureRegistry
{
public:
    static ProcedureRegistry& global();

    void add(Procedure procedure); // replaces one of the same name
    const Procedure* find(const QString& name) const;
    QStringList names() const;
    void remove(const QString& name);

    // Run on every connection to a database as it opens: gives a database made by an earlier version
    // what a newer one reads by (an index). It must change no data and cost nothing once done; when it
    // fails the database stays as it was and the next connection tries again.
    using OpenUpkeep = std::function<void(sqlite3*)>;
    void setOpenUpkeep(OpenUpkeep upkeep) { m_openUpkeep = std::move(upkeep); }
    const OpenUpkeep& openUpkeep() const { return m_openUpkeep; }

private:
    QHash<QString, Procedure> m_procedures; // key: lower-case name
    OpenUpkeep m_openUpkeep;
};

} // namespace embedded
