/*
 * Checks DisplayText's texts for people: dates, date-times and times read day first without
 * milliseconds, and invalid values give empty text. It also checks that isNumber accepts only
 * numeric QVariant types, never values that merely convert to a number. Both tests are
 * data-driven, with one row per case and the expected result beside it.
 */
#include "core/DisplayText.h"

#include <QDateTime>
#include <QTest>
#include <QVariant>

// What a person reads for a value, wherever it is shown: the grid, the preview, the PDF, the overview.
class TestDisplayText : public QObject
{
    Q_OBJECT

private slots:
    void momentsReadDayFirst_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // All moments share the fourth of March, so a swap of day and month would show as 03/04.
        const QDate day(2026, 3, 4);
        QTest::newRow("date") << QVariant(day) << "04/03/2026";
        QTest::newRow("invalid date") << QVariant(QDate()) << "";
        QTest::newRow("date-time") << QVariant(QDateTime(day, QTime(17, 6, 7))) << "04/03/2026 17:06:07";
        QTest::newRow("milliseconds are not shown")
            << QVariant(QDateTime(day, QTime(5, 6, 7, 89))) << "04/03/2026 05:06:07";
        // A date-time exactly at midnight drops its time, but one second later the time shows
        // again, so only an all-zero time is dropped.
        QTest::newRow("midnight is the date alone") << QVariant(QDateTime(day, QTime(0, 0))) << "04/03/2026";
        QTest::newRow("a second past midnight")
            << QVariant(QDateTime(day, QTime(0, 0, 1))) << "04/03/2026 00:00:01";
        QTest::newRow("invalid date-time") << QVariant(QDateTime()) << "";
        QTest::newRow("time") << QVariant(QTime(17, 6, 7, 89)) << "17:06:07";
        // The year is padded to four digits.
        QTest::newRow("year of three digits") << QVariant(QDate(999, 12, 31)) << "31/12/0999";
    }

    void momentsReadDayFirst()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QString shown;
        // Each value goes to the formatter for its type; the default arm serves the time row.
        switch (value.typeId()) {
        case QMetaType::QDate:
            shown = DisplayText::date(value.toDate());
            break;
        case QMetaType::QDateTime:
            shown = DisplayText::dateTime(value.toDateTime());
            break;
        default:
            shown = DisplayText::time(value.toTime());
        }
        QCOMPARE(shown, expected);
        // The patterns a caller formats with itself say the same.
        if (value.typeId() == QMetaType::QDate && value.toDate().isValid())
            QCOMPARE(value.toDate().toString(DisplayText::datePattern()), expected);
    }

    void quantitiesAreNumbersOnly_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("number");
        QTest::newRow("int") << QVariant(7) << true;
        QTest::newRow("unsigned") << QVariant(7u) << true;
        QTest::newRow("long long") << QVariant(qlonglong(-7)) << true;
        QTest::newRow("unsigned long long") << QVariant(qulonglong(7)) << true;
        QTest::newRow("double") << QVariant(2.5) << true;
        QTest::newRow("float") << QVariant(2.5f) << true;
        // A boolean and a text of digits both convert to numbers, yet neither counts: only the
        // stored type decides.
        QTest::newRow("boolean") << QVariant(true) << false;
        QTest::newRow("text of digits") << QVariant(QStringLiteral("12")) << false;
        QTest::newRow("date") << QVariant(QDate(2026, 3, 4)) << false;
        QTest::newRow("null") << QVariant() << false;
    }

    void quantitiesAreNumbersOnly()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, number);
        QCOMPARE(DisplayText::isNumber(value), number);
    }
};

QTEST_GUILESS_MAIN(TestDisplayText)
#include "tst_displaytext.moc"
