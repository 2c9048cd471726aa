#pragma once

#include "../DbError.h"
#include "TsqlLexer.h"

#include <QVariant>

#include <functional>

namespace embedded {

class ProcedureRegistry;

// One statement of a batch, as the engine runs it.
struct Statement
{
    enum Kind { Sql, Exec, If, Block, BeginTran, CommitTran, RollbackTran };
    Kind kind = Sql;
    QList<Token> tokens;       // Sql, Exec: the statement; If: the condition
    QList<Statement> children; // If: then [, else]; Block: the body
};

// How deep IF, BEGIN ... END and parentheses may nest in a batch; deeper is SQL Server's error 191.
inline constexpr int kMaxNesting = 256;

// Splits a batch into statements as SQL Server reads them: on semicolons and on the words that begin a
// statement. A first statement that begins with a word that is no statement keyword is a procedure call.
bool parseBatch(const QList<Token>& tokens, QList<Statement>* statements, DbError* error);

struct ProcArgument
{
    QString name; // "@x" when passed by name
    QVariant value;
    bool isDefault = false;
};

// "exec name args" or "name args": the procedure name and its arguments.
bool parseCall(const QList<Token>& tokens, QString* procedure, QList<ProcArgument>* args, DbError* error);

// What the translation asks of the engine.
struct TranslationHooks
{
    QString currentDatabase;
    // The temporary table that stands for "<db>.dbo.sysobjects"; empty database = the current one.
    std::function<QString(const QString& database, DbError*)> sysobjectsTable;
    // The temporary table that stands for "master.sys.databases".
    std::function<QString(DbError*)> databasesTable;
    // The columns of a table in order and its identity column (empty when none); false when unknown.
    std::function<bool(const QString& table, QStringList* columns, QString* identity)> tableColumns;
    // 1 when a column of that name holds dates, 2 date-times, 0 neither (or both, or unknown).
    std::function<int(const QString& column)> dateColumnKind;
    // The temporary table that stands for the current database's INFORMATION_SCHEMA.COLUMNS.
    std::function<QString(DbError*)> columnsView;
};

struct Translation
{
    QString sql;
    // When set, the same statement with its values as ?-parameters: a loop of statements that differ only
    // in values then runs one prepared statement. `shape` names it to the translation cache.
    QString boundSql;
    QVariantList binds;
    QString shape;
    // CREATE TABLE: the table and its date columns (name, true for DATETIME), for the date triggers.
    QString createdTable;
    QList<QPair<QString, bool>> dateColumns;
};

// The SQLite text with SQL Server's meaning of one statement of kind Sql (or the condition of an IF,
// `condition` true).
bool translate(const QList<Token>& tokens, const TranslationHooks& hooks, Translation* out, DbError* error,
               bool condition = false);

} // namespace embedded
