// Whole statements through the embedded engine over the suite's schema with its procedures: the path a
// statement built from hostile text takes. Never a crash; a failure always carries a message; the
// database stays sound.
#include "FuzzSupport.h"

#include "data/embedded/EmbeddedEngine.h"
#include "suitedb/SuiteDb.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>

namespace {

// A statement may legitimately ask for more than a fuzzer can hold (a cross join of tables the fuzzer
// filled): each input gets a bounded amount of SQLite work, then it is interrupted like a cancelled query.
int workLeft = 0;
int spendWork(void*)
{
    return --workLeft < 0 ? 1 : 0;
}

struct World
{
    QTemporaryDir dir;
    std::unique_ptr<EmbeddedEngine> engine;
    int runs = 0;

    World()
    {
        suitedb::registerProcedures();
        DbError error;
        FUZZ_CHECK(EmbeddedEngine::createDatabase(folder(), QStringLiteral("EMPRESA"), &error), "database");
        reopen();
        FUZZ_CHECK(suitedb::createSchema(*engine, &error), "schema");
    }
    QString folder() const { return dir.filePath(QStringLiteral("data")); }
    void reopen()
    {
        engine = std::make_unique<EmbeddedEngine>(folder(), QStringLiteral("EMPRESA"));
        DbError error;
        FUZZ_CHECK(engine->open(&error), "open");
        sqlite3_progress_handler(engine->handle(), 10000, spendWork, nullptr);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static World world;
    const QString statement = fuzzText(data, size);
    ResultSet result;
    DbError error;
    workLeft = 500; // five million virtual-machine steps: far more than any real statement here
    if (!world.engine->run(statement, &result, &error))
        FUZZ_CHECK(!error.message.isEmpty(), "a failed statement says why");
    // Now and then: a transaction left open is ended as a closed connection ends it, and the file is
    // checked.
    if (++world.runs % 500 == 0) {
        world.reopen();
        ResultSet check;
        workLeft = 500;
        FUZZ_CHECK(world.engine->run(QStringLiteral("select 1"), &check, &error), "usable after reopening");
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(world.engine->handle(), "PRAGMA quick_check", -1, &stmt, nullptr);
        FUZZ_CHECK(sqlite3_step(stmt) == SQLITE_ROW, "quick_check ran");
        FUZZ_CHECK(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) ==
                       QLatin1String("ok"),
                   "the database is sound");
        sqlite3_finalize(stmt);
    }
    return 0;
}
