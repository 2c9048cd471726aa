/*
 * Checks ServerName's rule for when two server names are the same, using a table of pairs. Each
 * pair is tested with same() in both orders and through key(), so the two functions have to agree
 * and same() has to be symmetric. A second table checks significantLength() twice: once on a
 * QString, counting characters, and once on its UTF-8 bytes. The byte count must equal the UTF-8
 * size of the same leading characters.
 */
#include "core/ServerName.h"

#include <QTest>

class TestServerName : public QObject
{
    Q_OBJECT

private slots:
    // The pairs the server holds equal and those it tells apart; only trailing spaces and case vanish.
    void same_data()
    {
        // Each row holds two names and whether they must count as one. The rows from the tab
        // onward show what still keeps names apart.
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << "NOMINA"
                               << "NOMINA" << true;
        QTest::newRow("case") << "NOMINA"
                              << "Nomina" << true;
        QTest::newRow("trailing blanks") << "NOMINA   "
                                         << "nomina" << true;
        QTest::newRow("blanks on both") << "A "
                                        << "a  " << true;
        // An empty name and a name made only of blanks are the same, because all the padding goes.
        QTest::newRow("empty and blanks") << ""
                                          << "   " << true;
        QTest::newRow("accented case") << "Ñandú"
                                       << "ÑANDÚ" << true;
        // Tab, newline and no-break space are not trimmed, even though Unicode treats them as
        // whitespace. Only the plain blank U+0020 is removed.
        QTest::newRow("trailing tab") << "NOMINA\t"
                                      << "NOMINA" << false;
        QTest::newRow("trailing newline") << "A\n"
                                          << "A" << false;
        QTest::newRow("trailing no-break space") << QStringLiteral("A\u00A0") << "A" << false;
        QTest::newRow("leading blank") << " NOMINA"
                                       << "NOMINA" << false;
        QTest::newRow("inner blank") << "A B"
                                     << "AB" << false;
        // Accents and ñ keep names apart, even though the case of accented letters does not (the
        // accented-case row above).
        QTest::newRow("accent") << "Nómina"
                                << "Nomina" << false;
        QTest::newRow("eñe") << "Año"
                             << "Ano" << false;
    }
    void same()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Asking in both orders catches a one-sided comparison. Comparing the keys ties key() to
        // same(), so anything keyed by key() groups exactly the names same() joins.
        QCOMPARE(ServerName::same(a, b), same);
        QCOMPARE(ServerName::same(b, a), same);
        QCOMPARE(ServerName::key(a) == ServerName::key(b), same);
    }

    // The collation counts over UTF-8 bytes: the same length as over the text, in bytes.
    void significantLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("characters");
        QTest::newRow("none") << "" << 0;
        QTest::newRow("only blanks") << "   " << 0;
        QTest::newRow("trailing blanks") << "ab  " << 2;
        QTest::newRow("leading blanks kept") << "  ab" << 4;
        // The tab stops the trim. In "ab\t " only the final blank goes, and three characters
        // remain.
        QTest::newRow("tab kept") << "ab\t " << 3;
        QTest::newRow("multibyte before blanks") << "añ  " << 2;
    }
    void significantLength()
    {
        QFETCH(QString, text);
        QFETCH(int, characters);
        QCOMPARE(ServerName::significantLength(text), qsizetype(characters));
        // Worked case: in "añ  " two characters are significant. Their UTF-8 form is three bytes
        // because ñ takes two, so the byte overload must return 3, not 2.
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(ServerName::significantLength(utf8.constData(), int(utf8.size())),
                 int(text.left(characters).toUtf8().size()));
    }
};

QTEST_APPLESS_MAIN(TestServerName)
#include "tst_servername.moc"
