#pragma once

#include "DbError.h"
#include "ResultSet.h"

// One database connection behind a DataSource: SQL Server over ODBC, or the embedded engine.
class Engine
{
public:
    virtual ~Engine() = default;

    virtual bool open(DbError* error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Runs one statement text (which may hold several statements). On success `result` holds the first
    // result set that has columns, or none.
    virtual bool run(const QString& statement, ResultSet* result, DbError* error) = 0;

    // Asks the statement running on another thread to stop; it then fails as cancelled. Callable from
    // any thread; nothing happens when no statement runs. By default nothing is stopped.
    virtual void cancel() {}

    // After a cancelled statement: ends the transaction it may have been part of, so that nothing of
    // it stays half done. SQL Server keeps a transaction open through a cancel; this sends the
    // rollback. Called on the thread that ran the statement, with the connection open.
    virtual void rollbackAfterCancel()
    {
        ResultSet ignored;
        DbError error;
        run(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"), &ignored, &error);
    }

    // The same, handing the rows of that result set to `sink` instead of keeping them. An engine that
    // cannot do better fetches them all first.
    virtual bool stream(const QString& statement, const RowSink& sink, DbError* error)
    {
        ResultSet result;
        if (!run(statement, &result, error))
            return false;
        if (result.hasColumns()) {
            sink.columns(result.columns);
            if (sink.rows)
                sink.rows(result.rows);
            else
                for (const QVariantList& row : result.rows)
                    sink.row(row);
        }
        return true;
    }
};
