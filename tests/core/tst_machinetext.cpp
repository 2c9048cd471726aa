/*
 * Checks MachineText, which turns a QVariant into text in a Spreadsheet form and an Iso form. It
 * also checks the byte writers appendDate and appendDateTime, which append to a std::string from a
 * Julian day and, for appendDateTime, milliseconds since midnight. The first test pins each value
 * type in both forms. The second sweeps years and times to show that the byte writers match text()
 * and leave the string untouched when they return false.
 */
#include "core/MachineText.h"

#include <QDateTime>
#include <QTest>
#include <QVariant>

using MachineText::Form;

// A value as text for another program: CSV and workbook texts in the spreadsheet form, the command
// line's listing in the ISO form.
class TestMachineText : public QObject
{
    Q_OBJECT

private slots:
    void eachFormWritesAsItsReaderWants_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("spreadsheet");
        QTest::addColumn<QString>("iso");
        const QDate day(2026, 3, 4);
        QTest::newRow("null") << QVariant() << ""
                              << "";
        QTest::newRow("date") << QVariant(day) << "2026-03-04"
                              << "2026-03-04";
        // The Spreadsheet form joins date and time with a space, the Iso form with a T.
        QTest::newRow("date-time") << QVariant(QDateTime(day, QTime(17, 6, 7))) << "2026-03-04 17:06:07"
                                   << "2026-03-04T17:06:07";
        // The Spreadsheet form drops milliseconds; the Iso form writes them as three digits when
        // the time has any.
        QTest::newRow("milliseconds") << QVariant(QDateTime(day, QTime(5, 6, 7, 89))) << "2026-03-04 05:06:07"
                                      << "2026-03-04T05:06:07.089";
        // Unlike the display text, midnight keeps 00:00:00 in both forms.
        QTest::newRow("midnight keeps its time")
            << QVariant(QDateTime(day, QTime(0, 0))) << "2026-03-04 00:00:00"
            << "2026-03-04T00:00:00";
        // Only the Iso form marks UTC, with a trailing Z.
        QTest::newRow("UTC") << QVariant(QDateTime(day, QTime(5, 6, 7), Qt::UTC)) << "2026-03-04 05:06:07"
                             << "2026-03-04T05:06:07Z";
        QTest::newRow("year of three digits") << QVariant(QDate(999, 1, 2)) << "0999-01-02"
                                              << "0999-01-02";
        // A bare time in the Iso form always carries milliseconds, .000 when there are none,
        // unlike an Iso date-time without them.
        QTest::newRow("time") << QVariant(QTime(5, 6, 7)) << "05:06:07"
                              << "05:06:07.000";
        QTest::newRow("time with milliseconds") << QVariant(QTime(5, 6, 7, 89)) << "05:06:07"
                                                << "05:06:07.089";
        QTest::newRow("decimal") << QVariant(2.25) << "2.25"
                                 << "2.25";
        // 0.1 + 0.2 is not exactly 0.3 in binary, yet both forms write 0.3.
        QTest::newRow("decimal, 15 digits") << QVariant(0.1 + 0.2) << "0.3"
                                            << "0.3";
        QTest::newRow("large decimal") << QVariant(1e20) << "1e+20"
                                       << "1e+20";
        // The float is widened to a double, so its binary value shows: cut to 15 significant
        // digits in the Spreadsheet form and written longer in the Iso form.
        QTest::newRow("float") << QVariant(0.1f) << "0.100000001490116"
                               << "0.10000000149011612";
        QTest::newRow("whole") << QVariant(qlonglong(-7)) << "-7"
                               << "-7";
        QTest::newRow("boolean") << QVariant(true) << "true"
                                 << "true";
        QTest::newRow("text") << QVariant(QStringLiteral("Peña\t1")) << "Peña\t1"
                              << "Peña\t1";
    }

    void eachFormWritesAsItsReaderWants()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, spreadsheet);
        QFETCH(QString, iso);
        QCOMPARE(MachineText::text(value, Form::Spreadsheet), spreadsheet);
        QCOMPARE(MachineText::text(value, Form::Iso), iso);
    }

    // The byte writers are the fast twin of text(): over every century and times with and without
    // milliseconds they write the same, and outside the years of four digits they leave it to text().
    void bytesAgreeWithText()
    {
        // Midnight, a single millisecond, a time without milliseconds and the last millisecond of
        // the day.
        const QList<QTime> times{QTime(0, 0), QTime(0, 0, 0, 1), QTime(9, 5, 3), QTime(23, 59, 59, 999)};
        // Stepping by 37 from year 1 covers years of one to four digits; month and day come from
        // the year, giving months 1 to 12 and days 1 to 28, each always valid.
        for (int year = 1; year <= 9999; year += 37) {
            const QDate day(year, 1 + year % 12, 1 + year % 28);
            std::string date;
            // appendDate takes no form and must match the Iso text.
            QVERIFY(MachineText::appendDate(date, day.toJulianDay()));
            QCOMPARE(QString::fromStdString(date), MachineText::text(day, Form::Iso));
            for (const QTime& t : times) {
                for (const Form form : {Form::Spreadsheet, Form::Iso}) {
                    // out starts as "x", so the comparison proves the writer appends rather than
                    // overwrites.
                    std::string out = "x";
                    QVERIFY(
                        MachineText::appendDateTime(out, day.toJulianDay(), t.msecsSinceStartOfDay(), form));
                    QCOMPARE(QString::fromStdString(out),
                             QLatin1Char('x') + MachineText::text(QDateTime(day, t), form));
                }
            }
        }
        // Years -1 and 10000 fall outside four digits: both writers return false and out stays
        // "x".
        for (const QDate& far : {QDate(-1, 12, 31), QDate(10000, 1, 1)}) {
            std::string out = "x";
            QVERIFY(!MachineText::appendDate(out, far.toJulianDay()));
            QVERIFY(!MachineText::appendDateTime(out, far.toJulianDay(), 0, Form::Iso));
            QCOMPARE(out, std::string("x"));
        }
        std::string out;
        // 86400000 ms is a full day, one past the day's last millisecond, so it is refused and
        // nothing is written.
        QVERIFY(!MachineText::appendDateTime(out, QDate(2026, 3, 4).toJulianDay(), 86400000, Form::Iso));
        QVERIFY(out.empty());
    }
};

QTEST_GUILESS_MAIN(TestMachineText)
#include "tst_machinetext.moc"
