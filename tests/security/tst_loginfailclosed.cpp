/*
 * Drives the log-in window through each way its four log-in statements can fail, for five kinds of
 * credentials, and checks that it fails closed. The data function crosses the five users with the
 * statements of kSequence into twenty rows. Each row builds a fresh suite database, opens the
 * window, makes the named statement fail, types the credentials and clicks the button. The test
 * then expects no users window to be opened, the log-in window to stay open, and the failure's
 * message to be on screen exactly when the failing statement was sent. The clock stays at kNow for
 * the whole run.
 */
#include "app/Startup.h"
#include "app/frmLogin.h"
#include "data/embedded/EmbeddedEngine.h"
#include "screens/users/frmUsuarios.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The users' expiries are set from this date: PRONTO's falls on 2025-06-12, two days ahead, and
// VENCIDO's on 2025-06-09, one day behind.
const QDateTime kNow(QDate(2025, 6, 10), QTime(9, 30, 0));

// The statements of the log-in, in the order they are sent.
const QStringList kSequence{
    QStringLiteral("usuariosRevisaIntentos"), QStringLiteral("usuariosEliminaTemporalUsuarios"),
    QStringLiteral("usuariosValidaUsuario"), QStringLiteral("usuariosPermisoModuloUsuario")};

} // namespace

// Each statement of the log-in fails in turn, for users the server would let in and for users it would
// not: none of the failures lets anybody in, and each is shown.
class TestLoginFailsClosed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        WindowTests::enter();
        // TUsuarios::afterLogin is registered as what comes after a log-in; each row later looks
        // for a TUsuarios window among those opened.
        Startup::setMainWindow(&TUsuarios::afterLogin);
        EmbeddedEngine::setClock([] { return kNow; });
    }
    // Puts the engine's clock back, so tests run after this one do not see the fixed date.
    void cleanupTestCase() { EmbeddedEngine::setClock({}); }
    void init() { WindowTests::reset(); }

    void eachStatementFails_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("failing");
        const QList<QPair<const char*, QPair<QString, QString>>> who{
            {"valid", {QStringLiteral("ANA"), QStringLiteral("Clave#1")}},
            {"about to expire", {QStringLiteral("PRONTO"), QStringLiteral("Clave#1")}},
            {"no permission", {QStringLiteral("SINPERMISO"), QStringLiteral("Clave#1")}},
            {"wrong password", {QStringLiteral("ANA"), QStringLiteral("Otra#1")}},
            {"expired", {QStringLiteral("VENCIDO"), QStringLiteral("Clave#1")}},
        };
        // Five users times four statements gives twenty rows, named like "expired,
        // usuariosValidaUsuario fails".
        for (const auto& [label, credentials] : who)
            for (const QString& statement : kSequence)
                QTest::addRow("%s, %s fails", label, qPrintable(statement))
                    << credentials.first << credentials.second << statement;
    }
    void eachStatementFails()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, failing);
        SuiteFixture s;
        QVERIFY(s.ready);
        SuiteFixture::Policy policy;
        policy.intentos = 3;
        QVERIFY(s.setPolicy(policy));
        QVERIFY(s.addUser(QStringLiteral("ANA"), QStringLiteral("Clave#1")));
        QVERIFY(s.addUser(QStringLiteral("PRONTO"), QStringLiteral("Clave#1"), kNow.date().addDays(2)));
        QVERIFY(s.addUser(QStringLiteral("SINPERMISO"), QStringLiteral("Clave#1")));
        QVERIFY(s.addUser(QStringLiteral("VENCIDO"), QStringLiteral("Clave#1"), kNow.date().addDays(-1)));
        // SINPERMISO is the one user left without a grant, which matches its "no permission" row.
        for (const QString& u : {QStringLiteral("ANA"), QStringLiteral("PRONTO"), QStringLiteral("VENCIDO")})
            QVERIFY(s.grant(u));

        TLogin w;
        QVERIFY(w.initialize());
        w.show();
        s.observe(w.oAdoDTS);
        // Taking the log here drops the window's start-up statements, so the checks below see only
        // what the click sends.
        s.log.take();
        MessageBox::clear();
        WindowOpener::clear();
        // Any statement whose text holds the chosen name, in any case, is made to fail.
        s.log.failWhen = [&](const QString& statement) {
            return statement.contains(failing, Qt::CaseInsensitive);
        };

        w.findChild<QLineEdit*>(QStringLiteral("txtUsuario"))->setText(user);
        w.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(password);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnEntrar")), Qt::LeftButton);

        QVERIFY2(!WindowOpener::opened().contains(QStringLiteral("TUsuarios")), "the user got in");
        QVERIFY(!w.isClosed());
        // A failure that happened was shown; a statement never sent could not fail.
        const bool sent = !s.log.starting(QStringLiteral("exec ") + failing).isEmpty() ||
                          !s.log.starting(failing).isEmpty();
        bool shown = false;
        for (const MessageBox::Shown& b : MessageBox::shown())
            shown = shown || b.text.contains(s.log.failure.message);
        // When an earlier statement stops the log-in first, the chosen one is never sent, and then
        // no message may carry the failure's text either.
        QCOMPARE(shown, sent);
    }
};

QTEST_MAIN(TestLoginFailsClosed)
#include "tst_loginfailclosed.moc"
