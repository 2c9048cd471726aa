/*
 * Checks ProfileMarks' grid helpers on in-memory RowArrays, with no database: marking rows from
 * stored (code, company) pairs, from code keys and from numbers, building stored sets from marks,
 * and toggling marks on shown rows. Column 1 of each grid row holds the mark, and the helpers take
 * 1-based column and row numbers, as the at(row, column) reads and rowOfCode results show. The
 * cases show that codes compare through ServerName::key, ignoring case and trailing blanks but not
 * tabs or leading blanks.
 */
#include "core/ServerName.h"
#include "domain/ProfileMarks.h"

#include <QTest>

namespace {

// M is the granted mark, so rows built with it start marked.
const QString M = ProfileMarks::granted;

RowArray rows(const QList<QVariantList>& r)
{
    return RowArray(QList<QVariantList>(r));
}

// Reads the first column of each row through isMarked, giving one bool per row.
QList<bool> marks(const RowArray& a)
{
    QList<bool> out;
    for (const QVariantList& r : a.rows())
        out << ProfileMarks::isMarked(r.value(0));
    return out;
}

} // namespace

class TestProfileMarks : public QObject
{
    Q_OBJECT

private slots:
    // A stored (code, company) right marks the grid row that has both, codes compared as the server does.
    void pairs_data()
    {
        QTest::addColumn<QString>("gridCode");
        QTest::addColumn<QVariant>("gridCompany");
        QTest::addColumn<QString>("storedCode");
        QTest::addColumn<QVariant>("storedCompany");
        QTest::addColumn<bool>("marked");
        QTest::newRow("same pair") << "R01" << QVariant(3) << "R01" << QVariant(3) << true;
        QTest::newRow("other company") << "R01" << QVariant(3) << "R01" << QVariant(4) << false;
        QTest::newRow("case") << "r01" << QVariant(3) << "R01" << QVariant(3) << true;
        QTest::newRow("padded stored code") << "R01" << QVariant(3) << "R01     " << QVariant(3) << true;
        // A company given as blank-padded text still matches the number 3, so companies are
        // compared as numbers.
        QTest::newRow("company as padded text") << "R01" << QVariant("   3") << "R01" << QVariant(3) << true;
        QTest::newRow("trailing tab") << "R01" << QVariant(3) << "R01\t" << QVariant(3) << false;
        QTest::newRow("leading blank") << "R01" << QVariant(3) << " R01" << QVariant(3) << false;
        // A company that is not a number never matches, even against the same text.
        QTest::newRow("company no number") << "R01" << QVariant("x") << "R01" << QVariant("x") << false;
        // "R0" with 13 and "R01" with 3 both spell R013 when run together, so a match here would
        // mean code and company were compared as one string.
        QTest::newRow("company and code run together")
            << "R0" << QVariant(13) << "R01" << QVariant(3) << false;
    }
    void pairs()
    {
        QFETCH(QString, gridCode);
        QFETCH(QVariant, gridCompany);
        QFETCH(QString, storedCode);
        QFETCH(QVariant, storedCompany);
        QFETCH(bool, marked);
        // Reports' grids: (mark, code, company, name).
        const RowArray grid = rows({{QString(), gridCode, gridCompany, QStringLiteral("Nombre")}});
        const RowArray stored = rows({{storedCode, storedCompany}});
        // Columns 2 and 3 name where the grid holds code and company; each stored row gives code,
        // then company.
        QCOMPARE(marks(ProfileMarks::markPairs(grid, 2, 3, stored)), QList<bool>{marked});
    }

    // The functions grid shows exactly the stored functions: held rows marked, every other one cleared.
    void codes_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QList<bool>>("expected");
        // Rows A and C start marked; the results show that markCodes also clears marks not held,
        // so holding nothing leaves every row false.
        QTest::newRow("none held") << "" << QList<bool>{false, false, false};
        QTest::newRow("padded code") << "B   " << QList<bool>{false, true, false};
        QTest::newRow("case") << "c" << QList<bool>{false, false, true};
        QTest::newRow("trailing tab") << "B\t" << QList<bool>{false, false, false};
        QTest::newRow("leading blank") << " B" << QList<bool>{false, false, false};
    }
    void codes()
    {
        QFETCH(QString, held);
        QFETCH(QList<bool>, expected);
        const RowArray grid = rows({{M, QStringLiteral("A"), QStringLiteral("Altas")},
                                    {QString(), QStringLiteral("B"), QStringLiteral("Bajas")},
                                    {M, QStringLiteral("C"), QStringLiteral("Cambios")}});
        QSet<QString> keys;
        // An empty held string adds no key, leaving the set empty.
        if (!held.isEmpty())
            keys.insert(ServerName::key(held));
        QCOMPARE(marks(ProfileMarks::markCodes(grid, 2, keys)), expected);
        // The row the options grid refers to is found by the same comparison.
        const int row = ProfileMarks::rowOfCode(grid, 2, held);
        QCOMPARE(row > 0, expected.contains(true));
        if (row > 0)
            QVERIFY(expected.at(row - 1));
    }

    // Companies and payroll types: held numbers are marked, marks already there stay.
    void numbers()
    {
        // Row 1 holds a blank-padded 1 and row 3 the text "x".
        const RowArray grid = rows({{QString(), QStringLiteral("        1"), QStringLiteral("Uno")},
                                    {M, 2, QStringLiteral("Dos")},
                                    {QString(), QStringLiteral("x"), QStringLiteral("Sin número")},
                                    {QString(), 4, QStringLiteral("Cuatro")}});
        // Held 1, 4 and 9 mark rows 1 and 4; row 2 keeps its mark although 2 is not held, row 3
        // stays unmarked, and 9 matches no row.
        const RowArray marked = ProfileMarks::markNumbers(grid, 2, {1, 4, 9});
        QCOMPARE(marks(marked), (QList<bool>{true, true, false, true}));
        QCOMPARE(marked.count(), grid.count());
        // Other columns are carried over, so row 3, column 3 still reads "Sin número".
        QCOMPARE(marked.at(3, 3).toString(), QStringLiteral("Sin número"));
    }

    // What a scope save writes into a stored set, and what the companies list prints.
    void markedNumbers_data()
    {
        QTest::addColumn<QList<QVariantList>>("grid");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("all");
        // markedNumbers joins the numbers of marked rows with commas, and allNumbers joins those
        // of every row; both trim blanks.
        QTest::newRow("none") << QList<QVariantList>{} << ""
                              << "";
        QTest::newRow("marked only, blanks dropped")
            << QList<QVariantList>{{M, QStringLiteral("  1")}, {QString(), 2}, {M, 7}} << "1,7"
            << "1,2,7";
        // The non-numeric "x" is left out of both strings.
        QTest::newRow("not a number left out") << QList<QVariantList>{{M, QStringLiteral("x")}, {M, 3}} << "3"
                                               << "3";
        // The ten-digit 1234567890 is written whole even though the picture "999999999" has only
        // nine digits.
        QTest::newRow("wider than the picture") << QList<QVariantList>{{M, 1234567890LL}} << "1234567890"
                                                << "1234567890";
    }
    void markedNumbers()
    {
        QFETCH(QList<QVariantList>, grid);
        QFETCH(QString, marked);
        QFETCH(QString, all);
        QCOMPARE(ProfileMarks::markedNumbers(rows(grid), 2, QStringLiteral("999999999")), marked);
        QCOMPARE(ProfileMarks::allNumbers(rows(grid), 2), all);
    }

    // "Marcar todas" marks the rows shown and leaves the hidden ones as they were.
    void withMarks()
    {
        // Rows 2 and 4 start marked.
        const RowArray grid = rows({{QString(), 1}, {M, 2}, {QString(), 3}, {M, 4}});
        // Marking rows 1 and 3 leaves rows 2 and 4 marked as before, so all four are marked;
        // clearing only row 2 leaves row 4 marked.
        QCOMPARE(marks(ProfileMarks::withMarks(grid, {1, 3}, true)), (QList<bool>{true, true, true, true}));
        QCOMPARE(marks(ProfileMarks::withMarks(grid, {2}, false)), (QList<bool>{false, false, false, true}));
        // Rows 0 and 5 lie outside the four rows and change nothing.
        QCOMPARE(marks(ProfileMarks::withMarks(grid, {0, 5}, true)), marks(grid));
        QVERIFY(ProfileMarks::anyMarked(grid));
        // Clearing rows 2 and 4, the only marked ones, leaves no row marked.
        QVERIFY(!ProfileMarks::anyMarked(ProfileMarks::withMarks(grid, {2, 4}, false)));
    }

    void unmarkedPutsTheMarkInFront()
    {
        const RowArray loaded = rows({{1, QStringLiteral("Uno")}, {2, QStringLiteral("Dos")}});
        // An empty mark column is put in front, shifting each loaded column one place right, so
        // row 2 reads mark, 2, "Dos".
        const RowArray grid = ProfileMarks::unmarked(loaded);
        QCOMPARE(grid.at(2, 2).toInt(), 2);
        QCOMPARE(grid.at(2, 3).toString(), QStringLiteral("Dos"));
        QCOMPARE(marks(grid), (QList<bool>{false, false}));
    }
};

QTEST_GUILESS_MAIN(TestProfileMarks)
#include "tst_profilemarks.moc"
