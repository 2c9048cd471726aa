// The update-script reader: any file in ActualizaDB is split into lines and batches without a crash;
// every batch sent is made of the script's own lines, none of them a GO line, in order.
#include "FuzzSupport.h"

#include "data/DataSource.h"
#include "data/Engine.h"
#include "domain/DatabaseUpdate.h"

#include <algorithm>
#include <memory>

namespace {

class Recorder : public Engine
{
public:
    explicit Recorder(QStringList* batches) : m_batches(batches) {}
    bool open(DbError*) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool run(const QString& statement, ResultSet*, DbError*) override
    {
        m_batches->append(statement);
        return true;
    }

private:
    QStringList* m_batches;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = DatabaseUpdate::lines(content);
    const QString blanks = QStringLiteral(" \t\r\n\v\f");
    for (const QString& line : lines) {
        FUZZ_CHECK(line.size() <= 1000, "a line is cut at 1000 characters");
        FUZZ_CHECK(line.isEmpty() || (!blanks.contains(line.front()) && !blanks.contains(line.back())),
                   "blanks are trimmed");
    }

    QStringList batches;
    DataSource source;
    source.useEngine(std::make_unique<Recorder>(&batches));
    source.setConnected(true);
    DatabaseUpdate update(&source);
    int lastDone = -1;
    int total = -1;
    update.setProgress([&](int done, int count) {
        if (done == 0)
            total = count;
        FUZZ_CHECK(done == lastDone + 1, "progress moves one line at a time");
        lastDone = done;
    });
    update.runContent(content);
    FUZZ_CHECK(total == lines.size() && lastDone == total, "progress covers every line");

    // The batches, put back together, are the non-GO lines before the last GO line, in order.
    QStringList expected;
    QString pending;
    for (const QString& line : lines) {
        if (DatabaseUpdate::endsBatch(line)) {
            // Blanks as the reader counts them: a no-break space is data, not a blank.
            if (std::any_of(pending.cbegin(), pending.cend(), [&](QChar c) { return !blanks.contains(c); }))
                expected.append(pending);
            pending.clear();
        } else {
            pending += line + QStringLiteral("\r\n");
        }
    }
    FUZZ_CHECK(batches == expected, "batches are the script's lines between GO lines");
    return 0;
}
