/*
 * Runs the embedded SQLite engine through a DataSource, as the application would. For each test,
 * init() creates a fresh database EMPRESA1 in a scratch folder with a notas table, and cleanup()
 * drops it. The helper run() sends one batch and collects its errors: a test either inspects the
 * first error or gets a warning for an unexpected one. Two procedures are registered once in
 * initTestCase() and used by the call-form, rollback and binary-constant tests. The rest covers
 * error codes and messages, nesting limits, typed values and date texts, the suite's collation,
 * T-SQL syntax, the catalogue, transactions and quoting.
 */
#include "support/EmbeddedFixture.h"

#include "core/Values.h"
#include "data/NulLiterals.h"
#include "data/Query.h"
#include "data/embedded/EmbeddedEngine.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <ctime>

using embedded::ParamType;
using embedded::ProcContext;

// The engine's T-SQL subset, procedure calls, catalogue and errors, on a scratch folder.
class TestEmbeddedEngine : public QObject
{
    Q_OBJECT

private:
    // Recreated in init() for every test. cleanup() releases the connection before the fixture
    // whose folder it uses.
    std::unique_ptr<EmbeddedFixture> fx;
    std::unique_ptr<DataSource> db;

    ResultSet run(const QString& sql, DbError* error = nullptr)
    {
        // Collects the errors raised while db->run() executes, so only this statement's errors are
        // seen.
        ErrorCapture capture;
        ResultSet rs;
        db->run(sql, &rs);
        // Only the first error reaches the caller. value(0) gives a default DbError when there was
        // none, so isSet() is false and nativeCode is 0, which the nesting rows rely on for code
        // 0.
        if (error)
            *error = capture.errors.value(0);
        else if (!capture.errors.isEmpty())
            qWarning().noquote() << "unexpected error:" << capture.errors.first().message << "in" << sql;
        return rs;
    }

private slots:
    void initTestCase()
    {
        // The registry is process-wide, so the procedures are added once, before any test runs,
        // and stay for all of them.
        auto& registry = embedded::ProcedureRegistry::global();
        // Echoes its arguments back, to see how a call was read.
        registry.add({QStringLiteral("zvEco"),
                      {{QStringLiteral("@numero"), ParamType::Integer},
                       {QStringLiteral("@texto"), ParamType::Text},
                       {QStringLiteral("@opcional"), ParamType::Integer, QVariant(7)}},
                      [](ProcContext& ctx) {
                          // Answers with one row made of the arguments exactly as the engine
                          // converted them to the declared types. When a call leaves out
                          // @opcional, or passes default, its value is 7.
                          ctx.setResult({{QStringLiteral("numero"), QStringLiteral("texto"),
                                          QStringLiteral("opcional")},
                                         {ctx.args()},
                                         1});
                      }});
        // Writes a row and then fails: nothing of it may stay.
        registry.add({QStringLiteral("zvFallaAMedias"),
                      {{QStringLiteral("@valor"), ParamType::Text}},
                      [](ProcContext& ctx) {
                          // The row is written through the procedure's context before fail(). The
                          // rollback test expects it gone.
                          ctx.exec(QStringLiteral("INSERT INTO notas (texto) VALUES (?)"), {ctx.text(0)});
                          ctx.fail(QStringLiteral("falla a medias"), 50001);
                      }});
    }

    void init()
    {
        fx = std::make_unique<EmbeddedFixture>();
        QVERIFY(fx->createDatabase(QStringLiteral("EMPRESA1")));
        db = fx->connect(QStringLiteral("empresa1")); // names match without regard to case
        QVERIFY(db->isConnected());
        DbError e;
        // An identity column plus one column of each date and numeric type that the typed-value
        // tests read back.
        run(QStringLiteral("CREATE TABLE notas (id int IDENTITY(1,1), texto VARCHAR(100), fecha DATETIME, "
                           "dia DATE, monto NUMERIC(10,2), cuenta NUMERIC(15,0))"),
            &e);
        QVERIFY2(!e.isSet(), qPrintable(e.message));
    }

    void cleanup()
    {
        db.reset();
        fx.reset();
        // Resets the clock to its default, so a fixed time set by one test does not reach the
        // next.
        EmbeddedEngine::setClock({});
    }

    void procedureCallForms_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("expected");
        QTest::newRow("exec") << "exec zvEco 1,'uno'" << QVariantList{1LL, "uno", 7LL};
        QTest::newRow("execute, blank-padded numbers")
            << " execute zvEco        12 ,  'dos'  ,    3" << QVariantList{12LL, "dos", 3LL};
        // A bare procedure name runs as a call, and an unquoted word is taken as a text argument.
        QTest::newRow("bare name") << " zvEco 5, palabra" << QVariantList{5LL, "palabra", 7LL};
        // Named arguments may come in any order; the one left out takes its default.
        QTest::newRow("named arguments") << "exec zvEco @texto='t', @numero=9" << QVariantList{9LL, "t", 7LL};
        QTest::newRow("national text, embedded quote")
            << "exec dbo.zvEco 4, N'it''s'" << QVariantList{4LL, "it's", 7LL};
        // Arguments are converted to the declared type: a quoted number with leading blanks
        // becomes the integer 8, and the number given for @texto comes back as the text "42".
        QTest::newRow("number for a text, text for a number")
            << "exec [zvEco] '  8', 42" << QVariantList{8LL, "42", 7LL};
        // Procedure names match without regard to case, and default stands for the declared
        // default.
        QTest::newRow("default keyword") << "exec zveco -3, 'x', default" << QVariantList{-3LL, "x", 7LL};
    }
    void procedureCallForms()
    {
        QFETCH(QString, statement);
        QFETCH(QVariantList, expected);
        const ResultSet rs = run(statement);
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows[0], expected);
    }

    void procedureCallErrors_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("code");
        // Each row expects the native code for its kind of bad call, and the result must have no
        // rows.
        QTest::newRow("missing argument") << "exec zvEco 1" << 201;
        QTest::newRow("too many") << "exec zvEco 1,'a',2,3" << 8144;
        QTest::newRow("text for a number") << "exec zvEco 'abc','a'" << 8114;
        QTest::newRow("number beyond 64 bits")
            << "exec zvEco 1222222222222222222222222222222222222222222222222222222222222222,'a'" << 8115;
        // Neither of these fits a 64-bit integer, so both give the same code as the long row of
        // digits.
        QTest::newRow("negative number beyond 64 bits") << "exec zvEco -1e300,'a'" << 8115;
        QTest::newRow("unknown procedure") << "exec noExiste 1" << 2812;
        QTest::newRow("unknown bare word") << "noExiste 1" << 2812;
        QTest::newRow("unknown named argument") << "exec zvEco @numero=1, @otro='a'" << 8145;
        // Two unquoted words in a row are not one text argument, so the call is a syntax error.
        QTest::newRow("two bare words") << "zvEco 1, JUAN PEREZ" << 102;
        QTest::newRow("unclosed text") << "exec zvEco 1, 'abc" << 105;
    }
    void procedureCallErrors()
    {
        QFETCH(QString, statement);
        QFETCH(int, code);
        DbError e;
        const ResultSet rs = run(statement, &e);
        QCOMPARE(e.nativeCode, code);
        QVERIFY(!e.message.isEmpty());
        QVERIFY(rs.rows.isEmpty());
    }

    // SQLite's messages become SQL Server's, with the names they carry and nothing else.
    void providerMessagesAreTranslated_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // This second sentence is appended to the translated message in both column-count rows.
        const QString must =
            QStringLiteral(" The number of values in the VALUES clause must match the number of "
                           "columns specified in the INSERT statement.");
        QTest::newRow("value count")
            << "insert into capa values (1)" << 213
            << "Column name or number of supplied values does not match table definition.";
        QTest::newRow("fewer values than columns")
            << "insert into capa (a, b) values (1)" << 109
            << "There are more columns in the INSERT statement than values specified in the VALUES clause." +
                   must;
        QTest::newRow("more values than columns")
            << "insert into capa (a) values (1, 2)" << 110
            << "There are fewer columns in the INSERT statement than values specified in the VALUES clause." +
                   must;
        // "%1" in the name checks that the name goes into the message exactly as written, without
        // QString::arg() substitution.
        QTest::newRow("missing table")
            << "select * from [noHay%1]" << 208 << "Invalid object name 'noHay%1'.";
    }
    void providerMessagesAreTranslated()
    {
        QFETCH(QString, statement);
        QFETCH(int, code);
        QFETCH(QString, message);
        // capa gets two columns for the count rows. failOnWarning() makes any warning raised
        // during the statement fail the test, so the translation must not log anything.
        run(QStringLiteral("create table capa (a int, b int)"));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        DbError e;
        run(statement, &e);
        QCOMPARE(e.nativeCode, code);
        QCOMPARE(e.message, message);
    }

    // Texts the engine must refuse whole rather than run in part: SQLite ends a statement at a NUL.
    void textsRefusedWhole_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("code");
        QTest::newRow("NUL before the where clause")
            << QStringLiteral("delete from notas") + QChar(0) + QStringLiteral(" where texto = 'b'") << 102;
        QTest::newRow("empty quoted name") << "exec \"\"" << 1038;
        QTest::newRow("empty bracketed name") << "delete from []" << 1038;
        QTest::newRow("unclosed comment") << "delete from notas /* where texto = 'b'" << 105;
    }
    void textsRefusedWhole()
    {
        QFETCH(QString, statement);
        QFETCH(int, code);
        // Two rows go in first. After each refused text the count must still be two.
        run(QStringLiteral("insert into notas (texto) values ('a')"));
        run(QStringLiteral("insert into notas (texto) values ('b')"));
        DbError e;
        run(statement, &e);
        QCOMPARE(e.nativeCode, code);
        QVERIFY(!e.message.isEmpty());
        QCOMPARE(run(QStringLiteral("select count(*) from notas")).rows[0][0], QVariant(2LL));
    }

    // IF, BEGIN ... END and parentheses nest up to 256 levels; deeper is SQL Server's 191 and nothing of
    // the batch runs (5,600 levels crashed the parser by recursion).
    void nestingIsBounded_data()
    {
        // Wraps inside in levels copies of open, followed by levels copies of close.
        const auto nested = [](const QString& open, int levels, const QString& inside, const QString& close) {
            return open.repeated(levels) + inside + close.repeated(levels);
        };
        const QString insert = QStringLiteral("insert into notas (texto) values ('hondo')");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("code");
        // Code 0 means no error at all: 256 levels are still accepted.
        QTest::newRow("256 IFs") << nested(QStringLiteral("if 1=1 "), 256, insert, QString()) << 0;
        QTest::newRow("257 IFs") << nested(QStringLiteral("if 1=1 "), 257, insert, QString()) << 191;
        QTest::newRow("5,600 IFs") << nested(QStringLiteral("IF 1=1\r\n"), 5600, insert, QString()) << 191;
        QTest::newRow("5,600 ELSE IFs")
            << nested(QStringLiteral("if 1=0 select 1 else "), 5600, insert, QString()) << 191;
        QTest::newRow("256 blocks") << nested(QStringLiteral("begin "), 256, insert, QStringLiteral(" end"))
                                    << 0;
        QTest::newRow("257 blocks") << nested(QStringLiteral("begin "), 257, insert, QStringLiteral(" end"))
                                    << 191;
        // "if 1=1 begin " counts as two levels, so 128 repeats make 256 levels (accepted) and 129
        // make 258 (refused).
        QTest::newRow("IF and BEGIN count alike, 256")
            << nested(QStringLiteral("if 1=1 begin "), 128, insert, QStringLiteral(" end")) << 0;
        QTest::newRow("IF and BEGIN count alike, 258")
            << nested(QStringLiteral("if 1=1 begin "), 129, insert, QStringLiteral(" end")) << 191;
        QTest::newRow("50 parentheses")
            << QStringLiteral("insert into notas (texto) select ") +
                   nested(QStringLiteral("("), 50, QStringLiteral("'hondo'"), QStringLiteral(")"))
            << 0;
        // SQLite's parser stops sooner than 256 and is answered alike.
        QTest::newRow("200 parentheses")
            << QStringLiteral("insert into notas (texto) select ") +
                   nested(QStringLiteral("("), 200, QStringLiteral("'hondo'"), QStringLiteral(")"))
            << 191;
        QTest::newRow("257 parentheses")
            << QStringLiteral("insert into notas (texto) select ") +
                   nested(QStringLiteral("("), 257, QStringLiteral("'hondo'"), QStringLiteral(")"))
            << 191;
        QTest::newRow("100,000 parentheses")
            << QStringLiteral("insert into notas (texto) select ") +
                   nested(QStringLiteral("("), 100000, QStringLiteral("'hondo'"), QStringLiteral(")"))
            << 191;
        // A valid insert comes first in the same batch. The count stays 0 afterwards, because the
        // whole batch is refused before anything runs.
        QTest::newRow("a deep batch after a good one")
            << insert + QStringLiteral("; ") +
                   nested(QStringLiteral("begin "), 300, insert, QStringLiteral(" end"))
            << 191;
    }
    void nestingIsBounded()
    {
        QFETCH(QString, statement);
        QFETCH(int, code);
        DbError e;
        run(statement, &e);
        QCOMPARE(e.nativeCode, code);
        if (code == 191)
            QCOMPARE(e.message,
                     QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite "
                                    "the query or break it up into smaller queries."));
        // With code 0 the single insert is counted once; with 191 nothing of the batch may remain.
        QCOMPARE(run(QStringLiteral("select count(*) from notas")).rows[0][0], QVariant(code ? 0LL : 1LL));
    }

    void procedureFailureRollsBackItsWrites()
    {
        DbError e;
        run(QStringLiteral("exec zvFallaAMedias 'x'"), &e);
        QCOMPARE(e.nativeCode, 50001);
        // The row written before fail() is gone, so a procedure's writes are undone together with
        // its error.
        QCOMPARE(run(QStringLiteral("select count(*) from notas")).rows[0][0], QVariant(0LL));
    }

    void identityIsSkippedByPositionalInsert()
    {
        // VALUES without a column list skips the identity column: five values fill the other five
        // columns, and id counts from 1.
        run(QStringLiteral("insert into notas values ('a', getdate(), '20260102', 1.5, '123')"));
        run(QStringLiteral("Insert into dbo.notas values ('b', NULL, NULL, 0, 0)"));
        const ResultSet rs = run(QStringLiteral("select id, texto from notas order by id"));
        QCOMPARE(rs.rows.size(), 2);
        QCOMPARE(rs.rows[0], (QVariantList{1LL, "a"}));
        QCOMPARE(rs.rows[1], (QVariantList{2LL, "b"}));
    }

    void valuesComeBackTyped()
    {
        // A fixed clock gives getdate() a known moment.
        EmbeddedEngine::setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30, 400)); });
        run(QStringLiteral("insert into notas (texto, fecha, dia, monto, cuenta) "
                           "values ('x', getdate(), '20260131', '12.50', '4294967295')"));
        run(QStringLiteral("insert into notas (texto, fecha, dia, monto, cuenta) "
                           "values ('y', '20261201', '2026-02-01', 3, 7)"));
        const ResultSet rs =
            run(QStringLiteral("select fecha, dia, monto, cuenta, texto from notas order by id"));
        QCOMPARE(rs.rows.size(), 2);
        // Each column comes back as its Qt type, even when written as text: datetime as QDateTime,
        // date as QDate, NUMERIC(10,2) as a double and NUMERIC(15,0) as a 64-bit integer.
        // 4294967295 is beyond a 32-bit signed integer.
        QCOMPARE(rs.rows[0][0], QVariant(QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30, 400))));
        QCOMPARE(rs.rows[0][1], QVariant(QDate(2026, 1, 31)));
        QCOMPARE(rs.rows[0][2], QVariant(12.5));
        QCOMPARE(rs.rows[0][3], QVariant(4294967295LL));
        QCOMPARE(rs.rows[1][0], QVariant(QDateTime(QDate(2026, 12, 1), QTime(0, 0))));
        QCOMPARE(rs.rows[1][1], QVariant(QDate(2026, 2, 1)));
        // A date column minus today gives days, as callers rely on.
        QCOMPARE(QDate(2026, 12, 12).daysTo(rs.rows[0][1].toDate()), -315);
        // Dates are stored in one form, so they order and compare as dates.
        QCOMPARE(run(QStringLiteral("select texto from notas where fecha < getdate()")).rows.size(), 1);
        // A text compared with a date column means that date, as on the server.
        const auto count = [&](const QString& where) {
            return run(QStringLiteral("select count(*) from notas where ") + where).rows[0][0].toLongLong();
        };
        // Only the getdate() row is on or after the clock's day. The other row's datetime is
        // midnight of an earlier day, so each comparison with fecha or dia matches one row.
        QCOMPARE(count(QStringLiteral("fecha >= '20261212'")), 1);
        QCOMPARE(count(QStringLiteral("'20261201' = fecha")), 1);
        QCOMPARE(count(QStringLiteral("dia between '20260101' and '20260131'")), 1);
        // A text with a midnight time still matches a date column, even when the column is
        // qualified by its table.
        QCOMPARE(count(QStringLiteral("notas.dia = '2026-02-01T00:00:00'")), 1);
        // In a text column the same digits are only text, so nothing matches.
        QCOMPARE(count(QStringLiteral("texto = '20261212'")), 0);
        DbError e;
        // A text that is not a date, put into a date column, fails with 241.
        run(QStringLiteral("update notas set dia = 'mañana'"), &e);
        QCOMPARE(e.nativeCode, 241);
    }

    void dateTextsReadAsTheServerReadsThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("stored"); // invalid: refused with 241
        const auto at = [](int h, int m, int s, int ms) {
            return QDateTime(QDate(2026, 3, 14), QTime(h, m, s, ms));
        };
        QTest::newRow("stored form") << "2026-03-14 10:01:02.345" << at(10, 1, 2, 345);
        QTest::newRow("seconds, no fraction") << "2026-03-14 10:01:02" << at(10, 1, 2, 0);
        // Unlike StoredDateTime::read(), a single fractional digit is read as tenths here, so ".5"
        // is 500 ms.
        QTest::newRow("one digit of fraction") << "2026-03-14 10:01:02.5" << at(10, 1, 2, 500);
        QTest::newRow("T between") << "2026-03-14T10:01:02" << at(10, 1, 2, 0);
        // The compact form has no time and gives midnight.
        QTest::newRow("compact") << "20260314" << at(0, 0, 0, 0);
        QTest::newRow("blanks around") << " 2026-03-14 " << at(0, 0, 0, 0);
        QTest::newRow("hour 25") << "2026-03-14 25:01:02" << QDateTime();
        // Even the stored form is refused when one of its fields is out of range.
        QTest::newRow("minute 61, stored form") << "2026-03-14 10:61:02.000" << QDateTime();
        QTest::newRow("February 30") << "2026-02-30" << QDateTime();
        // Words before or after the date make the whole text unreadable; it is not cut down to its
        // date part.
        QTest::newRow("words before") << "hoy 2026-03-14" << QDateTime();
        QTest::newRow("words after") << "2026-03-14 hoy" << QDateTime();
    }
    void dateTextsReadAsTheServerReadsThem()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, stored);
        DbError e;
        run(QStringLiteral("insert into notas (texto, fecha) values ('x', '%1')").arg(text), &e);
        // A refused text must leave no row behind.
        if (!stored.isValid()) {
            QCOMPARE(e.nativeCode, 241);
            QCOMPARE(run(QStringLiteral("select count(*) from notas")).rows[0][0], QVariant(0LL));
            return;
        }
        QVERIFY2(!e.isSet(), qPrintable(e.message));
        QCOMPARE(run(QStringLiteral("select fecha from notas")).rows[0][0], QVariant(stored));
    }

    // Texts for date columns in INSERT ... VALUES are stored in the one date form; every other value is
    // stored as written, whatever it looks like.
    void insertedDatesKeepTheirColumns_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QList<QVariantList>>("stored"); // texto, fecha, dia, len(fecha), len(dia)
        const QDateTime day(QDate(2026, 3, 14), QTime(0, 0));
        const QDateTime at(QDate(2026, 3, 14), QTime(10, 1, 2));
        // The text column keeps its date-looking digits as written. The datetime column stores the
        // 23-character form (10 for the date, 1 blank, 8 for the time, 4 for the milliseconds) and
        // the date column the 10-character form, even from a text with a time.
        QTest::newRow("a date-looking text for a text column")
            << "insert into notas (texto, fecha, dia) values ('20260314', '20260314', '2026-03-14 10:01:02')"
            << QList<QVariantList>{{"20260314", day, QDate(2026, 3, 14), 23LL, 10LL}};
        // Values are matched to columns through the column list, not through their position in the
        // table, and an expression between them does not shift them.
        QTest::newRow("columns in another order, an expression between")
            << "insert into notas (dia, texto, fecha) values ('20260314', ('a' + 'b'), '2026-03-14 10:01:02')"
            << QList<QVariantList>{{"ab", at, QDate(2026, 3, 14), 23LL, 10LL}};
        // In a multi-row VALUES each row is matched in the same way. The dia column is left out,
        // so its value and its length are NULL.
        QTest::newRow("several rows") << "insert into notas (fecha, texto) values ('20260314', 'x'), "
                                         "('2026-03-14T10:01:02', '20260314')"
                                      << QList<QVariantList>{{"x", day, QVariant(), 23LL, QVariant()},
                                                             {"20260314", at, QVariant(), 23LL, QVariant()}};
        // A date text reaching a date column through a function call is still converted.
        QTest::newRow("a function of a date text")
            << "insert into notas (texto, fecha) values ('f', isnull(null, '20260314'))"
            << QList<QVariantList>{{"f", day, QVariant(), 23LL, QVariant()}};
    }
    void insertedDatesKeepTheirColumns()
    {
        QFETCH(QString, statement);
        QFETCH(QList<QVariantList>, stored);
        DbError e;
        run(statement, &e);
        QVERIFY2(!e.isSet(), qPrintable(e.message));
        QCOMPARE(
            run(QStringLiteral("select texto, fecha, dia, len(fecha), len(dia) from notas order by id")).rows,
            stored);
    }

    // SQL Server's dates have no time zone: a time the machine's clock skips (the hour summer time
    // begins where it is kept) is stored and found like any other, by every path a date text takes.
    void timesTheClockSkipsAreDatesLikeAnyOther()
    {
        // TZ is changed for this process, and tzset() makes the C library read it again. The guard
        // puts the earlier value back, even when a check below fails and returns early.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "America/New_York"); // 2025-03-09 02:00 to 03:00 does not happen there
        tzset();
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", zone);
            tzset();
        });
        // Each statement takes a different path for a date text: a literal in VALUES, the compact
        // form, a function's result, and an UPDATE.
        const QStringList statements = {
            QStringLiteral("insert into notas (texto, fecha, dia) values ('literal', '2025-03-09 02:30:00', "
                           "'20250309')"),
            QStringLiteral("insert into notas (texto, fecha) values ('compact', '20250309 02:30')"),
            QStringLiteral(
                "insert into notas (texto, fecha) values ('function', isnull(null, '20250309 02:30'))"),
            QStringLiteral("insert into notas (texto, fecha) values ('updated', '20250101')"),
            QStringLiteral(
                "update notas set fecha = isnull(null, '2025-03-09T02:30:00') where texto = 'updated'"),
        };
        for (const QString& statement : statements) {
            DbError e;
            run(statement, &e);
            QVERIFY2(!e.isSet(), qPrintable(statement + QStringLiteral(": ") + e.message));
        }
        // All four datetime rows hold the skipped time, and each must be found at exactly that
        // time.
        QCOMPARE(run(QStringLiteral("select count(*) from notas where fecha = '20250309 02:30'")).rows[0][0],
                 QVariant(4LL));
        QCOMPARE(run(QStringLiteral("select count(*) from notas where dia = '2025-03-09'")).rows[0][0],
                 QVariant(1LL));
        // The longest stored length is the 23-character full form.
        QCOMPARE(run(QStringLiteral("select max(len(fecha)) from notas")).rows[0][0], QVariant(23LL));
    }

    void suiteCollationComparesLikeTheServer_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<bool>("equal");
        QTest::newRow("case") << "ana"
                              << "ANA" << true;
        QTest::newRow("trailing blanks") << "ana "
                                         << "ANA" << true;
        // Leading blanks are part of the value; only trailing ones are ignored.
        QTest::newRow("leading blanks count") << " ana"
                                              << "ana" << false;
        QTest::newRow("accented capital") << "josé"
                                          << "JOSÉ" << true;
        // Accents count while case does not, for accented letters and ñ as well.
        QTest::newRow("accents count") << "jose"
                                       << "josé" << false;
        QTest::newRow("eñe") << "peña"
                             << "PEÑA" << true;
    }
    void suiteCollationComparesLikeTheServer()
    {
        QFETCH(QString, stored);
        QFETCH(QString, literal);
        QFETCH(bool, equal);
        // Sql::quote() makes each test text a single literal.
        run(QStringLiteral("insert into notas (texto) values (%1)").arg(Sql::quote(stored)));
        const ResultSet rs =
            run(QStringLiteral("select count(*) from notas where texto = %1").arg(Sql::quote(literal)));
        QCOMPARE(rs.rows[0][0].toLongLong(), equal ? 1 : 0);
    }

    void collationOrdersEneAfterN()
    {
        for (const char* t : {"ñu", "nz", "oa", "Na"})
            run(QStringLiteral("insert into notas (texto) values (%1)")
                    .arg(Sql::quote(QString::fromUtf8(t))));
        const ResultSet rs = run(QStringLiteral("select texto from notas order by texto"));
        QStringList order;
        for (const auto& r : rs.rows)
            order << r[0].toString();
        // Case is ignored, so "Na" comes before "nz". ñ sorts as a letter of its own, after n and
        // before o.
        QCOMPARE(order, (QStringList{"Na", "nz", "ñu", "oa"}));
    }

    void tsqlSyntax_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("firstRow");
        // tsqlSyntax() inserts two rows first: id 1 with "uno" and id 2 with NULL. isnull() on the
        // NULL NUMERIC gives the integer 0.
        QTest::newRow("isnull") << "select isnull(monto, 0), isnull(texto,'') from notas where id = 2"
                                << QVariantList{0LL, ""};
        // Between texts + concatenates; the next row shows that between numbers it still adds.
        QTest::newRow("string + concatenation")
            << "Select texto + ' - ' + texto from notas where id=1" << QVariantList{"uno - uno"};
        QTest::newRow("numbers still add") << "select id + 1 from notas where id = 1" << QVariantList{2LL};
        QTest::newRow("rtrim, upper")
            << " SELECT RTRIM(UPPER(texto)) FROM NOTAS where id=1" << QVariantList{"UNO"};
        // distinct with its argument in parentheses reads as the plain column, not as a function
        // call.
        QTest::newRow("distinct(x)") << "SELECT distinct(texto),'' FROM notas where id<>2"
                                     << QVariantList{"uno", ""};
        QTest::newRow("bracketed names, dbo")
            << "select [texto] from [dbo].[notas] where [id] = 1" << QVariantList{"uno"};
        // Descending order puts the NULL row first, and it comes back as an invalid QVariant.
        QTest::newRow("top") << "select top 1 texto from notas order by id desc" << QVariantList{QVariant()};
        QTest::newRow("top in a subquery")
            << "select count(*) from notas where id in (select top 1 id from notas order by id)"
            << QVariantList{1LL};
        // The table hint is accepted and has no effect on the result.
        QTest::newRow("with (nolock)")
            << "select texto from notas with (nolock) where id=1" << QVariantList{"uno"};
        QTest::newRow("tab between words") << "select\ttexto\tfrom notas where id=1" << QVariantList{"uno"};
        QTest::newRow("count(*) unnamed") << "select count(*) from notas" << QVariantList{2LL};
        QTest::newRow("comments") << "select /* a */ texto -- b\n from notas where id=1"
                                  << QVariantList{"uno"};
        // IF with EXISTS, NOT EXISTS with ELSE, and a block around a CASE all run only the branch
        // chosen.
        QTest::newRow("if exists runs the statement")
            << "if exists (select * from notas) select 'si'" << QVariantList{"si"};
        QTest::newRow("case expression")
            << "select case when texto is null then 'vacío' else texto end from notas order by id desc"
            << QVariantList{"vacío"};
        QTest::newRow("case inside if, block")
            << "if exists (select * from notas) begin select case when 1=1 then 'a' else 'b' end end"
            << QVariantList{"a"};
        QTest::newRow("if not exists with else")
            << "IF NOT EXISTS (select * from notas) select 'no' ELSE select 'si'" << QVariantList{"si"};
        // These are the catalogue calls the existence checks use: object_id() finds notas and
        // OBJECTPROPERTY() reports it as a user table.
        QTest::newRow("object_id and OBJECTPROPERTY")
            << "select count(*) from dbo.sysobjects where id = object_id(N'notas') and "
               "OBJECTPROPERTY(id, N'IsUserTable') = 1"
            << QVariantList{1LL};
    }
    void tsqlSyntax()
    {
        QFETCH(QString, statement);
        QFETCH(QVariantList, firstRow);
        run(QStringLiteral("insert into notas (texto) values ('uno')"));
        run(QStringLiteral("insert into notas (texto) values (NULL)"));
        const ResultSet rs = run(statement);
        // Rows are required before the first one is read, with the statement as the failure text.
        QVERIFY2(!rs.rows.isEmpty(), qPrintable(statement));
        QCOMPARE(rs.rows[0], firstRow);
    }

    void unnamedExpressionHasNoColumnName()
    {
        const ResultSet rs = run(QStringLiteral("select count(*), isnull(texto,'') as t, texto from notas"));
        // An expression without an alias gets an empty column name; an alias and a plain column
        // keep theirs.
        QCOMPARE(rs.columns, (QStringList{"", "t", "texto"}));
    }

    void updateScriptStatements()
    {
        // An existence check followed by CREATE TABLE with an ON [Primary] clause. Running it
        // twice must succeed both times, the second time doing nothing.
        const QString create = QStringLiteral(
            " if not exists (select * from dbo.sysobjects   where id = object_id(N'ActualizaDB') and "
            "OBJECTPROPERTY(id, N'IsUserTable') = 1)  CREATE TABLE dbo.ActualizaDB (Script   VARCHAR(100), "
            "Fecha    "
            "DATETIME, Hora     VARCHAR(20), Longitud NUMERIC(10,0), CheckSum NUMERIC(15,0) ) ON [Primary]");
        DbError e;
        run(create, &e);
        QVERIFY2(!e.isSet(), qPrintable(e.message));
        run(create, &e); // the second time it exists and nothing happens
        QVERIFY2(!e.isSet(), qPrintable(e.message));
        // Quoted numbers are stored in the NUMERIC columns as integers. Hora is VARCHAR and keeps
        // its text as written.
        run(QStringLiteral(
            "insert into dbo.ActualizaDB (Script,Longitud,Fecha,Hora,CheckSum)Values('ActualizaDB_1.Sql',"
            "'120','20261130','08:15:00','3735928559')"));
        // The where clause differs from the stored name in case and in a trailing blank, and still
        // finds the row. So does the select's uppercase value.
        run(QStringLiteral(" update dbo.ActualizaDB set Longitud='130', Fecha='20261201', Hora='09:00:00', "
                           "CheckSum='12'  where Script = 'actualizadb_1.sql '"));
        const ResultSet rs = run(QStringLiteral("select  Script,Longitud,Fecha,Hora,CheckSum from "
                                                "dbo.ActualizaDB  where script='ACTUALIZADB_1.SQL'"));
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows[0], (QVariantList{"ActualizaDB_1.Sql", 130LL,
                                           QDateTime(QDate(2026, 12, 1), QTime(0, 0)), "09:00:00", 12LL}));
    }

    void catalogueListsDatabasesAndMarks()
    {
        // A second database, and a table that exists only in EMPRESA1, so the catalogue can be
        // checked per database.
        QVERIFY(fx->createDatabase(QStringLiteral("Otra")));
        run(QStringLiteral("create table capa_lugar (id int)"));
        auto master = fx->connect(QStringLiteral("master"));
        ResultSet rs;
        QVERIFY(master->run(QStringLiteral(" select name\tfrom master.sys.databases "), &rs));
        QStringList names;
        for (const auto& r : rs.rows)
            names << r[0].toString();
        // master comes first, and EMPRESA1 keeps the case it was created with, even though init()
        // connected as "empresa1".
        QCOMPARE(names, (QStringList{"master", "EMPRESA1", "Otra"}));
        // From master, each database's sysobjects is read through a three-part name; capa_lugar is
        // found only in EMPRESA1.
        for (const auto& [database, marked] : {std::pair{"EMPRESA1", 1}, std::pair{"Otra", 0}}) {
            QVERIFY(master->run(
                QStringLiteral(" select [name] from [%1].[dbo].[sysobjects] where  [name] = 'capa_lugar'")
                    .arg(QLatin1String(database)),
                &rs));
            QCOMPARE(rs.rows.size(), marked);
        }
        ErrorCapture capture;
        // An unknown database in a three-part name fails with 911, and run() returns false.
        QVERIFY(!master->run(QStringLiteral("select [name] from [Nada].[dbo].[sysobjects]"), &rs));
        QCOMPARE(capture.errors.value(0).nativeCode, 911);
    }

    void transactions()
    {
        // Without separators, BEGIN TRAN, the insert and ROLLBACK are still three statements, and
        // the row is undone.
        run(QStringLiteral("BEGIN TRAN insert into notas (texto) values ('a') ROLLBACK"));
        QCOMPARE(run(QStringLiteral("select count(*) from notas")).rows[0][0], QVariant(0LL));
        // With semicolons and COMMIT TRAN the row stays.
        run(QStringLiteral("begin transaction; insert into notas (texto) values ('a'); commit tran"));
        QCOMPARE(run(QStringLiteral("select count(*) from notas")).rows[0][0], QVariant(1LL));
        DbError e;
        // COMMIT with no open transaction fails with 3902.
        run(QStringLiteral("commit"), &e);
        QCOMPARE(e.nativeCode, 3902);
    }

    void quotedTextStaysOneValue_data()
    {
        QTest::addColumn<QString>("value");
        // Each value holds characters that would end or alter a statement if pasted in unquoted.
        // After Sql::quote() it must be stored as one row, exactly as given.
        QTest::newRow("quote and drop") << "x'); drop table notas; --";
        QTest::newRow("comment marks") << "a -- b /* c */";
        QTest::newRow("semicolons") << ";;; select 1;";
        QTest::newRow("only quotes") << "''''";
        // A NUL inside the value must not cut it; the value read back is compared whole.
        QTest::newRow("NUL character") << QStringLiteral("a") + QChar(0) + QStringLiteral("b'c");
    }
    void quotedTextStaysOneValue()
    {
        QFETCH(QString, value);
        DbError e;
        run(QStringLiteral("insert into notas (texto) values (%1)").arg(Sql::quote(value)), &e);
        QVERIFY2(!e.isSet(), qPrintable(e.message));
        const ResultSet rs = run(QStringLiteral("select texto from notas"));
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows[0][0].toString(), value);
    }

    // A text holding U+0000 reaches a server through FreeTDS as a binary constant (NulLiterals); the
    // engine behind the test front-end must read it as the text SQL Server converts it to, in a value
    // stored, a comparison and a procedure's argument.
    void binaryConstantsReadAsTheirText_data()
    {
        QTest::addColumn<QString>("value");
        const QChar nul(0);
        QTest::newRow("NUL inside") << QStringLiteral("Tz") + nul + QStringLiteral("pm|,9");
        QTest::newRow("only NUL") << QString(nul);
        QTest::newRow("code page letters and quote")
            << QStringLiteral("Peña '€'") + nul + QString(QChar(0x2030));
        QTest::newRow("upper half bytes") << nul + QString::fromUtf16(u"\u00FF\u00FE\u0081\u00A0") + nul;
    }
    void binaryConstantsReadAsTheirText()
    {
        QFETCH(QString, value);
        // sent() rewrites a statement the way NulLiterals prepares it for FreeTDS. When there is
        // nothing to rewrite, the statement becomes empty, and the startsWith check below fails.
        const auto sent = [](const QString& statement) {
            const auto text = NulLiterals::asBinaryConstants(statement);
            return text ? *text : QString();
        };
        const QString literal = Sql::quote(value);
        // Every value here holds a NUL, so the quoted literal must become a 0x constant.
        QVERIFY(sent(literal).startsWith(QLatin1String("0x")));
        DbError e;
        run(sent(QStringLiteral("insert into notas (texto) values (%1)").arg(literal)), &e);
        QVERIFY2(!e.isSet(), qPrintable(e.message));
        // The stored text is read back with a plain select, so the engine must have turned the
        // binary constant back into the original characters, non-ASCII ones included.
        QCOMPARE(run(QStringLiteral("select texto from notas")).rows.value(0).value(0).toString(), value);
        QCOMPARE(run(sent(QStringLiteral("select count(*) from notas where texto = %1").arg(literal)))
                     .rows.value(0)
                     .value(0)
                     .toInt(),
                 1);
        // Column 1 of the echoed row is @texto, so the procedure must receive the decoded text as
        // well.
        const ResultSet echoed = run(sent(QStringLiteral("exec zvEco 1, %1").arg(literal)), &e);
        QVERIFY2(!e.isSet(), qPrintable(e.message));
        QCOMPARE(echoed.rows.value(0).value(1).toString(), value);
    }

    void errorsNameTheObject_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("table") << "select * from usuarios" << 208 << "usuarios";
        QTest::newRow("column") << "select nada from notas" << 207 << "nada";
        // An empty mention always matches, so only the code is checked for a syntax error.
        QTest::newRow("syntax") << "select from where" << 102 << "";
        // Statements outside the supported subset get 50010, and the message names the keyword.
        QTest::newRow("unsupported") << "DECLARE @x int" << 50010 << "DECLARE";
        QTest::newRow("variable") << "select @x" << 137 << "@x";
        // A table of another database is refused with 50010 and names that database. Only the
        // catalogue reads across databases from master work.
        QTest::newRow("cross database") << "select * from otra.dbo.notas" << 50010 << "otra";
    }
    void errorsNameTheObject()
    {
        QFETCH(QString, statement);
        QFETCH(int, code);
        QFETCH(QString, mentions);
        DbError e;
        run(statement, &e);
        QCOMPARE(e.nativeCode, code);
        QVERIFY2(e.message.contains(mentions), qPrintable(e.message));
    }

    void connectingNeverCreatesAFile()
    {
        ErrorCapture capture;
        // Connecting to a database that has no file fails with exactly one error naming the file,
        // and the file is not created.
        auto missing = fx->connect(QStringLiteral("NoHay"));
        QVERIFY(!missing->isConnected());
        QCOMPARE(capture.errors.size(), 1);
        QVERIFY(capture.errors[0].message.contains(QStringLiteral("NoHay.sqlite")));
        QVERIFY(!QFileInfo::exists(fx->folder() + QStringLiteral("/NoHay.sqlite")));

        // A standalone DataSource whose connection string points at a folder that does not exist:
        // setConnected(true) raises a second error naming the folder, and the folder is not
        // created.
        DataSource nowhere;
        nowhere.setConnectionString(ConnectionStrings::formDataSource(
            QString(), QStringLiteral("X"), QStringLiteral("sqlite:/no/such/dir"), true));
        nowhere.setConnected(true);
        QCOMPARE(capture.errors.size(), 2);
        QVERIFY(capture.errors[1].message.contains(QStringLiteral("/no/such/dir")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/no/such/dir")));
    }
};

QTEST_GUILESS_MAIN(TestEmbeddedEngine)
#include "tst_embeddedengine.moc"
