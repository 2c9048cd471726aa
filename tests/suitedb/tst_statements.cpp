// Every statement text the program sends, run in order on a freshly made demo: each must be accepted and
// give the columns (and rows) its caller reads. A second demo runs the same statements streamed, as the
// statement runner does: the rows handed over one by one must be the very rows the engine keeps. A
// third runs them streamed in batches of compact rows, as the runner takes them: same rows, same types,
// and the runner prints each cell exactly as it prints the kept value.
#include "app/StatementRunner.h"
#include "core/PasswordCodec.h"
#include "data/embedded/EmbeddedEngine.h"
#include "suitedb/SuiteDb.h"

#include "core/Values.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

namespace {

// What one line of the statement list requires; exactRows stays -1 when no row count was given,
// and minRows is either 0 or 1.
struct Expectation
{
    bool any = true; // "-": success only
    int columns = 0;
    int minRows = 0;
    int exactRows = -1;
};

// Accepts "-", "N", "N+" and "N=M". For example "3=2" gives columns 3 and exactRows 2, "4+" gives
// columns 4 and minRows 1, and "5" checks only the width. Any other text, such as "3-", returns
// false and leaves e untouched.
bool parseExpectation(const QString& text, Expectation* e)
{
    if (text == QLatin1String("-"))
        return true;
    static const QRegularExpression form(QStringLiteral("^(\\d+)(\\+|=(\\d+))?$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return false;
    e->any = false;
    e->columns = m.captured(1).toInt();
    if (m.captured(2) == QLatin1String("+"))
        e->minRows = 1;
    else if (!m.captured(3).isEmpty())
        e->exactRows = m.captured(3).toInt();
    return true;
}

// "\t" and {enc:TEXT} of the list, as the program would have written them.
QString expand(QString statement)
{
    // The list holds a backslash followed by t, which becomes a real tab.
    statement.replace(QLatin1String("\\t"), QLatin1String("\t"));
    static const QRegularExpression encoded(QStringLiteral("\\{enc:([^}]*)\\}"));
    QRegularExpressionMatch m;
    // Each replacement restarts the search from the start of the string, so all {enc:...} markers
    // are replaced in turn.
    while ((m = encoded.match(statement)).hasMatch())
        statement.replace(m.capturedStart(), m.capturedLength(),
                          Sql::escape(PasswordCodec::encode(m.captured(1))));
    return statement;
}

} // namespace

class TestStatements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Procedures are registered before any demo is built. Three separate demos exist because
        // statements that change data run once on each, keeping the three in step.
        suitedb::registerProcedures();
        // The demos see the same moment, so rows stamped with the time compare equal.
        const QDateTime now = QDateTime::currentDateTime();
        EmbeddedEngine::setClock([now] { return now; });
        QVERIFY(m_dir.isValid());
        QString message;
        QVERIFY2(suitedb::createDemo(demoDir(), {}, &message), qPrintable(message));
        QVERIFY2(suitedb::createDemo(demoDir(Streamed), {}, &message), qPrintable(message));
        QVERIFY2(suitedb::createDemo(demoDir(Batched), {}, &message), qPrintable(message));
    }

    // Blank lines and lines starting with # are skipped. A [name] line picks the database for the
    // lines below it. Every other line is expect|statement, and the row is named after its line
    // number so a failure points back to the file.
    void statement_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("expect");
        QTest::addColumn<QString>("statement");
        QFile file(QStringLiteral(ZV_SOURCE_DIR "/tests/suitedb/statements.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QString database;
        int count = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QLatin1Char('['))) {
                database = line.trimmed().mid(1).chopped(1);
                continue;
            }
            const qsizetype bar = line.indexOf(QLatin1Char('|'));
            // bar > 0 also rejects an empty expectation, and a statement before any [name] line
            // fails here.
            QVERIFY2(bar > 0 && !database.isEmpty(),
                     qPrintable(QStringLiteral("line %1: %2").arg(i + 1).arg(line)));
            QTest::addRow("line %d", i + 1) << database << line.left(bar) << line.mid(bar + 1);
            ++count;
        }
        // Guards against a truncated or misread list passing with only a few rows.
        QVERIFY(count > 100);
    }

    void statement()
    {
        QFETCH(QString, database);
        QFETCH(QString, expect);
        QFETCH(QString, statement);
        Expectation e;
        QVERIFY2(parseExpectation(expect, &e), qPrintable(expect));

        ResultSet rs;
        DbError error;
        const QString text = expand(statement);
        // The kept run comes first; its result set is the reference that both later passes must
        // match.
        QVERIFY2(
            engine(database).run(text, &rs, &error),
            qPrintable(QStringLiteral("%1\n  -> %2 (%3)").arg(text, error.message).arg(error.nativeCode)));

        QStringList columns;
        QList<QVariantList> rows;
        int headers = 0;
        const RowSink sink{[&](const QStringList& c) {
                               columns = c;
                               ++headers;
                           },
                           [&](const QVariantList& r) { rows.append(r); }};
        QVERIFY2(engine(database, Streamed).stream(text, sink, &error), qPrintable(error.message));
        // The header callback must fire exactly once for a result with columns and never for one
        // without.
        QCOMPARE(headers, rs.hasColumns() ? 1 : 0);
        QCOMPARE(columns, rs.columns);
        QCOMPARE(rows, rs.rows);
        // QVariant equality can hold across different types, so the types are compared cell by
        // cell as well.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                QCOMPARE(rows[r][c].typeId(), rs.rows[r][c].typeId());

        RowStore batched;
        QStringList batchedColumns;
        const RowSink batches{[&](const QStringList& c) { batchedColumns = c; },
                              [](const QVariantList&) { QFAIL("a row alone where batches were asked for"); },
                              [&](const RowStore& b) {
                                  for (const QVariantList& r : b)
                                      batched.append(r);
                                  for (qsizetype r = 0; r < b.size(); ++r) {
                                      for (int c = 0; c < b.rowWidth(r); ++c) {
                                          std::string printed;
                                          StatementRunner::appendFormatted(printed, b, r, c);
                                          QCOMPARE(QByteArray::fromStdString(printed),
                                                   StatementRunner::format(b.cell(r, c)).toUtf8());
                                      }
                                  }
                              }};
        QVERIFY2(engine(database, Batched).stream(text, batches, &error), qPrintable(error.message));
        QCOMPARE(batchedColumns, rs.columns);
        QCOMPARE(batched.size(), rs.rows.size());
        for (qsizetype r = 0; r < batched.size(); ++r) {
            QCOMPARE(batched.rowWidth(r), rs.rows.rowWidth(r));
            for (int c = 0; c < batched.rowWidth(r); ++c) {
                QCOMPARE(batched.cell(r, c), rs.rows.cell(r, c));
                QCOMPARE(batched.cell(r, c).typeId(), rs.rows.cell(r, c).typeId());
                QCOMPARE(StatementRunner::format(batched.cell(r, c)),
                         StatementRunner::format(rs.rows.cell(r, c)));
            }
        }

        // Shape checks run only after all three passes, so every demo has seen this statement even
        // if the width or row count is wrong.
        if (e.any)
            return;
        QCOMPARE(rs.columns.size(), e.columns);
        // Every row must be as wide as the header, not only the first.
        for (const QVariantList& row : rs.rows)
            QCOMPARE(row.size(), e.columns);
        if (e.minRows > 0)
            QVERIFY2(!rs.rows.isEmpty(), qPrintable(text));
        if (e.exactRows >= 0)
            QCOMPARE(rs.rows.size(), e.exactRows);
    }

private:
    enum Pass { Kept, Streamed, Batched };

    // names is indexed by Pass, so its order must match the enum, with Kept mapping to "/demo".
    QString demoDir(Pass pass = Kept) const
    {
        static const char* const names[] = {"/demo", "/streamed", "/batched"};
        return m_dir.path() + QLatin1String(names[pass]);
    }

    EmbeddedEngine& engine(const QString& database, Pass pass = Kept)
    {
        // The key is the pass plus the lowercased database name, so names differing only in case
        // share one engine.
        auto& slot = m_engines[QString::number(pass) + QLatin1Char(':') + database.toLower()];
        if (!slot) {
            slot = std::make_unique<EmbeddedEngine>(demoDir(pass) + QStringLiteral("/data"), database);
            DbError error;
            // A failed open is only warned about; the engine stays cached, and the later run or
            // stream reports the error and fails the row.
            if (!slot->open(&error))
                qWarning("%s", qPrintable(error.message));
        }
        return *slot;
    }

    QTemporaryDir m_dir;
    // Declared after m_dir, so the engines are destroyed before the temporary directory is
    // removed.
    std::map<QString, std::unique_ptr<EmbeddedEngine>> m_engines;
};

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
