#include "core/LoginCodes.h"

#include <QTest>

using namespace LoginCodes;

// The numbers on the wire are the suite's: SQL Server's procedures answer with them, so a renumbered
// code would misread every log-in. Every code travels as its number and comes back; a number no
// procedure answers with is no code at all.
class TestLoginCodes : public QObject
{
    Q_OBJECT

    template <typename Code> static void roundTrip(Code code, qlonglong number)
    {
        QCOMPARE(wire(code), number);
        QCOMPARE(fromWire<Code>(number), std::optional<Code>(code));
    }

private slots:
    void numbers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<qlonglong>("number");
        QTest::newRow("attempt wrong") << "attempt" << int(Attempt::Wrong) << 0LL;
        QTest::newRow("attempt right") << "attempt" << int(Attempt::Right) << 1LL;
        QTest::newRow("attempt deactivated") << "attempt" << int(Attempt::Deactivated) << 2LL;
        QTest::newRow("lock free") << "lock" << int(Lock::Free) << 1LL;
        QTest::newRow("lock locked now") << "lock" << int(Lock::LockedNow) << 5LL;
        QTest::newRow("lock still locked") << "lock" << int(Lock::StillLocked) << 9LL;
        QTest::newRow("validity wrong") << "validity" << int(Validity::Wrong) << 0LL;
        QTest::newRow("validity valid") << "validity" << int(Validity::Valid) << 1LL;
        QTest::newRow("validity expired") << "validity" << int(Validity::Expired) << 2LL;
        QTest::newRow("validity expiring") << "validity" << int(Validity::Expiring) << 3LL;
        QTest::newRow("permission refused") << "permission" << int(Permission::Refused) << 0LL;
        QTest::newRow("permission granted") << "permission" << int(Permission::Granted) << 1LL;
    }
    void numbers()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(qlonglong, number);
        if (kind == QLatin1String("attempt"))
            roundTrip(Attempt(code), number);
        else if (kind == QLatin1String("lock"))
            roundTrip(Lock(code), number);
        else if (kind == QLatin1String("validity"))
            roundTrip(Validity(code), number);
        else
            roundTrip(Permission(code), number);
    }

    // Every number around the codes that is not one of them.
    void otherNumbersAreNoCode()
    {
        for (qlonglong n = -2; n <= 12; ++n) {
            QCOMPARE(fromWire<Attempt>(n).has_value(), n >= 0 && n <= 2);
            QCOMPARE(fromWire<Lock>(n).has_value(), n == 1 || n == 5 || n == 9);
            QCOMPARE(fromWire<Validity>(n).has_value(), n >= 0 && n <= 3);
            QCOMPARE(fromWire<Permission>(n).has_value(), n == 0 || n == 1);
        }
        QVERIFY(!fromWire<Lock>(qlonglong(1) << 32 | 1).has_value());
    }
};

QTEST_GUILESS_MAIN(TestLoginCodes)
#include "tst_logincodes.moc"
