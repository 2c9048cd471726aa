/*
 * Drives clsUsuario against a SuiteFixture database to check its writes, its questions and the
 * exact statement texts it sends. Each test builds its own fixture, checks it is ready, and hands
 * its DataSource to a new clsUsuario through a factory lambda. It then calls the user methods and
 * checks three things: the statements the fixture logged, the rows left in its tables, and the
 * provider errors collected in shown. The data-driven tests pair a _data method, which declares
 * named columns and rows, with a method of the same name that fetches those columns by name.
 */
#include "core/PasswordCodec.h"
#include "domain/clsUsuario.h"
#include "support/SuiteFixture.h"

#include <QRegularExpression>
#include <QTest>

// The user record: its writes (row, password history, audit log), its questions, and the statement
// texts the suite's other modules expect.
class TestUsuario : public QObject
{
    Q_OBJECT

    static std::unique_ptr<clsUsuario> userOn(SuiteFixture& s)
    {
        // The lambda captures the DataSource pointer by value, so the fixture must outlive the
        // user. In each test s is declared before u, so u is destroyed first.
        DataSource* ds = s.publish();
        return std::make_unique<clsUsuario>([ds] { return ds; });
    }

    // Sets every field that Insertar and Modificar write. These exact values reappear in the
    // expected texts of statementTexts_data, so changing one here means changing those rows too.
    static void fill(clsUsuario& u, const QString& user, const QString& pwd)
    {
        u.SetUsuario(user);
        u.SetPwd(pwd);
        u.SetDescripcion(QStringLiteral("Ana Pérez"));
        u.SetExpiracion(QStringLiteral("20260131"));
        u.SetEmail(QStringLiteral("ana@example.com"));
        u.SetFechaCambio(QStringLiteral("20251101"));
        u.SetMotivoCambio(QStringLiteral("Alta"));
        u.SetbloqueadoPorIntentos(QStringLiteral("0"));
        u.SethoraDeBloqueo(QStringLiteral("19000101"));
    }

    // The provider errors the data layer shows, as a window would show them.
    ErrorCapture shown;

private slots:
    // Runs before every test function and every data row, so each check of shown.errors counts
    // only that row's errors.
    void init() { shown.errors.clear(); }

    // The texts the suite's modules and its SQL Server expect, byte for byte; text values quoted. A user
    // row and its history row are one transaction.
    void statementTexts_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("expected");
        // The expected password text is computed with the same codec the user object uses, so the
        // rows compare against the encoding rather than fixed bytes.
        const QString enc = PasswordCodec::encode(QStringLiteral("Clave#2025"));
        QTest::newRow("Insertar") << "Insertar"
                                  << "ANA"
                                  << QStringList{
                                         "BEGIN TRAN",
                                         " Insert into usuarios (usuario,descripcion,password,   "
                                         "expiracion,email,fechaAlta,fechaCambio,motivoCambio,   "
                                         "bloqueadoPorIntentos, horaDeBloqueo) values ('ANA','Ana Pérez','" +
                                             enc +
                                             "','20260131','ana@example.com' , "
                                             "getdate(),'20251101','Alta','0','19000101')",
                                         " Insert into hpwd values(  'ANA', getdate(), '" + enc + "')",
                                         "COMMIT"};
        QTest::newRow("Modificar") << "Modificar"
                                   << "ANA"
                                   << QStringList{
                                          "BEGIN TRAN",
                                          " Update usuarios set  usuario='ANA', descripcion='Ana Pérez', "
                                          "password='" +
                                              enc +
                                              "', email='ana@example.com', fechacambio='20251101', "
                                              "motivocambio='Alta', expiracion = '20260131', "
                                              "bloqueadoPorIntentos='0', horaDeBloqueo = '19000101' "
                                              "where usuario='ANA'",
                                          " Insert into hpwd values(  'ANA', getdate(), '" + enc + "')",
                                          "COMMIT"};
        // The single quote in O'HARA is doubled inside the literal. Borrar sends one
        // stored-procedure call with no transaction around it.
        QTest::newRow("Borrar with a quote") << "Borrar"
                                             << "O'HARA" << QStringList{"usuariosEliminaUsuario 'O''HARA'"};
        QTest::newRow("Existe") << "Existe"
                                << "ANA" << QStringList{" Select usuario from usuarios where usuario='ANA'"};
        QTest::newRow("TienePermiso")
            << "TienePermiso"
            << "ANA"
            << QStringList{
                   "select u.usuario, p.sistema, pu.idPerfil, p.descripcion,pf.funcion, pf.opcion from "
                   "usuarios u, perfil_usuarios pu, perfiles p, perfil_funcion pf  where "
                   "u.usuario=pu.usuario  and pf.idPerfil=pu.idPerfil  and pf.idPerfil=p.idPerfil  and "
                   "p.sistema='US' and pf.opcion='B1' and pf.Funcion='B' and u.usuario='ANA'"};
        QTest::newRow("Vigencia") << "Vigencia"
                                  << "ANA" << QStringList{" Select dias_Vigencia from ctrl_usuarios"};
    }
    void statementTexts()
    {
        QFETCH(QString, operation);
        QFETCH(QString, user);
        SuiteFixture s;
        QVERIFY(s.ready);
        // Every operation except Insertar needs the user already in the table. It is added with a
        // different password, so Modificar visibly rewrites it.
        if (operation != QLatin1String("Insertar"))
            QVERIFY(s.addUser(user, QStringLiteral("vieja")));
        auto u = userOn(s);
        fill(*u, user, QStringLiteral("Clave#2025"));
        // Drains the statements sent during setup, so the comparison below sees only what the
        // operation itself sent.
        s.log.take();
        if (operation == QLatin1String("Insertar"))
            QVERIFY(u->Insertar());
        else if (operation == QLatin1String("Modificar"))
            QVERIFY(u->Modificar());
        else if (operation == QLatin1String("Borrar"))
            QVERIFY(u->Borrar());
        else if (operation == QLatin1String("Existe"))
            u->Existe(user);
        else if (operation == QLatin1String("TienePermiso"))
            u->TienePermiso(QStringLiteral("US"), QStringLiteral("B"), QStringLiteral("B1"));
        else if (operation == QLatin1String("Vigencia"))
            u->Vigencia();
        // QTEST compares the logged list with the row's "expected" column, element by element.
        QTEST(s.log.take(), "expected");
        QCOMPARE(shown.errors.size(), 0);
    }

    // Values with quotes, semicolons and comment marks are stored as typed, and nothing else runs.
    void hostileValuesAreStoredAsTyped()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        auto u = userOn(s);
        fill(*u, QStringLiteral("O'HARA"), QStringLiteral("it's;--x"));
        u->SetDescripcion(QStringLiteral("x'); delete from usuarios; --"));
        QVERIFY(u->Insertar());
        QVERIFY(u->Existe(QStringLiteral("O'HARA")));
        // RowArray indexes are 1-based, as row then column: at(1, 2) is the first row's password.
        const RowArray row = s.rows(QStringLiteral("select descripcion, password from usuarios"));
        QCOMPARE(row.count(), 1);
        QCOMPARE(row.at(1, 1).toString(), QStringLiteral("x'); delete from usuarios; --"));
        // The stored password is the encoded form, so it is decoded before comparing it with the
        // typed text.
        QCOMPARE(u->DesencriptaPWD(row.at(1, 2).toString()), QStringLiteral("it's;--x"));
        // One Insertar leaves exactly one history row.
        QCOMPARE(s.count(QStringLiteral("hpwd")), 1);
        QCOMPARE(shown.errors.size(), 0);
    }

    // Insertar writes the first history row. Each Modificar adds another even when the password is
    // unchanged, so the count goes 1, 2, then 3.
    void modificarRewritesPasswordAndAlwaysAddsHistory()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        auto u = userOn(s);
        fill(*u, QStringLiteral("ANA"), QStringLiteral("Clave#2025"));
        QVERIFY(u->Insertar());
        u->SetDescripcion(QStringLiteral("Ana P. Ruiz"));
        QVERIFY(u->Modificar()); // password unchanged
        QCOMPARE(s.count(QStringLiteral("hpwd")), 2);
        QCOMPARE(s.scalar(QStringLiteral("select descripcion from usuarios where usuario='ANA'")).toString(),
                 QStringLiteral("Ana P. Ruiz"));
        u->SetPwd(QStringLiteral("Otra#2026"));
        QVERIFY(u->Modificar());
        QCOMPARE(s.scalar(QStringLiteral("select password from usuarios where usuario='ANA'")).toString(),
                 PasswordCodec::encode(QStringLiteral("Otra#2026")));
        QCOMPARE(s.count(QStringLiteral("hpwd")), 3);
    }

    // A failing write is shown once and answers false; no history row stands for a user row never written.
    void failingInsertIsShownAndWritesNoHistory()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        // With ANA already present, the Insertar of the same user fails. The history count is
        // taken after addUser, because addUser's own writes are not what is measured.
        QVERIFY(s.addUser(QStringLiteral("ANA"), QStringLiteral("vieja")));
        const int history = s.count(QStringLiteral("hpwd"));
        auto u = userOn(s);
        fill(*u, QStringLiteral("ANA"), QStringLiteral("Clave#2025"));
        QVERIFY(!u->Insertar());
        // The single failure reaches shown exactly once, and the user table still holds only the
        // row added by the fixture.
        QCOMPARE(shown.errors.size(), 1);
        QCOMPARE(s.count(QStringLiteral("usuarios")), 1);
        QCOMPARE(s.count(QStringLiteral("hpwd")), history);
    }

    // Never stored cut short: the failure says why and neither the row nor the history is written.
    void passwordOutsideTheCodePageIsNotWritten()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        auto u = userOn(s);
        // The character ā lies outside the code page, so the encoding step refuses the password
        // before any statement is sent.
        fill(*u, QStringLiteral("ANA"), QStringLiteral("Clave#ā2025"));
        QVERIFY(!u->Insertar());
        // This failure is kept on the object and read through takeFailure, not sent to shown,
        // which is why shown stays empty below.
        const Notice failure = u->takeFailure();
        QCOMPARE(failure.kind, Notice::Stop);
        QCOMPARE(failure.title, QStringLiteral("ERROR EN ENCRIPTACION"));
        // Modificar runs the same encoding check and fails the same way, even with no stored row
        // to update.
        QVERIFY(!u->Modificar());
        QCOMPARE(u->takeFailure().title, QStringLiteral("ERROR EN ENCRIPTACION"));
        QCOMPARE(shown.errors.size(), 0);
        QCOMPARE(s.count(QStringLiteral("usuarios")), 0);
        QCOMPARE(s.count(QStringLiteral("hpwd")), 0);
    }

    void existe_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("same") << "ANA" << true;
        // The rows show that a match ignores trailing blanks and letter case, while a mere prefix
        // does not match.
        QTest::newRow("trailing blanks") << "ANA   " << true;
        QTest::newRow("other case") << "ana" << true;
        QTest::newRow("a prefix") << "AN" << false;
        // The quote is doubled, so the whole string is compared as a name and the "or" clause
        // never takes effect.
        QTest::newRow("a quote") << "ANA' or '1'='1" << false;
    }
    void existe()
    {
        QFETCH(QString, name);
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(s.addUser(QStringLiteral("ANA"), QStringLiteral("x")));
        auto u = userOn(s);
        QTEST(u->Existe(name), "found");
        QCOMPARE(shown.errors.size(), 0);
    }

    void borrarRemovesTheUser()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(s.addUser(QStringLiteral("ANA"), QStringLiteral("x")));
        QVERIFY(s.addUser(QStringLiteral("LUIS"), QStringLiteral("y")));
        auto u = userOn(s);
        u->SetUsuario(QStringLiteral("ANA"));
        QVERIFY(u->Borrar());
        QVERIFY(!u->Existe(QStringLiteral("ANA")));
        QVERIFY(u->Existe(QStringLiteral("LUIS")));
    }

    void vigenciaAndEmpresa()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        auto u = userOn(s);
        // On a fresh fixture, with no policy and no company rows, Vigencia answers a null value
        // and ObtenEmpresa answers 0.
        QVERIFY(u->Vigencia().isNull());
        QCOMPARE(u->ObtenEmpresa(), 0);
        SuiteFixture::Policy p;
        p.diasVigencia = 45;
        QVERIFY(s.setPolicy(p));
        QCOMPARE(u->Vigencia().toInt(), 45);
        QVERIFY(s.exec(QStringLiteral("insert into empresas (empresa, nombre_empresa) values (7, 'Siete')")));
        QCOMPARE(u->ObtenEmpresa(), 7);
    }

    // Twelve values by position; the actor trimmed at 9, the user acted on at 7.
    void bitacora_data()
    {
        QTest::addColumn<bool>("withCompany");
        QTest::addColumn<QString>("afectado");
        QTest::addColumn<QString>("prefix");
        // No company: the picture of 0, eight blanks and the digit.
        QTest::newRow("no company") << false << ""
                                    << "Insert into bitacora values (        0,  GETDATE()  , '";
        // The company number is right-aligned in nine characters: seven blanks and "12", just as
        // the row above gives eight blanks and "0".
        QTest::newRow("company 12, another user")
            << true << "O'HARA"
            << "Insert into bitacora values (       12,  GETDATE()  , '";
    }
    void bitacora()
    {
        QFETCH(bool, withCompany);
        QFETCH(QString, afectado);
        QFETCH(QString, prefix);
        SuiteFixture s;
        QVERIFY(s.ready);
        if (withCompany)
            QVERIFY(
                s.exec(QStringLiteral("insert into empresas (empresa, nombre_empresa) values (12, 'Doce')")));
        auto u = userOn(s);
        // The actor name is given with trailing blanks. The regex and column 9 below expect it
        // stored trimmed as "ADMINISTRADOR".
        u->SetUsuario(QStringLiteral("ADMINISTRADOR  "));
        s.log.take();
        u->Bitacora(QStringLiteral("B"), QStringLiteral("B1"), afectado);
        const QStringList sent = s.log.take();
        // The first statement reads the company and the second inserts the audit row, so sent[1]
        // is the insert.
        QCOMPARE(sent.size(), 2); // the company, then the row
        QVERIFY2(sent[1].startsWith(prefix), qPrintable(sent[1]));
        // The pattern checks the twelve values in order: the date, an hh:mm:ss time, the function
        // 'B', the code 0, 'B1', the affected user after Sql::quote (escaped for the regex), a
        // blank descripcion3, the trimmed actor, a blank station, a blank IP, and 'US'.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^.*GETDATE\\(\\)  , '\\d\\d:\\d\\d:\\d\\d', 'B', 0, 'B1', ")
                                   .append(QRegularExpression::escape(Sql::quote(afectado)))
                                   .append(QStringLiteral(", '', 'ADMINISTRADOR', '' ,  '', 'US'\\)$")))
                .match(sent[1])
                .hasMatch(),
            qPrintable(sent[1]));
        const RowArray row =
            s.rows(QStringLiteral("select empresa, fecha, hora, funcion, codigo, descripcion, "
                                  "descripcion2, descripcion3, usuario, estacion, direccionIP, "
                                  "sistema from bitacora"));
        QCOMPARE(row.count(), 1);
        // The select lists the columns in insert order, so 1 is empresa, 6 is descripcion, 7 is
        // descripcion2, 9 is usuario and 12 is sistema.
        QCOMPARE(row.at(1, 1).toInt(), withCompany ? 12 : 0);
        QVERIFY(row.at(1, 2).toDateTime().isValid());
        QCOMPARE(row.at(1, 6).toString(), QStringLiteral("B1"));
        QCOMPARE(row.at(1, 7).toString(), afectado);
        QCOMPARE(row.at(1, 9).toString(), QStringLiteral("ADMINISTRADOR"));
        QCOMPARE(row.at(1, 12).toString(), QStringLiteral("US"));
    }

    // Any one profile granting the option is enough; a grant of another system or option is not.
    void tienePermiso_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("granted");
        // ANA holds two US grants, B2 and then B1, so B1 is found through the second.
        QTest::newRow("granted by the second profile") << "US"
                                                       << "B"
                                                       << "B1" << true;
        // C1 is granted to ANA only under NM, so asking under US fails.
        QTest::newRow("option of another system only") << "US"
                                                       << "C"
                                                       << "C1" << false;
        // B3 is granted only to LUIS, so ANA does not have it.
        QTest::newRow("not granted anywhere") << "US"
                                              << "B"
                                              << "B3" << false;
        QTest::newRow("the other system") << "NM"
                                          << "C"
                                          << "C1" << true;
    }
    void tienePermiso()
    {
        QFETCH(QString, system);
        QFETCH(QString, function);
        QFETCH(QString, option);
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(s.addUser(QStringLiteral("ANA"), QStringLiteral("x")));
        // Four grants: three to ANA across two systems, and one to LUIS that must not leak to ANA.
        QVERIFY(s.grant(QStringLiteral("ANA"), {QStringLiteral("B2")}, QStringLiteral("US")));
        QVERIFY(s.grant(QStringLiteral("ANA"), {QStringLiteral("B1")}, QStringLiteral("US")));
        QVERIFY(s.grant(QStringLiteral("ANA"), {QStringLiteral("C1")}, QStringLiteral("NM")));
        QVERIFY(s.grant(QStringLiteral("LUIS"), {QStringLiteral("B3")}, QStringLiteral("US")));
        auto u = userOn(s);
        u->SetUsuario(QStringLiteral("ANA"));
        // The user asked about comes from SetUsuario, not from the arguments, which carry only the
        // system, function and option.
        QTEST(u->TienePermiso(system, function, option), "granted");
    }
};

// Supplies main with a QCoreApplication and no GUI, then runs every private slot as a test.
QTEST_GUILESS_MAIN(TestUsuario)
#include "tst_usuario.moc"
