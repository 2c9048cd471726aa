#include "domain/BulkUserActions.h"
#include "screens/pickers/frmBusPerfil.h"
#include "screens/users/frmAccionMasiva.h"
#include "screens/users/frmBusUsuario.h"
#include "screens/users/frmUsuarios.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

using WindowTests::heldColumn;

// Rows of a grid picked as the user does: a click on the first, Ctrl and a click on each other one.
void pick(ArrayGrid* g, const QStringList& names)
{
    bool first = true;
    for (int p = 0; p < g->model()->rowCount(); ++p)
        if (names.contains(g->model()->index(p, 0).data().toString().trimmed())) {
            const QRect cell = g->visualRect(g->model()->index(p, 1));
            QTest::mouseClick(g->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              cell.center());
            first = false;
        }
}

void choose(ArrayGrid* g, const QString& first)
{
    for (int p = 0; p < g->model()->rowCount(); ++p)
        if (g->model()->index(p, 0).data().toString().trimmed() == first) {
            g->setCurrentIndex(g->model()->index(p, 0));
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no row for ") + first));
}

QAction* entry(TUsuarios& w, QMenu& menu, const char* name)
{
    w.menuContextual(&menu);
    return menu.findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

// The users window's actions on several users and on a user's access, driven through the context menu
// of its grid, the pickers and the dry-run window, on a small suite database.
class TestAccionesMasivas : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    qlonglong nomina = 0;
    qlonglong rh = 0;

    std::unique_ptr<TUsuarios> open(bool mayAssign = true)
    {
        if (!mayAssign)
            s->exec(QStringLiteral("delete from perfil_funcion where opcion = 'B4'"));
        auto w = std::make_unique<TUsuarios>();
        if (!w->initialize())
            return nullptr;
        MessageBox::clear();
        return w;
    }

private slots:
    void initTestCase() { WindowTests::enter(); }
    void init()
    {
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        QVERIFY(s->setRules(90, 0, 0, 0, 0, 0, 0, 15));
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        QVERIFY(s->grant(QStringLiteral("ADMINISTRADOR"), SuiteFixture::allOptions()));
        SuiteFixture::User u;
        u.name = QStringLiteral("AMARTINEZ");
        u.active = false;
        QVERIFY(s->addUser(u));
        QVERIFY(s->addUser(QStringLiteral("JPEREZ")) && s->addUser(QStringLiteral("LGOMEZ")));
        nomina = s->addProfile(QStringLiteral("Nómina general"), QStringLiteral("NM"));
        rh = s->addProfile(QStringLiteral("Recursos humanos"), QStringLiteral("RH"));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('NM', 'NOMINA')")));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('RH', 'RECURSOS HUMANOS')")));
        QVERIFY(s->assign(nomina, QStringLiteral("JPEREZ")) && s->assign(rh, QStringLiteral("JPEREZ")));
    }
    void cleanup()
    {
        WindowOpener::clear();
        s.reset();
    }

    // The grid takes several rows; the buttons keep acting on the current one; the menu offers the
    // profile actions only with the permission for profiles (US B4), the others always.
    void menuAndSelection_data()
    {
        QTest::addColumn<bool>("mayAssign");
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("with B4") << true << QList<bool>{true, true, true, true, true, true, true};
        QTest::newRow("without B4") << false << QList<bool>{false, false, false, true, true, true, true};
    }
    void menuAndSelection()
    {
        QFETCH(bool, mayAssign);
        QFETCH(QList<bool>, enabled);
        auto w = open(mayAssign);
        QVERIFY(w);
        pick(w->arrayEmpleados, {"JPEREZ", "LGOMEZ"});
        QCOMPARE(w->usuariosSeleccionados(), (QStringList{"JPEREZ", "LGOMEZ"}));
        // The last row clicked is the current one, which the buttons and the profiles grid follow.
        QCOMPARE(w->arrayEmpleados->GetValue(1).toString().trimmed(), QStringLiteral("LGOMEZ"));
        QCOMPARE(w->lblPerfilAsignadoA->text(), QStringLiteral("Perfil asignado a: LGOMEZ"));
        QMenu menu;
        w->menuContextual(&menu);
        QStringList texts;
        QList<bool> on;
        for (QAction* a : menu.actions())
            if (!a->isSeparator()) {
                texts << a->text();
                on << a->isEnabled();
            }
        QCOMPARE(texts, (QStringList{"Igualar accesos a…", "Asignar perfil…", "Quitar perfil…", "Desactivar",
                                     "Reactivar", "Desbloquear", "Importar usuarios…"}));
        QCOMPARE(on, enabled);
    }

    // Deactivating three users: the dry run shows the one refused, "Aplicar" changes the others, the
    // result is exported as CSV and Excel, and the list shows the new states.
    void deactivateSeveral()
    {
        auto w = open();
        QVERIFY(w);
        pick(w->arrayEmpleados, {"AMARTINEZ", "JPEREZ", "LGOMEZ"});
        QTemporaryDir dir;
        QStringList preview;
        bool shown = false;
        WindowOpener::expect([&](Form& f) {
            auto* d = qobject_cast<TAccionMasiva*>(&f);
            QVERIFY(d);
            shown = true;
            for (int r = 1; r <= d->arrayVistaPrevia->array().count(); ++r)
                preview << d->arrayVistaPrevia->array().at(r, 1).toString() + QLatin1Char('|') +
                               d->arrayVistaPrevia->array().at(r, 3).toString();
            QVERIFY(d->btnAplicar->isEnabled());
            d->btnAplicar->click();
            QCOMPARE(heldColumn(d->arrayVistaPrevia, 3), (QStringList{"Rechazado", "Hecho", "Hecho"}));
            FileDialog::setNextFileName(dir.filePath(QStringLiteral("resultado")));
            d->btnExportarCsv->click();
            FileDialog::setNextFileName(dir.filePath(QStringLiteral("resultado.xlsx")));
            d->btnExportarExcel->click();
        });
        QMenu menu;
        entry(*w, menu, "mnuDesactivar")->trigger();
        QVERIFY(shown);
        QCOMPARE(preview, (QStringList{"AMARTINEZ|" + BulkUserActions::kYaInactivo, "JPEREZ|Se desactivará",
                                       "LGOMEZ|Se desactivará"}));
        QFile csv(dir.filePath(QStringLiteral("resultado.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(csv.readAll());
        QVERIFY2(text.contains(QStringLiteral("Usuario,Acción,Resultado,Motivo")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("JPEREZ,Desactivar,Hecho,Usuario Desactivado")));
        QFile xlsx(dir.filePath(QStringLiteral("resultado.xlsx")));
        QVERIFY(xlsx.open(QIODevice::ReadOnly));
        QCOMPARE(xlsx.read(2), QByteArray("PK"));
        QCOMPARE(s->scalar(QStringLiteral("select count(*) from usuarios where activo = 0")).toInt(), 3);
        // The list was read again.
        QCOMPARE(heldColumn(w->arrayEmpleados, 5).mid(1),
                 (QStringList{"Desactivado", "Desactivado", "Desactivado"}));
    }

    // A profile assigned to two users chosen from the profiles list, one refused (holds it); the B4
    // audit rows name the administrator. "Cancelar" on the dry run writes nothing.
    void assignProfile_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::newRow("applied") << true;
        QTest::newRow("cancelled") << false;
    }
    void assignProfile()
    {
        QFETCH(bool, apply);
        auto w = open();
        QVERIFY(w);
        pick(w->arrayEmpleados, {"AMARTINEZ", "JPEREZ", "LGOMEZ"});
        WindowOpener::expect([&](Form& f) {
            auto* p = qobject_cast<TBusPerfil*>(&f);
            QVERIFY(p);
            choose(p->arrayEmpleados, QString::number(nomina));
            p->btnAceptar->click();
        });
        WindowOpener::expect([&](Form& f) {
            auto* d = qobject_cast<TAccionMasiva*>(&f);
            QVERIFY(d);
            QCOMPARE(heldColumn(d->arrayVistaPrevia, 2), (QStringList{"Cambia", "Rechazado", "Cambia"}));
            (apply ? d->btnAplicar : d->btnCancelar)->click();
        });
        QMenu menu;
        entry(*w, menu, "mnuAsignarPerfil")->trigger();
        QCOMPARE(WindowOpener::pendingHandlers(), 0);
        QCOMPARE(
            s->scalar(QStringLiteral("select count(*) from perfil_usuarios where idPerfil = %1").arg(nomina))
                .toInt(),
            apply ? 3 : 1);
        QList<QStringList> audit;
        if (apply)
            audit = {{"B", "B4", "AMARTINEZ", "ADMINISTRADOR", "US"},
                     {"B", "B4", "LGOMEZ", "ADMINISTRADOR", "US"}};
        QCOMPARE(s->audit(), audit);
    }

    // "Igualar accesos a…": the colleague from the users list (the user himself not in it), the dry
    // run, and the user's profiles shown again afterwards.
    void mirrorColleague()
    {
        auto w = open();
        QVERIFY(w);
        QVERIFY(s->assign(rh + 0, QStringLiteral("LGOMEZ")));
        pick(w->arrayEmpleados, {"LGOMEZ"});
        WindowOpener::expect([&](Form& f) {
            auto* p = qobject_cast<TBusUsuario*>(&f);
            QVERIFY(p);
            QVERIFY(!heldColumn(p->arrayUsuarios, 1).contains(QStringLiteral("LGOMEZ")));
            choose(p->arrayUsuarios, QStringLiteral("JPEREZ"));
            p->btnAceptar->click();
        });
        WindowOpener::expect([&](Form& f) {
            auto* d = qobject_cast<TAccionMasiva*>(&f);
            QVERIFY(d);
            QCOMPARE(heldColumn(d->arrayVistaPrevia, 2), (QStringList{"Agregar", "Conservar"}));
            d->btnAplicar->click();
            QCOMPARE(heldColumn(d->arrayVistaPrevia, 3), QStringList{"Hecho"});
        });
        QMenu menu;
        entry(*w, menu, "mnuIgualarAccesos")->trigger();
        QCOMPARE(WindowOpener::pendingHandlers(), 0);
        QCOMPARE(w->arrayEmpleados->GetValue(1).toString().trimmed(), QStringLiteral("LGOMEZ"));
        QCOMPARE(heldColumn(w->arrayPerfiles, 1), (QStringList{"NOMINA", "RECURSOS HUMANOS"}));
        QCOMPARE(s->audit(), (QList<QStringList>{{"B", "B4", "LGOMEZ", "ADMINISTRADOR", "US"}}));
    }
};

QTEST_MAIN(TestAccionesMasivas)
#include "tst_accionesmasivas.moc"
