/*
 * Checks that the embedded engine's equality of two VARCHAR columns, and its len(), agree with
 * ServerName::same and ServerName::significantLength on each data row. initTestCase creates the
 * database and the two-column table pares once. Each row then empties the table, inserts its pair
 * and counts the rows where a = b, expecting the row's flag from both the engine and ServerName.
 */
#include "core/ServerName.h"
#include "core/Values.h"
#include "data/Query.h"
#include "support/EmbeddedFixture.h"

#include <QTest>

// The embedded engine's text columns compare names as ServerName does (one meaning for both).
class TestServerNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(fx.createDatabase(QStringLiteral("nombres")));
        db = fx.connect(QStringLiteral("nombres"));
        QVERIFY(db);
        QVERIFY(db->Execute(QStringLiteral("CREATE TABLE pares (a VARCHAR(20) NULL, b VARCHAR(20) NULL)")));
    }

    void columnsCompareAsServerName_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("case") << "Nomina"
                              << "NOMINA" << true;
        QTest::newRow("trailing blanks") << "NOMINA  "
                                         << "NOMINA" << true;
        QTest::newRow("trailing tab") << "NOMINA\t"
                                      << "NOMINA" << false;
        QTest::newRow("leading blank") << " NOMINA"
                                       << "NOMINA" << false;
        QTest::newRow("accent") << "Nómina"
                                << "Nomina" << false;
    }
    void columnsCompareAsServerName()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Emptying the table first leaves only the current pair, so the count below can only be 0
        // or 1.
        QVERIFY(db->Execute(QStringLiteral("DELETE FROM pares")));
        QVERIFY(db->Execute(
            QStringLiteral("INSERT INTO pares VALUES (%1, %2)").arg(Sql::quote(a), Sql::quote(b))));
        const RowArray equal =
            Query::rows(db.get(), QStringLiteral("SELECT count(*) FROM pares WHERE a = b"));
        // A count of 1 means the engine judged the two cells equal, and 0 means it did not.
        QCOMPARE(equal.at(1, 1).toInt() == 1, same);
        QCOMPARE(ServerName::same(a, b), same);
        // len() leaves out the same trailing blanks.
        const RowArray length = Query::rows(db.get(), QStringLiteral("SELECT len(a) FROM pares"));
        // Each row requires both to agree, so "NOMINA  " must count its blanks the same way in
        // len() and in significantLength.
        QCOMPARE(length.at(1, 1).toInt(), int(ServerName::significantLength(a)));
    }

private:
    EmbeddedFixture fx;
    std::unique_ptr<DataSource> db;
};

QTEST_GUILESS_MAIN(TestServerNames)
#include "tst_servernames.moc"
