// Statements repeated with other values run as one prepared statement with the values bound; what they
// store, and what they refuse, must be exactly what each statement stores run once on a new connection.
#include "support/EmbeddedFixture.h"

#include "data/embedded/EmbeddedEngine.h"

#include <QTest>

#include <sqlite3.h>

namespace {

// Every stored cell as SQLite holds it: storage class and exact value.
QStringList dump(const QString& file)
{
    QStringList out;
    sqlite3* db = nullptr;
    // The database is opened read-only, so dump never creates a missing file. SQLite may hand back
    // a handle even when opening fails, so it is closed on that path too. A failure returns one
    // line naming the file, which never matches the other file's dump.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("cannot open ") + file};
    }
    EmbeddedEngine::prepareConnection(db);
    sqlite3_stmt* st = nullptr;
    // Ordering by rowid lists rows in the order they were stored, so both files dump in the same
    // order. If preparing fails, st stays null and the loop below does not run, leaving the list
    // empty.
    sqlite3_prepare_v2(db, "SELECT * FROM t ORDER BY rowid", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // Prefixing the storage class keeps an integer 42 apart from a text '42', because the
            // two differ only in type. A NULL has no text and is shown as ∅.
            const int type = sqlite3_column_type(st, i);
            const auto text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            cells.append(QString::number(type) + QLatin1Char(':') + QString::fromUtf8(text ? text : "∅"));
        }
        // Cells are joined with '|', so each row becomes one string and the two lists are compared
        // row by row.
        out.append(cells.join(QLatin1Char('|')));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

} // namespace

class TestStatementReuse : public QObject
{
    Q_OBJECT

private slots:
    // Each data row is a list of statements, run in order on both databases.
    void repeatedStatementsStoreAsRunOnce_data()
    {
        QTest::addColumn<QStringList>("statements");
        const auto row = [](const char* name, const QStringList& s) { QTest::newRow(name) << s; };
        // %1 takes the name as a complete SQL literal and %2 takes the count, so each row can vary
        // the quoting and the prefix.
        const QString insert = QStringLiteral("insert into t (nombre, cuenta) values (%1, %2)");
        // Covers a doubled quote, an N'' literal, the largest 64-bit integer and the next number
        // above it, leading zeros, a control character, and blanks at both ends.
        row("texts and whole numbers",
            {insert.arg(QStringLiteral("'Ana'"), QStringLiteral("1")),
             insert.arg(QStringLiteral("'O''Brien'"), QStringLiteral("22")),
             insert.arg(QStringLiteral("N'Ñandú'"), QStringLiteral("9223372036854775807")),
             insert.arg(QStringLiteral("'beyond 64 bits'"), QStringLiteral("9223372036854775808")),
             insert.arg(QStringLiteral("'leading zeros'"), QStringLiteral("007")),
             insert.arg(QStringLiteral("'a\u0081b'"), QStringLiteral("5")),
             insert.arg(QStringLiteral("'  blanks '"), QStringLiteral("6"))});
        row("texts for numbers, numbers for texts",
            {insert.arg(QStringLiteral("'x'"), QStringLiteral("'42'")),
             insert.arg(QStringLiteral("'y'"), QStringLiteral("'43'")),
             insert.arg(QStringLiteral("'z'"), QStringLiteral("'cuarenta'")),
             insert.arg(QStringLiteral("12"), QStringLiteral("'44'"))});
        const QString amounts = QStringLiteral("insert into t (nombre, monto) values ('%1', %2)");
        row("fractions are written, whole numbers bound",
            {amounts.arg(QStringLiteral("a"), QStringLiteral("1.5")),
             amounts.arg(QStringLiteral("b"), QStringLiteral("12.25")),
             amounts.arg(QStringLiteral("c"), QStringLiteral("3")),
             amounts.arg(QStringLiteral("d"), QStringLiteral("4"))});
        // nombre is VARCHAR(10). '12345678901' and 'abcdefghijk' have 11 characters each, while
        // 'dos          ' is longer than 10 only through its trailing blanks.
        row("too long for the column: refused on every run, blanks beyond it cut",
            {insert.arg(QStringLiteral("'uno'"), QStringLiteral("1")),
             insert.arg(QStringLiteral("'12345678901'"), QStringLiteral("2")),
             insert.arg(QStringLiteral("'abcdefghijk'"), QStringLiteral("3")),
             insert.arg(QStringLiteral("'dos          '"), QStringLiteral("4")),
             insert.arg(QStringLiteral("'tres'"), QStringLiteral("5"))});
        // The later statements look up 'luis  ' with another case and trailing blanks, and also
        // match nothing ('Nadie', cuenta = 99), so rowsAffected of 0 is compared as well.
        row("updates and deletes", {insert.arg(QStringLiteral("'Ana'"), QStringLiteral("1")),
                                    insert.arg(QStringLiteral("'Luis'"), QStringLiteral("2")),
                                    insert.arg(QStringLiteral("'Eva'"), QStringLiteral("3")),
                                    QStringLiteral("update t set cuenta = 10 where nombre = 'Ana'"),
                                    QStringLiteral("update t set cuenta = 20 where nombre = 'luis  '"),
                                    QStringLiteral("update t set cuenta = 30 where nombre = 'Nadie'"),
                                    QStringLiteral("delete from t where cuenta = 20"),
                                    QStringLiteral("delete from t where cuenta = 99")});
        row("a number SQLite wants written",
            {insert.arg(QStringLiteral("'Ana'"), QStringLiteral("12345")),
             QStringLiteral("update t set nombre = cast(cuenta as varchar(3)) where cuenta = 12345"),
             insert.arg(QStringLiteral("'Luis'"), QStringLiteral("67890")),
             QStringLiteral("update t set nombre = cast(cuenta as varchar(4)) where cuenta = 67890")});
        // ORDER BY 2 and ORDER BY 1 refer to select-list positions, which must not be taken as
        // values to bind.
        row("numbers after ORDER BY name columns",
            {insert.arg(QStringLiteral("'b'"), QStringLiteral("1")),
             insert.arg(QStringLiteral("'a'"), QStringLiteral("2")),
             QStringLiteral("insert into t (nombre, cuenta) select top 1 nombre, 50 from t order by 2"),
             QStringLiteral("insert into t (nombre, cuenta) select top 1 nombre, 60 from t order by 1")});
        row("dates between values",
            {QStringLiteral("insert into t (nombre, fecha) values ('a', '2025-03-14 10:01:00')"),
             QStringLiteral("insert into t (nombre, fecha) values ('b', '2025-03-14 10:01:00')"),
             QStringLiteral("insert into t (nombre, fecha) values ('c', '2025-03-14 25:01:00')"),
             QStringLiteral("insert into t (nombre, fecha) values ('d', '20250315')")});
        // The ALTER between runs changes the table under any statement already kept prepared for
        // the insert.
        row("a column added between runs", {insert.arg(QStringLiteral("'Ana'"), QStringLiteral("1")),
                                            insert.arg(QStringLiteral("'Luis'"), QStringLiteral("2")),
                                            QStringLiteral("alter table t add extra int"),
                                            insert.arg(QStringLiteral("'Eva'"), QStringLiteral("3")),
                                            QStringLiteral("update t set extra = 7 where cuenta = 3"),
                                            QStringLiteral("update t set extra = 8 where cuenta = 1")});
        row("inside a transaction rolled back",
            {QStringLiteral("begin transaction"), insert.arg(QStringLiteral("'Ana'"), QStringLiteral("1")),
             insert.arg(QStringLiteral("'Luis'"), QStringLiteral("2")),
             QStringLiteral("rollback transaction"),
             insert.arg(QStringLiteral("'Eva'"), QStringLiteral("3"))});
    }

    // REUSED runs every statement on one connection, while ONCE runs each on a fresh connection.
    // Afterwards both the per-statement results and the stored cells must be identical.
    void repeatedStatementsStoreAsRunOnce()
    {
        QFETCH(QStringList, statements);
        EmbeddedFixture fx;
        const QString create =
            QStringLiteral("CREATE TABLE t (id int IDENTITY(1,1), nombre VARCHAR(10), cuenta "
                           "INT, monto NUMERIC(10,2), fecha DATETIME)");
        // Both databases get the same table, so any difference comes only from how the statements
        // were run.
        for (const char* name : {"REUSED", "ONCE"}) {
            QVERIFY(fx.createDatabase(QLatin1String(name)));
            QVERIFY(fx.connect(QLatin1String(name))->Execute(create));
        }
        auto reused = fx.connect(QStringLiteral("REUSED"));
        // Each statement on a connection of its own, except where a transaction spans several.
        std::unique_ptr<DataSource> once;
        bool inTransaction = false;
        for (const QString& s : statements) {
            // Reassigning once destroys the previous connection. A new one is made unless a
            // transaction is open.
            if (!inTransaction)
                once = fx.connect(QStringLiteral("ONCE"));
            // The connection is chosen before this update. Trace: "begin transaction" gets a new
            // connection and sets the flag, so the inserts reuse it. "rollback transaction" also
            // reuses it and clears the flag, so the next insert gets a new connection.
            inTransaction = (inTransaction || s.startsWith(QLatin1String("begin"))) &&
                            !s.startsWith(QLatin1String("rollback"));
            ResultSet a, b;
            DbError ea, eb;
            // Errors are captured in ea and eb rather than shown, so expected refusals do not stop
            // the loop. The code, the message and the affected-row count must then match.
            reused->runQuietly(s, &a, &ea);
            once->runQuietly(s, &b, &eb);
            QCOMPARE(ea.nativeCode, eb.nativeCode);
            QCOMPARE(ea.message, eb.message);
            QCOMPARE(a.rowsAffected, b.rowsAffected);
        }
        // Both connections are destroyed before their files are opened raw by dump.
        reused.reset();
        once.reset();
        const QStringList stored = dump(EmbeddedEngine::databaseFile(fx.folder(), QStringLiteral("REUSED")));
        // An empty dump would make the two lists equal without proving anything, so at least one
        // row is required.
        QVERIFY(!stored.isEmpty());
        QCOMPARE(stored, dump(EmbeddedEngine::databaseFile(fx.folder(), QStringLiteral("ONCE"))));
    }
};

QTEST_GUILESS_MAIN(TestStatementReuse)
#include "tst_statementreuse.moc"
