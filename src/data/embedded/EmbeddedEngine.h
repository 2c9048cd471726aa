#pragma once

#include "../Engine.h"
#include "ProcedureRegistry.h"

#include <QDateTime>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;

// The embedded engine: runs the program's T-SQL texts on SQLite files of one folder, one file
// "<BD>.sqlite" per database, with the meaning SQL Server gives them.
class EmbeddedEngine : public Engine
{
public:
    EmbeddedEngine(QString folder, QString database,
                   embedded::ProcedureRegistry* registry = &embedded::ProcedureRegistry::global());
    ~EmbeddedEngine() override;

    bool open(DbError* error) override;
    void close() override;
    bool isOpen() const override;
    bool run(const QString& statement, ResultSet* result, DbError* error) override;
    bool stream(const QString& statement, const RowSink& sink, DbError* error) override;
    // sqlite3_interrupt, and every later statement of the batch stops at its first check.
    void cancel() override;
    void rollbackAfterCancel() override;

    QString folder() const { return m_folder; }
    QString database() const { return m_database; }
    bool isCatalogue() const; // connected to "master" (or no database)

    // The file a database name resolves to, matched without regard to case; empty when none.
    static QString databaseFile(const QString& folder, const QString& database);
    // The database names of a folder, in name order.
    static QStringList databases(const QString& folder);
    // Creates an empty database file; the only way this engine makes one.
    static bool createDatabase(const QString& folder, const QString& database, DbError* error);

    // Registers the suite collation and the T-SQL functions on a SQLite connection. Every connection
    // that touches a suite table needs them.
    static void prepareConnection(sqlite3* db);

    // The clock behind getdate() and the procedures; tests may fix it. Default: local time now.
    static void setClock(std::function<QDateTime()> clock);
    static QDateTime now();

    // For bulk work (the demo generator): the raw connection, open.
    sqlite3* handle() const { return m_db; }

private:
    bool runBatch(const QString& statement, ResultSet* result, const RowSink* sink, DbError* error);

    struct Impl;
    QString m_folder;
    QString m_database;
    embedded::ProcedureRegistry* m_registry;
    sqlite3* m_db = nullptr;
    std::unique_ptr<Impl> m_impl;
    std::mutex m_handleMutex;          // m_db as cancel() sees it from another thread
    std::atomic<bool> m_cancel{false}; // asked to stop the statement of this run
};
