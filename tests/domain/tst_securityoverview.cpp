// The figures of the security overview on a database whose users are in known states, dates on both
// sides of every limit.
#include "domain/SecurityOverview.h"
#include "support/SuiteFixture.h"

#include <QTest>

namespace {

const QDate today(2025, 3, 14);

// A user of the table: expiry and creation as days from today, the last log-in as days ago (none: -1).
struct Case
{
    const char* name;
    bool active;
    bool locked;
    int expiresIn;
    int createdAgo;
    int lastLoginAgo;
    // Expected: state (A active, D deactivated, E expired, L locked) and the lists holding the user.
    char state;
    bool week;
    bool month;
    bool lockedList;
    bool dormant;
};

// clang-format off
const Case cases[] = {
    {"HOY",        true,  false,   0, 200,   1, 'A', true,  true,  false, false}, // expires today: still valid
    {"AYER",       true,  false,  -1, 200,   1, 'E', false, false, false, false}, // expired yesterday
    {"SIETE",      true,  false,   7, 200,   1, 'A', true,  true,  false, false},
    {"OCHO",       true,  false,   8, 200,   1, 'A', false, true,  false, false},
    {"TREINTA",    true,  false,  30, 200,   1, 'A', false, true,  false, false},
    {"TREINTAYUNO",true,  false,  31, 200,   1, 'A', false, false, false, false},
    {"BAJA",       false, false,   3, 200,   1, 'D', false, false, false, false}, // deactivated: in no list of expiry
    {"BLOQUEADO",  true,  true,   60, 200,   1, 'L', false, false, true,  false},
    {"BAJABLOQ",   false, true,   60, 200,   1, 'D', false, false, true,  false},
    {"DORMIDO",    true,  false,  60, 200,  91, 'A', false, false, false, true},
    {"NOVENTA",    true,  false,  60, 200,  90, 'A', false, false, false, false}, // logged in on the limit day
    {"NUNCA",      true,  false,  60, 200,  -1, 'A', false, false, false, true},
    {"NUEVO",      true,  false,  60,  10,  -1, 'A', false, false, false, false}, // too new to be dormant
};
// clang-format on

QStringList names(const QList<SecurityFigures::Person>& people)
{
    QStringList out;
    for (const auto& p : people)
        out << p.usuario;
    return out;
}

} // namespace

class TestSecurityOverview : public QObject
{
    Q_OBJECT

private slots:
    void figuresCountExactlyTheRightUsers()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        for (const Case& c : cases) {
            SuiteFixture::User u;
            u.name = QString::fromLatin1(c.name);
            u.active = c.active;
            u.locked = c.locked;
            u.expires = today.addDays(c.expiresIn);
            u.created = QDateTime(today.addDays(-c.createdAgo), QTime(9, 0));
            QVERIFY(s.addUser(u));
            if (c.lastLoginAgo >= 0) {
                // an older log-in too, which must not hide or replace the last one
                QVERIFY(s.exec(QStringLiteral("insert into registro_equipos (usuario, sistema, equipo, fecha)"
                                              " values (%1, 'US', 'PC1', %2)")
                                   .arg(Sql::quote(u.name),
                                        Sql::quote(QDateTime(today.addDays(-c.lastLoginAgo - 40), QTime(8, 0))
                                                       .toString(QStringLiteral("yyyyMMdd hh:mm:ss"))))));
                QVERIFY(s.exec(QStringLiteral("insert into registro_equipos (usuario, sistema, equipo, fecha)"
                                              " values (%1, 'US', 'PC1', %2)")
                                   .arg(Sql::quote(u.name),
                                        Sql::quote(QDateTime(today.addDays(-c.lastLoginAgo), QTime(0, 0, 1))
                                                       .toString(QStringLiteral("yyyyMMdd hh:mm:ss"))))));
            }
        }

        SecurityFigures f;
        DbError error;
        QVERIFY2(SecurityOverview(s.program(), today).read(&f, &error), qPrintable(error.message));

        QStringList week, month, locked, dormant;
        int expected[4] = {0, 0, 0, 0};
        for (const Case& c : cases) {
            const QString n = QString::fromLatin1(c.name);
            expected[QByteArray("ADEL").indexOf(c.state)]++;
            if (c.week)
                week << n;
            if (c.month)
                month << n;
            if (c.lockedList)
                locked << n;
            if (c.dormant)
                dormant << n;
        }
        QCOMPARE(f.active, expected[0]);
        QCOMPARE(f.deactivated, expected[1]);
        QCOMPARE(f.expired, expected[2]);
        QCOMPARE(f.locked, expected[3]);
        QCOMPARE(f.total(), int(std::size(cases)));
        auto sorted = [](QStringList l) {
            l.sort();
            return l;
        };
        QCOMPARE(sorted(names(f.expiringWeek)), sorted(week));
        QCOMPARE(sorted(names(f.expiringMonth)), sorted(month));
        QCOMPARE(names(f.lockedUsers), sorted(locked));
        QCOMPARE(names(f.dormant), sorted(dormant));
        // Lists of expiry come soonest first, with the date.
        QCOMPARE(f.expiringMonth.first().usuario, QStringLiteral("HOY"));
        QCOMPARE(f.expiringMonth.first().fecha, today);
        QCOMPARE(f.expiringMonth.last().fecha, today.addDays(30));
        QVERIFY(f.needsAttention());

        // The main window's cheap read after log-in finds the same users needing attention.
        SecurityFigures attention;
        QVERIFY(SecurityOverview(s.program(), today).readAttention(&attention, &error));
        QCOMPARE(names(attention.lockedUsers), sorted(locked));
        QCOMPARE(sorted(names(attention.expiringWeek)), sorted(week));
        QVERIFY(attention.needsAttention());
    }

    // The series of the attempts chart: 90 days ending today, each attempt row on the day of its last try.
    void attemptsPerDay()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        struct Row
        {
            const char* user;
            const char* system;
            int attempts;
            int daysAgo;
        };
        const Row rows[] = {
            {"ANA", "US", 3, 0},  {"ANA", "NO", 2, 0},
            {"LUIS", "US", 1, 5}, {"EVA", "US", 4, 89}, // first day of the window
            {"PAU", "US", 7, 90},                       // one day before it
            {"RAUL", "US", 0, 1},                       // a row with no attempt left
        };
        for (const Row& r : rows)
            QVERIFY(s.exec(QStringLiteral("insert into usuariosTemporal values ('%1', '%2', %3, %4)")
                               .arg(QLatin1String(r.user), QLatin1String(r.system))
                               .arg(r.attempts)
                               .arg(Sql::quote(QDateTime(today.addDays(-r.daysAgo), QTime(23, 59, 59))
                                                   .toString(QStringLiteral("yyyyMMdd hh:mm:ss"))))));
        SecurityFigures f;
        DbError error;
        QVERIFY2(SecurityOverview(s.program(), today).read(&f, &error), qPrintable(error.message));
        QCOMPARE(f.attemptDays.size(), 90);
        QCOMPARE(f.attempts.size(), 90);
        QCOMPARE(f.attemptDays.first(), today.addDays(-89));
        QCOMPARE(f.attemptDays.last(), today);
        QCOMPARE(f.attempts.last(), 5);
        QCOMPARE(f.attempts[89 - 5], 1);
        QCOMPARE(f.attempts.first(), 4);
        QCOMPARE(f.attemptTotal(), 10);
        QVERIFY(!f.needsAttention());
    }

    // Profiles no user holds; a portal profile holds employees and is left out.
    void unusedProfiles()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(s.addUser(QStringLiteral("ANA")));
        const qlonglong used = s.addProfile(QStringLiteral("NOMINAS"));
        const qlonglong unused = s.addProfile(QStringLiteral("CONTABILIDAD"), QStringLiteral("CO"));
        const qlonglong portal = s.addProfile(QStringLiteral("PORTAL"));
        QVERIFY(used && unused && portal);
        QVERIFY(s.assign(used, QStringLiteral("ANA")));
        QVERIFY(s.exec(
            QStringLiteral("update perfiles set portalTrabajador = 1 where idPerfil = %1").arg(portal)));
        SecurityFigures f;
        DbError error;
        QVERIFY2(SecurityOverview(s.program(), today).read(&f, &error), qPrintable(error.message));
        QCOMPARE(f.unusedProfiles.size(), 1);
        QCOMPARE(f.unusedProfiles.first().idPerfil, unused);
        QCOMPARE(f.unusedProfiles.first().descripcion, QStringLiteral("CONTABILIDAD"));
        QCOMPARE(f.unusedProfiles.first().sistema, QStringLiteral("CO"));
    }

    // A failing statement is reported, not shown as an empty overview.
    void failureIsReported()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(s.exec(QStringLiteral("drop table registro_equipos")));
        SecurityFigures f;
        DbError error;
        QVERIFY(!SecurityOverview(s.program(), today).read(&f, &error));
        QVERIFY(error.isSet());
    }
};

QTEST_GUILESS_MAIN(TestSecurityOverview)
#include "tst_securityoverview.moc"
