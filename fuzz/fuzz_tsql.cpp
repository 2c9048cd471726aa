// The T-SQL lexer, batch splitter, procedure-call parser and translator of the embedded engine: never a
// crash; every failure carries a message; every translation is a statement SQLite can at least read.
#include "FuzzSupport.h"

#include "data/embedded/TsqlLexer.h"
#include "data/embedded/TsqlTranslator.h"

#include <sqlite3.h>

using namespace embedded;

namespace {

// Builds fixed hooks for the translator. The current database is EMPRESA. The sysobjects and
// databases lookups resolve to temp tables. Only the table perfiles, in any case, has known
// columns, with idPerfil as its identity; every other table answers false.
TranslationHooks hooks()
{
    TranslationHooks h;
    h.currentDatabase = QStringLiteral("EMPRESA");
    h.sysobjectsTable = [](const QString&, DbError*) { return QStringLiteral("temp.zv_sysobjects"); };
    h.databasesTable = [](DbError*) { return QStringLiteral("temp.zv_databases"); };
    // The answer is the same for any letter case of "perfiles", so case handling in the
    // translator's table lookups is exercised too.
    h.tableColumns = [](const QString& table, QStringList* columns, QString* identity) {
        if (table.compare(QLatin1String("perfiles"), Qt::CaseInsensitive) != 0)
            return false;
        *columns = {QStringLiteral("idPerfil"), QStringLiteral("descripcion"), QStringLiteral("sistema")};
        *identity = QStringLiteral("idPerfil");
        return true;
    };
    // Maps a column name, ignoring case, to a kind: "fecha" gives 1, "fechaAlta" gives 2, and any
    // other name gives 0.
    h.dateColumnKind = [](const QString& column) {
        if (column.compare(QLatin1String("fecha"), Qt::CaseInsensitive) == 0)
            return 1;
        return column.compare(QLatin1String("fechaAlta"), Qt::CaseInsensitive) == 0 ? 2 : 0;
    };
    return h;
}

// Walks the statements depth first, checking each statement before its children. Sql and If
// statements go through translate, with the last argument true only for If. Exec statements go
// through parseCall. Every other kind is only descended into.
void walk(const QList<Statement>& statements, const TranslationHooks& h)
{
    for (const Statement& s : statements) {
        DbError error;
        switch (s.kind) {
        case Statement::Sql:
        case Statement::If: {
            Translation t;
            if (translate(s.tokens, h, &t, &error, s.kind == Statement::If)) {
                FUZZ_CHECK(!t.sql.trimmed().isEmpty(), "a translation is a statement");
                // SQLite reads it or says why; it must never crash on what we hand it.
                static sqlite3* db = [] {
                    sqlite3* d = nullptr;
                    sqlite3_open(":memory:", &d);
                    return d;
                }();
                sqlite3_stmt* stmt = nullptr;
                // A length of -1 makes SQLite read up to the terminating NUL. The return code is
                // ignored, because only a crash counts here. When preparing fails, stmt stays
                // null, and finalizing null does nothing.
                sqlite3_prepare_v2(db, t.sql.toUtf8().constData(), -1, &stmt, nullptr);
                sqlite3_finalize(stmt);
            } else {
                FUZZ_CHECK(!error.message.isEmpty(), "a refused statement says why");
            }
            break;
        }
        case Statement::Exec: {
            QString name;
            QList<ProcArgument> args;
            if (parseCall(s.tokens, &name, &args, &error))
                FUZZ_CHECK(!name.isEmpty(), "a call names its procedure");
            else
                FUZZ_CHECK(!error.message.isEmpty(), "a refused call says why");
            break;
        }
        default:
            break;
        }
        walk(s.children, h);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // The hooks are built once and shared by every input.
    static const TranslationHooks h = hooks();
    const QString text = fuzzText(data, size);
    QList<Token> tokens;
    QString lexError;
    // The stages run in order: lex, split, walk. A failure at either of the first two must carry a
    // message and ends this input.
    if (!tokenize(text, &tokens, &lexError)) {
        FUZZ_CHECK(!lexError.isEmpty(), "the lexer says why");
        return 0;
    }
    QList<Statement> statements;
    DbError error;
    if (!parseBatch(tokens, &statements, &error)) {
        FUZZ_CHECK(!error.message.isEmpty(), "the splitter says why");
        return 0;
    }
    walk(statements, h);
    return 0;
}
