/*
 * Drives the user detail dialog TUsuarioDetalle through Qt Test against a database that
 * SuiteFixture rebuilds for each test, checking the dialog's fields, the message boxes it raises
 * through MessageBox, and the rows it leaves in usuarios, hpwd and bitacora. init builds a fresh
 * fixture with a password policy and an ADMINISTRADOR user, plus a clsUsuario session signed in as
 * that user. window() hands that session to a dialog in "Nuevo" or "Modificar" mode, initializes
 * and shows it, then drains the fixture log and the recorded boxes so each test sees only what its
 * own clicks cause. Data-driven tests pair a _data slot that fills rows with a slot that fetches
 * them, and the fixture's log.failWhen hook makes chosen statements fail so a save can be checked
 * to be all or nothing.
 */
#include "domain/clsUsuario.h"
#include "screens/users/frmUsuarioDetalle.h"
#include "support/SuiteFixture.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include "support/WindowTests.h"
#include <QApplication>

#include <QTest>

namespace {

using WindowTests::texts;

// Raised as a second box after every password-rule refusal, so refusal rows in passwordChecks
// expect their own message followed by this one.
const QString kFormato = QStringLiteral("El formato del password no es correcto.");

} // namespace

// The new and edit user window on a suite database whose policy asks for 8 characters, 1 digit, 1
// special character, 1 upper-case and 1 lower-case letter and no reuse of the last 3 passwords.
class TestUsuarioDetalle : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // Given to each dialog as objUsuario; the save tests check that its user is still
    // ADMINISTRADOR afterwards, so saving another user must not switch it.
    std::shared_ptr<clsUsuario> session;

    // Returns nullptr when initialize() fails, which is why every caller starts with QVERIFY(w).
    // The session, mode and id are assigned before initialize() because the new-mode and edit-mode
    // tests see different loaded state right after it returns.
    std::unique_ptr<TUsuarioDetalle> window(const QString& tipo, const QString& id)
    {
        // The dialog is owned by the returned unique_ptr, so it is destroyed when the test slot
        // ends even if a check returns early.
        auto w = std::make_unique<TUsuarioDetalle>();
        w->objUsuario = session;
        w->tipo = tipo;
        w->IdUsuario = id;
        if (!w->initialize())
            return nullptr;
        w->show();
        // Drops whatever the fixture log and MessageBox recorded while the dialog loaded, so later
        // counts and log searches cover only the test's own actions.
        s->log.take();
        MessageBox::clear();
        return w;
    }
    // A new user has no id; the name field starts empty and enabled.
    std::unique_ptr<TUsuarioDetalle> newUser() { return window(QStringLiteral("Nuevo"), QString()); }
    // The id must name an existing row for the fields to be loaded, as editModeLoadsTheUser shows.
    std::unique_ptr<TUsuarioDetalle> edit(const QString& id)
    {
        return window(QStringLiteral("Modificar"), id);
    }

    // Fills the password and its confirmation with the same text, so only saveRefusals exercises a
    // mismatch.
    static void fill(TUsuarioDetalle& w, const QString& user, const QString& password,
                     const QString& description = QStringLiteral("Usuario de prueba"))
    {
        // In edit mode the name field is disabled and left as loaded; tests that need another name
        // there set it directly first.
        if (w.txtUsuario->isEnabled())
            w.txtUsuario->setText(user);
        w.txtDescripcion->setText(description);
        w.txtPassword->setText(password);
        w.txtConfirmacion->setText(password);
    }

    // A user whose history holds, oldest first, the passwords given; the last is its current one.
    void userWithHistory(const QString& user, const QStringList& passwords)
    {
        // The fixture's addUser writes no hpwd row (saveRefusals counts zero history rows after
        // init), so the history is inserted here by hand.
        SuiteFixture::User u;
        u.name = user;
        // The last password in the list becomes the current one, matching the newest history row
        // written by the loop.
        u.password = passwords.last();
        QVERIFY(s->addUser(u));
        // Row i is dated i - 10 days from now, so with four passwords the rows fall 10, 9, 8 and 7
        // days back and the first listed is the oldest. Passwords go in through
        // PasswordCodec::encode, the same form the dialog's saves are decoded from.
        for (int i = 0; i < passwords.size(); ++i)
            QVERIFY(s->exec(QStringLiteral("insert into hpwd values (%1, '%2', %3)")
                                .arg(Sql::quote(user))
                                .arg(QDateTime::currentDateTime().addDays(i - 10).toString(Qt::ISODate))
                                .arg(Sql::quote(PasswordCodec::encode(passwords[i])))));
    }

    // `usuarios` as a customer's database may have it: other widths than the demo's.
    void narrowUsers()
    {
        // The demo table is replaced rather than altered, so every user added in init is gone and
        // the administrator has to be added again.
        QVERIFY(s->exec(QStringLiteral("drop table usuarios")));
        // Widths here are 15 for the name, 10 for the description, 12 for the password, 150 for
        // the e-mail and 8 for the reason, against 30, 100, 100 and 100 checked in saveRefusals.
        QVERIFY(s->exec(QStringLiteral(
            "CREATE TABLE usuarios (usuario VARCHAR(15) NOT NULL PRIMARY KEY, descripcion VARCHAR(10) NULL, "
            "password VARCHAR(12) NULL, expiracion DATE NULL, email VARCHAR(150) NULL, fechaAlta DATETIME "
            "NULL, "
            "fechaCambio DATE NULL, motivoCambio VARCHAR(8) NULL, bloqueadoPorIntentos VARCHAR(1) NULL "
            "DEFAULT '0', horaDeBloqueo VARCHAR(20) NULL DEFAULT '19000101', activo INT NOT NULL DEFAULT "
            "1)")));
        // Brings usuarios back to one row, the count the refusal branches compare against.
        SuiteFixture::User admin;
        admin.name = QStringLiteral("ADMINISTRADOR");
        admin.descripcion = QStringLiteral("Admin");
        QVERIFY(s->addUser(admin));
    }

private slots:
    // Runs once before the first test; reset in init runs before every test.
    void initTestCase() { WindowTests::enter(); }
    // Each test gets a new fixture and session, so rows, rules and failWhen hooks from one test
    // never reach the next.
    void init()
    {
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        // Argument order, as newModeStartsFromThePolicy shows: validity days, minimum length,
        // history depth, then the minimum counts of digits, special characters, upper-case and
        // lower-case letters.
        QVERIFY(s->setRules(30, 8, 3, 1, 1, 1, 1));
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        s->publish();
        // The session reads through AppData::dataSource() via this callback, so it is built after
        // publish() and works on the database the fixture just prepared.
        session = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
        session->SetUsuario(QStringLiteral("ADMINISTRADOR"));
    }
    // The session is released before the fixture whose database it was built on.
    void cleanup()
    {
        session.reset();
        s.reset();
    }

    // A new user: the policy as a hint, the expiry its validity from today, the change date today.
    void newModeStartsFromThePolicy()
    {
        // With validity 45, length 10, digits 2, specials 3, upper 4 and lower 5, each value can
        // be told apart in the hint and the expiry.
        QVERIFY(s->setRules(45, 10, 3, 2, 3, 4, 5));
        auto w = newUser();
        QVERIFY(w);
        // The hint lists the length first and then the class counts from the last rule back: lower
        // 5, upper 4, specials 3, digits 2.
        QCOMPARE(w->lblIndicaciones->text(), QStringLiteral(" La contraseña debe contener: \n\n"
                                                            "     Longitud mínima de caracteres: 10\n"
                                                            "     Candidad de minúsculas: 5\n"
                                                            "     Cantidad en mayusculas: 4\n"
                                                            "     Cantidad de caracteres especiales: 3\n"
                                                            "     Cantidad de caracteres numéricos: 2"));
        // Validity 45 from setRules becomes today plus 45 days.
        QCOMPARE(w->txtExpiracion->date(), QDate::currentDate().addDays(45));
        QCOMPARE(w->dtpCambio->date(), QDate::currentDate());
        // The change date is shown but cannot be edited in new mode.
        QVERIFY(!w->dtpCambio->isEnabled());
        QVERIFY(w->txtUsuario->isEnabled());
        QVERIFY(w->txtUsuario->text().isEmpty());
        QCOMPARE(w->txtPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(w->txtConfirmacion->echoMode(), QLineEdit::Password);
        QCOMPARE(w->windowTitle(), QStringLiteral("Detalle de Usuario"));
    }

    // With the policy row deleted there is nothing to hint, the validity counts as zero days so
    // expiry is today, and the missing row raises no box.
    void withoutPolicyTheHintIsEmptyAndExpiryToday()
    {
        QVERIFY(s->exec(QStringLiteral("delete from ctrl_usuarios")));
        auto w = newUser();
        QVERIFY(w);
        QVERIFY(w->lblIndicaciones->text().isEmpty());
        QCOMPARE(w->txtExpiracion->date(), QDate::currentDate());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Editing shows the stored values, the password in clear in both fields, and the name cannot change.
    void editModeLoadsTheUser()
    {
        // The quote, semicolon and dashes in these values check that loading does not break on
        // text that would matter inside SQL.
        SuiteFixture::User u;
        u.name = QStringLiteral("O'HARA");
        u.password = QStringLiteral("Clave#ñ2025");
        u.descripcion = QStringLiteral("Seán O'Hara; --");
        u.email = QStringLiteral("sean@example.com");
        u.motivo = QStringLiteral("Cambio de área");
        u.expires = QDate(2031, 5, 17);
        QVERIFY(s->addUser(u));
        // The id holds a quote, so the lookup has to quote it correctly to find the row.
        auto w = edit(QStringLiteral("O'HARA"));
        QVERIFY(w);
        QCOMPARE(w->txtUsuario->text(), QStringLiteral("O'HARA"));
        QVERIFY(!w->txtUsuario->isEnabled());
        QCOMPARE(w->txtDescripcion->text(), u.descripcion);
        QCOMPARE(w->txtPassword->text(), u.password);
        QCOMPARE(w->txtConfirmacion->text(), u.password);
        QCOMPARE(w->txtExpiracion->date(), QDate(2031, 5, 17));
        QCOMPARE(w->txtCorreoElectronico->text(), u.email);
        // No change date is set on the user, so this is the one the fixture is relied on to store,
        // 30 days back.
        QCOMPARE(w->dtpCambio->date(), QDate::currentDate().addDays(-30));
        QCOMPARE(w->txtMotivo->text(), u.motivo);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // The password rules in their order: the first that fails is the only one reported.
    void passwordChecks_data()
    {
        // Each row edits a user whose history holds four passwords; message names the rule that
        // must refuse it, or is empty when the save must succeed.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // empty: accepted and saved
        QTest::newRow("equal to the user") << "ANA"
                                           << "ANA"
                                           << "La contraseña no puede ser igual al usuario";
        // Both sides are trimmed before comparing, so "ANA  " and "  ANA" are the same and are
        // refused.
        QTest::newRow("equal once trimmed") << "ANA  "
                                            << "  ANA"
                                            << "La contraseña no puede ser igual al usuario";
        // "abc" also lacks a digit, a special character and an upper-case letter, but only the
        // length refusal appears because it is checked first.
        QTest::newRow("short (and everything else)")
            << "ANA"
            << "abc"
            << "La longitud de la contraseña no es correcta según los requerimientos mínimos.";
        // History oldest first is 2021, 2022, 2023, 2024, and depth 3 forbids the newest three,
        // 2022 to 2024, so 2023 is refused.
        QTest::newRow("recently used") << "ANA"
                                       << "Vieja#2023"
                                       << "La contraseña ya fue utilizado recientemente.";
        // 2021 is the fourth newest, outside depth 3, so it may be reused and the save goes
        // through.
        QTest::newRow("used before the last three") << "ANA"
                                                    << "Vieja#2021"
                                                    << "";
        // At this point the history and length checks have passed; the digit check comes before
        // the special-character check.
        QTest::newRow("no digit") << "ANA"
                                  << "Clave#abc"
                                  << "La contraseña no tiene la cantidad mínima requerida de números.";
        QTest::newRow("no special")
            << "ANA"
            << "Clave2025x"
            << "La contraseña no tiene la cantidad mínima requerida de caracteres especiales.";
        // The special set has ")" but not "(", as characterClasses also pins down.
        QTest::newRow("an opening parenthesis is not special")
            << "ANA"
            << "Clave(2025"
            << "La contraseña no tiene la cantidad mínima requerida de caracteres especiales.";
        QTest::newRow("a closing one is") << "ANA"
                                          << "Clave)2025"
                                          << "";
        QTest::newRow("so is the inverted question mark") << "ANA"
                                                          << "Clave¿2025"
                                                          << "";
        QTest::newRow("and the semicolon") << "ANA"
                                           << "Clave;2025"
                                           << "";
        QTest::newRow("no upper-case")
            << "ANA"
            << "clave#2025"
            << "La contraseña no tiene la cantidad mínima requerida de letras mayúsculas.";
        // The upper-case test takes only A to Z and Ñ, so a password whose only capital is É fails
        // it.
        QTest::newRow("É is not upper-case")
            << "ANA"
            << "Éclave#2025"
            << "La contraseña no tiene la cantidad mínima requerida de letras mayúsculas.";
        QTest::newRow("Ñ is") << "ANA"
                              << "Ñclave#2025"
                              << "";
        QTest::newRow("no lower-case")
            << "ANA"
            << "CLAVE#2025"
            << "La contraseña no tiene la cantidad mínima requerida de letras minúsculas.";
        // Likewise é does not count as lower-case while ñ does.
        QTest::newRow("é is not lower-case")
            << "ANA"
            << "CLAVEé#2025"
            << "La contraseña no tiene la cantidad mínima requerida de letras minúsculas.";
        QTest::newRow("ñ is") << "ANA"
                              << "CLAVEñ#2025"
                              << "";
    }
    // Editing with a password that already exists keeps the name check meaningful: rows that pass
    // save over the loaded user.
    void passwordChecks()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // Built before the dialog opens, so the loaded password is Vieja#2024 and the four history
        // rows are in place when the save runs.
        userWithHistory(QStringLiteral("ANA"), {"Vieja#2021", "Vieja#2022", "Vieja#2023", "Vieja#2024"});
        auto w = edit(QStringLiteral("ANA"));
        QVERIFY(w);
        // Set straight on the disabled field so the equal-to-user rows can use their own name;
        // fill then leaves it alone.
        w->txtUsuario->setText(user); // what the field would hold; it is disabled for typing
        fill(*w, user, password);
        w->btnGuardarU->click();
        const QStringList shown = texts(MessageBox::takeShown());
        if (message.isEmpty()) {
            QCOMPARE(shown, QStringList{"Datos guardados"});
            QVERIFY(w->isClosed());
            return;
        }
        // A refusal raises exactly these two boxes, the rule then kFormato, and keeps the dialog
        // open.
        QCOMPARE(shown, (QStringList{message, kFormato}));
        QVERIFY(!w->isClosed());
        // Still only the four rows from userWithHistory: a refused password adds no history and no
        // audit row.
        QCOMPARE(s->count(QStringLiteral("hpwd")), 4);
        QCOMPARE(s->count(QStringLiteral("bitacora")), 0);
        // The equal-to-user check is the only one answered before the policy row is read, so no
        // Select in the log may touch ctrl_usuarios. It also clears the password and puts focus
        // back on it, while the other rules leave the typed text in place.
        if (message.startsWith(QStringLiteral("La contraseña no puede ser igual"))) {
            // Refused before the policy is asked; the password is to be typed again.
            for (const QString& asked : s->log.starting(QStringLiteral("Select")))
                QVERIFY2(!asked.contains(QLatin1String("ctrl_usuarios")), qPrintable(asked));
            QVERIFY(w->txtPassword->text().isEmpty());
            QCOMPARE(w->focusWidget(), w->txtPassword);
        } else {
            QCOMPARE(w->txtPassword->text(), password);
        }
    }

    // Without a policy row the class counts ask nothing.
    void withoutPolicyEveryPasswordPasses()
    {
        // Deleting the policy sets every length and class count to zero, so even the one-character
        // "x" is accepted.
        QVERIFY(s->exec(QStringLiteral("delete from ctrl_usuarios")));
        auto w = newUser();
        QVERIFY(w);
        fill(*w, QStringLiteral("ANA"), QStringLiteral("x"));
        w->btnGuardarU->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Datos guardados"});
        // The administrator plus the new user.
        QCOMPARE(s->count(QStringLiteral("usuarios")), 2);
    }

    // Required fields, the confirmation, then whether the name is free: each stops the save.
    void saveRefusals_data()
    {
        // Rows are given in check order: required fields, confirmation, name rules, password
        // rules, column widths. Each must stop the save with exactly the listed boxes.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QStringList>("messages");
        // Holds the e-mail before "|" and the reason after it; an empty value leaves both empty.
        QTest::addColumn<QString>("other"); // e-mail and reason, when a row needs them
        const QString ok = QStringLiteral("Clave#2025");
        const QStringList required{"Los campos marcados con * son requeridos."};
        QTest::newRow("no user") << ""
                                 << "d" << ok << ok << required << QString();
        // A name of blanks alone counts as missing, not as containing spaces, so it gets the
        // required-fields message.
        QTest::newRow("blank user") << "   "
                                    << "d" << ok << ok << required << QString();
        // A description of one blank is also treated as empty.
        QTest::newRow("no description") << "ANA"
                                        << " " << ok << ok << required << QString();
        QTest::newRow("no password") << "ANA"
                                     << "d"
                                     << "" << ok << required << QString();
        QTest::newRow("no confirmation") << "ANA"
                                         << "d" << ok << "" << required << QString();
        QTest::newRow("confirmation differs")
            << "ANA"
            << "d" << ok << "Clave#2026" << QStringList{"El password y su confirmación no coinciden."}
            << QString();
        // Both taken-name rows look up the existing ADMINISTRADOR; the lower-case spelling shows
        // the lookup ignores case.
        QTest::newRow("name taken") << "ADMINISTRADOR"
                                    << "d" << ok << ok << QStringList{"Ese usuario ya existe"} << QString();
        QTest::newRow("name taken, other case")
            << "administrador"
            << "d" << ok << ok << QStringList{"Ese usuario ya existe"} << QString();
        // One trailing blank is refused as a space, unlike the trimmed comparison used for the
        // equal-to-user rule.
        QTest::newRow("a trailing blank")
            << "ANA "
            << "d" << ok << ok << QStringList{"El usuario no debe contener espacios."} << QString();
        // The password rules run before the name lookup, so a taken name with a short password
        // reports only the length failure and kFormato.
        QTest::newRow("name taken, bad password first")
            << "ADMINISTRADOR"
            << "d"
            << "abc"
            << "abc"
            << QStringList{"La longitud de la contraseña no es correcta según los requerimientos mínimos.",
                           kFormato}
            << QString();
        QTest::newRow("pasted blanks")
            << "ANA MARIA"
            << "d" << ok << ok << QStringList{"El usuario no debe contener espacios."} << QString();
        // The expected text comes from clsUsuario::unencodableRefusal for the same password, so
        // this row does not depend on its wording.
        QTest::newRow("password the suite cannot store")
            << "ANA"
            << "d"
            << "Clave#2025ā"
            << "Clave#2025ā" << QStringList{clsUsuario::unencodableRefusal(QStringLiteral("Clave#2025ā"))}
            << QString();
        // 101 characters against the demo table's 100-character description column.
        QTest::newRow("a description past its column")
            << "ANA" << QString(101, QLatin1Char('x')) << ok << ok
            << QStringList{"El campo «Descripción» admite como máximo 100 caracteres."} << QString();
        // The e-mail is 300 "e" followed by "|", so section 0 gives the 300-character e-mail and
        // section 1 an empty reason.
        QTest::newRow("an e-mail of 300 characters")
            << "ANA"
            << "d" << ok << ok
            << QStringList{"El campo «Correo Electronico» admite como máximo 100 caracteres."}
            << QString(300, QLatin1Char('e')) + QStringLiteral("|");
        // Here "|" comes first, so the e-mail is empty and the reason gets all 300 characters.
        QTest::newRow("a reason of 300 characters")
            << "ANA"
            << "d" << ok << ok
            << QStringList{"El campo «Último motivo de Cambio» admite como máximo 100 caracteres."}
            << QStringLiteral("|") + QString(300, QLatin1Char('m'));
        // 31 characters against the 30-character name column.
        QTest::newRow("a name past its column")
            << QString(31, QLatin1Char('N')) << "d" << ok << ok
            << QStringList{"El campo «Clave de Usuario» admite como máximo 30 caracteres."} << QString();
    }
    void saveRefusals()
    {
        // QFETCH only reads the current row, so fetching other first changes nothing.
        QFETCH(QString, other);
        QFETCH(QString, user);
        QFETCH(QString, description);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        auto w = newUser();
        QVERIFY(w);
        w->txtUsuario->setText(user);
        w->txtDescripcion->setText(description);
        w->txtPassword->setText(password);
        w->txtConfirmacion->setText(confirmation);
        // QString::section splits the combined column: the first field feeds the e-mail, the
        // second the reason.
        w->txtCorreoElectronico->setText(other.section(QLatin1Char('|'), 0, 0));
        w->txtMotivo->setText(other.section(QLatin1Char('|'), 1, 1));
        w->btnGuardarU->click();
        // QTEST compares with the "messages" column of the current row without a QFETCH of it.
        QTEST(texts(MessageBox::takeShown()), "messages");
        QVERIFY(!w->isClosed());
        // Only the administrator remains and no history or audit row was written, whichever check
        // refused.
        QCOMPARE(s->count(QStringLiteral("usuarios")), 1);
        QCOMPARE(s->count(QStringLiteral("hpwd")), 0);
        QCOMPARE(s->count(QStringLiteral("bitacora")), 0);
        // A refusal keeps the typed description, including the 101-character one.
        QCOMPARE(w->txtDescripcion->text(), description);
    }

    // A new user is stored exactly as typed, with its history row and an audit row signed by the
    // administrator that names it; the session's object is left as it was.
    void newUserSaved_data()
    {
        // All rows use the password Clave#2025, which meets the init policy: 10 characters with
        // digits, "#", upper and lower case.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("plain") << "OPERADOR1"
                               << "Operador de nómina"
                               << "op@altamira.mx"
                               << "";
        // Quotes, semicolons and comment dashes in every text field must be stored literally and
        // must not change the statement.
        QTest::newRow("hostile text") << "O'NEIL;--"
                                      << "x'); delete from usuarios; --"
                                      << "a'b@c.mx"
                                      << "Alta; 'urgente' --";
        QTest::newRow("accents and ñ") << "PEÑA"
                                       << "José Peña Ávila"
                                       << "peña@ejemplo.mx"
                                       << "Año nuevo";
        // Exactly 30, 100, 100 and 100 characters, one under each limit that saveRefusals refuses.
        QTest::newRow("at the column limits")
            << QString(30, QLatin1Char('U')) << QString(100, QLatin1Char('d'))
            << QString(100, QLatin1Char('e')) << QString(100, QLatin1Char('m'));
    }
    void newUserSaved()
    {
        QFETCH(QString, user);
        QFETCH(QString, description);
        QFETCH(QString, email);
        QFETCH(QString, motivo);
        auto w = newUser();
        QVERIFY(w);
        // The window is in new mode, so fill writes the name as well.
        fill(*w, user, QStringLiteral("Clave#2025"), description);
        w->txtCorreoElectronico->setText(email);
        w->txtMotivo->setText(motivo);
        // A fixed expiry so the stored date can be compared exactly, unlike the change date, which
        // is always today.
        w->txtExpiracion->setDate(QDate(2030, 1, 31));
        w->btnGuardarU->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Datos guardados"});
        QVERIFY(w->isClosed());
        // A successful save closes the dialog with Accepted, while Salir closes it without saving.
        QCOMPARE(w->result(), int(QDialog::Accepted));

        // RowArray is indexed from 1 for both row and column, so at(1, 1) is the name and at(1, 9)
        // the change date.
        const RowArray row =
            s->rows(QStringLiteral(
                        "select usuario, descripcion, password, email, motivoCambio, bloqueadoPorIntentos, "
                        "horaDeBloqueo, expiracion, fechaCambio from usuarios where usuario=") +
                    Sql::quote(user));
        QCOMPARE(row.count(), 1);
        QCOMPARE(row.at(1, 1).toString(), user);
        QCOMPARE(row.at(1, 2).toString(), description);
        // The column holds the encoded form; decoding it gives back the typed password.
        QCOMPARE(PasswordCodec::decode(row.at(1, 3).toString()), QStringLiteral("Clave#2025"));
        QCOMPARE(row.at(1, 4).toString(), email);
        QCOMPARE(row.at(1, 5).toString(), motivo);
        // New rows start unlocked: "0" for the lock flag and "19000101" for the lock time.
        QCOMPARE(row.at(1, 6).toString(), QStringLiteral("0"));
        QCOMPARE(row.at(1, 7).toString(), QStringLiteral("19000101"));
        QCOMPARE(row.at(1, 8).toDate(), QDate(2030, 1, 31));
        QCOMPARE(row.at(1, 9).toDate(), QDate::currentDate());
        QCOMPARE(s->count(QStringLiteral("hpwd where usuario=") + Sql::quote(user)), 1);
        // One audit row whose third field is the new user and whose fourth is the session's
        // ADMINISTRADOR.
        QCOMPARE(s->audit(), (QList<QStringList>{{"B", "B1", user, "ADMINISTRADOR", "US"}}));
        QCOMPARE(session->GetUsuario(), QStringLiteral("ADMINISTRADOR"));
    }

    // An edit rewrites the row (lock marks reset), adds a history row even with the same password, and
    // audits as the administrator.
    void editSaved()
    {
        // locked marks the stored user as blocked, so the edit has lock marks to reset.
        SuiteFixture::User u;
        u.name = QStringLiteral("RSANCHEZ");
        u.password = QStringLiteral("Bloqueo#25");
        // The description carries a quote and a semicolon to check the update quoting as well.
        u.locked = true;
        QVERIFY(s->addUser(u));
        auto w = edit(QStringLiteral("RSANCHEZ"));
        QVERIFY(w);
        w->txtDescripcion->setText(QStringLiteral("Raúl Sánchez; jefe 'B'"));
        w->btnGuardarU->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Datos guardados"});
        const RowArray row =
            s->rows(QStringLiteral("select descripcion, bloqueadoPorIntentos, horaDeBloqueo, password from "
                                   "usuarios where usuario='RSANCHEZ'"));
        QCOMPARE(row.at(1, 1).toString(), QStringLiteral("Raúl Sánchez; jefe 'B'"));
        // Saving an edit clears the lock marks to the same values a new user gets.
        QCOMPARE(row.at(1, 2).toString(), QStringLiteral("0"));
        QCOMPARE(row.at(1, 3).toString(), QStringLiteral("19000101"));
        QCOMPARE(PasswordCodec::decode(row.at(1, 4).toString()), QStringLiteral("Bloqueo#25"));
        // addUser wrote no history, so this single row is the one the edit added even though the
        // password did not change.
        QCOMPARE(s->count(QStringLiteral("hpwd")), 1);
        // The edit is audited with "B2" where a new user gets "B1"; the other fields follow the
        // same layout.
        QCOMPARE(s->audit(), (QList<QStringList>{{"B", "B2", "RSANCHEZ", "ADMINISTRADOR", "US"}}));
        QCOMPARE(session->GetUsuario(), QStringLiteral("ADMINISTRADOR"));
    }

    // Deleted by someone else while it was open: nothing is written for a user that is not there.
    void editOfAUserDeletedMeanwhile()
    {
        QVERIFY(s->addUser(QStringLiteral("JPEREZ")));
        auto w = edit(QStringLiteral("JPEREZ"));
        QVERIFY(w);
        // The fixture removes the row through the database procedure while the dialog still holds
        // the loaded data.
        QVERIFY(s->exec(QStringLiteral("usuariosEliminaUsuario 'JPEREZ'")));
        w->btnGuardarU->click();
        // The dialog reports the missing user by name and closes instead of inserting a new row.
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"El usuario JPEREZ ya no existe."});
        QVERIFY(w->isClosed());
        QCOMPARE(s->count(QStringLiteral("usuarios")), 1);
        QCOMPARE(s->count(QStringLiteral("hpwd")), 0);
        QCOMPARE(s->count(QStringLiteral("bitacora")), 0);
    }

    // The user row and its history row (and a new user's audit row) are stored together or not at all: a
    // failure of any leaves the database as it was, is shown once, is not reported as saved and gets no
    // audit row.
    void saveFailureStoresNothing_data()
    {
        // failing is a text that the statement to be refused contains; the edit rows have no audit
        // case because the comment above keeps the audit row to new users.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("failing");
        QTest::newRow("new, user row") << "Nuevo"
                                       << "Insert into usuarios";
        QTest::newRow("new, history row") << "Nuevo"
                                          << "Insert into hpwd";
        QTest::newRow("new, audit row") << "Nuevo"
                                        << "Insert into bitacora";
        QTest::newRow("edit, user row") << "Modificar"
                                        << "Update usuarios";
        QTest::newRow("edit, history row") << "Modificar"
                                           << "Insert into hpwd";
    }
    void saveFailureStoresNothing()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, failing);
        QVERIFY(s->addUser(QStringLiteral("RSANCHEZ")));
        // Flattens every column of every user, ordered by name, so any change to any user row
        // shows up as a difference.
        const auto stored = [this] {
            QStringList out;
            for (const QVariantList& row :
                 s->table(QStringLiteral("select * from usuarios order by usuario")))
                for (const QVariant& v : row)
                    out << v.toString();
            return out;
        };
        // Taken before the dialog opens, so the comparison covers the whole save.
        const QStringList users = stored();
        // In edit mode the name stays the loaded one because fill skips the disabled field; only
        // the description and password change.
        auto w = tipo == QLatin1String("Nuevo") ? newUser() : edit(QStringLiteral("RSANCHEZ"));
        QVERIFY(w);
        fill(*w, QStringLiteral("ANA"), QStringLiteral("Clave#2025"), QStringLiteral("Otra descripción"));
        // From here on, every statement containing failing fails, so the row chosen by the current
        // data row is refused by the database.
        s->log.failWhen = [failing](const QString& st) { return st.contains(failing); };
        w->btnGuardarU->click();
        const auto boxes = MessageBox::takeShown();
        // Exactly one Stop box: the failure is not shown twice and no "Datos guardados" follows
        // it.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().kind, MessageBox::Stop);
        QVERIFY(!w->isClosed());
        // The user rows compare equal to the snapshot, so rows written before the failing
        // statement were undone too.
        QCOMPARE(stored(), users);
        QCOMPARE(s->count(QStringLiteral("hpwd")), 0);
        QCOMPARE(s->count(QStringLiteral("bitacora")), 0);
    }

    // A customer's database whose `usuarios` has other widths than ours: the window refuses exactly
    // what that server would refuse, and lets through what it holds.
    void widthsOfTheConnectedDatabase_data()
    {
        // message is the refusal expected before the insert, or empty when the save must go
        // through; storedDescription is what the server must keep.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::addColumn<QString>("storedDescription");
        const QString ok = QStringLiteral("Clave#2025");
        // Each value sits exactly at the narrowed width: name 15, description 10, e-mail 150,
        // reason 8, password 12.
        QTest::newRow("all at their widths")
            << QString(15, QLatin1Char('U')) << "Diez letra" << QString(150, QLatin1Char('e')) << "Ocho let"
            << "Clave#2025ab"
            << ""
            << "Diez letra";
        // "Once letras" is 11 characters against the 10-character column.
        QTest::newRow("description one over")
            << "ANA"
            << "Once letras"
            << ""
            << "" << ok << "El campo «Descripción» admite como máximo 10 caracteres."
            << "";
        // Fourteen characters, ten of them text and four trailing blanks, are not refused; the
        // server stores the ten.
        QTest::newRow("blanks beyond the width are cut by the server") << "ANA"
                                                                       << "Diez letra    "
                                                                       << ""
                                                                       << "" << ok << ""
                                                                       << "Diez letra";
        // "Ñoño Peñas" is 10 characters, so the limit counts characters, not encoded bytes, and
        // accented letters fit at the width.
        QTest::newRow("accents at the width") << "PEÑA"
                                              << "Ñoño Peñas"
                                              << ""
                                              << "" << ok << ""
                                              << "Ñoño Peñas";
        // Adding "é" makes 11 characters, one over.
        QTest::newRow("accents one over")
            << "PEÑA"
            << "Ñoño Peñasé"
            << ""
            << "" << ok << "El campo «Descripción» admite como máximo 10 caracteres."
            << "";
        // 120 characters would be refused by the demo's 100 limit but fits this table's 150, so
        // the limit comes from the connected table.
        QTest::newRow("e-mail wider than ours") << "ANA"
                                                << "d" << QString(120, QLatin1Char('e')) << "" << ok << ""
                                                << "d";
        QTest::newRow("e-mail one over") << "ANA"
                                         << "d" << QString(151, QLatin1Char('e')) << "" << ok
                                         << "El campo «Correo Electronico» admite como máximo 150 caracteres."
                                         << "";
        // "Nueve let" is 9 characters against the 8-character reason column.
        QTest::newRow("reason one over")
            << "ANA"
            << "d"
            << ""
            << "Nueve let" << ok << "El campo «Último motivo de Cambio» admite como máximo 8 caracteres."
            << "";
        // 16 characters against the 15-character name column.
        QTest::newRow("name one over")
            << QString(16, QLatin1Char('U')) << "d"
            << ""
            << "" << ok << "El campo «Clave de Usuario» admite como máximo 15 caracteres."
            << "";
        // Two trailing blanks make 13 characters against 12; because the password is stored
        // encoded, its trailing blanks are not trimmed like the description's and still count.
        QTest::newRow("password one over: its blanks are stored encoded")
            << "ANA"
            << "d"
            << ""
            << ""
            << "Clave#2025a "
               " "
            << "El campo «Password» admite como máximo 12 caracteres."
            << "";
    }
    void widthsOfTheConnectedDatabase()
    {
        QFETCH(QString, user);
        QFETCH(QString, description);
        QFETCH(QString, email);
        QFETCH(QString, motivo);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, storedDescription);
        // The narrowed table has to exist before the dialog opens and before the save reads the
        // column widths.
        narrowUsers();
        auto w = newUser();
        QVERIFY(w);
        fill(*w, user, password, description);
        w->txtCorreoElectronico->setText(email);
        w->txtMotivo->setText(motivo);
        w->btnGuardarU->click();
        const QStringList shown = texts(MessageBox::takeShown());
        // A refused row raises only its width message, keeps the dialog open and leaves the
        // administrator as the only user.
        if (!message.isEmpty()) {
            QCOMPARE(shown, QStringList{message});
            QVERIFY(!w->isClosed());
            QCOMPARE(s->count(QStringLiteral("usuarios")), 1);
            return;
        }
        QCOMPARE(shown, QStringList{"Datos guardados"});
        const RowArray row =
            s->rows(QStringLiteral("select descripcion, email, motivoCambio from usuarios where usuario=") +
                    Sql::quote(user));
        QCOMPARE(row.count(), 1);
        // Compared with storedDescription, not the typed text, so the row with trailing blanks
        // checks the trimmed value.
        QCOMPARE(row.at(1, 1).toString(), storedDescription);
        QCOMPARE(row.at(1, 2).toString(), email);
        QCOMPARE(row.at(1, 3).toString(), motivo);
    }

    // When the catalogue cannot be read nothing is refused beforehand: the server's refusal is shown
    // once and nothing is stored.
    void unreadableCatalogueLeavesItToTheServer()
    {
        // The 10-character description column is what makes "Once letras" too long below.
        narrowUsers();
        auto w = newUser();
        QVERIFY(w);
        fill(*w, QStringLiteral("ANA"), QStringLiteral("Clave#2025"), QStringLiteral("Once letras"));
        // Any statement that reads INFORMATION_SCHEMA fails, so the window cannot learn the column
        // widths before saving.
        s->log.failWhen = [](const QString& st) { return st.contains(QLatin1String("INFORMATION_SCHEMA")); };
        w->btnGuardarU->click();
        const auto boxes = MessageBox::takeShown();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().kind, MessageBox::Stop);
        // With no check up front, the 11-character description reaches the server, and its
        // truncation error is the text of the single Stop box.
        QVERIFY2(boxes.first().text.contains(QLatin1String("String or binary data would be truncated.")),
                 qPrintable(boxes.first().text));
        QVERIFY(!w->isClosed());
        QCOMPARE(s->count(QStringLiteral("usuarios")), 1);
        QCOMPARE(s->count(QStringLiteral("hpwd")), 0);
        QCOMPARE(s->count(QStringLiteral("bitacora")), 0);
    }

    // A blank typed into the name is refused on the spot and never enters it.
    void typedBlanksNeverEnterTheName()
    {
        // Keys are typed through QTest so the field's own key handling runs, unlike setText in the
        // other tests.
        auto w = newUser();
        QVERIFY(w);
        w->txtUsuario->setFocus();
        // "ANA MARIA " holds two blanks; each is dropped, leaving "ANAMARIA", and each raises its
        // own box, hence two identical messages.
        QTest::keyClicks(w->txtUsuario, QStringLiteral("ANA MARIA "));
        QCOMPARE(w->txtUsuario->text(), QStringLiteral("ANAMARIA"));
        QCOMPARE(texts(MessageBox::takeShown()), (QStringList{"El usuario no debe contener espacios.",
                                                              "El usuario no debe contener espacios."}));
        // Only the name field drops blanks; the description keeps them and raises nothing.
        QTest::keyClicks(w->txtDescripcion, QStringLiteral("Ana Maria"));
        QCOMPARE(w->txtDescripcion->text(), QStringLiteral("Ana Maria"));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // The expiry chosen by the user: a past date marks the motive "Expirado" and locks it.
    void expiryChange()
    {
        auto w = newUser();
        QVERIFY(w);
        w->txtMotivo->setText(QStringLiteral("Alta"));
        // Calling QDateEdit::setDate by its qualified name counts as the user's choice: a date one
        // day in the past sets the motive to "Expirado" and disables it.
        w->txtExpiracion->QDateEdit::setDate(QDate::currentDate().addDays(-1));
        QCOMPARE(w->txtMotivo->text(), QStringLiteral("Expirado"));
        QVERIFY(!w->txtMotivo->isEnabled());
        // Back to today, which is not past, clears the motive and enables it again; the earlier
        // "Alta" is not restored.
        w->txtExpiracion->QDateEdit::setDate(QDate::currentDate());
        QVERIFY(w->txtMotivo->text().isEmpty());
        QVERIFY(w->txtMotivo->isEnabled());
        // Set by the program (loading a user), the date leaves the motive alone.
        w->txtMotivo->setText(QStringLiteral("Alta"));
        // The unqualified setDate is the program's path and leaves the motive as typed, even five
        // days in the past.
        w->txtExpiracion->setDate(QDate::currentDate().addDays(-5));
        QCOMPARE(w->txtMotivo->text(), QStringLiteral("Alta"));
    }

    // Every character in a row must belong to exactly the class given by kind and to no other;
    // kind 3 means none of the three.
    void characterClasses_data()
    {
        QTest::addColumn<QString>("chars");
        QTest::addColumn<int>("kind"); // 0 special, 1 upper, 2 lower, 3 none
        // The special set includes ")", "¿" and ";" but, as the none row shows, not "(", "¡",
        // quotes, "~", "^", "`" or "€".
        QTest::newRow("special") << QStringLiteral("!*#+$-%:&;),.=/><¿?@[]\\{}|_") << 0;
        QTest::newRow("upper") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZÑ") << 1;
        QTest::newRow("lower") << QStringLiteral("abcdefghijklmnopqrstuvwxyzñ") << 2;
        // Digits, the blank, and accented vowels in either case belong to no class, which is why É
        // and é fail the case rules in passwordChecks.
        QTest::newRow("none") << QStringLiteral("(0123456789 ÁÉÍÓÚáéíóúÜü¡\"'~^`€") << 3;
    }
    void characterClasses()
    {
        QFETCH(QString, chars);
        QFETCH(int, kind);
        // The failing character is printed with QVERIFY2, so a failure names the character instead
        // of only the row.
        for (QChar c : chars) {
            QVERIFY2(TUsuarioDetalle::esEspecial(c) == (kind == 0), qPrintable(QString(c)));
            QVERIFY2(TUsuarioDetalle::esMayuscula(c) == (kind == 1), qPrintable(QString(c)));
            QVERIFY2(TUsuarioDetalle::esMinuscula(c) == (kind == 2), qPrintable(QString(c)));
        }
    }

    // Leaving through Salir after filling valid data must write nothing and raise no box.
    void exitSavesNothing()
    {
        auto w = newUser();
        QVERIFY(w);
        fill(*w, QStringLiteral("ANA"), QStringLiteral("Clave#2025"));
        // The dialog closes without saving, so usuarios still holds only the administrator.
        w->btnSalir->click();
        QVERIFY(w->isClosed());
        QCOMPARE(s->count(QStringLiteral("usuarios")), 1);
        QVERIFY(MessageBox::shown().isEmpty());
    }
};

// Creates the application Qt Test needs for widgets and runs the private slots, calling init and
// cleanup around each test.
QTEST_MAIN(TestUsuarioDetalle)
#include "tst_usuariodetalle.moc"
