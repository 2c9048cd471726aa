/*
 * Checks that the program's windows and SQL statements behave the same through the FreeTDS ODBC
 * driver as on the embedded engine, by starting a FrontEnd server over each test's fixture folder.
 * init builds a fresh SuiteFixture with an ADMINISTRADOR user granted all options, starts the
 * front-end, and useFrontEnd rewrites config.ini and publishes a data source and a session user.
 * cleanup undoes these in reverse order, so the server stops before the fixture's folder is
 * removed. Cases either compare a statement's result on the embedded engine with viaDriver's
 * result, or drive the login, users, user detail, profile and policy windows and check message
 * boxes and stored rows. initTestCase skips the whole suite when FreeTDS is not among the
 * installed SQL Server drivers.
 */
#include "app/Startup.h"
#include "app/frmLogin.h"
#include "domain/clsUsuario.h"
#include "domain/mdlOperacion.h"
#include "screens/profiles/frmPerfiles.h"
#include "screens/users/frmConfig.h"
#include "screens/users/frmUsuarioDetalle.h"
#include "screens/users/frmUsuarios.h"
#include "support/FrontEnd.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

using WindowTests::texts;

// Short alias, so usersList reads a grid column as column(grid, n).
const auto column = WindowTests::heldColumn;

} // namespace

// The program's log-in, users list and one save of each kind, through FreeTDS to the front-end that
// runs them on the embedded engine: the same rows, types, errors and transactions as on the engine.
class TestOdbcSmoke : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // Owned here and reset in cleanup after the data source that points at it, and before the
    // fixture whose folder it serves.
    std::unique_ptr<FrontEnd> server;
    // Kept alive here because AppData holds only its raw pointer under "oAdo"; cleanup clears that
    // pointer before resetting this.
    std::unique_ptr<DataSource> published;
    // The logged-in user handed to windows; its lambda asks AppData::dataSource() at each call, so
    // it follows whatever source is published.
    std::shared_ptr<clsUsuario> session;

    // config.ini sends the program to the front-end; the shared data source goes there too.
    void useFrontEnd()
    {
        // Truncate makes each init write the file anew rather than append to the previous test's
        // settings.
        QFile f(s->fx.workDir() + QStringLiteral("/config.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The front-end's connection section, then a [VARIABLES] section naming ADMINISTRADOR as
        // the program's user.
        f.write(
            (server->config(SuiteFixture::kDatabase) + QStringLiteral("[VARIABLES]\nUsuario=ADMINISTRADOR\n"))
                .toUtf8());
        f.close();
        // Must outlive the setObject call below, which stores only published.get().
        published = server->dataSource(SuiteFixture::kDatabase);
        AppData::setObject(QStringLiteral("oAdo"), published.get());
        session = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
        session->SetUsuario(QStringLiteral("ADMINISTRADOR"));
    }

    // Runs one statement on a fresh driver connection, so nothing carries over between calls.
    // Without `error` a failure is only logged and an empty ResultSet returned; with it, nothing
    // is logged and e is copied out, a default DbError on success.
    ResultSet viaDriver(const QString& statement, DbError* error = nullptr)
    {
        OdbcEngine engine(server->target(SuiteFixture::kDatabase));
        ResultSet rs;
        DbError e;
        // The warning is printed only when the caller did not ask for the error, so expected
        // failures stay quiet.
        if (!engine.run(statement, &rs, &e) && !error)
            qWarning("%s -> %s", qPrintable(statement), qPrintable(e.message));
        if (error)
            *error = e;
        return rs;
    }

private slots:
    void initTestCase()
    {
        WindowTests::enter();
        // A QSKIP in initTestCase skips every case of the class.
        if (!OdbcEngine::sqlServerDrivers().contains(QStringLiteral("FreeTDS")))
            QSKIP("FreeTDS's ODBC driver is not installed");
    }
    void init()
    {
        // Window state is reset before the fixture is built, so no box or opened window leaks from
        // the previous case.
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        QVERIFY(s->grant(QStringLiteral("ADMINISTRADOR"), SuiteFixture::allOptions()));
        server = std::make_unique<FrontEnd>();
        QString why;
        // start fills `why` on failure, and it becomes the failure message.
        QVERIFY2(server->start(s->fx.folder(), &why), qPrintable(why));
        useFrontEnd();
    }
    void cleanup()
    {
        // Cleared first, so nothing reaches published through AppData once it is reset.
        AppData::setObject(QStringLiteral("oAdo"), nullptr);
        session.reset();
        published.reset();
        server.reset(); // stopped before its folder goes
        WindowOpener::clear();
        s.reset();
    }

    // Each column type of the suite's tables, and values without a table column, arrive as the engine
    // hands them over; NULL stays NULL in every type.
    void typesArriveAsOnTheEngine()
    {
        // Row 1 carries non-ASCII text, a wide string, a bigint beyond 32 bits (5000000000 >
        // 2147483647), a fractional numeric and a datetime with milliseconds; row 2 leaves every
        // column but id NULL.
        QVERIFY(
            s->exec(QStringLiteral("create table tipos (id int, texto varchar(20), ancho nvarchar(10), "
                                   "grande bigint, importe numeric(12,2), activo bit, momento datetime)")));
        QVERIFY(
            s->exec(QStringLiteral("insert into tipos values (1, 'Peña €', N'Ωmega', 5000000000, 1234.5, 1, "
                                   "'2025-03-14 10:30:15.500')")));
        QVERIFY(s->exec(QStringLiteral("insert into tipos values (2, NULL, NULL, NULL, NULL, NULL, NULL)")));
        // The new table, literals with no table behind them, and two of the suite's own tables.
        const QString statements[] = {
            QStringLiteral("select * from tipos order by id"),
            QStringLiteral("select 7 as entero, 2.75 as decimal, 'texto' as corto, null as nada, "
                           "getdate() as ahora, 'Ω' as ancho2"),
            QStringLiteral("select usuario, expiracion, activo, fechaAlta from usuarios"),
            QStringLiteral(
                "select idPerfil, descripcion, -0.5 as negativo, 5000000000 as grande from perfiles"),
        };
        for (const QString& statement : statements) {
            const ResultSet embedded = s->result(statement);
            const ResultSet driver = viaDriver(statement);
            // Names and row counts are checked first, so the cell loop below indexes both results
            // alike.
            QCOMPARE(driver.columns, embedded.columns);
            QCOMPARE(driver.rows.size(), embedded.rows.size());
            for (qsizetype r = 0; r < embedded.rows.size(); ++r)
                for (int c = 0; c < embedded.columns.size(); ++c) {
                    const QVariant want = embedded.rows.cell(r, c), got = driver.rows.cell(r, c);
                    const QByteArray where =
                        (statement + QStringLiteral(" / ") + embedded.columns[c]).toUtf8();
                    // Nullness is compared before type, since a NULL carries no value to compare.
                    QVERIFY2(got.isNull() == want.isNull(), where.constData());
                    if (want.isNull())
                        continue;
                    // Types must match exactly: for example 5000000000 must arrive as the same
                    // QVariant type on both sides, not merely as an equal value.
                    QVERIFY2(got.typeId() == want.typeId(),
                             (where + ": " + got.typeName() + " for " + want.typeName()).constData());
                    // "ahora" is getdate(), which moves between the two runs, so only its type is
                    // compared.
                    if (embedded.columns[c] != QLatin1String("ahora"))
                        QVERIFY2(got == want,
                                 (where + ": " + got.toString().toUtf8() + " for " + want.toString().toUtf8())
                                     .constData());
                }
        }
    }

    // A failing statement reports the engine's number through the driver; a transaction lives across
    // batches of one connection and a rollback undoes it.
    void errorsAndTransactions()
    {
        DbError onEngine, onDriver;
        QVERIFY(!s->run(QStringLiteral("select * from noexiste"), nullptr, &onEngine));
        viaDriver(QStringLiteral("select * from noexiste"), &onDriver);
        // A nonzero code keeps the next comparison from passing on two zeros.
        QVERIFY(onEngine.nativeCode != 0);
        QCOMPARE(onDriver.nativeCode, onEngine.nativeCode);
        QVERIFY2(onDriver.message.contains(QStringLiteral("noexiste")), qPrintable(onDriver.message));

        // One engine keeps one connection, so BEGIN TRAN, the insert, the count and ROLLBACK run
        // as separate batches inside one session.
        OdbcEngine engine(server->target(SuiteFixture::kDatabase));
        ResultSet rs;
        DbError e;
        QVERIFY2(engine.run(QStringLiteral("BEGIN TRAN"), &rs, &e), qPrintable(e.message));
        QVERIFY2(engine.run(QStringLiteral("insert into sistema values ('ZZ', 'PRUEBA')"), &rs, &e),
                 qPrintable(e.message));
        QCOMPARE(rs.rowsAffected, 1);
        // The count inside the transaction sees its own uncommitted row, so it is 1.
        QVERIFY(engine.run(QStringLiteral("select count(*) from sistema where sistema='ZZ'"), &rs, &e));
        QCOMPARE(rs.rows.cell(0, 0).toLongLong(), 1LL);
        QVERIFY2(engine.run(QStringLiteral("ROLLBACK"), &rs, &e), qPrintable(e.message));
        // Read through the fixture's own connection: 0 shows the rollback left nothing committed.
        QCOMPARE(s->scalar(QStringLiteral("select count(*) from sistema where sistema='ZZ'")).toInt(), 0);
    }

    // The driver's cancel (an attention) stops a statement the front-end is running, and the connection
    // serves on.
    void cancelStopsARunningStatement()
    {
        QStringList values;
        // 100 rows; the five-way cross join below gives 100^5 = 10^10 rows.
        for (int i = 1; i <= 100; ++i)
            values << QStringLiteral("(%1)").arg(i);
        QVERIFY(s->exec(QStringLiteral("create table numeros (n int)")));
        QVERIFY(s->exec(QStringLiteral("insert into numeros values ") + values.join(QLatin1Char(','))));
        ConnectionTarget t = server->target(SuiteFixture::kDatabase);
        // With no query timeout, only the cancel can end the statement, so a stop proves the
        // cancel worked.
        t.odbc.queryTimeout = 0;
        OdbcEngine engine(t);
        DbError e;
        // Opened before the thread starts, so cancel has a connection to act on from the first
        // try.
        QVERIFY2(engine.open(&e), qPrintable(e.message));
        ResultSet rs;
        // done is atomic because the main thread polls it while the worker writes it; ok, rs and e
        // are read only after join.
        std::atomic<bool> done{false};
        bool ok = true;
        // Ten thousand million rows to count: hours, unless stopped.
        std::thread running([&] {
            ok = engine.run(QStringLiteral("select count(*) from numeros a, numeros b, numeros c, numeros d, "
                                           "numeros e"),
                            &rs, &e);
            done = true;
        });
        // Again and again: a cancel before the statement left the driver stops nothing.
        QElapsedTimer clock;
        clock.start();
        // A cancel every 100 ms for up to 20 s; qWait keeps the event loop turning in between.
        while (!done && clock.elapsed() < 20000) {
            QTest::qWait(100);
            engine.cancel();
        }
        if (!done)
            qFatal("the cancel did not stop the statement"); // the thread cannot be ended otherwise
        running.join();
        // After join the worker's writes are visible: the run must have failed and said why.
        QVERIFY(!ok);
        QVERIFY(!e.message.isEmpty());
        // The same engine, after the cancel, still counts the table's 100 rows.
        QVERIFY2(engine.run(QStringLiteral("select count(*) from numeros"), &rs, &e), qPrintable(e.message));
        QCOMPARE(rs.rows.cell(0, 0), QVariant(100LL));
    }

    // The front-end checks the login and the database it is given, as SQL Server does.
    void logInRefusals()
    {
        DbError e;
        // Same database with a different password, which must be refused as a failed login.
        OdbcEngine wrongPassword(server->target(SuiteFixture::kDatabase, QStringLiteral("otra")));
        QVERIFY(!wrongPassword.open(&e));
        QVERIFY2(e.message.contains(QStringLiteral("Login failed")), qPrintable(e.message));
        // Cleared so the next check cannot pass on the first message.
        e.clear();
        // A database the fixture does not have; the refusal must name it.
        OdbcEngine noDatabase(server->target(QStringLiteral("NOEXISTE")));
        QVERIFY(!noDatabase.open(&e));
        QVERIFY2(e.message.contains(QStringLiteral("NOEXISTE")), qPrintable(e.message));
    }

    // The login window's sequence over the driver: a wrong password is refused, the right one enters.
    void logIn()
    {
        QVERIFY(s->addUser(QStringLiteral("ANA LOPEZ"), QStringLiteral("Clave#1")));
        QVERIFY(s->grant(QStringLiteral("ANA LOPEZ")));
        // A successful login then opens TUsuarios, which WindowOpener records.
        Startup::setMainWindow(&TUsuarios::afterLogin);
        TLogin w;
        QVERIFY(w.initialize());
        w.show();
        // Fills the fields by object name and clicks the button, so the window's own handler runs
        // as for a person.
        auto type = [&](const QString& user, const QString& password) {
            w.findChild<QLineEdit*>(QStringLiteral("txtUsuario"))->setText(user);
            w.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(password);
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnEntrar")), Qt::LeftButton);
        };
        type(QStringLiteral("ANA LOPEZ"), QStringLiteral("Clave#2"));
        // takeShown also empties the list, so the next check starts from no boxes.
        QCOMPARE(texts(MessageBox::takeShown()),
                 QStringList{QStringLiteral("El usuario o la contraseña no son correctos.")});
        QVERIFY(!w.isClosed());
        type(QStringLiteral("ANA LOPEZ"), QStringLiteral("Clave#1"));
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{});
        // Success shows no box and closes the login window.
        QVERIFY(w.isClosed());
        QVERIFY(WindowOpener::opened().contains(QStringLiteral("TUsuarios")));
    }

    // The users list with a user in each state: names, and the states worked out from dates and bits.
    void usersList()
    {
        // Three users, each differing from the defaults in one field: inactive, expired 12 days
        // ago, and with a motivo.
        SuiteFixture::User u;
        u.name = QStringLiteral("AMARTINEZ");
        u.active = false;
        QVERIFY(s->addUser(u));
        // Reset to defaults so each user changes only its own field.
        u = {};
        u.name = QStringLiteral("CTORRES");
        u.expires = QDate::currentDate().addDays(-12);
        QVERIFY(s->addUser(u));
        u = {};
        u.name = QStringLiteral("JPEREZ");
        u.motivo = QStringLiteral("Cambio de puesto");
        QVERIFY(s->addUser(u));
        TUsuarios w;
        QVERIFY(w.initialize());
        QCOMPARE(column(w.arrayEmpleados, 1),
                 (QStringList{"ADMINISTRADOR", "AMARTINEZ", "CTORRES", "JPEREZ"}));
        // mid(1, 3) skips ADMINISTRADOR's row and takes the three users' states in name order.
        QCOMPARE(column(w.arrayEmpleados, 5).mid(1, 3),
                 (QStringList{"Desactivado", "Expirado", "Cambio de puesto"}));
        QCOMPARE(w.arrayPerfiles->array().count(), 1);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // A user edit: the description with a quote and accents stored, the audit row written.
    void userEdit()
    {
        SuiteFixture::User u;
        u.name = QStringLiteral("RSANCHEZ");
        u.password = QStringLiteral("Bloqueo#25");
        u.locked = true;
        QVERIFY(s->addUser(u));
        QVERIFY(s->setRules(30, 8, 3, 1, 1, 1, 1));
        TUsuarioDetalle w;
        w.objUsuario = session;
        w.tipo = QStringLiteral("Modificar");
        w.IdUsuario = QStringLiteral("RSANCHEZ");
        QVERIFY(w.initialize());
        w.show();
        // Drops boxes shown while loading, so only the save's boxes are checked.
        MessageBox::clear();
        // The quote and the accents go through the driver's text handling and must come back
        // unchanged.
        w.txtDescripcion->setText(QStringLiteral("Raúl Sánchez; jefe 'B'"));
        w.btnGuardarU->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Datos guardados"});
        const RowArray row = s->rows(QStringLiteral(
            "select descripcion, bloqueadoPorIntentos from usuarios where usuario='RSANCHEZ'"));
        // Query rows and columns here count from 1.
        QCOMPARE(row.at(1, 1).toString(), QStringLiteral("Raúl Sánchez; jefe 'B'"));
        // The user was added locked; after the save the flag reads "0".
        QCOMPARE(row.at(1, 2).toString(), QStringLiteral("0"));
        // Exactly one audit row, for RSANCHEZ, written by ADMINISTRADOR.
        QCOMPARE(s->audit(), (QList<QStringList>{{"B", "B2", "RSANCHEZ", "ADMINISTRADOR", "US"}}));
    }

    // A profile tab's save: the reports of one company replaced in one transaction across batches.
    void profileTabSave()
    {
        // Two companies with reports; company 2's NOMINA link is stored beforehand, so the save
        // must leave it alone.
        for (const char* statement : {"insert into sistema values ('NM', 'NOMINA')",
                                      "insert into empresas values (1, 'UNO SA', 'R1', 'Uno', 'RFC1')",
                                      "insert into empresas values (2, 'DOS SA', 'R2', 'Dos', 'RFC2')",
                                      "insert into reportes values (1, 'NOMINA', 'Nómina')",
                                      "insert into reportes values (1, 'RAYA', 'Raya')",
                                      "insert into reportes values (2, 'NOMINA', 'Nómina')"})
            QVERIFY2(s->exec(QString::fromUtf8(statement)), statement);
        const qlonglong id = s->addProfile(QStringLiteral("P"), QStringLiteral("NM"));
        QVERIFY(s->exec(QStringLiteral("insert into perfil_reporte values ('NOMINA', %1, 2)").arg(id)));
        mdlOperacion operacion;
        // TPerfiles finds the operation under "oOperacion"; the pointer is cleared at the end,
        // before operacion goes out of scope.
        AppData::setObject(QStringLiteral("oOperacion"), &operacion);
        TPerfiles w;
        w.objusuario = session;
        QVERIFY(w.initialize());
        w.show();
        // The id is written in the program's picture8 format, then the exit handler loads the
        // profile.
        w.txtidPerfil->setText(Values::picture8(id));
        w.txtIDPerfilExit();
        w.btnGuardar->click();
        MessageBox::clear();
        w.optPorEmpresaReportes->click();
        w.cbmEmpresasReportes->setCurrentIndex(0); // company 1
        // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's
        // choice would.
        w.cbmEmpresasReportes->activated(0);
        w.btncargaReportes->click();
        QCOMPARE(w.oAReportes->array().count(), 2);
        // A double-click on each of company 1's two rows marks both reports.
        for (int r = 1; r <= 2; ++r) {
            w.oAReportes->setCurrentRow(r);
            emit w.oAReportes->cellDoubleClicked(r, 1);
        }
        MessageBox::clear();
        w.bnGuardarReportes->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Reportes guardados."});
        QStringList stored;
        for (const QVariantList& r : s->table(
                 QStringLiteral("select reporte, empresa from perfil_reporte where idperfil=%1 order by 2, 1")
                     .arg(id)))
            stored << r.value(0).toString() + QLatin1Char('@') + r.value(1).toString();
        // Company 1 gets both reports and company 2's earlier NOMINA survives: only the chosen
        // company's rows were replaced.
        QCOMPARE(stored, (QStringList{"NOMINA@1", "RAYA@1", "NOMINA@2"}));
        AppData::setObject(QStringLiteral("oOperacion"), nullptr);
    }

    // The policy's first save: the count under lock and the insert in one transaction.
    void policySave()
    {
        TConfig w;
        w.objusuario = session;
        QVERIFY(w.initialize());
        w.show();
        MessageBox::clear();
        QCOMPARE(w.txtServidor->maxLength(), 200); // the width from the catalogue, through the driver
        // Nine policy fields filled before the single save.
        for (const auto& [field, text] : QList<QPair<EditField*, QString>>{{w.txtVigencia, "90"},
                                                                           {w.txtLongitud, "8"},
                                                                           {w.txtRotacion, "3"},
                                                                           {w.txtNumeros, "1"},
                                                                           {w.txtAviso, "5"},
                                                                           {w.txtEspeciales, "1"},
                                                                           {w.txtMayusculas, "1"},
                                                                           {w.txtMinusculas, "1"},
                                                                           {w.txtVigenciaEnlace, "10"}})
            field->setText(text);
        w.BtnGuardar->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Datos Guardados"});
        // The first save inserts exactly one policy row.
        QCOMPARE(s->count(QStringLiteral("ctrl_usuarios")), 1);
        QCOMPARE(s->scalar(QStringLiteral("select dias_vigencia from ctrl_usuarios")).toInt(), 90);
        QCOMPARE(s->scalar(QStringLiteral("select longitud_password from ctrl_usuarios")).toInt(), 8);
    }
};

// QTEST_MAIN builds a QApplication, which the windows need.
QTEST_MAIN(TestOdbcSmoke)
#include "tst_odbcsmoke.moc"
