/*
 * Tests the user import window as the administrator opens it, from the users window's menu action.
 * init gives each test a new SuiteFixture holding rules, an administrator granted every option, a
 * second user and a profile, and it empties the shared temporary directory. cleanup clears pending
 * window expectations and releases the fixture. Each test writes a file into that directory and
 * queues its name with FileDialog. It then opens the window through throughTheMenu and checks the
 * grid, summary label, buttons and stored rows before and after importing.
 */
#include "screens/users/frmImportarUsuarios.h"
#include "screens/users/frmUsuarios.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using WindowTests::heldColumn;
using WindowTests::texts;

// The import window as the administrator reaches it, from the users grid's context menu: the dry run
// shown line by line, "Importar" with its summary, "Detener", and the menu entry offered only with the
// permission to create or modify users.
class TestImportarUsuarios : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // Shared by all tests. The import writes its passwords file into this directory next to the
    // source file, and init deletes the leftovers.
    QTemporaryDir dir;
    // Id of the profile created in init, which is put into the CSV's profile column.
    qlonglong rh = 0;

    // Writes the bytes as given, replacing any earlier file with that name, and returns the full
    // path. A failed open is not reported.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("altas.csv"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // Returns null when initialize fails, so callers QVERIFY the result. observe connects the
    // window's data set to the fixture, which is how s->log.onRun sees its statements. The
    // messages from opening the window are then cleared so they do not count in the checks.
    std::unique_ptr<TUsuarios> users()
    {
        auto w = std::make_unique<TUsuarios>();
        if (!w->initialize())
            return nullptr;
        s->observe(w->oAdoDTS);
        MessageBox::clear();
        return w;
    }

    // Opens the import window from the users window and runs `act` inside it.
    void throughTheMenu(TUsuarios& w, const std::function<void(TImportarUsuarios&)>& act)
    {
        // The flag proves the trigger really opened a form, because a QVERIFY inside the callback
        // only leaves the callback.
        bool opened = false;
        WindowOpener::expect([&](Form& f) {
            auto* importacion = qobject_cast<TImportarUsuarios*>(&f);
            QVERIFY(importacion);
            opened = true;
            act(*importacion);
        });
        QVERIFY(w.mnuImportarUsuarios->isEnabled());
        w.mnuImportarUsuarios->trigger();
        QVERIFY(opened);
    }

private slots:
    void initTestCase()
    {
        WindowTests::enter();
        QVERIFY(dir.isValid());
    }
    void init()
    {
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        QVERIFY(s->setRules(90, 8, 0, 1, 1, 1, 1));
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        // Granting every option is what enables the import entry for the administrator.
        QVERIFY(s->grant(QStringLiteral("ADMINISTRADOR"), SuiteFixture::allOptions()));
        QVERIFY(s->addUser(QStringLiteral("PACO")));
        rh = s->addProfile(QStringLiteral("Recursos humanos"), QStringLiteral("RH"));
        // Removes files from earlier tests, including any passwords file an import left behind.
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
    }
    void cleanup()
    {
        WindowOpener::clear();
        s.reset();
    }

    // The whole path: the file chosen, the dry run (nothing stored), the check that turns the existing
    // user's line into an update, "Importar", the result per line and the summary naming the passwords file.
    void importThroughTheWindow()
    {
        const QString path = write(QStringLiteral("Usuario;Nombre;Correo;Perfiles\r\n"
                                                  "ANA;Ana López;ana@e.com;%1\r\n"
                                                  "PACO;Francisco;;\r\n"
                                                  "LUIS;Luis;luis@;\r\n")
                                       .arg(rh)
                                       .toLatin1());
        auto w = users();
        QVERIFY(w);
        throughTheMenu(*w, [&](TImportarUsuarios& d) {
            // Neither action is possible before a file has been chosen.
            QVERIFY(!d.btnImportar->isEnabled());
            QVERIFY(!d.btnDetener->isEnabled());
            FileDialog::setNextFileName(path);
            d.btnArchivo->click();
            QCOMPARE(heldColumn(d.arrayImportacion, TImportarUsuarios::colLinea),
                     (QStringList{"2", "3", "4"}));
            QCOMPARE(heldColumn(d.arrayImportacion, TImportarUsuarios::colAccion),
                     (QStringList{"Nuevo", "Existente: se omite", "Rechazado"}));
            QCOMPARE(heldColumn(d.arrayImportacion, TImportarUsuarios::colMotivo).last(),
                     QStringLiteral("El correo «luis@» no es una dirección válida."));
            QVERIFY(
                d.lblResumen->text().contains(QStringLiteral("1 nuevos, 1 existentes (0 se actualizan), 1 "
                                                             "rechazados")));
            // The dry run stores nothing: the fixture's two users are still the only ones.
            QCOMPARE(s->count(QStringLiteral("usuarios")), 2);

            // Ticking the box turns the existing user's line from skipped into an update.
            d.chkActualizar->click();
            QCOMPARE(heldColumn(d.arrayImportacion, TImportarUsuarios::colAccion),
                     (QStringList{"Nuevo", "Existente: se actualiza", "Rechazado"}));
            QVERIFY(d.btnImportar->isEnabled());
            d.btnImportar->click();

            const QList<MessageBox::Shown> shown = MessageBox::takeShown();
            QCOMPARE(shown.size(), 1);
            // The passwords file takes the source file's base name plus "-contraseñas", in the
            // same directory.
            const QString secret = dir.filePath(QStringLiteral("altas-contraseñas.csv"));
            QVERIFY2(shown.first().text.startsWith(
                         QStringLiteral("Usuarios creados: 1. Actualizados: 1. Con error: 0.")),
                     qPrintable(shown.first().text));
            QVERIFY(shown.first().text.contains(secret));
            QVERIFY(QFile::exists(secret));
            QCOMPARE(heldColumn(d.arrayImportacion, TImportarUsuarios::colAccion),
                     (QStringList{"Creado", "Actualizado", "Rechazado"}));
            // The progress count is 2, matching the two lines applied, with the rejected line not
            // counted.
            QCOMPARE(d.prgImportacion->value(), 2);
            QVERIFY(!d.btnImportar->isEnabled()); // applied once
            d.btnSalir->click();
        });
        // The update replaced the existing user's description with the Nombre value from the file.
        QCOMPARE(
            s->scalar(QStringLiteral("select descripcion from usuarios where usuario='PACO'")).toString(),
            QStringLiteral("Francisco"));
        // The users window lists the new user once the import window closes.
        QVERIFY(heldColumn(w->arrayEmpleados, 1).contains(QStringLiteral("ANA")));
    }

    // "Detener" while users are being created: the one in hand finishes, the rest are left untouched.
    void stopThroughTheWindow()
    {
        // Comma-separated with bare LF line ends, in plain ASCII.
        const QString path = write("Usuario,Nombre,Correo,Perfiles\nALFA,Alfa,,\nBETA,Beta,,\nGAMA,Gama,,\n",
                                   QStringLiteral("lote.csv"));
        auto w = users();
        QVERIFY(w);
        throughTheMenu(*w, [&](TImportarUsuarios& d) {
            FileDialog::setNextFileName(path);
            d.btnArchivo->click();
            bool pressed = false;
            // The hook sees each statement run. The first user insert presses "Detener" while the
            // import is still running. The pressed flag makes sure this happens only once.
            s->log.onRun = [&](const QString& st) {
                if (!pressed && st.contains(QLatin1String("Insert into usuarios"))) {
                    pressed = true;
                    QVERIFY(d.btnDetener->isEnabled());
                    QVERIFY(!d.btnSalir->isEnabled());
                    d.btnDetener->click();
                }
            };
            d.btnImportar->click();
            // Cleared because the hook captures d and pressed by reference, and both go out of
            // scope after this callback.
            s->log.onRun = {};
            QCOMPARE(heldColumn(d.arrayImportacion, TImportarUsuarios::colAccion),
                     (QStringList{"Creado", "Sin hacer", "Sin hacer"}));
            QVERIFY(texts(MessageBox::takeShown())
                        .first()
                        .contains(QStringLiteral("Sin hacer por la detención: 2.")));
        });
        // Only the first user was stored.
        QCOMPARE(s->count(QStringLiteral("usuarios where usuario in ('ALFA','BETA','GAMA')")), 1);
    }

    // A workbook is refused with the advice to save it as CSV, and nothing can be imported.
    void workbookRefused()
    {
        // The bytes start with the ZIP signature that workbooks begin with, followed by 100 zero
        // bytes.
        const QString path =
            write(QByteArray("PK\x03\x04", 4) + QByteArray(100, '\0'), QStringLiteral("altas.xlsx"));
        auto w = users();
        QVERIFY(w);
        throughTheMenu(*w, [&](TImportarUsuarios& d) {
            FileDialog::setNextFileName(path);
            d.btnArchivo->click();
            const QStringList shown = texts(MessageBox::takeShown());
            QCOMPARE(shown.size(), 1);
            QVERIFY(shown.first().contains(QStringLiteral("formato CSV")));
            // The refused file loads no lines, so there is nothing to import.
            QCOMPARE(d.arrayImportacion->array().count(), 0);
            QVERIFY(!d.btnImportar->isEnabled());
        });
    }

    // The entry needs the permission to create (B1) or to modify (B2) users.
    void menuEntryFollowsThePermissions_data()
    {
        QTest::addColumn<QStringList>("granted");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("B1") << QStringList{"B1"} << true;
        QTest::newRow("B2") << QStringList{"B2"} << true;
        // Every other option is granted, but neither B1 nor B2.
        QTest::newRow("neither") << QStringList{"B3", "B4", "R1", "C1"} << false;
    }
    void menuEntryFollowsThePermissions()
    {
        QFETCH(QStringList, granted);
        // Every profile's options are wiped, then only this row's set is given to the
        // administrator's profile. The window is built afterwards, so it starts with exactly those
        // permissions.
        QVERIFY(s->exec(QStringLiteral("delete from perfil_funcion")));
        QVERIFY(s->allow(
            s->scalar(QStringLiteral("select idPerfil from perfil_usuarios where usuario='ADMINISTRADOR'"))
                .toLongLong(),
            granted));
        auto w = users();
        QVERIFY(w);
        // Compared against this row's "enabled" column.
        QTEST(w->mnuImportarUsuarios->isEnabled(), "enabled");
        QMenu menu;
        // The entry stays in the context menu even when it is disabled. The grid's
        // CustomContextMenu policy is what routes right-clicks to a handler rather than to a
        // default menu.
        w->menuContextual(&menu);
        QVERIFY(menu.actions().contains(w->mnuImportarUsuarios));
        QCOMPARE(w->arrayEmpleados->contextMenuPolicy(), Qt::CustomContextMenu);
    }
};

QTEST_MAIN(TestImportarUsuarios)
#include "tst_importarusuarios.moc"
