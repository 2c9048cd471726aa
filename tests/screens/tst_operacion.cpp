/*
 * Drives each method of mdlOperacion against a fresh suite database per test and checks three
 * things: the exact statement text each one sends, read back from the fixture's log; the boolean
 * result, and the rows left in perfil_empleados, for the methods that change assignments; and
 * whether the report methods return a null query or an open one. init builds and publishes the
 * fixture and empties its log before every test, and cleanup drops it, so no test sees another's
 * rows or statements. MessageBox runs in test mode and is cleared each time, so tests can count
 * the boxes a call showed and require none.
 */
#include "domain/mdlOperacion.h"
#include "support/SuiteFixture.h"
#include "ui/MessageBox.h"

#include <QTest>

using Call = std::function<void(const mdlOperacion&)>;
// Registering the callable types lets QTest carry lambdas as data-table columns; each row wraps
// one call on the module.
Q_DECLARE_METATYPE(Call)

using Flag = std::function<bool(const mdlOperacion&)>;
Q_DECLARE_METATYPE(Flag)

using Report = std::function<std::unique_ptr<Query>(const mdlOperacion&)>;
// Report methods hand back a unique_ptr that is either null or owns an open query, which is
// released when the test returns.
Q_DECLARE_METATYPE(Report)

// The operations module over a suite database: the statements it sends, what each kind of method
// answers on rows, on no rows and on failure.
class TestOperacion : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // Shared by every test; the database under it is rebuilt in each init while the object itself
    // is never recreated.
    mdlOperacion op;

    // A portal profile with employees 125 and 126 of company 3.
    qlonglong portalWithEmployees()
    {
        // On a fresh database this is the first profile, so flags() can require the id 1 that its
        // data rows name directly.
        const qlonglong id = s->addProfile(QStringLiteral("PORTAL"), QStringLiteral("TP"));
        // Both employees go to company 3 with status 'A'; the tests that list company 3 expect
        // exactly these two.
        for (int code : {125, 126})
            s->exec(QStringLiteral("insert into empleados (empresa, codigo, nombre, estatus) values (3, %1, "
                                   "'EMPLEADO %1', 'A')")
                        .arg(code));
        return id;
    }

private slots:
    void initTestCase()
    {
        // Test mode lets the run go on past a box, and MessageBox::shown() is what each test reads
        // afterwards.
        MessageBox::setTestMode(true);
        MessageBox::installDataErrorHandler();
    }
    void init()
    {
        // Boxes from the previous test are cleared, so shown().size() counts only this test's.
        MessageBox::clear();
        s = SuiteFixture::forWindows();
        // A fixture that failed to build stops the test here rather than inside a call.
        QVERIFY(s->ready);
        s->publish();
        // The log is emptied after publishing, so a test's first take() holds only statements sent
        // by the module.
        s->log.take();
    }
    // Dropping the fixture after each test means the next init starts from an empty database.
    void cleanup() { s.reset(); }

    // The texts the suite's procedures expect; numbers written from integers, texts quoted.
    void statementTexts_data()
    {
        // Each row pairs one call with the single statement it must produce, compared character
        // for character, leading space included.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("expected");
        QTest::newRow("CargarSistemas") << Call([](const mdlOperacion& o) { o.CargarSistemas(); })
                                        << " SELECT RTRIM(UPPER(NOMBRE)) FROM SISTEMA ";
        // The user argument " 1 " arrives trimmed and quoted as '1'; the company 3 is written bare
        // after the comma.
        QTest::newRow("usuarioCargaEmpleadosTodos")
            << Call([](const mdlOperacion& o) { o.usuarioCargaEmpleadosTodos(QStringLiteral(" 1 "), 3); })
            << " exec usuariosCargaEmpleados '1',3";
        // The profile as the portal's field holds it: eight places, right-aligned; the company of the
        // assigned list as its field holds it ("0" for all, else eight places).
        QTest::newRow("usuariosCargaEmpleadosPerfil, every company")
            << Call([](const mdlOperacion& o) { o.usuariosCargaEmpleadosPerfil(12, 0); })
            << " exec usuariosEmpleadosAsignadosAPerfil       12,0";
        // Worked example: 5 becomes seven blanks then 5, and company 3 likewise seven blanks then
        // 3; in the row above, company 0 is just the bare 0.
        QTest::newRow("usuariosCargaEmpleadosPerfil, one company")
            << Call([](const mdlOperacion& o) { o.usuariosCargaEmpleadosPerfil(5, 3); })
            << " exec usuariosEmpleadosAsignadosAPerfil        5,       3";
        // 1002 gets four blanks before its four digits to fill eight places; 5 and 2 get seven
        // blanks each.
        QTest::newRow("AsignarPerfilEmpleado: eight places each")
            << Call([](const mdlOperacion& o) { o.AsignarPerfilEmpleado(5, 2, 1002); })
            << "exec AsignarPerfilEmpleado        5,       2,    1002";
        // 12345678 fills the eight places exactly, so nothing stands between the comma and its
        // first digit.
        QTest::newRow("EliminarEmpleadoPerfil")
            << Call([](const mdlOperacion& o) { o.EliminarEmpleadoPerfil(4, 12345678, 1); })
            << "exec EliminaPerfilEmpleado        4,12345678,       1";
        QTest::newRow("EliminarTodosEmpleadoPerfil")
            << Call([](const mdlOperacion& o) { o.EliminarTodosEmpleadoPerfil(4); })
            << "exec EliminaTodoPerfilEmpleado        4";
        QTest::newRow("InsertarEmpleadoTodos")
            << Call([](const mdlOperacion& o) { o.InsertarEmpleadoTodos(4); })
            << "exec InsertarEmpleadoTodos        4";
        // Nine digits overflow the eight places and are written whole, with only the single blank
        // that separates them from the name.
        QTest::newRow("a profile wider than its picture, in full")
            << Call([](const mdlOperacion& o) { o.InsertarEmpleadoTodos(123456789); })
            << "exec InsertarEmpleadoTodos 123456789";
        QTest::newRow("BitacoraPorUsuario, a quote in the name") << Call([](const mdlOperacion& o) {
            // The quote in O'HARA is doubled inside the literal, so the name stays one quoted
            // text.
            o.BitacoraPorUsuario(QStringLiteral("O'HARA"), QStringLiteral("TODOS"), QStringLiteral("B"),
                                 QStringLiteral("20250101"), QStringLiteral("20250131"));
        }) << " exec reporteBitacoraPorUsuario 'O''HARA','TODOS','B','20250101','20250131'";
        // Company 1 becomes five blanks and 1 after the separating blank; both dates go as quoted
        // texts.
        QTest::newRow("BitacoraPorFecha: company in six places") << Call([](const mdlOperacion& o) {
            o.BitacoraPorFecha(1, QStringLiteral("20250101"), QStringLiteral("20250131"));
        }) << " exec reporteBitacoraPorFecha      1,'20250101','20250131'";
        QTest::newRow("reportePerfilesDeUsuario")
            << Call([](const mdlOperacion& o) { o.reportePerfilesDeUsuario(QStringLiteral("ANA")); })
            << "exec reportePerfilesDeUsuario 'ANA'";
        QTest::newRow("reporteHistoricoDeUsuario: the procedure's final s")
            << Call([](const mdlOperacion& o) { o.reporteHistoricoDeUsuario(QStringLiteral("ANA")); })
            << "exec reporteHistoricoDeUsuarios 'ANA'";
        // With no argument the statement ends in the blank after the procedure's name.
        QTest::newRow("reporteUsuarioExpiracion")
            << Call([](const mdlOperacion& o) { o.reporteUsuarioExpiracion(); })
            << "exec reporteUsuarioExpiracion ";
        QTest::newRow("reporteFuncionesOpcionesPorSistema")
            << Call([](const mdlOperacion& o) { o.reporteFuncionesOpcionesPorSistema(QStringLiteral("US")); })
            << "exec reporteFuncionesOpcionesPorSistema 'US'";
    }
    void statementTexts()
    {
        QFETCH(Call, call);
        QFETCH(QString, expected);
        call(op);
        // take() returns what was logged since init emptied the log, so a list of exactly one
        // entry proves the call sent that one statement and nothing else.
        QCOMPARE(s->log.take(), QStringList{expected});
    }

    // Flags: true and the change made when the procedure runs; false, with no box at all, when it
    // refuses (an unknown profile, an employee that does not exist) or the server fails.
    void flags_data()
    {
        QTest::addColumn<Flag>("flag");
        QTest::addColumn<bool>("provokeFailure");
        // Read by QTEST in flags() rather than fetched, so a mismatch names this column.
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("assignedAfter"); // rows of perfil_empleados; one assigned beforehand
        // Employee 126 joins 125, which is assigned beforehand, so the table goes from one row to
        // two.
        QTest::newRow("assign") << Flag([](const mdlOperacion& o) {
            return o.AsignarPerfilEmpleado(1, 3, 126);
        }) << false << true << 2;
        // 999 is not among the employees portalWithEmployees adds, so the procedure refuses and
        // the one row stays.
        QTest::newRow("assign an unknown employee")
            << Flag([](const mdlOperacion& o) { return o.AsignarPerfilEmpleado(1, 3, 999); }) << false
            << false << 1;
        // Profile 77 does not exist; only profile 1 is created.
        QTest::newRow("assign to an unknown profile")
            << Flag([](const mdlOperacion& o) { return o.AsignarPerfilEmpleado(77, 3, 126); }) << false
            << false << 1;
        // The same call as the first row, but every statement fails, so nothing is added and the
        // result is false.
        QTest::newRow("assign, server fails")
            << Flag([](const mdlOperacion& o) { return o.AsignarPerfilEmpleado(1, 3, 126); }) << true << false
            << 1;
        // Removes the single row set up beforehand, leaving none.
        QTest::newRow("remove one") << Flag([](const mdlOperacion& o) {
            return o.EliminarEmpleadoPerfil(1, 3, 125);
        }) << false << true << 0;
        QTest::newRow("remove one, server fails")
            << Flag([](const mdlOperacion& o) { return o.EliminarEmpleadoPerfil(1, 3, 125); }) << true
            << false << 1;
        QTest::newRow("remove all") << Flag([](const mdlOperacion& o) {
            return o.EliminarTodosEmpleadoPerfil(1);
        }) << false << true << 0;
        QTest::newRow("remove all, server fails")
            << Flag([](const mdlOperacion& o) { return o.EliminarTodosEmpleadoPerfil(1); }) << true << false
            << 1;
        // Both employees of company 3 end up assigned: two rows, not three, since 125 was there
        // already.
        QTest::newRow("insert all") << Flag([](const mdlOperacion& o) { return o.InsertarEmpleadoTodos(1); })
                                    << false << true << 2;
        QTest::newRow("insert all, unknown profile")
            << Flag([](const mdlOperacion& o) { return o.InsertarEmpleadoTodos(77); }) << false << false << 1;
    }
    void flags()
    {
        QFETCH(Flag, flag);
        QFETCH(bool, provokeFailure);
        QFETCH(int, assignedAfter);
        // Must be 1, because every data row above names profile 1.
        QCOMPARE(portalWithEmployees(), 1);
        // The baseline assignment of employee 125 that each row's assignedAfter counts from.
        QVERIFY(s->exec(QStringLiteral("insert into perfil_empleados values (1, 3, 125)")));
        // failWhen is set only after the setup inserts, so they succeed and only the method under
        // test sees failures; its predicate returns true for every statement text.
        if (provokeFailure)
            s->log.failWhen = [](const QString&) { return true; };
        QTEST(flag(op), "expected");
        // Whatever the outcome, no row may show a box.
        QCOMPARE(MessageBox::shown().size(), 0);
        QCOMPARE(s->count(QStringLiteral("perfil_empleados")), assignedAfter);
    }

    void flagWithoutDataSourceIsFalse()
    {
        // With no object registered under this name the module has nothing to send statements
        // through; init builds a fresh fixture for the next test.
        AppData::setObject(QStringLiteral("oAdo"), nullptr);
        QVERIFY(!op.EliminarTodosEmpleadoPerfil(1));
        QCOMPARE(MessageBox::shown().size(), 0);
    }

    // Report queries: none on no rows (no box: an empty report is the caller's message), the open
    // query on rows.
    void reports_data()
    {
        QTest::addColumn<Report>("report");
        QTest::addColumn<bool>("withData");
        // A rows value of 0 means the report must return no query at all, not an empty one.
        QTest::addColumn<int>("rows");
        const Report expiracion = [](const mdlOperacion& o) { return o.reporteUsuarioExpiracion(); };
        const Report historico = [](const mdlOperacion& o) {
            // A name with a quote checks the quoting of the report's statement; with data, the two
            // hpwd rows for it give the history's two rows.
            return o.reporteHistoricoDeUsuario(QStringLiteral("O'HARA"));
        };
        const Report perfiles = [](const mdlOperacion& o) {
            return o.reportePerfilesDeUsuario(QStringLiteral("O'HARA"));
        };
        const Report porUsuario = [](const mdlOperacion& o) {
            // Both ends of the range are today, the date getdate() gives the audit row inserted in
            // reports().
            const QString today = Values::dateYmd(QDate::currentDate());
            return o.BitacoraPorUsuario(QStringLiteral("O'HARA"), QStringLiteral("TODOS"),
                                        QStringLiteral("TODOS"), today, today);
        };
        const Report porFecha = [](const mdlOperacion& o) {
            const QString today = Values::dateYmd(QDate::currentDate());
            // Company 0 and today's range must pick up the one audit row inserted in reports().
            return o.BitacoraPorFecha(0, today, today);
        };
        const Report funciones = [](const mdlOperacion& o) {
            return o.reporteFuncionesOpcionesPorSistema(QStringLiteral("US"));
        };
        // Every "none" row runs on the empty database, where each report must come back null.
        QTest::newRow("expiration, no users") << expiracion << false << 0;
        QTest::newRow("expiration") << expiracion << true << 1;
        QTest::newRow("history, none") << historico << false << 0;
        QTest::newRow("history of a quoted name") << historico << true << 2;
        QTest::newRow("profiles, none") << perfiles << false << 0;
        QTest::newRow("profiles of a quoted name") << perfiles << true << 1;
        QTest::newRow("audit by user, none") << porUsuario << false << 0;
        QTest::newRow("audit by user") << porUsuario << true << 1;
        QTest::newRow("audit by date, none") << porFecha << false << 0;
        QTest::newRow("audit by date") << porFecha << true << 1;
        QTest::newRow("functions, none") << funciones << false << 0;
        QTest::newRow("functions") << funciones << true << 1;
    }
    void reports()
    {
        QFETCH(Report, report);
        QFETCH(bool, withData);
        QFETCH(int, rows);
        // One data set serves all the rows that have data; each report reads only the tables it
        // needs from it.
        if (withData) {
            QVERIFY(s->addUser(QStringLiteral("O'HARA")));
            // Two password-history rows for O'HARA, so the history report has two rows.
            QVERIFY(s->exec(QStringLiteral("insert into hpwd values ('O''HARA', getdate(), 'x')")));
            QVERIFY(s->exec(QStringLiteral("insert into hpwd values ('O''HARA', getdate(), 'y')")));
            // O'HARA's single profile gives the profiles report its one row.
            QVERIFY(s->assign(s->addProfile(QStringLiteral("CONSULTA")), QStringLiteral("O'HARA")));
            QVERIFY(
                s->exec(QStringLiteral("insert into bitacora values (1, getdate(), '09:00:00', 'B', 0, 'B1', "
                                       "'', '', 'O''HARA', '', '', 'US')")));
            // System US, function B and option B1 match the 'US', 'B' and 'B1' of the audit row
            // inserted above.
            QVERIFY(s->exec(QStringLiteral("insert into sistema values ('US', 'CONTROL DE USUARIOS')")));
            QVERIFY(s->exec(QStringLiteral("insert into funciones values ('US', 'B', 'Usuarios')")));
            QVERIFY(s->exec(QStringLiteral("insert into opciones values ('US', 'B', 'B1', 'Alta')")));
        }
        const std::unique_ptr<Query> q = report(op);
        QCOMPARE(MessageBox::shown().size(), 0);
        // No box on either path; an empty report returns null and the test stops there.
        if (rows == 0) {
            QVERIFY(!q);
            return;
        }
        QVERIFY(q);
        QCOMPARE(q->RecCount(), rows);
        QVERIFY(q->FieldCount() > 0);
    }

    // The names as the profile editor lists them: upper case, no trailing blanks, whatever the table
    // holds; accented letters are upper-cased too.
    void cargarSistemasUpperCasedAndTrimmed()
    {
        // Trailing blanks and mixed case in the table must come back trimmed and upper-cased.
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('NM', 'nomina   ')")));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('TP', 'Portal del Trabajador ')")));
        QVERIFY(s->exec(QStringLiteral("insert into sistema values ('RH', 'Recursos Humanos y Nóminas')")));
        const RowArray rows = op.CargarSistemas();
        QStringList names;
        // RowArray rows and columns count from 1.
        for (int r = 1; r <= rows.count(); ++r)
            names << rows.at(r, 1).toString();
        // Sorted before comparing, since the statement has no ORDER BY.
        names.sort();
        // A single column, as the statement selects only the name.
        QCOMPARE(rows.columnCount(), 1);
        QCOMPARE(names, (QStringList{"NOMINA", "PORTAL DEL TRABAJADOR", "RECURSOS HUMANOS Y NÓMINAS"}));
    }

    void rowSetsEmptyOnNoRows()
    {
        // A fresh database has no systems, employees or assignments; each set-returning method
        // must give an empty set without a box.
        QVERIFY(op.CargarSistemas().isEmpty());
        QVERIFY(op.usuarioCargaEmpleadosTodos(QStringLiteral("0"), 0).isEmpty());
        QVERIFY(op.usuariosCargaEmpleadosPerfil(1, 0).isEmpty());
        QCOMPARE(MessageBox::shown().size(), 0);
    }

    void employeesOfAProfile()
    {
        const qlonglong id = portalWithEmployees();
        // The assignment goes through the module itself, so the list read next reflects it.
        QVERIFY(op.AsignarPerfilEmpleado(id, 3, 126));
        const RowArray assigned = op.usuariosCargaEmpleadosPerfil(id, 3);
        QCOMPARE(assigned.count(), 1);
        // Column 2 of the assigned list holds the employee code.
        QCOMPARE(assigned.at(1, 2).toLongLong(), 126);
        // User '1' sees both employees of company 3; company 4 has none.
        QCOMPARE(op.usuarioCargaEmpleadosTodos(QStringLiteral("1"), 3).count(), 2);
        QCOMPARE(op.usuarioCargaEmpleadosTodos(QStringLiteral("1"), 4).count(), 0);
    }
};

QTEST_MAIN(TestOperacion)
#include "tst_operacion.moc"
