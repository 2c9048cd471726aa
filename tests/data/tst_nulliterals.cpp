/*
 * Checks NulLiterals::asBinaryConstants, which turns a quoted text holding U+0000 into a binary
 * constant and reports failure when U+0000 cannot be placed in a text. Each data row pairs a
 * statement with the expected result, or with "-" when the call must give nothing back.
 */
#include "data/NulLiterals.h"

#include <QTest>

// U+0000 inside a quoted text becomes the binary constant of that text; everything else, and every
// statement without U+0000, is left exactly as it was.
class TestNulLiterals : public QObject
{
    Q_OBJECT

    static QString nul(const char* text)
    {
        // Writes U+0000 as '~' so the rows stay readable; as a result no row can hold a real '~'.
        return QString::fromUtf8(text).replace(QLatin1Char('~'), QChar(0));
    }

private slots:
    void rewrites_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("sent"); // "-" when it cannot be sent
        QTest::newRow("no U+0000: untouched")
            << nul("exec p 'a', N'b', [c'], \"d'\" -- e'") << nul("exec p 'a', N'b', [c'], \"d'\" -- e'");
        QTest::newRow("in a text") << nul("exec p 'BJORN','Tz~pm|,9','US'")
                                   << nul("exec p 'BJORN',0x547A00706D7C2C39,'US'");
        // 'é' is one code page byte, E9, and the doubled quote is one 27, so 'é''~' becomes
        // 0xE92700.
        QTest::newRow("code page bytes, doubled quote") << nul("select 'é''~'") << nul("select 0xE92700");
        // N texts are encoded as UTF-16 little-endian, two bytes per character: 'a' plus U+0000
        // gives 61 00 00 00.
        QTest::newRow("national text as UTF-16")
            << nul("select N'€~', n'a~'") << nul("select 0xAC200000, 0x61000000");
        QTest::newRow("a name ending in N is no prefix")
            << nul("select ColN'a~'") << nul("select ColN0x6100");
        QTest::newRow("only the text that holds it")
            << nul("exec p 'x', '~', 'y'") << nul("exec p 'x', 0x00, 'y'");
        QTest::newRow("quotes in comments and names are not texts")
            << nul("/* ' /* ' */ ' */ select [a'']]b], \"c'\" -- '\n, 'z~'")
            << nul("/* ' /* ' */ ' */ select [a'']]b], \"c'\" -- '\n, 0x7A00");
        // Each of the last three rows has no closed text around U+0000, so the call must fail.
        QTest::newRow("outside any text") << nul("select 1~") << QStringLiteral("-");
        QTest::newRow("in a comment") << nul("select 1 -- ~") << QStringLiteral("-");
        QTest::newRow("in an unclosed text") << nul("select 'a~") << QStringLiteral("-");
    }
    void rewrites()
    {
        QFETCH(QString, statement);
        QFETCH(QString, sent);
        const auto got = NulLiterals::asBinaryConstants(statement);
        // The "-" marker stands for an empty result.
        if (sent == QLatin1String("-")) {
            QVERIFY(!got);
            return;
        }
        QVERIFY(got);
        QCOMPARE(*got, sent);
    }
};

QTEST_GUILESS_MAIN(TestNulLiterals)
#include "tst_nulliterals.moc"
