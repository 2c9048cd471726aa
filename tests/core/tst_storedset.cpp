/*
 * Checks StoredSet::parse, which turns a stored set text into a list of 64-bit integers in the
 * order the text has them. Braces and blanks are optional. Empty members and anything that is not
 * a whole number are dropped one at a time. In the row with statement text, neither "1) or (1" nor
 * "1=1" is a number, so the list is empty.
 */
#include "core/StoredSet.h"

#include <QTest>

class TestStoredSet : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<qlonglong>>("members");
        using L = QList<qlonglong>;
        QTest::newRow("as written") << "{1,4,7}" << L{1, 4, 7};
        QTest::newRow("stored order kept") << "{7,1,4}" << L{7, 1, 4};
        QTest::newRow("blanks around") << "  { 1 , 4 ,7 }  " << L{1, 4, 7};
        QTest::newRow("empty set") << "{}" << L{};
        QTest::newRow("empty text") << "" << L{};
        QTest::newRow("no braces") << "3,5" << L{3, 5};
        QTest::newRow("empty members") << "{2,,3,}" << L{2, 3};
        QTest::newRow("not numbers dropped") << "{1,x,2.5,4}" << L{1, 4};
        QTest::newRow("statement text dropped") << "{1) or (1=1}" << L{};
        QTest::newRow("negative") << "{-5,6}" << L{-5, 6};
        QTest::newRow("beyond 32 bits") << "{9999999999}" << L{9999999999LL};
        QTest::newRow("one brace only") << "{8" << L{8};
    }
    void parse()
    {
        QFETCH(QString, stored);
        QFETCH(QList<qlonglong>, members);
        QCOMPARE(StoredSet::parse(stored), members);
    }
};

QTEST_APPLESS_MAIN(TestStoredSet)
#include "tst_storedset.moc"
