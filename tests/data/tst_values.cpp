/*
 * Checks the core value helpers against fixed answers: SQL quoting, numbers shown in a picture of
 * nines, yyyymmdd and hh:mm:ss texts, and Windows-1252 decoding and encoding over every byte. Each
 * data-driven check has a _data slot that adds rows, which the matching slot fetches by column
 * name.
 */
#include "core/Cp1252.h"
#include "core/Values.h"

#include <QTest>

class TestValues : public QObject
{
    Q_OBJECT

private slots:
    void quoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "ADMINISTRADOR"
                               << "'ADMINISTRADOR'";
        QTest::newRow("embedded quote") << "O'Hara"
                                        << "'O''Hara'";
        // Each quote is doubled and the whole is wrapped in quotes, so two quotes become six
        // characters.
        QTest::newRow("only quotes") << "''"
                                     << "''''''";
        QTest::newRow("empty") << ""
                               << "''";
        QTest::newRow("blanks kept") << " a "
                                     << "' a '";
    }
    void quoting()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(Sql::quote(text), quoted);
    }

    void pictures_data()
    {
        QTest::addColumn<qlonglong>("number");
        QTest::addColumn<QString>("nines");
        QTest::addColumn<QString>("shown");
        // The width is the count of nines and the number is right-aligned in it; for example, 42
        // in five nines shows three blanks and then 42.
        QTest::newRow("nine") << 6LL << "999999999"
                              << "        6";
        QTest::newRow("eight") << 12345678LL << "99999999"
                               << "12345678";
        QTest::newRow("six") << 0LL << "999999"
                             << "     0";
        QTest::newRow("five") << 42LL << "99999"
                              << "   42";
        QTest::newRow("four") << 7LL << "9999"
                              << "   7";
        // A number wider than the picture is shown whole, not cut to four digits.
        QTest::newRow("too wide") << 100000LL << "9999"
                                  << "100000";
        QTest::newRow("negative") << -5LL << "9999"
                                  << "  -5";
    }
    void pictures()
    {
        QFETCH(qlonglong, number);
        QFETCH(QString, nines);
        QFETCH(QString, shown);
        QCOMPARE(Values::picture(number, nines), shown);
    }

    void datesAndTimes()
    {
        QCOMPARE(Values::dateYmd(QDate(2026, 3, 9)), QStringLiteral("20260309"));
        // An invalid date gives eight blanks, the width of a yyyymmdd text.
        QCOMPARE(Values::dateYmd(QDate()), QStringLiteral("        "));
        // 2026 is not a leap year, so 29 February is rejected and a null QDate returned; below,
        // the blanks around 20240229 are ignored.
        QCOMPARE(Values::fromYmd(QStringLiteral("20260229")), QDate());
        QCOMPARE(Values::fromYmd(QStringLiteral(" 20240229 ")), QDate(2024, 2, 29));
        QCOMPARE(Values::timeHms(QTime(7, 5, 3)), QStringLiteral("07:05:03"));
    }

    void windows1252IsABijectionOnBytes()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = Cp1252::decode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        // 0x81 has no Windows-1252 character yet decodes to U+0081, so all 256 bytes map to
        // distinct characters and encode back to the same bytes.
        QCOMPARE(text.at(0x81), QChar(0x0081));
        bool ok = false;
        QCOMPARE(Cp1252::encode(text, &ok), all);
        QVERIFY(ok);
        // A character outside the code page becomes '?' and clears ok.
        QCOMPARE(Cp1252::encode(QStringLiteral("a\u4E2Db"), &ok), QByteArray("a?b"));
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
