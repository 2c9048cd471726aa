#include "data/Connection.h"
#include "data/RunningStatement.h"
#include "support/EmbeddedFixture.h"
#include "support/EndlessStatement.h"

#include <QTest>

#include <functional>

namespace {

// A waiter as a person with a "Cancelar" button would be: while armed it cancels the statement it
// waits for, again and again until the statement has ended (a cancel may come before the engine has
// begun); `during` runs once while a statement waits.
class CancellingWaiter : public StatementWaiter
{
public:
    bool armed = false;
    std::function<void()> during;
    int waits = 0;

    void wait(RunningStatement& statement) override
    {
        ++waits;
        if (during)
            std::exchange(during, nullptr)();
        while (armed && !statement.waitFinished(10))
            statement.cancel();
        statement.waitFinished();
    }
};

} // namespace

// Statements that run on a worker while the calling thread waits: cancelled on the embedded engine,
// rolled back when they were part of a transaction, one at a time per connection.
class TestStatementCancel : public QObject
{
    Q_OBJECT

    std::unique_ptr<EmbeddedFixture> fx;
    std::unique_ptr<DataSource> db;
    CancellingWaiter waiter;

    qlonglong count(DataSource* source, const QString& table)
    {
        ResultSet rs;
        if (!source->run(QStringLiteral("select count(*) from ") + table, &rs))
            return -1;
        return rs.rows.cell(0, 0).toLongLong();
    }

private slots:
    void init()
    {
        fx = std::make_unique<EmbeddedFixture>();
        QVERIFY(fx->createDatabase(QStringLiteral("E")));
        db = fx->connect(QStringLiteral("E"));
        QVERIFY(makeNumeros(db.get()));
        QVERIFY(db->Execute(QStringLiteral("create table guardados (n int)")));
        QCOMPARE(count(db.get(), QStringLiteral("numeros")), 1280LL);
        waiter = CancellingWaiter();
        StatementWait::install(&waiter);
    }
    void cleanup()
    {
        StatementWait::install(nullptr);
        db.reset();
        fx.reset();
    }

    // The worker runs what the calling thread used to: the same rows come back. Logging in waits the
    // same way (a server that does not answer holds it for the log-in time-out).
    void statementsRunOnTheWorker()
    {
        ResultSet rs;
        QVERIFY(db->run(QStringLiteral("select n from numeros where n = 3"), &rs));
        QCOMPARE(rs.rows.size(), 256);
        QCOMPARE(rs.rows.cell(0, 0), QVariant(3LL));
        QCOMPARE(waiter.waits, 1);
        auto other = fx->connect(QStringLiteral("E"));
        QVERIFY(other->isConnected());
        QCOMPARE(waiter.waits, 2);
        QCOMPARE(count(other.get(), QStringLiteral("numeros")), 1280LL);
        QCOMPARE(waiter.waits, 3);
    }

    // "Cancelar" stops a statement that would not end; the caller gets an error like any other, shown
    // once, and the connection goes on.
    void aCancelledStatementFails()
    {
        ErrorCapture shown;
        waiter.armed = true;
        ResultSet rs;
        QVERIFY(!db->run(kEndless, &rs));
        QVERIFY(!rs.hasColumns());
        QCOMPARE(shown.errors.size(), 1);
        QCOMPARE(shown.errors[0].message, QStringLiteral("Consulta cancelada."));
        QCOMPARE(db->lastError().message, QStringLiteral("Consulta cancelada."));
        waiter.armed = false;
        QCOMPARE(count(db.get(), QStringLiteral("numeros")), 1280LL);
        QCOMPARE(shown.errors.size(), 1);
    }

    // A statement cancelled inside a transaction ends it: nothing of it is stored, whether the
    // cancelled statement read (SQLite would keep the transaction open) or wrote (SQLite rolls back
    // by itself, and the engine must know the transaction is over). The caller's COMMIT then finds
    // none, and the next transaction works.
    void aCancelInsideATransactionRollsItBack_data()
    {
        QTest::addColumn<QString>("slow");
        QTest::newRow("reading") << kEndless;
        QTest::newRow("writing") << QStringLiteral(
            "insert into guardados select a.n from numeros a, numeros b, numeros c, numeros d");
    }
    void aCancelInsideATransactionRollsItBack()
    {
        QFETCH(QString, slow);
        ErrorCapture shown;
        QVERIFY(db->Execute(QStringLiteral("BEGIN TRAN")));
        QVERIFY(db->Execute(QStringLiteral("insert into guardados values (7)")));
        waiter.armed = true;
        QVERIFY(!db->Execute(slow));
        waiter.armed = false;
        QCOMPARE(db->lastError().message, QStringLiteral("Consulta cancelada."));
        QCOMPARE(count(db.get(), QStringLiteral("guardados")), 0LL);
        QVERIFY(!db->Execute(QStringLiteral("COMMIT")));
        QCOMPARE(db->lastError().nativeCode, 3902);
        auto other = fx->connect(QStringLiteral("E"));
        QCOMPARE(count(other.get(), QStringLiteral("guardados")), 0LL);

        QVERIFY(db->Execute(QStringLiteral("BEGIN TRAN")));
        QVERIFY(db->Execute(QStringLiteral("insert into guardados values (8)")));
        QVERIFY(db->Execute(QStringLiteral("COMMIT")));
        QCOMPARE(count(other.get(), QStringLiteral("guardados")), 1LL);
    }

    // While a statement runs, a second one on the same connection is refused (code that tries, a
    // timer's handler); another connection is not held up.
    void oneStatementAtATimePerConnection()
    {
        ErrorCapture shown;
        auto other = fx->connect(QStringLiteral("E"));
        bool secondRan = true;
        qlonglong otherCount = -1;
        waiter.during = [&] {
            ResultSet rs;
            secondRan = db->run(QStringLiteral("select 1"), &rs);
            otherCount = count(other.get(), QStringLiteral("numeros"));
        };
        waiter.armed = true;
        QVERIFY(!db->Execute(kEndless));
        waiter.armed = false;
        QVERIFY(!secondRan);
        QCOMPARE(otherCount, 1280LL);
        QCOMPARE(shown.errors.size(), 2);
        QCOMPARE(shown.errors[0].message, Connection::busyMessage());
        QCOMPARE(shown.errors[1].message, QStringLiteral("Consulta cancelada."));
        QVERIFY(!db->isBusy());
        QCOMPARE(count(db.get(), QStringLiteral("numeros")), 1280LL);
    }
};

QTEST_GUILESS_MAIN(TestStatementCancel)
#include "tst_statementcancel.moc"
