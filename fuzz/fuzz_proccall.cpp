// The procedure argument parser and binding: "exec NAME <fuzzed arguments>" against a procedure with a
// text, a whole-number, a decimal and a defaulted parameter. Every call either reaches the body with
// values of the parameters' types or fails with a message.
#include "FuzzSupport.h"

#include "data/embedded/EmbeddedEngine.h"

#include <QTemporaryDir>

#include <memory>

using namespace embedded;

namespace {

struct World
{
    QTemporaryDir dir;
    ProcedureRegistry registry;
    std::unique_ptr<EmbeddedEngine> engine;

    World()
    {
        registry.add(
            {QStringLiteral("zvProbe"),
             {ProcParam(QStringLiteral("@texto")), ProcParam(QStringLiteral("@entero"), ParamType::Integer),
              ProcParam(QStringLiteral("@numero"), ParamType::Number),
              ProcParam(QStringLiteral("@opcional"), ParamType::Text, QVariant(QStringLiteral("US")))},
             [](ProcContext& ctx) {
                 FUZZ_CHECK(ctx.args().size() == 4, "every parameter has a value");
                 ResultSet rs;
                 rs.columns = {QStringLiteral("n")};
                 rs.rows.append({qlonglong(ctx.args().size())});
                 ctx.setResult(rs);
             }});
        DbError error;
        const QString folder = dir.filePath(QStringLiteral("data"));
        FUZZ_CHECK(EmbeddedEngine::createDatabase(folder, QStringLiteral("EMPRESA"), &error), "database");
        engine = std::make_unique<EmbeddedEngine>(folder, QStringLiteral("EMPRESA"), &registry);
        FUZZ_CHECK(engine->open(&error), "open");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static World world;
    const QString call = QStringLiteral("exec zvProbe ") + fuzzText(data, size);
    ResultSet result;
    DbError error;
    if (!world.engine->run(call, &result, &error))
        FUZZ_CHECK(!error.message.isEmpty(), "a refused call says why");
    return 0;
}
