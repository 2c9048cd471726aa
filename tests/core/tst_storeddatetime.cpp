/*
 * Tests StoredDateTime, which reads and writes the date texts kept in the database. read() returns
 * a Reading with a date, a time and a hasTime flag. of() turns whatever QVariant a query hands
 * back into a QDateTime. dateText(), secondsText() and dateTimeText() write the three stored
 * forms, and the last test reads these back with read().
 */
#include "core/StoredDateTime.h"

#include <QTest>
#include <QVariant>

// The suite's stored date texts, read by the procedures, the log-in and the overview alike, and
// written back in the same forms.
class TestStoredDateTime : public QObject
{
    Q_OBJECT

private slots:
    void readsTheStoredForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("hasTime");
        // An invalid QDate marks the rows that must not read at all. Midnight is the time expected
        // whenever only the date part is read.
        const QDate day(2026, 3, 4);
        const QDate none;
        const QTime midnight(0, 0);
        QTest::newRow("date") << "2026-03-04" << day << midnight << false;
        QTest::newRow("seconds") << "2026-03-04 05:06:07" << day << QTime(5, 6, 7) << true;
        QTest::newRow("milliseconds") << "2026-03-04 05:06:07.089" << day << QTime(5, 6, 7, 89) << true;
        QTest::newRow("leading blanks") << "  2026-03-04 05:06:07" << day << QTime(5, 6, 7) << true;
        QTest::newRow("leading tab") << "\t2026-03-04" << day << midnight << false;
        QTest::newRow("trailing blanks") << "2026-03-04 05:06:07   " << day << QTime(5, 6, 7) << true;
        // Extra digits after the milliseconds do not make the text unreadable; the reading keeps
        // 89 ms and hasTime.
        QTest::newRow("more digits than milliseconds")
            << "2026-03-04 05:06:07.089123" << day << QTime(5, 6, 7, 89) << true;
        // A fraction shorter than three digits is not taken as tenths: the time stays whole
        // seconds. hasTime is still set.
        QTest::newRow("fewer digits than milliseconds")
            << "2026-03-04 05:06:07.5" << day << QTime(5, 6, 7) << true;
        // When whatever follows the date does not fit the time form, the date alone is kept and
        // hasTime is false, rather than the whole text being refused. So trailing letters, a 'T',
        // an hour of 25 or of one digit, or missing seconds all give just the day.
        QTest::newRow("text after the date") << "2026-03-04xyz" << day << midnight << false;
        QTest::newRow("an hour too many: the date") << "2026-03-04 25:06:07" << day << midnight << false;
        QTest::newRow("no seconds: the date") << "2026-03-04 05:06" << day << midnight << false;
        QTest::newRow("T: the date") << "2026-03-04T05:06:07" << day << midnight << false;
        QTest::newRow("hour of one digit: the date") << "2026-03-04 5:06:07" << day << midnight << false;
        // The year must have four digits, so a year below 1000 is written with a leading zero.
        QTest::newRow("year of three digits") << "0999-01-02" << QDate(999, 1, 2) << midnight << false;
        // These rows give no date at all: a day that does not exist, a digit or separator missing,
        // other separators, a sign, or an empty or shortened text.
        QTest::newRow("no such day") << "2026-02-30" << none << QTime() << false;
        QTest::newRow("month of one digit") << "2026-3-04" << none << QTime() << false;
        QTest::newRow("no separators") << "20260304" << none << QTime() << false;
        QTest::newRow("no lock time") << "19000101" << none << QTime() << false;
        QTest::newRow("slashes") << "2026/03/04" << none << QTime() << false;
        QTest::newRow("sign") << "+2026-03-04" << none << QTime() << false;
        QTest::newRow("empty") << "" << none << QTime() << false;
        QTest::newRow("cut short") << "2026-03-0" << none << QTime() << false;
    }

    void readsTheStoredForms()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(bool, hasTime);
        const StoredDateTime::Reading r = StoredDateTime::read(text);
        QCOMPARE(r.isValid(), date.isValid());
        QCOMPARE(r.date, date);
        // For an unreadable Reading only its validity and its invalid date are checked; its time
        // and flag are not.
        if (!r.isValid())
            return;
        QCOMPARE(r.time, time);
        QCOMPARE(r.hasTime, hasTime);
        // toDateTime() joins date and time, so a date-only reading becomes that day at midnight.
        QCOMPARE(r.toDateTime(), QDateTime(date, time));
    }

    void readsWhatTheDatabaseHandsBack_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
        QTest::newRow("date-time") << QVariant(when) << when;
        // A QDate handed back by the driver becomes the start of that day.
        QTest::newRow("date") << QVariant(QDate(2026, 3, 4)) << QDate(2026, 3, 4).startOfDay();
        QTest::newRow("stored text") << QVariant(QStringLiteral("2026-03-04 05:06:07.089")) << when;
        // ISO text with a 'T' reads only as its date, because read() keeps the date and drops the
        // rest. The expected value is therefore the start of the day, not the moment written.
        QTest::newRow("date-time as text")
            << QVariant(when.toString(Qt::ISODateWithMs)) << QDate(2026, 3, 4).startOfDay();
        // A null variant, a null QString and an integer all give an invalid QDateTime. An integer
        // in compact date form is not read as a date.
        QTest::newRow("null") << QVariant() << QDateTime();
        QTest::newRow("null text") << QVariant(QMetaType::fromType<QString>()) << QDateTime();
        QTest::newRow("number") << QVariant(20260304) << QDateTime();
    }

    void readsWhatTheDatabaseHandsBack()
    {
        QFETCH(QVariant, value);
        QFETCH(QDateTime, expected);
        QCOMPARE(StoredDateTime::of(value), expected);
    }

    void writesTheStoredForms_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("full");
        // Each row holds one moment and its three written forms: the date, the date to the second,
        // and the date to the millisecond.
        QTest::newRow("afternoon") << QDateTime(QDate(2026, 3, 4), QTime(17, 6, 7, 89)) << "2026-03-04"
                                   << "2026-03-04 17:06:07"
                                   << "2026-03-04 17:06:07.089";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 31), QTime(0, 0)) << "2026-12-31"
                                  << "2026-12-31 00:00:00"
                                  << "2026-12-31 00:00:00.000";
        // Every field is zero-padded: year to four digits, milliseconds to three. Here 6 ms is
        // written as ".006".
        QTest::newRow("year of three digits")
            << QDateTime(QDate(999, 1, 2), QTime(3, 4, 5, 6)) << "0999-01-02"
            << "0999-01-02 03:04:05"
            << "0999-01-02 03:04:05.006";
        // An invalid QDateTime writes an empty text in all three forms.
        QTest::newRow("invalid") << QDateTime() << ""
                                 << ""
                                 << "";
    }

    // What is written reads back as it was.
    void writesTheStoredForms()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, date);
        QFETCH(QString, seconds);
        QFETCH(QString, full);
        QCOMPARE(StoredDateTime::dateText(when.date()), date);
        QCOMPARE(StoredDateTime::secondsText(when), seconds);
        QCOMPARE(StoredDateTime::dateTimeText(when), full);
        // The round trip is checked only for valid moments. The full form keeps milliseconds, so
        // reading it back must give exactly the QDateTime written.
        if (when.isValid()) {
            QCOMPARE(StoredDateTime::read(full).toDateTime(), when);
            QCOMPARE(StoredDateTime::read(date).date, when.date());
        }
    }
};

QTEST_GUILESS_MAIN(TestStoredDateTime)
#include "tst_storeddatetime.moc"
