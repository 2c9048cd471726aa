/*
 * Drives the users window's notice that offers the security overview, and the overview window it
 * opens, on a fresh suite database per test whose administrator holds every option. Each test adds
 * a user in a given state and opens the window through open(), which also hands the window's
 * dataset to the fixture and empties its statement log. It then checks whether the notice shows,
 * what reason it gives, and whether the day is marked in a settings file in a temporary directory.
 * WindowOpener::expect queues handlers that run in order as forms open, so the nested handler in
 * the last test runs when the overview opens the profile editor.
 */
#include "screens/profiles/frmPerfiles.h"
#include "screens/users/AvisoPanorama.h"
#include "screens/users/frmPanoramaSeguridad.h"
#include "screens/users/frmUsuarios.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The main window's once-a-day line offering the security overview, and the overview's way back to the
// profile editor, on a small suite database.
class TestAvisoPanorama : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // Holds the settings file where the offered day is kept; it is recreated in init, so no test
    // sees a day marked by another.
    std::unique_ptr<QTemporaryDir> settings;
    // Taken once when the test object is built and used by every test as the day that is offered
    // and marked.
    const QDate today = QDate::currentDate();

    std::unique_ptr<TUsuarios> open()
    {
        auto w = std::make_unique<TUsuarios>();
        if (!w->initialize())
            return nullptr;
        // The fixture observes this window's dataset; take() then drops initialize's statements,
        // so a failWhen set later applies only to what follows.
        s->observe(w->oAdoDTS);
        s->log.take();
        MessageBox::clear();
        return w;
    }
    // isHidden is asked rather than isVisible, so the check also holds for a window that was never
    // shown, as in aFailedReadShowsNothing.
    static bool shown(TUsuarios& w) { return !w.avisoPanorama->isHidden(); }

private slots:
    void initTestCase() { WindowTests::enter(); }
    void init()
    {
        WindowTests::reset();
        settings = std::make_unique<QTemporaryDir>();
        // Each test starts with a settings file in its own new directory, so no day is marked yet.
        AvisoPanorama::setArchivoAjustes(settings->filePath(QStringLiteral("zeviroveraze.conf")));
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        QVERIFY(s->setRules(90, 0, 0, 0, 0, 0, 0, 15));
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        QVERIFY(s->grant(QStringLiteral("ADMINISTRADOR"), SuiteFixture::allOptions()));
    }
    void cleanup()
    {
        WindowOpener::clear();
        s.reset();
        // Set back to an empty path, undoing the path given in init.
        AvisoPanorama::setArchivoAjustes(QString());
    }

    void offeredWhenNeededOnceADay_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("offeredBefore");
        QTest::addColumn<QString>("reason"); // empty: no line
        QTest::newRow("a locked user") << "locked" << false << "1 usuario bloqueado";
        // The password expires today, yet the expected reason names 7 days; the test only requires
        // the label to contain this text.
        QTest::newRow("a password expiring today")
            << "expiring" << false << "1 contraseña que expira en 7 días";
        QTest::newRow("nothing needs attention") << "fine" << false << "";
        // A locked user would be offered, but the day is marked beforehand, so nothing may show.
        QTest::newRow("already offered today") << "locked" << true << "";
    }
    void offeredWhenNeededOnceADay()
    {
        QFETCH(QString, state);
        QFETCH(bool, offeredBefore);
        QFETCH(QString, reason);
        SuiteFixture::User u;
        u.name = QStringLiteral("PEPE");
        u.locked = state == QLatin1String("locked");
        // Only the expiring state moves the expiry to today; the others keep it sixty days away.
        u.expires = state == QLatin1String("expiring") ? today : today.addDays(60);
        QVERIFY(s->addUser(u));
        if (offeredBefore)
            AvisoPanorama::marcaOfrecido(today);

        auto w = open();
        QVERIFY(w);
        w->show();
        QVERIFY(!shown(*w)); // the figures are read once the window is up, not before
        if (reason.isEmpty()) {
            // With no reason to show, the test waits 600 ms so that a delayed read would have run
            // before the notice is checked again.
            QTest::qWait(600);
            QVERIFY(!shown(*w));
            // A day with nothing to say is not spent: the next log-in that day looks again.
            QCOMPARE(AvisoPanorama::ofrecidoEl(today), offeredBefore);
            return;
        }
        QTRY_VERIFY(shown(*w));
        QVERIFY2(w->avisoPanorama->lblMotivo->text().contains(reason),
                 qPrintable(w->avisoPanorama->lblMotivo->text()));
        QVERIFY(AvisoPanorama::ofrecidoEl(today));
        // The mark is per day: the next day still counts as not offered.
        QVERIFY(!AvisoPanorama::ofrecidoEl(today.addDays(1)));
        QVERIFY(MessageBox::shown().isEmpty());

        // The next log-in of the day does not offer it again.
        auto again = open();
        QVERIFY(again);
        // Called directly on a second window that is never shown, so the result rests on the day
        // mark alone.
        again->ofrecePanorama();
        QVERIFY(!shown(*again));
    }

    void aFailedReadShowsNothing()
    {
        SuiteFixture::User u;
        u.name = QStringLiteral("PEPE");
        u.locked = true;
        QVERIFY(s->addUser(u));
        auto w = open();
        QVERIFY(w);
        // Set after open() so initialize is untouched; only the read of the user list for the
        // figures fails, and the notice must stay hidden, show no message and leave the day
        // unmarked.
        s->log.failWhen = [](const QString& statement) {
            return statement.startsWith(QLatin1String("SELECT usuario, descripcion"));
        };
        w->ofrecePanorama();
        QVERIFY(!shown(*w));
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(!AvisoPanorama::ofrecidoEl(today));
    }

    void closeHidesAndLinkOpensTheOverview()
    {
        SuiteFixture::User u;
        u.name = QStringLiteral("PEPE");
        u.locked = true;
        QVERIFY(s->addUser(u));
        auto w = open();
        QVERIFY(w);
        w->show();
        w->ofrecePanorama();
        QVERIFY(shown(*w));
        w->avisoPanorama->btnCerrar->click();
        QVERIFY(!shown(*w));
        QVERIFY(WindowOpener::takeOpened().isEmpty());

        // A different settings file carries no mark for today, so the notice can be offered again
        // after it was closed.
        AvisoPanorama::setArchivoAjustes(settings->filePath(QStringLiteral("otro.conf")));
        w->ofrecePanorama();
        QVERIFY(shown(*w));
        bool sawLocked = false;
        // Runs when the link opens the overview; sawLocked is true only if the overview lists
        // exactly one locked user.
        WindowOpener::expect([&](Form& f) {
            auto* p = qobject_cast<TPanoramaSeguridad*>(&f);
            sawLocked = p && p->arrayBloqueados->array().count() == 1;
        });
        // The link is activated by emitting its signal; opening the overview must also hide the
        // notice.
        emit w->avisoPanorama->lblVerPanorama->linkActivated(QStringLiteral("panorama"));
        QCOMPARE(WindowOpener::takeOpened(), QStringList{QStringLiteral("TPanoramaSeguridad")});
        QVERIFY(sawLocked);
        QVERIFY(!shown(*w));
    }

    void doubleClickOnAnUnusedProfileOpensItsEditor()
    {
        const qlonglong libre = s->addProfile(QStringLiteral("Consulta sin dueño"));
        QVERIFY(libre > 0);
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('US', 'USUARIOS')")));
        auto w = open();
        QVERIFY(w);
        QString descripcion, id;
        int unusedAfter = -1;
        WindowOpener::expect([&](Form& f) {
            auto* p = qobject_cast<TPanoramaSeguridad*>(&f);
            QVERIFY(p);
            QCOMPARE(p->arrayPerfiles->array().count(), 1);
            // Queued from inside the overview's handler so it is the next one used, when the
            // double click opens the profile editor; it also assigns the profile, which the
            // overview must reflect once the editor is back.
            WindowOpener::expect([&](Form& editor) {
                auto* perfiles = qobject_cast<TPerfiles*>(&editor);
                QVERIFY(perfiles);
                descripcion = perfiles->txtDescripcion->text();
                id = perfiles->txtIDPerfilBusqueda->text().trimmed();
                // Given a user meanwhile: the overview lists it no more when it is back.
                QVERIFY(s->assign(libre, QStringLiteral("ADMINISTRADOR")));
            });
            // Row and column 1 address the only listed profile, the one with no user; the count
            // read after the emit relies on the editor's handler having already run by then.
            p->arrayPerfiles->setCurrentRow(1);
            emit p->arrayPerfiles->cellDoubleClicked(1, 1);
            QVERIFY(!p->isClosed());
            unusedAfter = p->arrayPerfiles->array().count();
        });
        w->abrePanorama();
        // The overview opened first and the editor from it; the editor received the profile's
        // description and id.
        QCOMPARE(WindowOpener::takeOpened(),
                 (QStringList{QStringLiteral("TPanoramaSeguridad"), QStringLiteral("TPerfiles")}));
        QCOMPARE(descripcion, QStringLiteral("Consulta sin dueño"));
        QCOMPARE(id, QString::number(libre));
        // Zero shows the overview read its profiles again after the editor and dropped the one now
        // assigned.
        QCOMPARE(unusedAfter, 0);
        QVERIFY(MessageBox::shown().isEmpty());
    }
};

QTEST_MAIN(TestAvisoPanorama)
#include "tst_avisopanorama.moc"
