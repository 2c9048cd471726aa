/*
 * Drives the users windows against a freshly built demo database, acting as the administrator
 * would. initTestCase creates the demo in a temporary directory and makes that directory current
 * before the startup slots are created; cleanupTestCase restores the previous directory.
 * administratorsDay then goes through the actions one after another. Before each click that opens
 * a child form, a WindowOpener::expect callback is queued, and it fills that form in. Messages are
 * read back with MessageBox::takeShown. At the end, only the audit rows written after a starting
 * rowid mark are compared against the expected sequence. The helpers in the anonymous namespace
 * find grid rows by the text in their first column.
 */
#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/clsUsuario.h"
#include "screens/users/frmConfig.h"
#include "screens/users/frmUsuarioDetalle.h"
#include "screens/users/frmUsuarios.h"
#include "suitedb/SuiteDb.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Scans the model rows from the top and compares the text in column 0. It returns the first
// matching view row, or -1 when nothing matches or the grid is empty.
int rowOf(const ArrayGrid* g, const QString& value)
{
    for (int p = 0; p < g->model()->rowCount(); ++p)
        if (g->model()->index(p, 0).data().toString() == value)
            return p;
    return -1;
}

// Makes the matching row current, so that buttons acting on the selected user target it. When the
// value is absent it returns false and leaves the selection unchanged.
bool select(ArrayGrid* g, const QString& value)
{
    const int p = rowOf(g, value);
    if (p < 0)
        return false;
    g->setCurrentIndex(g->model()->index(p, 0));
    return true;
}

// rowOf gives a position in the view, and shownRows maps that position into the grid's array.
// Column therefore counts the array's columns. An absent user yields an empty QString.
QString cell(const ArrayGrid* g, const QString& user, int column)
{
    const int p = rowOf(g, user);
    return p < 0 ? QString() : g->array().at(g->shownRows()[p], column).toString();
}

} // namespace

// An administrator's day on the demo company: every action of the users windows, each leaving its audit
// row signed by the administrator.
class TestDemo : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    // Holds the working directory from before the test, because initTestCase switches into the
    // demo directory.
    QString previousDir;

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("ZEVIroveraze"));
        // Test mode is what lets later steps read messages with takeShown and answer confirmations
        // with setNextAnswer.
        MessageBox::setTestMode(true);
        MessageBox::installDataErrorHandler();
        WindowOpener::setTestMode(true);
        suitedb::registerProcedures();
        QString message;
        const QString dir = tmp.path() + QStringLiteral("/demo");
        // If creating the demo fails, its message becomes the failure text.
        QVERIFY2(suitedb::createDemo(dir, {}, &message), qPrintable(message));
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir);
        // This runs after setCurrent, so the slots are created while the demo directory is
        // current.
        AppData::createStartupSlots();
    }
    void cleanupTestCase() { QDir::setCurrent(previousDir); }

    void administratorsDay()
    {
        TUsuarios w;
        QVERIFY(w.initialize());
        // Opening the window must not raise any message.
        QVERIFY(MessageBox::takeShown().isEmpty());
        DataSource* ds = AppData::dataSource();
        // Arrays here are 1-based, so at(1, 1) is the single max value. Only audit rows above this
        // mark are checked at the end, which keeps the demo's own history out of the comparison.
        const qlonglong lastAudit =
            Query::rows(ds, QStringLiteral("select max(rowid) from bitacora")).at(1, 1).toLongLong();
        // The demo ships with 12 users.
        QCOMPARE(w.arrayEmpleados->array().count(), 12);
        // Every button being enabled shows that the administrator holds every option these buttons
        // need.
        for (QPushButton* b :
             {static_cast<QPushButton*>(w.btnAgregarUsuario),
              static_cast<QPushButton*>(w.btnModificarUsuario),
              static_cast<QPushButton*>(w.btnEliminarUsuario), static_cast<QPushButton*>(w.btnAgregarP),
              static_cast<QPushButton*>(w.btnElimiarPerfil), static_cast<QPushButton*>(w.btnReportes),
              static_cast<QPushButton*>(w.btnConfiguracion)})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));

        // A new user that passes the demo's policy.
        WindowOpener::expect([](Form& f) {
            auto& d = static_cast<TUsuarioDetalle&>(f);
            d.txtUsuario->setText(QStringLiteral("OPERADOR1"));
            d.txtDescripcion->setText(QStringLiteral("Operador de nómina"));
            d.txtPassword->setText(QStringLiteral("Operador#2025"));
            d.txtConfirmacion->setText(QStringLiteral("Operador#2025"));
            d.txtCorreoElectronico->setText(QStringLiteral("operador1@altamira.com.mx"));
            d.btnGuardarU->click();
        });
        // The expectation has to be queued before the click, because the detail form opens within
        // the click and the callback is what fills it in and saves.
        w.btnAgregarUsuario->click();
        QCOMPARE(MessageBox::takeShown().last().text, QStringLiteral("Datos guardados"));
        QVERIFY(rowOf(w.arrayEmpleados, QStringLiteral("OPERADOR1")) >= 0);

        // Edited.
        QVERIFY(select(w.arrayEmpleados, QStringLiteral("OPERADOR1")));
        WindowOpener::expect([](Form& f) {
            auto& d = static_cast<TUsuarioDetalle&>(f);
            // The edit form comes back loaded with the stored password.
            QCOMPARE(d.txtPassword->text(), QStringLiteral("Operador#2025"));
            // The demo's policy refuses the last three passwords, the current one included.
            d.txtDescripcion->setText(QStringLiteral("Operador de nómina, turno B"));
            d.txtPassword->setText(QStringLiteral("Operador#2026"));
            d.txtConfirmacion->setText(QStringLiteral("Operador#2026"));
            d.btnGuardarU->click();
        });
        w.btnModificarUsuario->click();
        QCOMPARE(MessageBox::takeShown().last().text, QStringLiteral("Datos guardados"));
        // Array column 2 holds the description.
        QCOMPARE(cell(w.arrayEmpleados, QStringLiteral("OPERADOR1"), 2),
                 QStringLiteral("Operador de nómina, turno B"));

        // Deactivated, then reactivated.
        QVERIFY(select(w.arrayEmpleados, QStringLiteral("OPERADOR1")));
        // The action button is only visible when it applies to the selected user's state. The user
        // is selected again before each action so the step does not depend on the selection
        // surviving.
        QVERIFY(!w.btnDesactivar->isHidden());
        w.btnDesactivar->click();
        QCOMPARE(cell(w.arrayEmpleados, QStringLiteral("OPERADOR1"), 5), QStringLiteral("Desactivado"));
        QVERIFY(select(w.arrayEmpleados, QStringLiteral("OPERADOR1")));
        QVERIFY(!w.btnActivarUsuario->isHidden());
        w.btnActivarUsuario->click();
        QCOMPARE(cell(w.arrayEmpleados, QStringLiteral("OPERADOR1"), 7), QStringLiteral("Si"));

        // The locked demo user unlocked.
        QVERIFY(select(w.arrayEmpleados, QStringLiteral("RSANCHEZ")));
        // Column 6 is the locked flag: it reads "Si" before the unlock and "No" after it.
        QCOMPARE(cell(w.arrayEmpleados, QStringLiteral("RSANCHEZ"), 6), QStringLiteral("Si"));
        QVERIFY(!w.btnDesbloquea->isHidden());
        w.btnDesbloquea->click();
        QCOMPARE(cell(w.arrayEmpleados, QStringLiteral("RSANCHEZ"), 6), QStringLiteral("No"));

        // A profile removed from a user.
        QVERIFY(select(w.arrayEmpleados, QStringLiteral("MGARCIA")));
        // The profiles grid follows the selected user. That user starts with two profiles, and one
        // is removed.
        QCOMPARE(w.arrayPerfiles->array().count(), 2);
        w.btnElimiarPerfil->click();
        QCOMPARE(w.arrayPerfiles->array().count(), 1);

        // The new user deleted.
        QVERIFY(select(w.arrayEmpleados, QStringLiteral("OPERADOR1")));
        // Queues the answer to the confirmation that the delete asks for.
        MessageBox::setNextAnswer(MessageBox::Yes);
        w.btnEliminarUsuario->click();
        QVERIFY(rowOf(w.arrayEmpleados, QStringLiteral("OPERADOR1")) < 0);

        // The policy changed, and the new-user window tells the new rule.
        WindowOpener::expect([](Form& f) {
            auto& c = static_cast<TConfig&>(f);
            // The demo's minimum length is 8 before the change.
            QCOMPARE(c.txtLongitud->text(), QStringLiteral("8"));
            c.txtLongitud->setText(QStringLiteral("10"));
            c.BtnGuardar->click();
        });
        w.btnConfiguracion->click();
        QString hint;
        // This callback only reads the hint and saves nothing, so it adds no user and no audit
        // row.
        WindowOpener::expect(
            [&hint](Form& f) { hint = static_cast<TUsuarioDetalle&>(f).lblIndicaciones->text(); });
        w.btnAgregarUsuario->click();
        QVERIFY2(hint.contains(QStringLiteral("Longitud mínima de caracteres: 10")), qPrintable(hint));

        // Fetches just the rows audited since the mark, in the order they were written.
        const RowArray audit = Query::rows(
            ds, QStringLiteral("select funcion, descripcion, descripcion2, usuario from bitacora where "
                               "rowid > %1 order by rowid")
                    .arg(lastAudit));
        QStringList rows;
        for (int r = 1; r <= audit.count(); ++r)
            rows << QStringList{audit.at(r, 1).toString(), audit.at(r, 2).toString(),
                                audit.at(r, 3).toString(), audit.at(r, 4).toString()}
                        .join(QLatin1Char('|'));
        // The expected sequence is create, modify, profile removal, delete and policy change. The
        // deactivation, reactivation and unlock add no rows here.
        QCOMPARE(rows, (QStringList{"B|B1|OPERADOR1|ADMINISTRADOR", "B|B2|OPERADOR1|ADMINISTRADOR",
                                    "B|B4|MGARCIA|ADMINISTRADOR", "B|B3|OPERADOR1|ADMINISTRADOR",
                                    "C|C1||ADMINISTRADOR"}));
        // Drops any messages left over so they cannot leak into later checks.
        MessageBox::clear();
    }
};

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
