// Statements of one shape translated through the cache read exactly as translated afresh, whatever
// values they carry; a loop of them asks the schema once.
#include "data/embedded/SqliteSupport.h"
#include "data/embedded/TranslationCache.h"

#include <QTest>

using namespace embedded;

namespace {

// Gives each test its own hooks and schema counter. fresh translates without the cache, and cached
// translates through one and writes any parameters back in, so both come out as plain strings that
// QCOMPARE can match.
struct Fixture
{
    // Goes up on every tableColumns call, for any table name, before the name is checked; only the
    // loop test reads it.
    int schemaReads = 0;
    TranslationHooks hooks;

    Fixture()
    {
        hooks.currentDatabase = QStringLiteral("Demo");
        // Answers only for table t, in any letter case, with the columns id, nombre and fecha and
        // id as the identity; any other name returns false and leaves the outputs untouched.
        hooks.tableColumns = [this](const QString& table, QStringList* columns, QString* identity) {
            ++schemaReads;
            if (table.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
                return false;
            *columns = {QStringLiteral("id"), QStringLiteral("nombre"), QStringLiteral("fecha")};
            *identity = QStringLiteral("id");
            return true;
        };
        // Only fecha, in any letter case, gets a non-zero kind, so it is the one column the
        // translator is told holds dates.
        hooks.dateColumnKind = [](const QString& c) {
            return c.compare(QLatin1String("fecha"), Qt::CaseInsensitive) == 0 ? 2 : 0;
        };
        // Both return fixed table names and never fill the error.
        hooks.sysobjectsTable = [](const QString&, DbError*) { return QStringLiteral("temp.zv_sysobjects"); };
        hooks.databasesTable = [](DbError*) { return QStringLiteral("temp.zv_databases"); };
    }

    QString fresh(const QString& text)
    {
        QList<Token> tokens;
        QString lexError;
        Translation t;
        DbError error;
        // translate runs only when tokenize succeeds. Either failure yields a string starting with
        // "error: ", so a failure on one path shows up as a mismatch unless both paths fail alike.
        if (!tokenize(text, &tokens, &lexError) || !translate(tokens, hooks, &t, &error))
            return QStringLiteral("error: ") + lexError + error.message;
        return t.sql;
    }

    // Returns the cache's translation as one text: plain sql as it stands, or boundSql with binds
    // written back in. bound, when given, tells whether the parameter form came back.
    QString cached(TranslationCache& cache, const QString& text, bool* bound = nullptr)
    {
        QList<Token> tokens;
        QString lexError;
        Translation t;
        DbError error;
        if (!tokenize(text, &tokens, &lexError) || !cache.translate(tokens, hooks, &t, &error))
            return QStringLiteral("error: ") + lexError + error.message;
        if (bound)
            *bound = !t.boundSql.isEmpty();
        // An empty boundSql means the cache gave a plain text, which is compared as it is.
        if (t.boundSql.isEmpty())
            return t.sql;
        // A result carrying both forms becomes an error string, so the comparison with the fresh
        // text fails rather than one form being dropped.
        if (!t.sql.isEmpty())
            return QStringLiteral("error: both a text and parameters");
        return withValuesWritten(t.boundSql, t.binds);
    }

    // A text with ?-parameters as it reads with its values written in, to compare with a fresh translation.
    static QString withValuesWritten(const QString& bound, const QVariantList& binds)
    {
        QString out;
        int next = 0;
        // Flips at every single quote, so a doubled quote inside a literal flips twice and leaves
        // the state as it was. A ? between quotes is kept as text: "select '?', ?" with binds [5]
        // gives "select '?', 5".
        bool quoted = false;
        for (const QChar c : bound) {
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            if (c != QLatin1Char('?') || quoted) {
                out += c;
                continue;
            }
            // Running out of values, or values left over at the end, yields an error string, so a
            // mismatched count fails the comparison.
            if (next >= binds.size())
                return QStringLiteral("error: more parameters than values");
            const QVariant& v = binds[next++];
            // Text values are quoted by sqlite::quoteText and others go through
            // QVariant::toString, so an int 22 is written as 22.
            out += v.typeId() == QMetaType::QString ? sqlite::quoteText(v.toString()) : v.toString();
        }
        return next == binds.size() ? out : QStringLiteral("error: more values than parameters");
    }
};

} // namespace

class TestTranslationCache : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs two statements that differ only in their literal values or in the kind of
    // literal, such as a hex number after a plain one or a date text after a plain text.
    void sameShapeReadsAsFresh_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const auto row = [](const char* name, const QString& a, const QString& b) {
            QTest::newRow(name) << a << b;
        };
        row("names and numbers", QStringLiteral("insert into t (nombre, fecha) values ('Ana', 1)"),
            QStringLiteral("insert into t (nombre, fecha) values ('O''Brien', 22)"));
        row("positional insert past identity", QStringLiteral("insert into t values ('Ana', 'x')"),
            QStringLiteral("insert into t values ('Luis', 'y')"));
        row("a date after a plain text", QStringLiteral("select nombre from t where fecha >= 'abc'"),
            QStringLiteral("select nombre from t where fecha >= '20250314'"));
        row("a date after a date", QStringLiteral("select nombre from t where fecha >= '20250314'"),
            QStringLiteral("select nombre from t where fecha >= '2024-02-29 10:11:12'"));
        row("a blank after a text", QStringLiteral("select nombre from t where fecha = 'x'"),
            QStringLiteral("select nombre from t where fecha = ''"));
        // The NUL and 0x81 characters are built with QChar so they sit inside the quoted literal
        // of the second statement.
        row("NUL in a text", QStringLiteral("select 'ab'"),
            QStringLiteral("select 'a") + QChar(0) + QStringLiteral("b'"));
        row("0x81 in a text", QStringLiteral("select 'ab'"),
            QStringLiteral("select 'a") + QChar(0x81) + QStringLiteral("b'"));
        row("national texts", QStringLiteral("select N'uno', 'dos'"),
            QStringLiteral("select N'tres', 'cuatro'"));
        row("hex after a number", QStringLiteral("select 5"), QStringLiteral("select 0x81"));
        row("decimal after whole", QStringLiteral("select 5 + 1"), QStringLiteral("select 5.25 + 1"));
        row("top", QStringLiteral("select top 5 nombre from t"),
            QStringLiteral("select top 10 nombre from t"));
        row("texts joined with +", QStringLiteral("select 'a' + nombre from t"),
            QStringLiteral("select 'b' + nombre from t"));
        // One value fills both places, so a shape first seen with two different values must still
        // read as the fresh text does.
        row("the same literal twice", QStringLiteral("select 'a', 'b'"), QStringLiteral("select 'c', 'c'"));
        // The two values swap places, so each value must come out where the second statement puts
        // it.
        row("a literal that looks like another", QStringLiteral("select 'zv', 'x'"),
            QStringLiteral("select 'x', 'zv'"));
    }

    // One cache serves first, second and first again, and each result must equal the fresh
    // translation. The last call shows that the first still reads as fresh after the second was
    // served.
    void sameShapeReadsAsFresh()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        Fixture f;
        TranslationCache cache;
        QCOMPARE(f.cached(cache, first), f.fresh(first));
        QCOMPARE(f.cached(cache, second), f.fresh(second));
        QCOMPARE(f.cached(cache, first), f.fresh(first));
    }

    // Date texts take part in the shape: a loop of inserts with a different date in each runs one
    // prepared statement, each date written as the translation alone would write it (the stored form
    // where a date column takes it, as it stands elsewhere).
    void dateTextsShareAShape_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("bound"); // the second served by the first's shape, with parameters
        const auto row = [](const char* name, const QString& a, const QString& b, bool bound) {
            QTest::newRow(name) << a << b << bound;
        };
        row("dates inserted", QStringLiteral("insert into t (nombre, fecha) values ('Ana', '20250314')"),
            QStringLiteral("insert into t (nombre, fecha) values ('Luis', '2024-02-29 10:11:12.5')"), true);
        row("a date text into a text column",
            QStringLiteral("insert into t (nombre, fecha) values ('20250314', '20250314')"),
            QStringLiteral("insert into t (nombre, fecha) values ('2024-01-02', '2024-01-02 03:04')"), true);
        row("dates in an update", QStringLiteral("update t set nombre = 'a' where fecha < '20250101'"),
            QStringLiteral("update t set nombre = 'b' where fecha < '2025-06-30 23:59:59'"), true);
        row("dates between", QStringLiteral("delete from t where fecha between '20250101' and '20250131'"),
            QStringLiteral("delete from t where fecha between '2024-12-01' and '2024-12-31 23:59'"), true);
        row("national dates", QStringLiteral("insert into t (nombre, fecha) values (N'Ana', N'20250314')"),
            QStringLiteral("insert into t (nombre, fecha) values (N'Eva', N'2025-12-31')"), true);
        row("date, then a text, in a date column",
            QStringLiteral("insert into t (nombre, fecha) values ('Ana', '20250314')"),
            QStringLiteral("insert into t (nombre, fecha) values ('Ana', 'mañana')"), false);
        row("a date selected, then compared",
            QStringLiteral("select '20250314', nombre from t where fecha = '20250314'"),
            QStringLiteral("select '2025-01-01', nombre from t where fecha = '2025-02-02 10:00'"), false);
    }

    // Same order as above, with the second call also reporting through served whether it came back
    // in parameter form.
    void dateTextsShareAShape()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, bound);
        Fixture f;
        TranslationCache cache;
        QCOMPARE(f.cached(cache, first), f.fresh(first));
        bool served = false;
        QCOMPARE(f.cached(cache, second, &served), f.fresh(second));
        // Rows with false expect the second as plain text: a non-date text in the date column, or
        // date texts that are both selected and compared.
        QCOMPARE(served, bound);
        QCOMPARE(f.cached(cache, first), f.fresh(first));
    }

    // Fifty inserts of one shape through one cache may ask the schema at most twice; after clear
    // the cache must ask again.
    void aLoopOfInsertsReadsTheSchemaOnce()
    {
        Fixture f;
        TranslationCache cache;
        // arg(i) fills both %1, so i = 3 gives insert into t values ('Usuario 3', 3); any result
        // starting with "error" fails the check.
        for (int i = 0; i < 50; ++i)
            QVERIFY(!f.cached(cache, QStringLiteral("insert into t values ('Usuario %1', %1)").arg(i))
                         .startsWith(QLatin1String("error")));
        const int afterLoop = f.schemaReads;
        // At least one read shows the hook was reached, so the bound below is not met by a cache
        // that never asks.
        QVERIFY(afterLoop > 0);
        QCOMPARE(f.cached(cache, QStringLiteral("insert into t values ('Otro', 99)")),
                 f.fresh(QStringLiteral("insert into t values ('Otro', 99)")));
        // afterLoop was taken before the comparison above, whose fresh translation also uses these
        // hooks, so only the loop's reads are bounded here.
        QCOMPARE(afterLoop <= 2, true); // the first statement and its probe
        cache.clear();
        f.cached(cache, QStringLiteral("insert into t values ('Otro', 99)"));
        // The counter now also holds the reads of that fresh translation, so more than one read
        // past afterLoop is required before the cleared cache counts as having gone back to the
        // schema.
        QVERIFY(f.schemaReads > afterLoop + 1);
    }
};

// QTEST_GUILESS_MAIN builds a main that runs every private slot without starting a GUI.
QTEST_GUILESS_MAIN(TestTranslationCache)
#include "tst_translationcache.moc"
