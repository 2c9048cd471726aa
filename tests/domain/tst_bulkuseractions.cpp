/*
 * Each case builds a World, takes a BulkUserActions from it, makes a plan for one action over a
 * list of users, and may pass that plan to apply. plan returns one step per user with a refused
 * flag and a text; apply returns one result per step with an Outcome and a reason. The fixture's
 * counts, scalars and audit rows show what was written, and its failWhen hook makes chosen
 * statements fail. ErrorCapture gathers shown errors, and init empties it before every case.
 */
#include "domain/BulkUserActions.h"
#include "domain/clsUsuario.h"
#include "support/SuiteFixture.h"

#include <QTest>

using Action = BulkUserActions::Action;
using Outcome = BulkUserActions::Outcome;

// One action over many users without a window: the dry run's verdict per user, the rows and audit rows
// written (the single-user paths' own), the permission, and each user done whole or not at all.
class TestBulkUserActions : public QObject
{
    Q_OBJECT

    ErrorCapture shown;

    // ADMINISTRADOR (with US B4 unless told otherwise) and five users in the states the actions look at;
    // PEDIDO (system NM) is the profile assigned or taken away, OTRO another profile of its system.
    struct World
    {
        SuiteFixture s;
        // Ids returned by addProfile; both must be positive for ready.
        qlonglong pedido = 0;
        qlonglong otro = 0;
        std::unique_ptr<clsUsuario> actor;

        // ANA and O'HARA are plain active users, BETO holds PEDIDO, CARLA holds OTRO, DANI is
        // inactive, and EVA is active but locked; NADIE is never created. Without mayAssign the
        // administrator gets only B1.
        explicit World(bool mayAssign = true)
        {
            SuiteFixture::User u;
            bool ok = s.ready && s.addUser(QStringLiteral("ADMINISTRADOR")) &&
                      s.grant(QStringLiteral("ADMINISTRADOR"),
                              mayAssign ? SuiteFixture::allOptions() : QStringList{QStringLiteral("B1")});
            for (const char* name : {"ANA", "O'HARA", "BETO", "CARLA"})
                ok = ok && s.addUser(QString::fromLatin1(name));
            u.name = QStringLiteral("DANI");
            u.active = false;
            ok = ok && s.addUser(u);
            // u is reused from DANI, so EVA's active flag is set back to true before locked is
            // set.
            u.name = QStringLiteral("EVA");
            u.active = true;
            u.locked = true;
            ok = ok && s.addUser(u);
            pedido = s.addProfile(QStringLiteral("PEDIDO"), QStringLiteral("NM"));
            otro = s.addProfile(QStringLiteral("OTRO"), QStringLiteral("NM"));
            // && ends setup at the first failure, and ready then stays false.
            ok = ok && s.assign(pedido, QStringLiteral("BETO")) && s.assign(otro, QStringLiteral("CARLA"));
            ready = ok && pedido > 0 && otro > 0;
            // Each lambda captures the DataSource pointer published at that moment, for the actor
            // and for every BulkUserActions made by bulk.
            DataSource* ds = s.publish();
            actor = std::make_unique<clsUsuario>([ds] { return ds; });
            actor->SetUsuario(QStringLiteral("ADMINISTRADOR"));
        }
        BulkUserActions bulk()
        {
            DataSource* ds = s.publish();
            return BulkUserActions([ds] { return ds; }, *actor);
        }
        // Declared after the constructor, but initialised to false before its body runs; the body
        // then assigns the result.
        bool ready = false;
    };

    // The order matches the expected verdict lists; NADIE has no row in usuarios.
    static QStringList everybody() { return {"ANA", "O'HARA", "BETO", "CARLA", "DANI", "EVA", "NADIE"}; }

    // "USER: text" per step, '*' marking the refused ones.
    static QStringList verdicts(const BulkUserActions::Plan& plan)
    {
        QStringList out;
        // For example, a refused step for BETO with kYaAsignado reads "*BETO: " followed by that
        // text; an accepted step has no star.
        for (const auto& step : plan.steps)
            out << (step.refused ? QStringLiteral("*") : QString()) + step.user + QStringLiteral(": ") +
                       step.text;
        return out;
    }

private slots:
    void init() { shown.errors.clear(); }

    // Every action over the same users: what each will do, or why not; nothing written by a dry run.
    void dryRun_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("expected");
        // %1 stands for PEDIDO's id, which is known only once the World exists, and dryRun fills
        // it in.
        const QString asignara = QStringLiteral("Se asignará el perfil %1 PEDIDO");
        const QString quitara = QStringLiteral("Se quitará el perfil %1 PEDIDO");
        const QString noExiste = QStringLiteral("*NADIE: ") + BulkUserActions::kNoExisteUsuario;
        // CARLA is refused like BETO because she holds OTRO of the same system NM; DANI and EVA
        // may still be given a profile whatever their state.
        QTest::newRow("assign") << int(Action::AssignProfile)
                                << QStringList{"ANA: " + asignara,
                                               "O'HARA: " + asignara,
                                               "*BETO: " + BulkUserActions::kYaAsignado,
                                               "*CARLA: " + BulkUserActions::kYaAsignado,
                                               "DANI: " + asignara,
                                               "EVA: " + asignara,
                                               noExiste};
        // Only BETO holds PEDIDO, so every other user is refused.
        QTest::newRow("remove") << int(Action::RemoveProfile)
                                << QStringList{"*ANA: " + BulkUserActions::kNoLoTiene,
                                               "*O'HARA: " + BulkUserActions::kNoLoTiene,
                                               "BETO: " + quitara,
                                               "*CARLA: " + BulkUserActions::kNoLoTiene,
                                               "*DANI: " + BulkUserActions::kNoLoTiene,
                                               "*EVA: " + BulkUserActions::kNoLoTiene,
                                               noExiste};
        // Only DANI is already inactive; EVA's lock does not stop a deactivation.
        QTest::newRow("deactivate") << int(Action::Deactivate)
                                    << QStringList{"ANA: Se desactivará",
                                                   "O'HARA: Se desactivará",
                                                   "BETO: Se desactivará",
                                                   "CARLA: Se desactivará",
                                                   "*DANI: " + BulkUserActions::kYaInactivo,
                                                   "EVA: Se desactivará",
                                                   noExiste};
        // DANI is the only inactive user, so only DANI can be reactivated.
        QTest::newRow("activate") << int(Action::Activate)
                                  << QStringList{"*ANA: " + BulkUserActions::kYaActivo,
                                                 "*O'HARA: " + BulkUserActions::kYaActivo,
                                                 "*BETO: " + BulkUserActions::kYaActivo,
                                                 "*CARLA: " + BulkUserActions::kYaActivo,
                                                 "DANI: Se reactivará",
                                                 "*EVA: " + BulkUserActions::kYaActivo,
                                                 noExiste};
        // EVA is the only locked user.
        QTest::newRow("unlock") << int(Action::Unlock)
                                << QStringList{"*ANA: " + BulkUserActions::kNoBloqueado,
                                               "*O'HARA: " + BulkUserActions::kNoBloqueado,
                                               "*BETO: " + BulkUserActions::kNoBloqueado,
                                               "*CARLA: " + BulkUserActions::kNoBloqueado,
                                               "*DANI: " + BulkUserActions::kNoBloqueado,
                                               "EVA: Se desbloqueará",
                                               noExiste};
    }
    void dryRun()
    {
        QFETCH(int, action);
        QFETCH(QStringList, expected);
        World w;
        QVERIFY(w.ready);
        for (QString& line : expected)
            line.replace(QStringLiteral("%1"), QString::number(w.pedido));
        // The count of assignments before and after, the empty bitacora and the single inactive
        // user (DANI) together show the dry run wrote nothing.
        const int assigned = w.s.count(QStringLiteral("perfil_usuarios"));
        const auto plan = w.bulk().plan(Action(action), everybody(), w.pedido);
        QCOMPARE(verdicts(plan), expected);
        QCOMPARE(w.s.count(QStringLiteral("perfil_usuarios")), assigned);
        QCOMPARE(w.s.count(QStringLiteral("bitacora")), 0);
        QCOMPARE(w.s.scalar(QStringLiteral("select count(*) from usuarios where activo = 0")).toInt(), 1);
        QCOMPARE(shown.errors.size(), 0);
    }

    // Refusals that hold for every user: the profile that does not exist, the administrator's state, a
    // user named twice (as the grid pads it).
    void refusals()
    {
        World w;
        QVERIFY(w.ready);
        auto bulk = w.bulk();
        // No profile here has the id 9999, so ANA is refused with kNoExistePerfil.
        QCOMPARE(verdicts(bulk.plan(Action::AssignProfile, {"ANA"}, 9999)),
                 QStringList{"*ANA: " + BulkUserActions::kNoExistePerfil});
        // The acting ADMINISTRADOR is refused with kAdministrador. "ana  " is trimmed and matched
        // to ANA without regard to case, so it is refused as a repeat while keeping its own
        // letters in the verdict.
        QCOMPARE(verdicts(bulk.plan(Action::Deactivate, {"ADMINISTRADOR", "ANA", "ana  "})),
                 (QStringList{"*ADMINISTRADOR: " + BulkUserActions::kAdministrador, "ANA: Se desactivará",
                              "*ana: " + BulkUserActions::kRepetido}));
    }

    // Profiles need the window's permission (US B B4); the state changes need none. Checked by the
    // dry run and again by apply.
    void permission_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("mayAssign");
        QTest::addColumn<bool>("refused");
        QTest::newRow("assign with B4") << int(Action::AssignProfile) << true << false;
        QTest::newRow("assign without B4") << int(Action::AssignProfile) << false << true;
        QTest::newRow("remove without B4") << int(Action::RemoveProfile) << false << true;
        QTest::newRow("deactivate without B4") << int(Action::Deactivate) << false << false;
        QTest::newRow("unlock without B4") << int(Action::Unlock) << false << false;
    }
    void permission()
    {
        QFETCH(int, action);
        QFETCH(bool, mayAssign);
        QFETCH(bool, refused);
        World w(mayAssign);
        QVERIFY(w.ready);
        // Each action gets a user it could change: ANA holds nothing to be assigned, EVA is locked
        // and can be unlocked, and BETO holds PEDIDO and is active for the remaining actions.
        const QString user = Action(action) == Action::AssignProfile ? QStringLiteral("ANA")
                             : Action(action) == Action::Unlock      ? QStringLiteral("EVA")
                                                                     : QStringLiteral("BETO");
        const auto plan = w.bulk().plan(Action(action), {user}, w.pedido);
        QCOMPARE(plan.steps.value(0).refused, refused);
        // Only refused steps are checked for the kSinPermiso text.
        if (refused)
            QCOMPARE(plan.steps.value(0).text, BulkUserActions::kSinPermiso);
        const auto results = w.bulk().apply(plan);
        // apply keeps a refused step refused and carries out an allowed one.
        QCOMPARE(results.value(0).outcome, refused ? Outcome::Refused : Outcome::Done);

        // A plan made while allowed, applied once the permission is gone: refused, nothing written.
        if (Action(action) == Action::AssignProfile && mayAssign) {
            // A fresh World, so the assignment just applied above does not affect ANA here.
            World later;
            QVERIFY(later.ready);
            const auto allowed = later.bulk().plan(Action::AssignProfile, {"ANA"}, later.pedido);
            // Deleting the B4 grants after planning leaves a plan that was made while allowed.
            QVERIFY(later.s.exec(QStringLiteral("delete from perfil_funcion where opcion = 'B4'")));
            const auto r = later.bulk().apply(allowed);
            QCOMPARE(r.value(0).outcome, Outcome::Refused);
            QCOMPARE(r.value(0).reason, BulkUserActions::kSinPermiso);
            QCOMPARE(
                later.s.scalar(QStringLiteral("select count(*) from perfil_usuarios where usuario='ANA'"))
                    .toInt(),
                0);
        }
    }

    // Each change with the single-user path's rows and audit rows, the administrator as the actor.
    void applied_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QString>("check"); // a statement whose count shows the change
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("audited"); // users with a B4 row, in order
        // BETO already holds PEDIDO, so adding ANA and O'HARA gives 3.
        QTest::newRow("assign") << int(Action::AssignProfile) << QStringList{"ANA", "O'HARA"}
                                << "select count(*) from perfil_usuarios where idPerfil = %1" << 3
                                << QStringList{"ANA", "O'HARA"};
        QTest::newRow("remove") << int(Action::RemoveProfile) << QStringList{"BETO"}
                                << "select count(*) from perfil_usuarios where idPerfil = %1" << 0
                                << QStringList{"BETO"};
        // DANI was already inactive, so deactivating two more makes 3; state changes write no B4
        // rows.
        QTest::newRow("deactivate") << int(Action::Deactivate) << QStringList{"ANA", "O'HARA"}
                                    << "select count(*) from usuarios where activo = 0" << 3 << QStringList{};
        QTest::newRow("activate") << int(Action::Activate) << QStringList{"DANI"}
                                  << "select count(*) from usuarios where activo = 0" << 0 << QStringList{};
        // EVA is the only locked user, so unlocking her leaves none.
        QTest::newRow("unlock") << int(Action::Unlock) << QStringList{"EVA"}
                                << "select count(*) from usuarios where bloqueadoPorIntentos = '1'" << 0
                                << QStringList{};
    }
    void applied()
    {
        QFETCH(int, action);
        QFETCH(QStringList, users);
        QFETCH(QString, check);
        QFETCH(int, count);
        QFETCH(QStringList, audited);
        World w;
        QVERIFY(w.ready);
        auto bulk = w.bulk();
        // Every user asked for must get a result, and each must be Done.
        const auto results = bulk.apply(bulk.plan(Action(action), users, w.pedido));
        QCOMPARE(results.size(), users.size());
        for (const auto& r : results)
            QVERIFY2(r.outcome == Outcome::Done, qPrintable(r.user + QStringLiteral(": ") + r.reason));
        // replace changes the fetched check in place; checks without %1 are left as they are.
        QCOMPARE(w.s.scalar(check.replace(QStringLiteral("%1"), QString::number(w.pedido))).toInt(), count);
        QList<QStringList> rows;
        for (const QString& u : audited)
            rows << QStringList{"B", "B4", u, "ADMINISTRADOR", "US"};
        // The audit rows must match exactly and in order, with the administrator as the actor each
        // time.
        QCOMPARE(w.s.audit(), rows);
        QCOMPARE(shown.errors.size(), 0);
    }

    // A failure for the second of three users rolls back that user only: its row and its audit row are
    // both absent, the first and third are done.
    void failureRollsBackOneUser_data()
    {
        QTest::addColumn<int>("action");
        // The prefix is matched against the start of each statement text exactly, leading blank
        // included.
        QTest::addColumn<QString>("failing"); // the statement of the 2nd user that fails
        QTest::newRow("assign, its audit row refused")
            << int(Action::AssignProfile) << "Insert into bitacora";
        QTest::newRow("assign, the assignment refused")
            << int(Action::AssignProfile) << " insert into perfil";
        QTest::newRow("remove, its audit row refused")
            << int(Action::RemoveProfile) << "Insert into bitacora";
        QTest::newRow("deactivate refused") << int(Action::Deactivate) << " exec usuariosDesactivar";
    }
    void failureRollsBackOneUser()
    {
        QFETCH(int, action);
        QFETCH(QString, failing);
        World w;
        QVERIFY(w.ready);
        const QStringList users{"ANA", "O'HARA", "EVA"};
        // For a removal, all three first get PEDIDO so each has it to lose.
        if (Action(action) == Action::RemoveProfile)
            for (const QString& u : users)
                QVERIFY(w.s.assign(w.pedido, u));
        auto bulk = w.bulk();
        const auto plan = bulk.plan(Action(action), users, w.pedido);
        // All three steps are changes; none is refused.
        QCOMPARE(plan.changes(), 3);
        w.s.log.failWhen = [failing](const QString& st) {
            // Sql::quote doubles the apostrophe, so O''HARA appears only in the second user's
            // statements, and any of them starting with the prefix fails.
            return st.startsWith(failing) && st.contains(QLatin1String("O''HARA"));
        };
        const auto results = bulk.apply(plan);
        QCOMPARE(results.size(), 3);
        QCOMPARE(results[0].outcome, Outcome::Done);
        QCOMPARE(results[1].outcome, Outcome::Failed);
        QVERIFY(!results[1].reason.isEmpty());
        // The third user is still done after the second failed, so one user's failure does not
        // stop the run.
        QCOMPARE(results[2].outcome, Outcome::Done);
        const auto holds = [&](const QString& u) {
            return w.s
                .scalar(QStringLiteral("select count(*) from perfil_usuarios where idPerfil = %1 and "
                                       "usuario = %2")
                            .arg(w.pedido)
                            .arg(Sql::quote(u)))
                .toInt();
        };
        const auto active = [&](const QString& u) {
            return w.s.scalar(QStringLiteral("select activo from usuarios where usuario = ") + Sql::quote(u))
                .toInt();
        };
        switch (Action(action)) {
        case Action::AssignProfile:
            // ANA and EVA gained PEDIDO; O'HARA has neither the row nor its audit row.
            QCOMPARE(QList<int>({holds("ANA"), holds("O'HARA"), holds("EVA")}), QList<int>({1, 0, 1}));
            break;
        case Action::RemoveProfile:
            // ANA and EVA lost PEDIDO, while O'HARA kept it.
            QCOMPARE(QList<int>({holds("ANA"), holds("O'HARA"), holds("EVA")}), QList<int>({0, 1, 0}));
            break;
        default:
            // ANA and EVA went to activo 0, and O'HARA stayed at 1.
            QCOMPARE(QList<int>({active("ANA"), active("O'HARA"), active("EVA")}), QList<int>({0, 1, 0}));
        }
        QStringList audited;
        for (const QStringList& row : w.s.audit())
            audited << row.value(2);
        // Deactivation writes no audit row; the profile actions leave rows for ANA and EVA only,
        // since O'HARA's was rolled back with the change.
        QCOMPARE(audited, Action(action) == Action::Deactivate ? QStringList{} : QStringList({"ANA", "EVA"}));
    }

    // A stop asked after the first user: the first is done, the others untouched and reported stopped.
    void stopBetweenUsers()
    {
        World w;
        QVERIFY(w.ready);
        auto bulk = w.bulk();
        // BETO already holds PEDIDO and is refused, so the plan has three changes, which is the
        // total the callback reports.
        const auto plan = bulk.plan(Action::AssignProfile, {"ANA", "O'HARA", "DANI", "BETO"}, w.pedido);
        std::atomic<bool> stop{false};
        QList<int> progress;
        // The callback is called with 1 of 3 after ANA and sets stop at once, so no further change
        // is made.
        const auto results = bulk.apply(plan, &stop, [&](int done, int total) {
            progress << done << total;
            stop = true;
        });
        QCOMPARE(progress, QList<int>({1, 3}));
        QList<Outcome> outcomes;
        for (const auto& r : results)
            outcomes << r.outcome;
        // The remaining changes come back Stopped, while BETO's refusal stays Refused.
        QCOMPARE(outcomes,
                 QList<Outcome>({Outcome::Done, Outcome::Stopped, Outcome::Stopped, Outcome::Refused}));
        QCOMPARE(results[1].reason, BulkUserActions::kDetenido);
        QCOMPARE(
            w.s.scalar(
                   QStringLiteral("select count(*) from perfil_usuarios where idPerfil = %1").arg(w.pedido))
                .toInt(),
            2); // BETO's and ANA's
        // Only ANA's assignment was written, so there is a single audit row.
        QCOMPARE(w.s.audit().size(), 1);
    }

    // What changed between the dry run and apply is looked at again inside each user's transaction: a
    // profile of the system assigned meanwhile refuses the assignment (never two of one system), a
    // profile taken away meanwhile refuses the removal (no audit row for nothing).
    void changedSincePlan()
    {
        World w;
        QVERIFY(w.ready);
        auto bulk = w.bulk();
        const auto assign = bulk.plan(Action::AssignProfile, {"ANA"}, w.pedido);
        const auto remove = bulk.plan(Action::RemoveProfile, {"BETO"}, w.pedido);
        // After both plans, ANA gets OTRO of the same system and BETO loses PEDIDO.
        QVERIFY(w.s.assign(w.otro, QStringLiteral("ANA")));
        QVERIFY(w.s.exec(QStringLiteral("delete from perfil_usuarios where usuario = 'BETO'")));
        const auto a = bulk.apply(assign);
        const auto r = bulk.apply(remove);
        QCOMPARE(a.value(0).outcome, Outcome::Refused);
        QCOMPARE(a.value(0).reason, BulkUserActions::kYaAsignado);
        QCOMPARE(r.value(0).outcome, Outcome::Refused);
        QCOMPARE(r.value(0).reason, BulkUserActions::kNoLoTiene);
        // ANA holds only OTRO, and neither refusal wrote an audit row.
        QCOMPARE(
            w.s.scalar(QStringLiteral("select count(*) from perfil_usuarios where usuario = 'ANA'")).toInt(),
            1);
        QCOMPARE(w.s.audit().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBulkUserActions)
#include "tst_bulkuseractions.moc"
