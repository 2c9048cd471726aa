/*
 * Checks UserAdmin's account changes, its profile-holding query, and its profile assignment and
 * removal against a fresh SuiteFixture database in each test, with no window. Every test seeds
 * rows through the fixture and builds the UserAdmin through on, which hands it the fixture's
 * published data source. It then compares the statements the fixture logged, the rows left behind
 * or the audit rows. Failures are provoked through the log's failWhen predicate. Every test ends
 * by requiring that ErrorCapture saw nothing shown, and init empties that capture before each test
 * function.
 */
#include "domain/UserAdmin.h"
#include "domain/clsUsuario.h"
#include "support/SuiteFixture.h"

#include <QTest>

// One user's account and profiles administered without a window: the statements the suite's other
// modules expect, what each does to the rows, and failures answered rather than shown.
class TestUserAdmin : public QObject
{
    Q_OBJECT

    // The provider errors the data layer shows: none of these statements may show one.
    ErrorCapture shown;

    // The UserAdmin reaches its data source only through the lambda, which returns the pointer
    // publish gave; refusedChanges builds one whose lambda returns nullptr instead.
    static UserAdmin on(SuiteFixture& s)
    {
        DataSource* ds = s.publish();
        return UserAdmin([ds] { return ds; });
    }

private slots:
    // QtTest calls init before every test function and every data row, so the zero checked at the
    // end of each test counts only that test's errors.
    void init() { shown.errors.clear(); }

    // Each change on O'HARA, her row before and after, and the statement sent.
    void changes_data()
    {
        // The change travels as an int and is cast back to UserAdmin::Change when called; after is
        // the row's activo and bloqueadoPorIntentos joined by a bar.
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("after");
        // The apostrophe in O'HARA is doubled inside the quoted literal of the expected statement.
        // From active and unlocked, deactivating leaves activo 0 and the lock flag 0, so "0|0".
        QTest::newRow("deactivate") << int(UserAdmin::Change::Deactivate) << true << false
                                    << " exec usuariosDesactivar 'O''HARA'"
                                    << "0|0";
        QTest::newRow("activate") << int(UserAdmin::Change::Activate) << false << false
                                  << " exec usuariosActivar 'O''HARA'"
                                  << "1|0";
        // Unlocking a locked but active user clears only the lock flag: activo stays 1, giving
        // "1|0".
        QTest::newRow("unlock") << int(UserAdmin::Change::Unlock) << true << true
                                << " exec usuariosDesbloquear 'O''HARA'"
                                << "1|0";
    }
    void changes()
    {
        QFETCH(int, change);
        QFETCH(bool, active);
        QFETCH(bool, locked);
        SuiteFixture s;
        QVERIFY(s.ready);
        SuiteFixture::User u;
        u.name = QStringLiteral("O'HARA");
        u.active = active;
        u.locked = locked;
        QVERIFY(s.addUser(u));
        UserAdmin admin = on(s);
        // Discards the statements logged while seeding, so the take after the change holds only
        // what the change sent.
        s.log.take();
        QVERIFY(admin.change(UserAdmin::Change(change), QStringLiteral("O'HARA")));
        // Joined with line breaks, a second statement sent by the change would make the comparison
        // fail.
        QTEST(s.log.take().join(QLatin1Char('\n')), "statement");
        const RowArray row = s.rows(QStringLiteral("select activo, bloqueadoPorIntentos from usuarios"));
        // Row 1, columns 1 and 2 are activo and bloqueadoPorIntentos from the only user row; the
        // lock flag is trimmed before it is joined.
        QTEST(row.at(1, 1).toString() + QLatin1Char('|') + row.at(1, 2).toString().trimmed(), "after");
        QCOMPARE(shown.errors.size(), 0);
    }

    // The suite's refusals come back as false, quietly: the administrator cannot be deactivated, a user
    // who is not there cannot be changed, and no data source changes nothing.
    void refusedChanges()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(s.addUser(QStringLiteral("ADMINISTRADOR")));
        UserAdmin admin = on(s);
        // ADMINISTRADOR is the only user row, so the activo of 1 read afterwards shows this
        // refusal changed nothing.
        QVERIFY(!admin.change(UserAdmin::Change::Deactivate, QStringLiteral("ADMINISTRADOR")));
        QVERIFY(!admin.change(UserAdmin::Change::Activate, QStringLiteral("NADIE")));
        // A getter returning nullptr means no data source; the change must answer false without
        // showing an error.
        QVERIFY(!UserAdmin([] { return nullptr; }).change(UserAdmin::Change::Unlock, QStringLiteral("ANA")));
        QCOMPARE(s.scalar(QStringLiteral("select activo from usuarios")).toInt(), 1);
        QCOMPARE(shown.errors.size(), 0);
    }

    // One profile per system: the same profile or another of its system is held; another system's is not.
    void holding_data()
    {
        // held is the system text of a profile O'HARA already has, or empty for none; fails makes
        // every statement fail.
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("holding");
        // Each row asks about the US profile. "US2" is cut to its first two letters, so it is
        // another profile of the same system, while "NM" is another system's.
        QTest::newRow("nothing held") << ""
                                      << "US" << false << int(UserAdmin::Holding::None);
        QTest::newRow("the same profile") << "US"
                                          << "US" << false << int(UserAdmin::Holding::Held);
        QTest::newRow("another of its system") << "US2"
                                               << "US" << false << int(UserAdmin::Holding::Held);
        QTest::newRow("another system's") << "NM"
                                          << "US" << false << int(UserAdmin::Holding::None);
        QTest::newRow("not asked") << ""
                                   << "US" << true << int(UserAdmin::Holding::Unknown);
    }
    void holding()
    {
        QFETCH(QString, held);
        QFETCH(bool, fails);
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(s.addUser(QStringLiteral("O'HARA")));
        const qlonglong asked = s.addProfile(QStringLiteral("PEDIDO"), QStringLiteral("US"));
        QVERIFY(asked > 0);
        // "US" assigns the asked profile itself; any other non-empty value makes a second profile
        // named OTRO in the system given by its first two letters.
        if (held == QLatin1String("US"))
            QVERIFY(s.assign(asked, QStringLiteral("O'HARA")));
        else if (!held.isEmpty())
            QVERIFY(s.assign(s.addProfile(QStringLiteral("OTRO"), held.left(2)), QStringLiteral("O'HARA")));
        UserAdmin admin = on(s);
        // With every statement failing the answer cannot be known, so the expected Holding is
        // Unknown rather than None.
        if (fails)
            s.log.failWhen = [](const QString&) { return true; };
        // The name as a grid hands it, padded.
        QTEST(int(admin.holding(QStringLiteral("O'HARA  "), asked, QStringLiteral("US"))), "holding");
        QCOMPARE(shown.errors.size(), 0);
    }

    // The assignment and its audit row together, or neither when the audit row cannot be written.
    void assign_data()
    {
        // failing is the start of the statement to refuse; an empty value refuses none.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("done");
        QTest::newRow("stored") << "" << true;
        // Refusing the audit insert must also leave no assignment: the test expects zero
        // perfil_usuarios rows and no audit row.
        QTest::newRow("audit row refused") << "Insert into bitacora" << false;
        QTest::newRow("assignment refused") << " insert into perfil_usuarios" << false;
    }
    void assign()
    {
        QFETCH(QString, failing);
        QFETCH(bool, done);
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(s.addUser(QStringLiteral("O'HARA")));
        const qlonglong profile = s.addProfile(QStringLiteral("PEDIDO"), QStringLiteral("US"));
        UserAdmin admin = on(s);
        // The actor is a separate clsUsuario set to ADMINISTRADOR; its name is what the audit row
        // records as the one who acted.
        clsUsuario actor([&s] { return s.publish(); });
        actor.SetUsuario(QStringLiteral("ADMINISTRADOR"));
        if (!failing.isEmpty())
            s.log.failWhen = [failing](const QString& st) { return st.startsWith(failing); };
        QCOMPARE(admin.assign(QStringLiteral("O'HARA"), profile, actor), done);
        QCOMPARE(s.count(QStringLiteral("perfil_usuarios")), done ? 1 : 0);
        // The audit row expected: kind B, code B4, the user, the actor and US.
        const QList<QStringList> audit{{"B", "B4", "O'HARA", "ADMINISTRADOR", "US"}};
        QCOMPARE(s.audit(), done ? audit : QList<QStringList>());
        QCOMPARE(shown.errors.size(), 0);
    }

    // The removal and its audit row together, or neither when the audit row cannot be written.
    void removeSigned_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("done");
        QTest::newRow("stored") << "" << true;
        QTest::newRow("audit row refused") << "Insert into bitacora" << false;
        QTest::newRow("removal refused") << " Delete from perfil_usuarios" << false;
    }
    void removeSigned()
    {
        QFETCH(QString, failing);
        QFETCH(bool, done);
        SuiteFixture s;
        QVERIFY(s.ready);
        // O'HARA is not added as a user here; the profile row alone is what removal must take
        // away.
        const qlonglong profile = s.addProfile(QStringLiteral("SALE"), QStringLiteral("US"));
        QVERIFY(s.assign(profile, QStringLiteral("O'HARA")));
        UserAdmin admin = on(s);
        clsUsuario actor([&s] { return s.publish(); });
        actor.SetUsuario(QStringLiteral("ADMINISTRADOR"));
        if (!failing.isEmpty())
            s.log.failWhen = [failing](const QString& st) { return st.startsWith(failing); };
        // When the removal succeeds, its count of perfil_usuarios rows drops from 1 to 0 with one
        // audit row; when either statement is refused, the count stays 1 and no audit row remains.
        QCOMPARE(admin.remove(QStringLiteral("O'HARA"), profile, actor), done);
        QCOMPARE(s.count(QStringLiteral("perfil_usuarios")), done ? 0 : 1);
        const QList<QStringList> audit{{"B", "B4", "O'HARA", "ADMINISTRADOR", "US"}};
        QCOMPARE(s.audit(), done ? audit : QList<QStringList>());
        QCOMPARE(shown.errors.size(), 0);
    }

    // Only that profile of that user goes.
    void remove()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        const qlonglong kept = s.addProfile(QStringLiteral("QUEDA"), QStringLiteral("NM"));
        const qlonglong gone = s.addProfile(QStringLiteral("SALE"), QStringLiteral("US"));
        // Three assignments: kept and gone for O'HARA, and gone for ANA, so only one of the three
        // matches both the profile and the user removed.
        QVERIFY(s.assign(kept, QStringLiteral("O'HARA")) && s.assign(gone, QStringLiteral("O'HARA")) &&
                s.assign(gone, QStringLiteral("ANA")));
        UserAdmin admin = on(s);
        // Clears the log so it holds only the removal's statement.
        s.log.take();
        QVERIFY(admin.remove(QStringLiteral("O'HARA"), gone));
        // The id is right-aligned in eight characters by arg(gone, 8); with gone 5 the expected
        // text reads seven spaces and then 5.
        QCOMPARE(s.log.take(),
                 QStringList{QStringLiteral(" Delete from perfil_usuarios where idPerfil= %1  and "
                                            "usuario= 'O''HARA'")
                                 .arg(gone, 8)});
        // Of three rows, O'HARA's kept profile and ANA's gone profile remain.
        QCOMPARE(s.count(QStringLiteral("perfil_usuarios")), 2);
        // From here every statement fails; remove must answer false and leave both rows.
        s.log.failWhen = [](const QString&) { return true; };
        QVERIFY(!admin.remove(QStringLiteral("ANA"), gone));
        QCOMPARE(s.count(QStringLiteral("perfil_usuarios")), 2);
        QCOMPARE(shown.errors.size(), 0);
    }
};

// Runs the tests under a QCoreApplication, so nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestUserAdmin)
#include "tst_useradmin.moc"
