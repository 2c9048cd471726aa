/*
 * Tests the Query class and DataSource::Execute against an embedded database that init rebuilds
 * before every test function: a table u with two rows, LUIS's date being NULL. The helper open
 * fills a Query's fields and calls Create, so each test starts from an opened result. The tests
 * cover 1-based row reads, walking the rows with a cursor, name lookup of fields, error capture,
 * statements that return no rows, Execute's results, reconnecting and a registered procedure.
 */
#include "data/Query.h"
#include "data/embedded/ProcedureRegistry.h"
#include "support/EmbeddedFixture.h"

#include <QTest>

// The query object and Execute as every caller uses them.
class TestQuery : public QObject
{
    Q_OBJECT

    std::unique_ptr<EmbeddedFixture> fx;
    std::unique_ptr<DataSource> db;

    // The query is parented to the test object, so Qt frees it with that object. Its fields are
    // set before Create, and the tests read rows straight after it.
    Query* open(const QString& sql)
    {
        auto* q = new Query(this);
        q->oDataSource = db.get();
        q->cProcess = QStringLiteral(" GENERAL");
        q->cSelect = sql;
        q->lOpen = true;
        q->Create();
        return q;
    }

private slots:
    void init()
    {
        fx = std::make_unique<EmbeddedFixture>();
        QVERIFY(fx->createDatabase(QStringLiteral("E")));
        db = fx->connect(QStringLiteral("E"));
        QVERIFY(db->Execute(QStringLiteral("create table u (usuario varchar(20), dias int, alta datetime)")));
        QVERIFY(db->Execute(QStringLiteral("insert into u values ('ANA', 30, '20260101')")));
        QVERIFY(db->Execute(QStringLiteral("insert into u values ('LUIS', 60, NULL)")));
    }

    // RowArray::at takes (row, column) from 1. A cell outside the rows or columns reads as null
    // instead of failing. Ordered by usuario, at(2, 2) is LUIS's dias, 60, returned as a
    // qlonglong.
    void rowsAreCountedFromOne()
    {
        Query* q = open(QStringLiteral("select usuario, dias from u order by usuario"));
        QCOMPARE(q->RecCount(), 2);
        const RowArray rows = q->GetRows();
        QCOMPARE(rows.at(1, 1), QVariant(QStringLiteral("ANA")));
        QCOMPARE(rows.at(2, 2), QVariant(60LL));
        QVERIFY(rows.at(3, 1).isNull());
        QVERIFY(rows.at(1, 3).isNull());
    }

    void walkingTheRows()
    {
        Query* q = open(QStringLiteral("select usuario, alta from u order by usuario"));
        QCOMPARE(q->FieldCount(), 2);
        QCOMPARE(q->FieldName(2), QStringLiteral("alta"));
        QStringList seen;
        // Skip(1) past the last row turns Eof on. The lookup by USUARIO in capitals still finds
        // the column usuario.
        for (q->GoTop(); !q->Eof(); q->Skip(1))
            seen << q->oFieldByName(QStringLiteral("USUARIO")).FieldGet().toString();
        QCOMPARE(seen, (QStringList{"ANA", "LUIS"}));
        // Stepping back from past the end lands on LUIS, whose alta is NULL.
        q->Skip(-1);
        QVERIFY(!q->Eof());
        QVERIFY(q->oFieldByName(QStringLiteral("alta")).FieldGet().isNull());
        q->GoTop();
        QCOMPARE(q->oFieldByName(QStringLiteral("alta")).FieldGet(),
                 QVariant(QDateTime(QDate(2026, 1, 1), QTime(0, 0))));
        // An unknown field name gives a null value, not an error.
        QVERIFY(q->oFieldByName(QStringLiteral("nada")).FieldGet().isNull());
    }

    void failingStatementShowsOnceAndGivesNoRows()
    {
        // ErrorCapture gathers the errors shown while it lives. The failed open must report
        // exactly one, native code 208, naming the missing table.
        ErrorCapture capture;
        Query* q = open(QStringLiteral("select * from no_existe"));
        QCOMPARE(q->RecCount(), 0);
        QCOMPARE(capture.errors.size(), 1);
        QCOMPARE(capture.errors[0].nativeCode, 208);
        QVERIFY(capture.errors[0].message.contains(QStringLiteral("no_existe")));
    }

    void statementWithoutRowsCountsZero()
    {
        Query* q = open(QStringLiteral("update u set dias = 1 where usuario = 'nadie'"));
        QCOMPARE(q->RecCount(), 0);
        QCOMPARE(q->FieldCount(), 0);
    }

    void execute_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("errorsShown");
        QTest::newRow("update matching nothing succeeds")
            << "update u set dias = 1 where usuario = 'nadie'" << true << 0;
        // Empty text returns false without showing any error.
        QTest::newRow("empty text sends nothing") << "" << false << 0;
        QTest::newRow("failure is shown") << "insert into no_existe values (1)" << false << 1;
    }
    void execute()
    {
        QFETCH(QString, statement);
        QFETCH(bool, result);
        QFETCH(int, errorsShown);
        ErrorCapture capture;
        QCOMPARE(db->Execute(statement), result);
        QCOMPARE(capture.errors.size(), errorsShown);
    }

    void notConnectedSourceConnectsBeforeAStatement()
    {
        // Query::rows still answers 2 on a disconnected source, because it connects first.
        db->setConnected(false);
        QVERIFY(!db->isConnected());
        QCOMPARE(Query::rows(db.get(), QStringLiteral("select count(*) from u")).at(1, 1), QVariant(2LL));
    }

    void procedureReturningTwoNumbers()
    {
        embedded::ProcedureRegistry::global().add(
            {QStringLiteral("zvDosNumeros"), {}, [](embedded::ProcContext& ctx) {
                 ctx.setResult(ctx.select(QStringLiteral("SELECT 1 AS validez, 5 AS bloqueo")));
             }});
        // The leading blank in the exec text does not stop the call from reaching the registered
        // procedure.
        Query* q = open(QStringLiteral(" exec zvDosNumeros"));
        QCOMPARE(q->RecCount(), 1);
        // row(1) is also 1-based, and the literals 1 and 5 come back as qlonglong.
        QCOMPARE(q->GetRows().row(1), (QVariantList{1LL, 5LL}));
    }
};

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
