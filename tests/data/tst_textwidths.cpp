/*
 * Checks how the embedded engine handles text widths from three sides: rows of
 * INFORMATION_SCHEMA.COLUMNS, refusal with 8152 of text longer than its column, and ColumnWidths
 * read from the catalogue. init makes a fresh fixture with database EMPRESA1 and the eleven-column
 * table anchos for every test, and cleanup drops them. run executes SQL under an ErrorCapture and
 * hands back the rows and the first error, stored reads one column in id order, and createOutside
 * writes straight to the SQLite file so the engine sees tables it did not make.
 */
#include "support/EmbeddedFixture.h"
#include "support/ObservedEngine.h"

#include "core/Values.h"
#include "data/ColumnWidths.h"
#include "data/embedded/EmbeddedEngine.h"

#include <QTest>

#include <sqlite3.h>

// Text widths on the embedded engine: INFORMATION_SCHEMA.COLUMNS as SQL Server answers it, the
// refusal of a text longer than its column (8152), and the widths a window reads from the catalogue.
class TestTextWidths : public QObject
{
    Q_OBJECT

    std::unique_ptr<EmbeddedFixture> fx;
    // The connection every helper uses unless another source is passed. It is made anew in init.
    std::unique_ptr<DataSource> db;

    // The statement's error, or none; its rows.
    QList<QVariantList> run(const QString& sql, DbError* error = nullptr, DataSource* source = nullptr)
    {
        // Errors raised while the statement runs are caught here instead of being shown, so
        // expected refusals reach the test through error.
        ErrorCapture capture;
        ResultSet rs;
        (source ? source : db.get())->run(sql, &rs);
        // QList::value(0) gives a default DbError when nothing was caught. A reused DbError is
        // therefore cleared on success, which the !e.isSet() checks after earlier failures depend
        // on. Without an error pointer, a failure only logs a warning.
        if (error)
            *error = capture.errors.value(0);
        else if (!capture.errors.isEmpty())
            qWarning().noquote() << "unexpected error:" << capture.errors.first().message << "in" << sql;
        return rs.rows.toList();
    }
    // Rows come back ordered by the identity column, that is, in insertion order, each value as
    // text.
    QStringList stored(const QString& column = QStringLiteral("corto"))
    {
        QStringList out;
        for (const QVariantList& r : run(QStringLiteral("select %1 from anchos order by id").arg(column)))
            out << r.value(0).toString();
        return out;
    }

    // A table made on another connection, as an earlier version of the program or another tool left it.
    bool createOutside(const QString& sql)
    {
        // sqlite3_exec runs every ';'-separated statement in sql, so one call can drop and
        // recreate a table. The handle is closed whatever happened, and ok holds only when both
        // the open and the exec succeeded.
        sqlite3* raw = nullptr;
        const QString file = EmbeddedEngine::databaseFile(fx->folder(), QStringLiteral("EMPRESA1"));
        bool ok = sqlite3_open(file.toUtf8().constData(), &raw) == SQLITE_OK &&
                  sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(raw);
        return ok;
    }

private slots:
    void init()
    {
        fx = std::make_unique<EmbeddedFixture>();
        QVERIFY(fx->createDatabase(QStringLiteral("EMPRESA1")));
        db = fx->connect(QStringLiteral("EMPRESA1"));
        // The CREATE error is captured so that QVERIFY2 can print the engine's message if the
        // table is not made.
        DbError e;
        run(QStringLiteral(
                "CREATE TABLE anchos (id int IDENTITY(1,1), corto VARCHAR(3) NOT NULL, nombre NVARCHAR(5) "
                "NULL, marca CHAR(2), letra char, nota VARCHAR(max), monto NUMERIC(10,2), cuenta INT NULL "
                "DEFAULT 1, alta DATETIME, dia DATE, estado VARCHAR(1) NULL DEFAULT '0')"),
            &e);
        QVERIFY2(!e.isSet(), qPrintable(e.message));
    }
    void cleanup()
    {
        db.reset();
        fx.reset();
    }

    void catalogueDescribesEveryColumn_data()
    {
        QTest::addColumn<QString>("column");
        // The six expected values follow the first six columns of the query in
        // catalogueDescribesEveryColumn, in order.
        QTest::addColumn<QVariantList>("expected"); // position, type, length, octets, nullable, default
        const QVariant null;
        QTest::newRow("identity") << "id" << QVariantList{1, "int", null, null, "NO", null};
        QTest::newRow("varchar(n), not null") << "corto" << QVariantList{2, "varchar", 3, 3, "NO", null};
        // NVARCHAR(5) reports 10 octets, two per character, while VARCHAR and CHAR report as many
        // octets as characters.
        QTest::newRow("nvarchar(n)") << "nombre" << QVariantList{3, "nvarchar", 5, 10, "YES", null};
        QTest::newRow("char(n)") << "marca" << QVariantList{4, "char", 2, 2, "YES", null};
        QTest::newRow("bare char is char(1)") << "letra" << QVariantList{5, "char", 1, 1, "YES", null};
        // VARCHAR(max) reports -1 for both lengths.
        QTest::newRow("max") << "nota" << QVariantList{6, "varchar", -1, -1, "YES", null};
        QTest::newRow("numeric") << "monto" << QVariantList{7, "numeric", null, null, "YES", null};
        // Defaults are expected inside parentheses: ((1)) for a number and ('0') for a text.
        QTest::newRow("int with a default") << "cuenta" << QVariantList{8, "int", null, null, "YES", "((1))"};
        QTest::newRow("datetime") << "alta" << QVariantList{9, "datetime", null, null, "YES", null};
        QTest::newRow("date") << "dia" << QVariantList{10, "date", null, null, "YES", null};
        QTest::newRow("text default") << "estado" << QVariantList{11, "varchar", 1, 1, "YES", "('0')"};
    }
    // The query names the table as 'ANCHOS ' and the column in upper case, so the single row is
    // found only if both comparisons ignore case and trailing blanks.
    void catalogueDescribesEveryColumn()
    {
        QFETCH(QString, column);
        QFETCH(QVariantList, expected);
        // Names as the suite's collation compares them: any case, trailing blanks ignored.
        const auto rows =
            run(QStringLiteral(
                    "select ORDINAL_POSITION, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH, "
                    "IS_NULLABLE, COLUMN_DEFAULT, TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME from "
                    "INFORMATION_SCHEMA.COLUMNS where table_name = 'ANCHOS ' and COLUMN_NAME = '%1'")
                    .arg(column.toUpper()));
        QCOMPARE(rows.size(), 1);
        const QVariantList& r = rows.first();
        for (int i = 0; i < expected.size(); ++i) {
            // An expected null requires a null cell. Other values are compared as text, so an int
            // 3 matches a 3LL from the engine.
            if (expected[i].isNull())
                QVERIFY2(r[i].isNull(),
                         qPrintable(QStringLiteral("column %1: %2").arg(i).arg(r[i].toString())));
            else
                QCOMPARE(r[i].toString(), expected[i].toString());
        }
        // Cells 6 to 9 are catalogue, schema, table and column. The names must come back as they
        // were created (anchos, lower-case column), not as they were asked for.
        QCOMPARE(r.mid(6), (QVariantList{"EMPRESA1", "dbo", "anchos", column}));
    }

    // Numeric details, the forms of the view's name and a table made outside the engine.
    void catalogueDetailsAndNames()
    {
        // Ordered by position, the rows are monto (7), cuenta (8) and alta (9): NUMERIC(10,2)
        // gives 10 and 2, INT gives 10 and 0, and DATETIME gives only a datetime precision of 3.
        const auto numeric = run(QStringLiteral(
            "select NUMERIC_PRECISION, NUMERIC_SCALE, DATETIME_PRECISION from INFORMATION_SCHEMA.COLUMNS "
            "where TABLE_NAME = 'anchos' and COLUMN_NAME in ('monto', 'cuenta', 'alta') order by "
            "ORDINAL_POSITION"));
        QCOMPARE(numeric,
                 (QList<QVariantList>{
                     {10LL, 2LL, QVariant()}, {10LL, 0LL, QVariant()}, {QVariant(), QVariant(), 3LL}}));
        // The three-part name with this database and the bracketed lower-case name must both reach
        // the same view, with all 11 columns of anchos.
        for (const char* name : {"EMPRESA1.INFORMATION_SCHEMA.COLUMNS", "[information_schema].[columns]"})
            QCOMPARE(run(QStringLiteral("select count(*) from %1 where TABLE_NAME = 'anchos'")
                             .arg(QLatin1String(name)))
                         .value(0)
                         .value(0),
                     QVariant(11LL));
        DbError e;
        // Naming another database in front of the view is refused with 50010.
        run(QStringLiteral("select * from otra.INFORMATION_SCHEMA.COLUMNS"), &e);
        QCOMPARE(e.nativeCode, 50010);

        // Asked again after another connection added a table, and after a rolled back transaction
        // that asked: the view is read anew each time.
        const QString count =
            QStringLiteral("select count(*) from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 'fuera'");
        // Before the outside table exists no column matches, and after it is made both of its
        // columns are counted. The count stays 2 inside a transaction and after its rollback.
        QCOMPARE(run(count).value(0).value(0), QVariant(0LL));
        QVERIFY(createOutside(QStringLiteral("CREATE TABLE fuera (clave VARCHAR(4), texto NVARCHAR(7))")));
        QCOMPARE(run(count).value(0).value(0), QVariant(2LL));
        run(QStringLiteral("BEGIN TRAN"));
        QCOMPARE(run(count).value(0).value(0), QVariant(2LL));
        run(QStringLiteral("ROLLBACK"));
        QCOMPARE(run(count).value(0).value(0), QVariant(2LL));
        // Widths 4 and 7 come from the types declared in the outside CREATE, not from anything the
        // engine recorded.
        QCOMPARE(run(QStringLiteral("select CHARACTER_MAXIMUM_LENGTH from INFORMATION_SCHEMA.COLUMNS where "
                                    "TABLE_NAME = 'fuera' order by ORDINAL_POSITION")),
                 (QList<QVariantList>{{4LL}, {7LL}}));
    }

    // SQL Server refuses a text longer than its column: the statement fails with 8152 and stores
    // nothing, the rest of the transaction stands; blanks beyond the width are cut without a word.
    void overlongTextIsRefused_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("code");
        // Every row starts with 'abc' stored in corto (VARCHAR(3)), so before is what remains when
        // the statement stores nothing.
        QTest::addColumn<QStringList>("corto"); // stored afterwards, the row 'abc' being there before

        const QStringList before{"abc"};
        QTest::newRow("insert, at the width")
            << "insert into anchos (corto) values ('xyz')" << 0 << QStringList{"abc", "xyz"};
        QTest::newRow("insert, one over") << "insert into anchos (corto) values ('wxyz')" << 8152 << before;
        // Only blanks lie beyond the width, so 'xy     ' is cut to 'xy ' without an error, keeping
        // one blank inside the three characters.
        QTest::newRow("insert, trailing blanks beyond")
            << "insert into anchos (corto) values ('xy     ')" << 0 << QStringList{"abc", "xy "};
        QTest::newRow("insert, blank inside counts")
            << "insert into anchos (corto) values ('x y z')" << 8152 << before;
        QTest::newRow("insert, accents are one character each")
            << "insert into anchos (corto) values ('ñáé')" << 0 << QStringList{"abc", "ñáé"};
        QTest::newRow("insert, leading blanks count")
            << "insert into anchos (corto) values (' xyz')" << 8152 << before;
        // A single row over the width refuses the whole statement, including 'a' and 'bb', which
        // would have fitted.
        QTest::newRow("several rows, one too long: none stored")
            << "insert into anchos (corto) values ('a'), ('bb'), ('cccc')" << 8152 << before;
        QTest::newRow("insert ... select, one too long: none stored")
            << "insert into anchos (corto) select 'q' union all select 'qqqq'" << 8152 << before;
        // nombre is NVARCHAR(5): 'Peñas' has exactly five characters and 'Peñasco' has seven.
        QTest::newRow("nvarchar, at the width")
            << "insert into anchos (corto, nombre) values ('a', N'Peñas')" << 0 << QStringList{"abc", "a"};
        QTest::newRow("nvarchar, over")
            << "insert into anchos (corto, nombre) values ('a', N'Peñasco')" << 8152 << before;
        QTest::newRow("char(n), over")
            << "insert into anchos (corto, marca) values ('a', 'xyz')" << 8152 << before;
        // letra was declared as a bare CHAR, which holds one character, so 'xy' is refused.
        QTest::newRow("bare char holds one")
            << "insert into anchos (corto, letra) values ('a', 'xy')" << 8152 << before;
        QTest::newRow("max takes any length")
            << QStringLiteral("insert into anchos (corto, nota) values ('a', '%1')")
                   .arg(QString(9000, QLatin1Char('n')))
            << 0 << QStringList{"abc", "a"};
        QTest::newRow("update, one over") << "update anchos set corto = 'abcd'" << 8152 << before;
        QTest::newRow("update, at the width") << "update anchos set corto = 'xyz'" << 0 << QStringList{"xyz"};
        // corto + 'd' turns the stored 'abc' into four characters, one over.
        QTest::newRow("update, by concatenation")
            << "update anchos set corto = corto + 'd'" << 8152 << before;
        QTest::newRow("update, trailing blanks beyond")
            << "update anchos set corto = 'ab    '" << 0 << QStringList{"ab "};
        // The refusal also fires on a column other than corto: nombre takes five characters and
        // 'abcdef' has six.
        QTest::newRow("update of another column") << "update anchos set nombre = 'abcdef'" << 8152 << before;
        // One batch opens a transaction and runs two inserts. Only the second, 'eeee', is refused,
        // 'd' stays in the open transaction, and it is committed by the test.
        QTest::newRow("in a transaction: the statement alone fails")
            << "begin tran insert into anchos (corto) values ('d') insert into anchos (corto) values ('eeee')"
            << 8152 << QStringList{"abc", "d"};
    }
    void overlongTextIsRefused()
    {
        QFETCH(QString, statement);
        QFETCH(int, code);
        DbError e;
        // Each row begins with the one 'abc' row in the table that init made empty.
        run(QStringLiteral("insert into anchos (corto) values ('abc')"), &e);
        QVERIFY(!e.isSet());
        run(statement, &e);
        QCOMPARE(e.nativeCode, code);
        if (code == 8152)
            QCOMPARE(e.message, QStringLiteral("String or binary data would be truncated."));
        // The commit's error goes into e and is not checked, so a commit with no open transaction
        // is ignored instead of warned about.
        run(QStringLiteral("commit"), &e); // the open transaction of the last row, if any
        QTEST(stored(), "corto");
    }

    // The refusal holds on a table the engine did not make (an earlier version's database, another
    // program), made while this connection was open, and on one made in the same batch.
    void refusalOnTablesMadeElsewhere()
    {
        // fuera is made outside the engine, with clave VARCHAR(4) and texto NVARCHAR(7).
        QVERIFY(createOutside(QStringLiteral("CREATE TABLE fuera (clave VARCHAR(4), texto NVARCHAR(7))")));
        DbError e;
        // 'abcde' is one character over clave's width of four, while 'abcd' on the next run fits.
        run(QStringLiteral("insert into fuera values ('abcde', 'x')"), &e);
        QCOMPARE(e.nativeCode, 8152);
        run(QStringLiteral("insert into fuera values ('abcd', 'x')"), &e);
        QVERIFY(!e.isSet());
        auto other = fx->connect(QStringLiteral("EMPRESA1"));
        // The second connection is opened after fuera exists, and 'abcdefgh' is one character over
        // texto's seven.
        run(QStringLiteral("update fuera set texto = 'abcdefgh'"), &e, other.get());
        QCOMPARE(e.nativeCode, 8152);
        // The table is made and written in the same batch. 'abc' exceeds VARCHAR(2), and the count
        // afterwards shows no row was kept.
        run(QStringLiteral("create table nueva (c varchar(2)) insert into nueva values ('abc')"), &e);
        QCOMPARE(e.nativeCode, 8152);
        QCOMPARE(run(QStringLiteral("select count(*) from nueva")).value(0).value(0), QVariant(0LL));
    }

    // A connection installs its checks before the first batch that may write, whatever it read before
    // and however the write is wrapped.
    void refusalOnAConnectionThatReadFirst_data()
    {
        // Every batch but the last must succeed, and the last must be refused with 8152.
        QTest::addColumn<QStringList>("batches");
        QTest::newRow("insert after a select")
            << QStringList{QStringLiteral("select count(*) from fuera"),
                           QStringLiteral("insert into fuera values ('abcde', 'x')")};
        QTest::newRow("insert inside IF")
            << QStringList{QStringLiteral("select 1"),
                           QStringLiteral("if 1 = 1 begin insert into fuera values ('abcde', 'x') end")};
        QTest::newRow("insert into a table made by the batch before")
            << QStringList{QStringLiteral("create table otra (c varchar(2))"),
                           QStringLiteral("insert into otra values ('abc')")};
        // fuera already exists by then, so this CREATE makes nothing and the insert meets the
        // outside table.
        QTest::newRow("insert after IF NOT EXISTS ... CREATE that made nothing") << QStringList{
            QStringLiteral("if not exists (select * from dbo.sysobjects where id = object_id(N'fuera')) "
                           "create table fuera (c int)"),
            QStringLiteral("insert into fuera values ('abcde', 'x')")};
        QTest::newRow("update in a transaction begun alone") << QStringList{
            QStringLiteral("begin transaction"), QStringLiteral("update fuera set texto = 'abcdefgh'")};
    }
    void refusalOnAConnectionThatReadFirst()
    {
        QFETCH(QStringList, batches);
        // The outside table gets one row, ('a', 'b'). The final select must find only that row,
        // proving the refused write stored nothing.
        QVERIFY(createOutside(QStringLiteral("CREATE TABLE fuera (clave VARCHAR(4), texto NVARCHAR(7))")));
        QVERIFY(createOutside(QStringLiteral("INSERT INTO fuera VALUES ('a', 'b')")));
        auto other = fx->connect(QStringLiteral("EMPRESA1"));
        DbError e;
        // Earlier batches run on the second connection, which first reads and only then writes.
        for (int i = 0; i + 1 < batches.size(); ++i) {
            run(batches[i], &e, other.get());
            QVERIFY2(!e.isSet(), qPrintable(e.message));
        }
        run(batches.last(), &e, other.get());
        QCOMPARE(e.nativeCode, 8152);
        other.reset(); // an open transaction goes with the connection
        QCOMPARE(run(QStringLiteral("select clave, texto from fuera")),
                 (QList<QVariantList>{{QStringLiteral("a"), QStringLiteral("b")}}));
    }

    // A window's widths come from the catalogue of the connection, read once per connection.
    void widthsFromTheCatalogue()
    {
        // Table and column names are looked up in any case. Columns without a text width (max,
        // numeric) and unknown names give a limit of 0.
        ColumnWidths w = ColumnWidths::of(db.get(), QStringLiteral("ANCHOS"));
        QVERIFY(w.known());
        const QList<QPair<const char*, int>> limits = {{"corto", 3}, {"NOMBRE", 5}, {"letra", 1},
                                                       {"nota", 0},  {"monto", 0},  {"no existe", 0}};
        for (const auto& [column, limit] : limits)
            QCOMPARE(w.limit(QLatin1String(column)), limit);

        // Widened meanwhile by another program: this connection keeps what it read ...
        QVERIFY(createOutside(QStringLiteral("DROP TABLE anchos; CREATE TABLE anchos (corto VARCHAR(40))")));
        // This connection still gives 3, because it keeps the widths it read first.
        QCOMPARE(ColumnWidths::of(db.get(), QStringLiteral("anchos")).limit(QStringLiteral("corto")), 3);
        // ... a new connection reads it again.
        db->setConnected(false);
        // After setConnected(false), the same source reads the catalogue again and gives 40, as
        // does a connection opened afterwards.
        QCOMPARE(ColumnWidths::of(db.get(), QStringLiteral("anchos")).limit(QStringLiteral("corto")), 40);
        auto other = fx->connect(QStringLiteral("EMPRESA1"));
        QCOMPARE(ColumnWidths::of(other.get(), QStringLiteral("anchos")).limit(QStringLiteral("corto")), 40);
        // Without a source nothing is known.
        QVERIFY(!ColumnWidths::of(nullptr, QStringLiteral("anchos")).known());
    }

    // A catalogue that cannot be read limits nothing, shows nothing, and is asked again next time.
    void unreadableCatalogueLimitsNothing()
    {
        StatementLog log;
        // Any statement naming INFORMATION_SCHEMA fails, while all others run normally through the
        // observed engine.
        log.failWhen = [](const QString& s) { return s.contains(QLatin1String("INFORMATION_SCHEMA")); };
        DataSource source;
        source.useEngine(std::make_unique<ObservedEngine>(
            std::make_unique<EmbeddedEngine>(fx->folder(), QStringLiteral("EMPRESA1")), &log));
        ErrorCapture capture;
        // The failed read leaves the widths unknown and every limit at 0, and the capture shows
        // that no error was shown.
        const ColumnWidths w = ColumnWidths::of(&source, QStringLiteral("anchos"));
        QVERIFY(!w.known());
        QCOMPARE(w.limit(QStringLiteral("corto")), 0);
        QVERIFY(capture.errors.isEmpty());
        // Once the catalogue can be read, the next call gets 3, so the failure was not remembered.
        log.failWhen = nullptr;
        QCOMPARE(ColumnWidths::of(&source, QStringLiteral("anchos")).limit(QStringLiteral("corto")), 3);
        // The log holds two catalogue reads starting with "select TABLE_SCHEMA": the one that
        // failed and the one that succeeded.
        QCOMPARE(log.starting(QStringLiteral("select TABLE_SCHEMA")).size(), 2);
    }

    // These rows mirror the refusals above for a width of 3, with a limit of 0 meaning no limit.
    void fitsAsTheServerJudges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("fits");
        QTest::newRow("at the width") << "abc" << 3 << true;
        QTest::newRow("one over") << "abcd" << 3 << false;
        QTest::newRow("blanks beyond are cut") << "abc   " << 3 << true;
        QTest::newRow("a blank then a letter") << "ab  c" << 3 << false;
        QTest::newRow("leading blanks count") << "  abc" << 3 << false;
        QTest::newRow("accents") << "ñáé" << 3 << true;
        QTest::newRow("no limit") << QString(9000, QLatin1Char('x')) << 0 << true;
    }
    void fitsAsTheServerJudges()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        // fits must judge each text as the engine does when it refuses with 8152.
        QTEST(ColumnWidths::fits(text, limit), "fits");
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestTextWidths)
#include "tst_textwidths.moc"
