/*
 * Each case builds a World on a SuiteFixture, takes an AccessMirror from it, asks plan for NUEVO
 * copying COLEGA, and passes that plan to apply. The plan must be made first, because apply works
 * only from it. Results are read back through NUEVO's stored profiles, the fixture's audit rows
 * and the errors ErrorCapture gathered, which init empties before every case. The fixture's
 * failWhen hook lets a case make chosen statements fail.
 */
#include "domain/AccessMirror.h"
#include "domain/clsUsuario.h"
#include "support/SuiteFixture.h"

#include <QTest>

using Kind = AccessMirror::Kind;

// "The same access as a colleague" without a window: what the dry run adds, replaces and keeps, the
// rows and B4 audit rows written, the permission, and the whole change in one transaction.
class TestAccessMirror : public QObject
{
    Q_OBJECT

    ErrorCapture shown;

    // ADMINISTRADOR may assign profiles (US B4, the "PERMISOS ADMINISTRADOR" profile); NUEVO and COLEGA
    // get the profiles a case names, by description: NM1 and NM2 of system NM, CN1 of CN, RH1 of RH.
    struct World
    {
        // Owns the database the case works on; id maps each profile description to the id
        // addProfile returned.
        SuiteFixture s;
        QHash<QString, qlonglong> id;
        std::unique_ptr<clsUsuario> actor;
        bool ready = false;

        // ok is chained with &&, so setup stops at the first failed step, and ready reports
        // whether the users, the grant and the assignments all succeeded. Without mayAssign the
        // administrator gets B1 instead of B4.
        World(const QStringList& mine, const QStringList& theirs, bool mayAssign = true)
        {
            bool ok = s.ready && s.addUser(QStringLiteral("ADMINISTRADOR")) &&
                      s.grant(QStringLiteral("ADMINISTRADOR"),
                              {mayAssign ? QStringLiteral("B4") : QStringLiteral("B1")}) &&
                      s.addUser(QStringLiteral("NUEVO")) && s.addUser(QStringLiteral("COLEGA"));
            // The system code is the first two letters of the description, so NM1 and NM2 share
            // system NM.
            for (const char* p : {"NM1", "NM2", "CN1", "RH1"})
                id.insert(QString::fromLatin1(p),
                          s.addProfile(QString::fromLatin1(p), QString::fromLatin1(p).left(2)));
            for (const QString& p : mine)
                ok = ok && s.assign(id.value(p), QStringLiteral("NUEVO"));
            for (const QString& p : theirs)
                ok = ok && s.assign(id.value(p), QStringLiteral("COLEGA"));
            ready = ok;
            // Each lambda captures the DataSource pointer published at that moment, for the actor
            // here and for each AccessMirror made by mirror.
            DataSource* ds = s.publish();
            actor = std::make_unique<clsUsuario>([ds] { return ds; });
            actor->SetUsuario(QStringLiteral("ADMINISTRADOR"));
        }
        AccessMirror mirror()
        {
            DataSource* ds = s.publish();
            return AccessMirror([ds] { return ds; }, *actor);
        }
        // A reverse lookup over the hash; an id not in it gives an empty name.
        QString name(qlonglong profile) const { return id.key(profile); }
        // NUEVO's profiles by description, sorted.
        QStringList held()
        {
            QStringList out;
            // Descriptions are trimmed before sorting so they compare equal to the bare names the
            // cases use.
            for (const QVariantList& r :
                 s.table(QStringLiteral("select p.descripcion from perfil_usuarios pu join perfiles p on "
                                        "p.idPerfil = pu.idPerfil where pu.usuario = 'NUEVO'")))
                out << r.value(0).toString().trimmed();
            out.sort();
            return out;
        }
    };

    // "NM Replace NM2<-NM1" per change.
    static QStringList describe(const World& w, const AccessMirror::Plan& plan)
    {
        QStringList out;
        for (const auto& c : plan.changes) {
            // For example, a change in system NM of kind Reemplazar to NM1 that removes NM2 reads
            // "NM Reemplazar NM1<-NM2"; a change with nothing removed ends at the profile's name.
            QString line = c.system + QLatin1Char(' ') + AccessMirror::kindText(c.kind) + QLatin1Char(' ') +
                           w.name(c.to.id);
            for (const auto& r : c.removed)
                line += QStringLiteral("<-") + w.name(r.id);
            out << line;
        }
        return out;
    }

private slots:
    void init() { shown.errors.clear(); }

    // The dry run, the profiles after apply, and one B4 row per assignment and per removal.
    void mirror_data()
    {
        QTest::addColumn<QStringList>("mine");
        QTest::addColumn<QStringList>("theirs");
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<QStringList>("after");
        // One audit row per Agregar and two per Reemplazar, one for the profile given and one for
        // the profile removed. In "all three", CN1 added (1) plus NM2 replaced by NM1 (2) makes 3,
        // and keeping RH1 adds none.
        QTest::addColumn<int>("auditRows");
        QTest::newRow("add to nothing")
            << QStringList{} << QStringList{"NM1", "CN1"} << QStringList{"CN Agregar CN1", "NM Agregar NM1"}
            << QStringList{"CN1", "NM1"} << 2;
        QTest::newRow("replace another of the system")
            << QStringList{"NM2"} << QStringList{"NM1"} << QStringList{"NM Reemplazar NM1<-NM2"}
            << QStringList{"NM1"} << 2;
        QTest::newRow("keep the same, keep another system")
            << QStringList{"NM1", "RH1"} << QStringList{"NM1", "CN1"}
            << QStringList{"CN Agregar CN1", "NM Conservar NM1", "RH Conservar RH1"}
            << QStringList{"CN1", "NM1", "RH1"} << 1;
        QTest::newRow("all three") << QStringList{"NM2", "RH1"} << QStringList{"NM1", "CN1"}
                                   << QStringList{"CN Agregar CN1", "NM Reemplazar NM1<-NM2",
                                                  "RH Conservar RH1"}
                                   << QStringList{"CN1", "NM1", "RH1"} << 3;
    }
    void mirror()
    {
        QFETCH(QStringList, mine);
        QFETCH(QStringList, theirs);
        QFETCH(QStringList, after);
        QFETCH(int, auditRows);
        World w(mine, theirs);
        QVERIFY(w.ready);
        auto mirror = w.mirror();
        // The trailing blank and the lower-case colleague still find NUEVO and COLEGA, so the
        // names given are matched ignoring case and outer blanks.
        const auto plan = mirror.plan(QStringLiteral("NUEVO "), QStringLiteral("colega"));
        QVERIFY2(!plan.refused(), qPrintable(plan.refusal));
        QTEST(describe(w, plan), "plan");
        // held is sorted, so the expected list is a sorted copy of mine.
        QCOMPARE(w.held(), [&] {
            auto m = mine;
            m.sort();
            return m;
        }()); // a dry run writes nothing
        QCOMPARE(w.s.audit().size(), 0);

        const auto outcome = mirror.apply(plan);
        QVERIFY2(outcome.done, qPrintable(outcome.reason));
        QCOMPARE(w.held(), after);
        const QStringList row{"B", "B4", "NUEVO", "ADMINISTRADOR", "US"};
        // Every expected row has the same five fields; QList(n, row) repeats it n times.
        QCOMPARE(w.s.audit(), QList<QStringList>(auditRows, row));
        QCOMPARE(shown.errors.size(), 0);
    }

    // Refused before anything is read or written.
    void refused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("colleague");
        QTest::addColumn<bool>("mayAssign");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no B4") << "NUEVO"
                               << "COLEGA" << false << AccessMirror::kSinPermiso;
        // A differently cased, blank-padded name of the same user counts as the same user.
        QTest::newRow("the same user") << "NUEVO"
                                       << "nuevo  " << true << AccessMirror::kMismoUsuario;
        QTest::newRow("no such user") << "NADIE"
                                      << "COLEGA" << true << AccessMirror::kNoExisteUsuario;
        QTest::newRow("no such colleague") << "NUEVO"
                                           << "NADIE" << true << AccessMirror::kNoExisteCompanero;
    }
    void refused()
    {
        QFETCH(QString, user);
        QFETCH(QString, colleague);
        QFETCH(bool, mayAssign);
        // COLEGA holds NM1, so without the refusal the plan would have a change to make.
        World w({}, {"NM1"}, mayAssign);
        QVERIFY(w.ready);
        auto mirror = w.mirror();
        const auto plan = mirror.plan(user, colleague);
        QTEST(plan.refusal, "refusal");
        QVERIFY(plan.changes.isEmpty());
        // apply of a refused plan also reports not done and writes nothing.
        QVERIFY(!mirror.apply(plan).done);
        QCOMPARE(w.held(), QStringList{});
        QCOMPARE(w.s.audit().size(), 0);
    }

    // A plan made with B4, applied after it was taken away: nothing written.
    void permissionCheckedAgain()
    {
        World w({}, {"NM1"});
        QVERIFY(w.ready);
        auto mirror = w.mirror();
        const auto plan = mirror.plan(QStringLiteral("NUEVO"), QStringLiteral("COLEGA"));
        // Removing the B4 grant between plan and apply shows that apply checks the permission
        // again rather than relying on the plan.
        QVERIFY(w.s.exec(QStringLiteral("delete from perfil_funcion where opcion = 'B4'")));
        const auto outcome = mirror.apply(plan);
        QVERIFY(!outcome.done);
        QCOMPARE(outcome.reason, AccessMirror::kSinPermiso);
        QCOMPARE(w.held(), QStringList{});
    }

    // All or nothing: a failure at the last write (the second system's audit row) leaves the user's
    // profiles as they were and no audit row; so does a plan that no longer matches what is stored.
    void allOrNothing_data()
    {
        QTest::addColumn<bool>("failLast");
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::newRow("last audit row refused") << true << false;
        QTest::newRow("colleague changed since the dry run") << false << true;
    }
    void allOrNothing()
    {
        QFETCH(bool, failLast);
        QFETCH(bool, changedMeanwhile);
        World w({"NM2"}, {"NM1", "CN1"});
        QVERIFY(w.ready);
        auto mirror = w.mirror();
        const auto plan = mirror.plan(QStringLiteral("NUEVO"), QStringLiteral("COLEGA"));
        // Two changes, CN1 added and NM2 replaced by NM1, which together make three audit rows.
        QCOMPARE(plan.writes(), 2);
        int audits = 0;
        if (failLast)
            w.s.log.failWhen = [&audits](const QString& st) {
                // The counter rises only for audit inserts, since && skips the increment
                // otherwise; the third of these, the last write, is refused.
                return st.startsWith(QLatin1String("Insert into bitacora")) && ++audits == 3;
            };
        // COLEGA gains RH1 after the dry run, so what is stored no longer matches the plan.
        if (changedMeanwhile)
            QVERIFY(w.s.assign(w.id.value("RH1"), QStringLiteral("COLEGA")));
        const auto outcome = mirror.apply(plan);
        QVERIFY(!outcome.done);
        // In the other case, reaching the third audit insert shows the earlier writes had been
        // made and were rolled back.
        if (changedMeanwhile)
            QCOMPARE(outcome.reason, AccessMirror::kCambiaron);
        else
            QCOMPARE(audits, 3);
        QCOMPARE(w.held(), QStringList{"NM2"});
        QCOMPARE(w.s.audit().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAccessMirror)
#include "tst_accessmirror.moc"
