// The audit log's index on the embedded engine: a new database has it, and a database made by an
// earlier version gets it the first time the program opens it, with its rows untouched.
#include "data/ResultSet.h"
#include "data/embedded/EmbeddedEngine.h"
#include "suitedb/SuiteDb.h"
#include "support/EmbeddedFixture.h"

#include <QDate>
#include <QSet>
#include <QTest>

#include <sqlite3.h>

namespace {

QStringList column(sqlite3* db, const QString& sql)
{
    QStringList out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db))};
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
        out << cells.join(QLatin1Char('|'));
    }
    sqlite3_finalize(stmt);
    return out;
}

// The leading columns of every index of the audit log, as "fecha,hora".
QStringList auditIndexes(sqlite3* db)
{
    QStringList out;
    for (const QString& index : column(db, QStringLiteral("SELECT name FROM pragma_index_list('bitacora')")))
        out << column(db,
                      QStringLiteral("SELECT name FROM pragma_index_info('%1') ORDER BY seqno").arg(index))
                   .join(QLatin1Char(','));
    return out;
}

// How SQLite reads the audit log for a date range in the order the reports want.
QString auditReadPlan(sqlite3* db)
{
    return column(db, QStringLiteral(
                          "EXPLAIN QUERY PLAN SELECT fecha, hora, usuario FROM bitacora"
                          " WHERE fecha >= '2025-01-01' AND fecha < '2025-02-01' ORDER BY fecha, hora"))
        .join(QLatin1Char('\n'));
}

const char* const kRows = "SELECT empresa, fecha, hora, funcion, usuario FROM bitacora ORDER BY rowid";

} // namespace

class TestAuditIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { suitedb::registerProcedures(); }

    void newDatabaseReadsTheLogInItsOrder()
    {
        EmbeddedFixture fx;
        QVERIFY(fx.createDatabase(QStringLiteral("nueva")));
        EmbeddedEngine engine(fx.folder(), QStringLiteral("nueva"));
        DbError error;
        QVERIFY(engine.open(&error));
        QVERIFY2(suitedb::createSchema(engine, &error), qPrintable(error.message));
        QVERIFY2(auditIndexes(engine.handle()).contains(QStringLiteral("fecha,hora")),
                 qPrintable(auditIndexes(engine.handle()).join(QLatin1Char(' '))));
        // Read in index order: no sort of the whole range before the first row comes.
        QVERIFY2(!auditReadPlan(engine.handle()).contains(QLatin1String("TEMP B-TREE")),
                 qPrintable(auditReadPlan(engine.handle())));
    }

    // A database as earlier versions made it (the date index alone) and one that is not the suite's.
    void earlierDatabaseGetsTheIndexAtStart()
    {
        EmbeddedFixture fx;
        QVERIFY(fx.createDatabase(QStringLiteral("anterior")));
        QVERIFY(fx.createDatabase(QStringLiteral("ajena")));
        QStringList before;
        {
            EmbeddedEngine engine(fx.folder(), QStringLiteral("anterior"));
            DbError error;
            QVERIFY(engine.open(&error));
            QVERIFY2(suitedb::createSchema(engine, &error), qPrintable(error.message));
            sqlite3* db = engine.handle();
            QCOMPARE(sqlite3_exec(db,
                                  "DROP INDEX IF EXISTS ix_bitacora_fecha_hora;"
                                  " CREATE INDEX IF NOT EXISTS ix_bitacora_fecha ON bitacora (fecha);"
                                  " INSERT INTO bitacora (empresa, fecha, hora, funcion, usuario) VALUES"
                                  " (1, '2025-01-03', '10:00:00', 'B1', 'ANA'),"
                                  " (2, '2025-01-02', '09:30:00', 'A1', 'LUIS'),"
                                  " (1, '2025-01-02', '08:15:00', 'B2', 'ANA')",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            QCOMPARE(auditIndexes(db), QStringList{QStringLiteral("fecha")} + QStringList{"usuario,fecha"});
            before = column(db, QString::fromLatin1(kRows));
            EmbeddedEngine other(fx.folder(), QStringLiteral("ajena"));
            QVERIFY(other.open(&error));
            QCOMPARE(
                sqlite3_exec(other.handle(), "CREATE TABLE notas (texto TEXT)", nullptr, nullptr, nullptr),
                SQLITE_OK);
        }
        EmbeddedEngine engine(fx.folder(), QStringLiteral("anterior"));
        DbError error;
        QVERIFY(engine.open(&error));
        QVERIFY2(auditIndexes(engine.handle()).contains(QStringLiteral("fecha,hora")),
                 qPrintable(auditIndexes(engine.handle()).join(QLatin1Char(' '))));
        QCOMPARE(column(engine.handle(), QString::fromLatin1(kRows)), before);
        QVERIFY(!auditReadPlan(engine.handle()).contains(QLatin1String("TEMP B-TREE")));
        QCOMPARE(column(engine.handle(), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});

        EmbeddedEngine other(fx.folder(), QStringLiteral("ajena"));
        QVERIFY(other.open(&error));
        QCOMPARE(column(other.handle(), QStringLiteral("SELECT name FROM sqlite_master")),
                 QStringList{"notas"});
    }

    // The audit-log report procedure hands its rows over in batches as the engine steps them, as a plain
    // SELECT does: never all of them at once, in the order of date and time, each row once.
    void auditReportArrivesInBatches()
    {
        EmbeddedFixture fx;
        QVERIFY(fx.createDatabase(QStringLiteral("lote")));
        EmbeddedEngine engine(fx.folder(), QStringLiteral("lote"));
        DbError error;
        QVERIFY(engine.open(&error));
        QVERIFY2(suitedb::createSchema(engine, &error), qPrintable(error.message));
        constexpr int kRowsInLog = 3000;
        ResultSet ignored;
        QVERIFY(engine.run(QStringLiteral("BEGIN TRAN"), &ignored, &error));
        // Written newest first: the report's order is not the order of writing.
        for (int i = kRowsInLog - 1; i >= 0; --i)
            QVERIFY2(engine.run(QStringLiteral("insert into bitacora (empresa, fecha, hora, funcion, usuario)"
                                               " values (1, '%1', '%2', 'A', 'ANA')")
                                    .arg(QDate(2025, 1, 1).addDays(i / 100).toString(Qt::ISODate),
                                         QTime(8, 0).addSecs(i % 100).toString(QStringLiteral("hh:mm:ss"))),
                                &ignored, &error),
                     qPrintable(error.message));
        QVERIFY(engine.run(QStringLiteral("COMMIT"), &ignored, &error));

        QList<qsizetype> batches;
        QStringList order;
        const RowSink sink{[](const QStringList&) {},
                           [](const QVariantList&) { QFAIL("a row alone where batches were asked for"); },
                           [&](const RowStore& batch) {
                               batches << batch.size();
                               for (qsizetype r = 0; r < batch.size(); ++r)
                                   order << batch.cell(r, 0).toDate().toString(Qt::ISODate) +
                                                batch.cell(r, 1).toString();
                           }};
        QVERIFY2(engine.stream(QStringLiteral("exec reporteBitacoraPorFecha 0,'20250101','20251231'"), sink,
                               &error),
                 qPrintable(error.message));
        QCOMPARE(order.size(), kRowsInLog);
        QVERIFY2(batches.size() > 1, qPrintable(QString::number(batches.size())));
        for (qsizetype n : batches)
            QVERIFY(n < kRowsInLog);
        QStringList sorted = order;
        sorted.sort();
        QCOMPARE(order, sorted);
        QCOMPARE(QSet<QString>(order.begin(), order.end()).size(), kRowsInLog);
    }
};

QTEST_GUILESS_MAIN(TestAuditIndex)
#include "tst_auditindex.moc"
