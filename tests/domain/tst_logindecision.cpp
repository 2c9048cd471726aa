/*
 * Drives LoginDecision over a SuiteFixture database. Each test prepares the user ANA under a
 * policy and hands the fixture's published data source to a LoginDecision through a lambda. It
 * then checks the verdict's notices, whether she passes and how many statements the fixture
 * logged. The entry checks run as a static call with no database, and a refused entry in logIn
 * stops it before any statement. The lock-out tests send several attempts through one decision
 * object and move the fixture clock between them, so the order of the steps carries the test.
 */
#include "domain/IniFile.h"
#include "domain/LoginDecision.h"
#include "domain/clsUsuario.h"
#include "support/SuiteFixture.h"

#include <QTest>

namespace {

// The exact texts the decision puts in its notices, compared whole, so even the double spaces
// inside some of them must match.
const QString incorrecto = QStringLiteral("El usuario o la contraseña no son correctos.");
const QString desactivado = QStringLiteral(
    "El usuario se encuentra desactivado.  Revisar con el administrador del módulo de Usuarios.");
const QString bloqueadoAhora = QStringLiteral("El usuario ha sido bloqueado por exceder el número límite de "
                                              "intentos permitidos. Intentarlo mas tarde.");
const QString bloqueado = QStringLiteral("El usuario se encuentra bloqueado. Intentarlo mas tarde.");
const QString sinPermiso = QStringLiteral("El usuario no tiene permiso de entrar al módulo de Usuarios");
const QString expirado = QStringLiteral(
    "La vigencia del usuario ha expirado.  Revisar con el administrador del módulo de Usuarios.");
const QString porExpirar =
    QStringLiteral("El usuario está por expirar.  Revisar con el administrador del módulo de Usuarios.");
// Both ANA's stored password in prepare and the right password typed in the rows.
const QString ok = QStringLiteral("Clave#1");

// Keeps only the texts so rows can compare notices against a QStringList; the kinds are checked
// separately where they matter.
QStringList texts(const QList<Notice>& notices)
{
    QStringList out;
    for (const Notice& n : notices)
        out << n.text;
    return out;
}

} // namespace

// The log-in without a window, as the command line will use it: the typed entries, each procedure's
// answer and what it means, the lock-out, and the failures that let nobody in.
class TestLoginDecision : public QObject
{
    Q_OBJECT

    // The provider errors the data layer shows, as a window would show them.
    ErrorCapture shown;

    // ANA with password Clave#1 on a policy of 3 attempts, 15 minutes of lock and 5 days of warning;
    // `setup` names how she differs.
    static bool prepare(SuiteFixture& s, const QString& setup)
    {
        s.useClock();
        SuiteFixture::Policy policy;
        policy.diasAviso = 5;
        policy.intentos = 3;
        policy.tiempoDeBloqueo = 15;
        const QDate today = SuiteFixture::today();
        // Setups starting with "expired", "expired, no permission" included, get yesterday;
        // "expiring" gets two days, inside the 5 days of warning; any other setup gets 60 days,
        // well outside it.
        const QDate expiry = setup.startsWith(QLatin1String("expired")) ? today.addDays(-1)
                             : setup == QLatin1String("expiring")       ? today.addDays(2)
                                                                        : today.addDays(60);
        // The fourth argument is false only for "deactivated"; if either call fails prepare
        // returns false and the caller's QVERIFY stops the test.
        if (!s.setPolicy(policy) || !s.addUser(QStringLiteral("ANA"), ok, expiry, setup != "deactivated"))
            return false;
        // Setups ending in "no permission" return before any grant, so ANA holds no profile at
        // all.
        if (setup.endsWith(QLatin1String("no permission")))
            return true;
        // Any other setup grants profile B1, under NM for "other system" and under US otherwise;
        // the NM grant is expected to be refused like no grant.
        return s.grant(QStringLiteral("ANA"), {QStringLiteral("B1")},
                       setup == QLatin1String("other system") ? QStringLiteral("NM") : QStringLiteral("US"));
    }

    static LoginDecision on(SuiteFixture& s)
    {
        // Published once; the lambda returns the same pointer on every call, and that pointer
        // comes from s, so the decision is used only while s lives.
        DataSource* ds = s.publish();
        return LoginDecision([ds] { return ds; });
    }

private slots:
    // Several tests assert an exact count of shown errors, so each starts from none.
    void init() { shown.errors.clear(); }

    // The typed entries, before the server is asked; the first fault found is the one told.
    void entries_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal");
        // An empty refusal means the entries pass, and then the kind must be None; any refusal
        // must be Information.
        QTest::newRow("both") << "ANA" << ok << "";
        QTest::newRow("no user") << "" << ok << "Debe indicar un usuario.";
        // With both fields empty only the user refusal is expected: the name is judged before the
        // password.
        QTest::newRow("neither: the name first") << ""
                                                 << ""
                                                 << "Debe indicar un usuario.";
        QTest::newRow("no password") << "ANA"
                                     << ""
                                     << "Debe indicar su clave.";
        // Blanks count as typed text here: three spaces pass as a name and two as a password.
        QTest::newRow("blanks are a name and a password") << "   "
                                                          << "  "
                                                          << "";
        // The expected text is computed by clsUsuario::unencodableRefusal, so this row fixes that
        // checkEntries returns that text for a password holding ā, not the wording itself.
        QTest::newRow("password outside Windows-1252")
            << "ANA" << QStringLiteral("Clave#1ā")
            << clsUsuario::unencodableRefusal(QStringLiteral("Clave#1ā"));
        // A newline in the name is refused with IniFile's refusal for the key Usuario and the
        // character \n.
        QTest::newRow("a line break in the name")
            << "ANA\n[CONFIG]" << ok << IniFile::refusal(QStringLiteral("Usuario"), QStringLiteral("\n"));
    }
    void entries()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        const Notice n = LoginDecision::checkEntries(user, password);
        QCOMPARE(n.text, refusal);
        QCOMPARE(n.kind, refusal.isEmpty() ? Notice::None : Notice::Information);
    }

    // The whole log-in: what the user is told in order, whether she enters, how many statements ran.
    void logIn_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<bool>("enters");
        QTest::addColumn<int>("statements");
        // Counts: 4 for every row that gets past the password, 1 when the attempt check refuses, 0
        // when the entries are refused.
        QTest::newRow("right password") << "active"
                                        << "ANA" << ok << QStringList{} << true << 4;
        QTest::newRow("trailing blanks") << "active"
                                         << "ANA  " << ok << QStringList{} << true << 4;
        QTest::newRow("wrong password") << "active"
                                        << "ANA"
                                        << "Clave#2" << QStringList{incorrecto} << false << 1;
        QTest::newRow("unknown user") << "active"
                                      << "NADIE" << ok << QStringList{incorrecto} << false << 1;
        // Deactivated gives the same single notice after one statement whether the password is
        // right or wrong.
        QTest::newRow("deactivated, right password") << "deactivated"
                                                     << "ANA" << ok << QStringList{desactivado} << false << 1;
        QTest::newRow("deactivated, wrong password") << "deactivated"
                                                     << "ANA"
                                                     << "Mala" << QStringList{desactivado} << false << 1;
        QTest::newRow("expired") << "expired"
                                 << "ANA" << ok << QStringList{expirado} << false << 4;
        QTest::newRow("expiring: warned and in") << "expiring"
                                                 << "ANA" << ok << QStringList{porExpirar} << true << 4;
        QTest::newRow("no permission") << "no permission"
                                       << "ANA" << ok << QStringList{sinPermiso} << false << 4;
        QTest::newRow("permission of another system") << "other system"
                                                      << "ANA" << ok << QStringList{sinPermiso} << false << 4;
        // Expired with no permission yields only sinPermiso, so the permission is judged before
        // the expiry.
        QTest::newRow("permission told before expiry")
            << "expired, no permission"
            << "ANA" << ok << QStringList{sinPermiso} << false << 4;
        QTest::newRow("entries refused before any statement")
            << "active"
            << "ANA"
            << "" << QStringList{"Debe indicar su clave."} << false << 0;
        // Quotes in the name or the password end as a plain wrong log-in after one statement, and
        // the last check of logIn demands that no provider error was shown.
        QTest::newRow("a quote in the name") << "active"
                                             << "ANA' --" << ok << QStringList{incorrecto} << false << 1;
        QTest::newRow("a quote in the password") << "active"
                                                 << "ANA"
                                                 << "' or '1'='1" << QStringList{incorrecto} << false << 1;
    }
    void logIn()
    {
        QFETCH(QString, setup);
        QFETCH(QString, user);
        QFETCH(QString, password);
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(prepare(s, setup));
        LoginDecision decision = on(s);
        const LoginDecision::Verdict verdict = decision.logIn(user, password);
        QTEST(texts(verdict.notices), "notices");
        // Every notice of a whole log-in is Information, the expiry warning that still lets her in
        // included.
        for (const Notice& n : verdict.notices)
            QCOMPARE(n.kind, Notice::Information);
        QTEST(verdict.passes, "enters");
        // The count covers the statements in the fixture's log after this single logIn.
        QTEST(int(s.log.take().size()), "statements");
        QCOMPARE(shown.errors.size(), 0);
    }

    // Each attempt's verdict in a row of failures, through the lock and past it.
    void lockOut()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(prepare(s, QStringLiteral("active")));
        LoginDecision decision = on(s);
        struct Step
        {
            int minutesLater;
            QString password;
            QStringList notices;
            bool passes;
        };
        // Trace with 3 attempts and 15 minutes: the third failure gives bloqueadoAhora and the
        // right password then gives bloqueado; 14 minutes later she is still locked, 2 more (16 in
        // all) and she passes. After that one failure is only incorrecto and the right password
        // passes again, so the success reset the count.
        const QList<Step> steps{{0, "Mala#1", {incorrecto}, false},     {0, "Mala#2", {incorrecto}, false},
                                {0, "Mala#3", {bloqueadoAhora}, false}, {0, ok, {bloqueado}, false},
                                {14, ok, {bloqueado}, false},           {2, ok, {}, true},
                                {0, "Mala#4", {incorrecto}, false},     {0, ok, {}, true}};
        for (const Step& step : steps) {
            // Minutes add up on the fixture clock across steps; a step with 0 tries at once.
            SuiteFixture::advanceMinutes(step.minutesLater);
            // checkAttempts alone, so expiry and permission play no part in these verdicts.
            const LoginDecision::Verdict v = decision.checkAttempts(QStringLiteral("ANA"), step.password);
            QCOMPARE(texts(v.notices), step.notices);
            QCOMPARE(v.passes, step.passes);
        }
        // The right password cleared the failed attempts.
        QCOMPARE(s.count(QStringLiteral("usuariosTemporal")), 0);
    }

    // A deactivated user who fails too often hears both, in order.
    void deactivatedAndLockedNow()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(prepare(s, QStringLiteral("deactivated")));
        LoginDecision decision = on(s);
        // Two failures whose verdicts are not checked; the third reaches the limit of 3.
        for (int i = 0; i < 2; ++i)
            decision.checkAttempts(QStringLiteral("ANA"), QStringLiteral("Mala"));
        const LoginDecision::Verdict v =
            decision.checkAttempts(QStringLiteral("ANA"), QStringLiteral("Mala"));
        // desactivado comes first, and being deactivated does not stop failures from being counted
        // toward the lock.
        QCOMPARE(texts(v.notices), (QStringList{desactivado, bloqueadoAhora}));
        QVERIFY(!v.passes);
    }

    // A statement of the log-in that fails lets nobody in; the data source has shown the failure once
    // and the decision adds nothing of its own.
    void failingStatementsLetNobodyIn_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("statements");
        // Each row fails every statement starting with its prefix: a failing clearing of attempts
        // ends the log-in after 2 logged statements, a failing permission statement after 4, as
        // many as a full log-in. The permission prefix starts with a space and is matched as
        // written.
        QTest::newRow("clearing the attempts") << "exec usuariosEliminaTemporalUsuarios" << 2;
        QTest::newRow("the permission") << " usuariosPermisoModuloUsuario" << 4;
    }
    void failingStatementsLetNobodyIn()
    {
        QFETCH(QString, failing);
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(prepare(s, QStringLiteral("active")));
        LoginDecision decision = on(s);
        s.log.failWhen = [failing](const QString& statement) { return statement.startsWith(failing); };
        const LoginDecision::Verdict v = decision.logIn(QStringLiteral("ANA"), ok);
        // Nobody passes and the decision adds no notice; exactly one error was shown, carrying
        // native code 2812 as the fixture reports it.
        QVERIFY(!v.passes);
        QCOMPARE(v.notices.size(), 0);
        QCOMPARE(shown.errors.size(), 1);
        QCOMPARE(shown.errors[0].nativeCode, 2812);
        QTEST(int(s.log.take().size()), "statements");
    }

    void accessToModule_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("access");
        // The enum is compared as int, so each row holds it cast.
        QTest::newRow("granted") << "active" << false << int(LoginDecision::Access::Granted);
        QTest::newRow("no profile") << "no permission" << false << int(LoginDecision::Access::Refused);
        QTest::newRow("another system's") << "other system" << false << int(LoginDecision::Access::Refused);
        // Every statement fails here, so the answer is Failed and exactly one error is shown;
        // Granted and Refused show none.
        QTest::newRow("not asked") << "active" << true << int(LoginDecision::Access::Failed);
    }
    void accessToModule()
    {
        QFETCH(QString, setup);
        QFETCH(bool, fails);
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(prepare(s, setup));
        LoginDecision decision = on(s);
        if (fails)
            s.log.failWhen = [](const QString&) { return true; };
        QTEST(int(decision.accessToModule(QStringLiteral("ANA"))), "access");
        QCOMPARE(shown.errors.size(), fails ? 1 : 0);
    }

    // A password the suite cannot encode whole is never sent cut short: the server would count a failed
    // attempt the user never made, or let in whoever typed its first part.
    void unencodablePasswordAsksNothing()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(prepare(s, QStringLiteral("active")));
        LoginDecision decision = on(s);
        // Its part before the bad character is the user's password.
        const QString typed = ok + QStringLiteral("ā");
        // Both checks get ok with ā appended, and each must stop with a single Stop notice titled
        // ERROR EN ENCRIPTACION.
        for (const LoginDecision::Verdict& v : {decision.checkAttempts(QStringLiteral("ANA"), typed),
                                                decision.checkEntry(QStringLiteral("ANA"), typed)}) {
            QVERIFY(!v.passes);
            QCOMPARE(v.notices.size(), 1);
            QCOMPARE(v.notices[0].kind, Notice::Stop);
            QCOMPARE(v.notices[0].title, QStringLiteral("ERROR EN ENCRIPTACION"));
        }
        // An empty log and no row in usuariosTemporal show that neither check sent a statement or
        // recorded a failed attempt.
        QCOMPARE(s.log.take(), QStringList{});
        QCOMPARE(s.count(QStringLiteral("usuariosTemporal")), 0);
    }
};

// The moc include that follows is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLoginDecision)
#include "tst_logindecision.moc"
