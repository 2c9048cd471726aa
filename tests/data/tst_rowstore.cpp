#include "core/RowArray.h"
#include "core/RowStore.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

// The compact rows give back every value exactly as it was put in: same type, same value, same
// null-ness, wherever in a column it lands.
class TestRowStore : public QObject
{
    Q_OBJECT

    // Same type and value; for texts also null-ness, for doubles the same bits (NaN, -0.0), for
    // date-times the same zone.
    static void requireSame(const QVariant& got, const QVariant& want)
    {
        QCOMPARE(got.isValid(), want.isValid());
        QCOMPARE(got.typeId(), want.typeId());
        QCOMPARE(got.isNull(), want.isNull());
        switch (want.typeId()) {
        case QMetaType::Double: {
            const double a = got.toDouble(), b = want.toDouble();
            QVERIFY(std::memcmp(&a, &b, sizeof a) == 0);
            return;
        }
        case QMetaType::QString:
            QCOMPARE(got.toString().isNull(), want.toString().isNull());
            QCOMPARE(got.toString(), want.toString());
            return;
        case QMetaType::QDateTime:
            QCOMPARE(got.toDateTime().timeSpec(), want.toDateTime().timeSpec());
            QCOMPARE(got.toDateTime().date(), want.toDateTime().date());
            QCOMPARE(got.toDateTime().time(), want.toDateTime().time());
            QCOMPARE(got.toDateTime().isValid(), want.toDateTime().isValid());
            return;
        default:
            QCOMPARE(got, want);
        }
    }

private slots:
    void valuesComeBackExactly_data()
    {
        QTest::addColumn<QVariant>("value");
        const QString longText = QString(70000, QChar(u'x')) + QChar(0x81) + QChar(0xFF);
        QTest::newRow("null") << QVariant();
        QTest::newRow("int") << QVariant(int(-7));
        QTest::newRow("int lowest") << QVariant(std::numeric_limits<int>::min());
        QTest::newRow("whole zero") << QVariant(qlonglong(0));
        QTest::newRow("whole 2^40") << QVariant(qlonglong(1) << 40);
        QTest::newRow("whole largest") << QVariant(std::numeric_limits<qlonglong>::max());
        QTest::newRow("whole lowest") << QVariant(std::numeric_limits<qlonglong>::min());
        QTest::newRow("decimal") << QVariant(1234.56);
        QTest::newRow("decimal 0.1") << QVariant(0.1);
        QTest::newRow("negative zero") << QVariant(-0.0);
        QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("huge decimal") << QVariant(1e300);
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("date") << QVariant(QDate(2025, 3, 14));
        QTest::newRow("date year 1") << QVariant(QDate(1, 1, 1));
        QTest::newRow("date before the era") << QVariant(QDate(-4713, 1, 1));
        QTest::newRow("invalid date") << QVariant(QDate());
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2025, 3, 14), QTime(10, 15, 30, 123)));
        QTest::newRow("date-time midnight") << QVariant(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        QTest::newRow("date-time last ms")
            << QVariant(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
        QTest::newRow("date-time UTC") << QVariant(QDateTime(QDate(2025, 3, 14), QTime(10, 0), Qt::UTC));
        QTest::newRow("invalid date-time") << QVariant(QDateTime());
        QTest::newRow("time") << QVariant(QTime(23, 59, 58, 7));
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("0x81 and 0xFF") << QVariant(QString(QChar(0x81)) + QStringLiteral("a") + QChar(0xFF));
        QTest::newRow("Spanish") << QVariant(QStringLiteral("Muñoz Álvarez, José"));
        QTest::newRow("beyond Latin-1") << QVariant(QStringLiteral("€ 12 – “ok”"));
        QTest::newRow("odd start beyond Latin-1") << QVariant(QStringLiteral("€"));
        QTest::newRow("NUL inside") << QVariant(QString(QChar(0)) + QStringLiteral("a"));
        QTest::newRow("lone surrogate") << QVariant(QString(QChar(0xD800)));
        QTest::newRow("long text") << QVariant(longText);
        QTest::newRow("blanks") << QVariant(QStringLiteral("   "));
        QTest::newRow("bytes") << QVariant(QByteArray("\0\x81\xff", 3));
        QTest::newRow("unsigned") << QVariant(quint64(1) << 63);
    }

    void valuesComeBackExactly()
    {
        QFETCH(QVariant, value);
        // The value first in a column, after texts and numbers of its own column, and in a row of
        // its own; then again after the column had to hold 8-byte numbers.
        const QList<QVariantList> want{{value, QStringLiteral("a")},
                                       {QStringLiteral("€uro"), value, qlonglong(5)},
                                       {qlonglong(3), QStringLiteral("Ñ"), value},
                                       {value},
                                       {qlonglong(1) << 50, 2.5, QVariant()},
                                       {value, value, value},
                                       {QStringLiteral("a"), QStringLiteral("€uro"), QStringLiteral("Ñ")}};
        const auto fill = [&](RowStore& store) {
            for (const QVariantList& row : want)
                store.append(row);
        };
        const auto check = [&](const RowStore& store) {
            QCOMPARE(store.size(), want.size());
            for (int r = 0; r < want.size(); ++r) {
                QCOMPARE(store.rowWidth(r), want[r].size());
                const QVariantList got = store.row(r);
                QCOMPARE(got.size(), want[r].size());
                for (int c = 0; c < want[r].size(); ++c) {
                    requireSame(got[c], want[r][c]);
                    requireSame(store.cell(r, c), want[r][c]);
                    if (want[r][c].typeId() == QMetaType::QString && !want[r][c].toString().isNull())
                        QCOMPARE(store.text(r, c).toString(), want[r][c].toString());
                    else
                        QVERIFY(store.text(r, c).isNull());
                }
            }
            // The list form gives back the same.
            const QList<QVariantList> list = store.toList();
            QCOMPARE(list.size(), want.size());
            for (int r = 0; r < want.size(); ++r)
                for (int c = 0; c < want[r].size(); ++c)
                    requireSame(list[r][c], want[r][c]);
        };
        RowStore store;
        fill(store);
        check(store);
        // Emptied while a copy shares the rows: the copy keeps them; filled again, the same.
        const RowStore copy = store;
        store.clearKeepingRoom();
        QCOMPARE(store.size(), 0);
        check(copy);
        fill(store);
        check(store);
        // Emptied in place, its room kept: no trace of the rows before.
        store.clearKeepingRoom();
        QCOMPARE(store.size(), 0);
        store.append({QStringLiteral("otra"), qlonglong(1) << 60});
        store.clearKeepingRoom();
        fill(store);
        check(store);
        // Repeated texts not shared (a printed batch): the same values.
        RowStore batch;
        batch.setRepeatsShared(false);
        fill(batch);
        check(batch);
        batch.clear();
        fill(batch);
        check(batch);
    }

    // Rows of different widths keep their own width; cells past a row's end read as null.
    void raggedRows()
    {
        const QList<QVariantList> rows{{1, 2, 3}, {}, {QStringLiteral("x")}, {QVariant(), QVariant()}};
        const RowStore store(rows);
        QCOMPARE(store.toList(), rows);
        QCOMPARE(store.width(), 3);
        QCOMPARE(store.rowWidth(1), 0);
        QCOMPARE(store.rowWidth(3), 2); // trailing nulls are cells, not the row's end
        QVERIFY(!store.cell(2, 1).isValid());
        QVERIFY(!store.cell(9, 0).isValid());
        QVERIFY(!store.cell(0, -1).isValid());
        const RowArray array(rows);
        QCOMPARE(array.count(), 4);
        QCOMPARE(array.columnCount(), 3);
        QCOMPARE(array.at(1, 3), QVariant(3));
        QVERIFY(array.at(2, 1).isNull());
        QVERIFY(array.at(0, 1).isNull());
        QCOMPARE(array.row(3), QVariantList{QStringLiteral("x")});
    }

    // Each change gives what the same change to a list of lists gives, and leaves copies alone.
    void changesMatchTheListForm()
    {
        // "luis" twice: held once, and changing one cell leaves the other.
        QList<QVariantList> list{
            {QStringLiteral("2025-03-14 10:00:00"), qlonglong(1), QStringLiteral("luis")},
            {QVariant(), qlonglong(2), QStringLiteral("luis")},
            {QStringLiteral("2024-01-02 00:00:00"), qlonglong(3)}};
        RowStore store(list);
        const RowStore before = store;

        store.setCell(1, 2, QStringLiteral("€ luis"));
        list[1][2] = QStringLiteral("€ luis");
        store.setCell(2, 4, qlonglong(1) << 40); // past the row's end: the gap becomes nulls
        list[2] << QVariant() << QVariant() << (qlonglong(1) << 40);
        QCOMPARE(store.toList(), list);

        const auto toDate = [](const QVariant& v) {
            return v.isNull() ? v : QVariant(QDate::fromString(v.toString().left(10), Qt::ISODate));
        };
        store.mapColumn(0, toDate);
        for (QVariantList& r : list)
            r[0] = toDate(r[0]);
        QCOMPARE(store.toList(), list);
        QCOMPARE(store.cell(0, 0).typeId(), QMetaType::QDate);

        const auto grow = [](QVariantList& r) { r.append(r.value(1).toLongLong() * 10); };
        store.transformRows(grow);
        for (QVariantList& r : list)
            grow(r);
        QCOMPARE(store.toList(), list);

        const auto even = [](const QVariantList& r) { return r.value(1).toLongLong() % 2 == 0; };
        QCOMPARE(store.removeIf(even), list.removeIf(even));
        QCOMPARE(store.toList(), list);

        QCOMPARE(before.size(), 3);
        QCOMPARE(before.cell(1, 2), QVariant(QStringLiteral("luis")));
        QCOMPARE(before.cell(0, 0).typeId(), QMetaType::QString);
    }

    // A column turned into dates with the quick way for date-times (the day read from the number) ends
    // as the value-by-value way ends: days before the epoch and before year 1, the last millisecond of a
    // day, and cells the quick way does not take (a date, a text, a date-time in UTC, a null).
    void quickDatesMatchTheValueByValueWay()
    {
        const auto toDate = [](const QVariant& v) {
            if (v.isNull() || v.typeId() == QMetaType::QDate)
                return v;
            const QDateTime dt = v.typeId() == QMetaType::QDateTime
                                     ? v.toDateTime()
                                     : QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
            return dt.isValid() ? QVariant(dt.date()) : QVariant();
        };
        const auto dayOf = [](qint64 dayAndMs) {
            constexpr qint64 msPerDay = 86400000;
            return dayAndMs / msPerDay - (dayAndMs % msPerDay < 0 ? 1 : 0);
        };
        const QVariantList cells{QDateTime(QDate(2026, 3, 8), QTime(12, 0)),
                                 QDateTime(QDate(1899, 12, 31), QTime(23, 59, 59, 999)),
                                 QDateTime(QDate(-4800, 1, 1), QTime(0, 0)),
                                 QDateTime(QDate(2024, 2, 29), QTime(0, 0)),
                                 QDate(2025, 1, 2),
                                 QStringLiteral("2025-01-03"),
                                 QDateTime(QDate(2025, 1, 4), QTime(23, 0), Qt::UTC),
                                 QVariant()};
        QList<QVariantList> list;
        for (const QVariant& v : cells)
            list.append({v, QStringLiteral("x")});
        RowStore store(list);
        store.mapColumn(0, toDate, RowStore::Kind::DateTime, RowStore::Kind::Date, dayOf);
        for (QVariantList& r : list)
            r[0] = toDate(r[0]);
        QCOMPARE(store.toList(), list);
        QCOMPARE(store.kind(0, 0), RowStore::Kind::Date);
    }

    // The quick way gives a date-time the day it was stored on also at a local hour the clock skips
    // (New York, 9 March 2025, 02:30), where a local date-time made of it is invalid and the value-by-value
    // way left the date empty; dates stay; texts and nulls are what the map makes of them.
    void quickDatesKeepTheDayOfASkippedHour()
    {
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        tzset();
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", zone);
            tzset();
        });
        const QDate skipped(2025, 3, 9), last(2026, 12, 13), kept(2026, 1, 2);
        RowStore store;
        store.addDateTime(skipped.toJulianDay(), (2 * 3600 + 30 * 60) * 1000);
        store.endRow();
        store.addDateTime(last.toJulianDay(), 86400000 - 1);
        store.endRow();
        store.addDate(kept.toJulianDay());
        store.endRow();
        store.addValue(QStringLiteral("20260105"));
        store.endRow();
        store.addValue(QVariant());
        store.endRow();
        const auto dayOf = [](qint64 dayAndMs) {
            constexpr qint64 msPerDay = 86400000;
            return dayAndMs / msPerDay - (dayAndMs % msPerDay < 0 ? 1 : 0);
        };
        store.mapColumn(
            0,
            [](const QVariant& v) {
                if (v.isNull() || v.typeId() == QMetaType::QDate)
                    return v;
                return QVariant(QDate::fromString(v.toString(), QStringLiteral("yyyyMMdd")));
            },
            RowStore::Kind::DateTime, RowStore::Kind::Date, dayOf);
        const QList<QVariant> expected{skipped, last, kept, QDate(2026, 1, 5), QVariant()};
        for (int r = 0; r < expected.size(); ++r) {
            QCOMPARE(store.cell(r, 0), expected[r]);
            QCOMPARE(store.cell(r, 0).typeId(), expected[r].typeId());
        }
    }

    // Many rows: the 4-byte numbers widen once a value needs 8 bytes, the earlier ones intact.
    void manyRowsWiden()
    {
        RowStore store;
        for (int i = 0; i < 5000; ++i)
            store.append(
                {qlonglong(i), QStringLiteral("fila %1").arg(i), QDate(2025, 1, 1).addDays(i % 365)});
        store.append({qlonglong(1) << 40, QStringLiteral("ñ"), QDate(2025, 1, 1)});
        for (int i = 0; i < 5000; i += 499) {
            QCOMPARE(store.cell(i, 0), QVariant(qlonglong(i)));
            QCOMPARE(store.cell(i, 1), QVariant(QStringLiteral("fila %1").arg(i)));
            QCOMPARE(store.cell(i, 2), QVariant(QDate(2025, 1, 1).addDays(i % 365)));
        }
        QCOMPARE(store.cell(5000, 0), QVariant(qlonglong(1) << 40));
        int seen = 0;
        for (const QVariantList& r : store)
            seen += r.size() == 3;
        QCOMPARE(seen, 5001);
    }

    // UTF-8 from the database reads back as QString::fromUtf8 gives it, whether repeats are shared
    // (kept rows) or not (a batch printed and dropped, where Latin-1 texts skip the QString): accents,
    // the edges of Latin-1, a high byte past the first eight, and bytes that are no Latin-1 text.
    void utf8ReadsBackAsQtDecodesIt_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<bool>("latin1");
        QTest::newRow("empty") << QByteArray("") << true;
        QTest::newRow("ascii") << QByteArray("CONTROL DE USUARIOS") << true;
        QTest::newRow("accents") << QByteArray("Configuraci\xc3\xb3n") << true;
        QTest::newRow("eñe") << QByteArray("\xc3\xb1\xc3\x91\x61nd\xc3\xba") << true; // ñÑandú
        QTest::newRow("first above ascii") << QByteArray("\xc2\x80") << true;
        QTest::newRow("last of latin-1") << QByteArray("\xc3\xbf") << true;
        QTest::newRow("high byte ninth") << QByteArray("abcdefgh\xc3\xa9") << true;
        QTest::newRow("nul inside") << QByteArray("a\0\xc3\xa9", 4) << true;
        QTest::newRow("euro") << QByteArray("\xe2\x82\xac uro") << false;
        QTest::newRow("latin extended") << QByteArray("\xc4\x81") << false;
        QTest::newRow("emoji") << QByteArray("\xf0\x9f\x98\x80") << false;
        QTest::newRow("cut at the end") << QByteArray("abc\xc3") << false;
        QTest::newRow("bad continuation") << QByteArray("\xc3\x28") << false;
        QTest::newRow("overlong nul") << QByteArray("\xc0\x80") << false;
        QTest::newRow("lone continuation") << QByteArray("\xa9") << false;
    }

    void utf8ReadsBackAsQtDecodesIt()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(bool, latin1);
        const QString want = QString::fromUtf8(utf8);
        for (const bool shared : {true, false}) {
            RowStore store;
            store.setRepeatsShared(shared);
            // Twice, so a shared repeat is read back too.
            for (int i = 0; i < 2; ++i) {
                store.beginRow();
                store.addUtf8(utf8.constData(), utf8.size());
                store.addInteger(i);
                store.endRow();
            }
            for (int r = 0; r < 2; ++r) {
                requireSame(store.cell(r, 0), QVariant(want));
                QCOMPARE(store.text(r, 0).toString(), want);
                QCOMPARE(store.cell(r, 1), QVariant(qlonglong(r)));
                if (latin1)
                    QCOMPARE(store.kind(r, 0), RowStore::Kind::Latin1);
            }
        }
    }

    // Date-times turned into dates where they are (a column of nothing else, with nulls the map keeps
    // null, short rows) give what the value-by-value way gives, go back to four bytes a number, and
    // leave a copy taken before alone; a null the map gives a value takes the value-by-value way.
    void quickDatesInPlaceMatchTheValueByValueWay_data()
    {
        QTest::addColumn<bool>("withNulls");
        QTest::addColumn<bool>("withShortRows");
        QTest::addColumn<bool>("nullBecomesADate");
        QTest::newRow("date-times only") << false << false << false;
        QTest::newRow("with nulls") << true << false << false;
        QTest::newRow("with short rows") << false << true << false;
        QTest::newRow("a null the map fills") << true << true << true;
    }

    void quickDatesInPlaceMatchTheValueByValueWay()
    {
        QFETCH(bool, withNulls);
        QFETCH(bool, withShortRows);
        QFETCH(bool, nullBecomesADate);
        const auto toDate = [nullBecomesADate](const QVariant& v) {
            if (v.isNull())
                return nullBecomesADate ? QVariant(QDate(1900, 1, 1)) : v;
            return QVariant(v.toDateTime().date());
        };
        const auto dayOf = [](qint64 dayAndMs) {
            constexpr qint64 msPerDay = 86400000;
            return dayAndMs / msPerDay - (dayAndMs % msPerDay < 0 ? 1 : 0);
        };
        QList<QVariantList> list;
        for (int i = 0; i < 1000; ++i) {
            if (withShortRows && i % 7 == 3) {
                list.append(QVariantList());
                continue;
            }
            const QVariant when = withNulls && i % 5 == 1
                                      ? QVariant()
                                      : QVariant(QDateTime(QDate(1899, 12, 30).addDays(i * 37 - 9000),
                                                           QTime::fromMSecsSinceStartOfDay(i * 86399)));
            list.append({when, QStringLiteral("fila %1").arg(i)});
        }
        RowStore store(list);
        const RowStore before = store;
        const qsizetype bytesBefore = store.bytes();
        store.mapColumn(0, toDate, RowStore::Kind::DateTime, RowStore::Kind::Date, dayOf);
        for (QVariantList& r : list)
            if (!r.isEmpty())
                r[0] = toDate(r[0]);
        QCOMPARE(store.size(), qsizetype(list.size()));
        for (qsizetype r = 0; r < store.size(); ++r) {
            QCOMPARE(store.rowWidth(r), int(list[r].size()));
            for (int c = 0; c < store.rowWidth(r); ++c)
                requireSame(store.cell(r, c), list[r][c]);
        }
        QVERIFY(store.bytes() < bytesBefore);
        QCOMPARE(before.cell(0, 0).typeId(), QMetaType::QDateTime);
        QCOMPARE(before.cell(2, 0).toDateTime(), QDateTime(QDate(1899, 12, 30).addDays(2 * 37 - 9000),
                                                           QTime::fromMSecsSinceStartOfDay(2 * 86399)));
    }

    // Batches appended one after another read back as the same rows put in one by one: texts of odd
    // and even lengths in Latin-1 and UTF-16 (an odd buffer must not shift the UTF-16 after it), kept
    // values, a batch that widens the numbers, batches wider and narrower than the rows before.
    void batchesAppendAsRows()
    {
        const QList<QList<QVariantList>> batches{
            {{qlonglong(1), QStringLiteral("abc"), QByteArray("raw")},
             {qlonglong(2), QStringLiteral("€uro")}},
            {{qlonglong(1) << 40, QStringLiteral("ñandú"), QStringLiteral("x"), QDate(2025, 3, 14)},
             {QVariant(), QStringLiteral("€"), QByteArray("dos")}},
            {},
            {{qlonglong(-3)}, {qlonglong(4), QStringLiteral("abc")}},
        };
        RowStore whole;
        RowStore one;
        for (const QList<QVariantList>& batch : batches) {
            RowStore b(batch);
            whole.appendRows(b);
            for (const QVariantList& r : batch)
                one.append(r);
        }
        QCOMPARE(whole.size(), one.size());
        QCOMPARE(whole.width(), one.width());
        for (qsizetype r = 0; r < one.size(); ++r) {
            QCOMPARE(whole.rowWidth(r), one.rowWidth(r));
            for (int c = 0; c < one.width(); ++c)
                requireSame(whole.cell(r, c), one.cell(r, c));
        }
        // The first batch is shared, not copied; a change to the sum leaves it alone.
        RowStore first(batches.first());
        RowStore sum;
        sum.appendRows(first);
        sum.appendRows(RowStore(batches.at(1)));
        QCOMPARE(first.size(), 2);
        QCOMPARE(sum.size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestRowStore)
#include "tst_rowstore.moc"
