/*
 * Exercises the password-policy window TConfig on a suite database that holds only the
 * administrator and no policy row. open() gives the window a session for that user, initializes
 * and shows it, and clears the messages. The fixture's log records each statement sent, and
 * failWhen makes the statements it matches fail. Tests compare those statements with whole
 * expected texts, read the stored row back through stored(), and count audit rows and shown
 * messages. A stored row is set through setPolicy with the fourteen columns in table order and
 * text values quoted by the caller.
 */
#include "domain/clsUsuario.h"
#include "screens/users/frmConfig.h"
#include "support/SuiteFixture.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include "support/WindowTests.h"
#include <QApplication>

#include <QTest>

namespace {

using WindowTests::texts;

// The exact text the window sends to read the policy, spacing included, since the comparisons are
// on whole strings. The isnull wrappers turn missing attempts, lock time, admin, two-step and link
// values into 0 and a missing server into empty text.
const QString kSelect = QStringLiteral(
    " Select Dias_vigencia,Longitud_password,Rotacion_password  ,Requiere_numeros,Dias_aviso,especiales,"
    "mayusculas,minusculas  ,isnull(intentos,0),isnull(tiempoDeBloqueo,0), isnull(bloqueaAdmin,0)  "
    ",isnull(AutenDosPasos,0) as AutenDosPasos, isnull(ServidorDosPasos,'') as ServidorDosPasos,"
    "isnull(VigenciaEnlace,0) as VigenciaEnlace  from dbo.ctrl_usuarios ");

} // namespace

// The password policy window on a suite database: loading, the lock-out pair, validation, the insert
// when there is no record and the update after it.
class TestConfig : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // One session, handed to every window the test opens.
    std::shared_ptr<clsUsuario> session;

    std::unique_ptr<TConfig> open()
    {
        auto w = std::make_unique<TConfig>();
        // Set before initialize so the window has its session while it loads.
        w->objusuario = session;
        if (!w->initialize())
            return nullptr;
        w->show();
        MessageBox::clear();
        return w;
    }

    QStringList stored()
    {
        // Reads the whole table and uses row 1, which setPolicy keeps the only row; a NULL becomes
        // the text NULL so it compares with the strings given to setPolicy.
        const RowArray r = s->rows(QStringLiteral("select * from ctrl_usuarios"));
        QStringList out;
        for (int c = 1; c <= r.columnCount(); ++c)
            out << (r.at(1, c).isNull() ? QStringLiteral("NULL") : r.at(1, c).toString());
        return out;
    }

    static void type(const QList<QPair<EditField*, QString>>& values)
    {
        // Sets each field's text directly, without key events, in the order listed.
        for (const auto& [field, text] : values)
            field->setText(text);
    }

private slots:
    void initTestCase() { WindowTests::enter(); }
    void init()
    {
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        // After publish, take() empties the log so the statements a test compares start with the
        // window's own.
        s->publish();
        s->log.take();
        // The session is given a function that asks AppData for the data source, not a fixed
        // connection.
        session = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
        session->SetUsuario(QStringLiteral("ADMINISTRADOR"));
    }
    void cleanup()
    {
        session.reset();
        s.reset();
    }

    // No record: zeros and "No Bloquear"; the first save inserts it, the next one updates it.
    void insertThenUpdate()
    {
        auto w = open();
        QVERIFY(w);
        // The server address's width from the catalogue, then the policy.
        QCOMPARE(
            s->log.take(),
            (QStringList{QStringLiteral("select TABLE_SCHEMA, COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH from "
                                        "INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 'ctrl_usuarios'"),
                         kSelect}));
        // 200 is the CHARACTER_MAXIMUM_LENGTH the catalogue reports for the server column in the
        // suite's table.
        QCOMPARE(w->txtServidor->maxLength(), 200);
        // With no row, every numeric field shows 0, the lock-out choice is No Bloquear, and both
        // lock-out fields are disabled.
        for (EditField* f : {w->txtVigencia, w->txtLongitud, w->txtRotacion, w->txtNumeros, w->txtAviso,
                             w->txtEspeciales, w->txtMayusculas, w->txtMinusculas, w->txtIntentos,
                             w->txtTiempoDeBloqueo, w->txtVigenciaEnlace})
            QCOMPARE(f->text(), QStringLiteral("0"));
        QVERIFY(w->optNoBloquear->isChecked());
        QVERIFY(!w->txtIntentos->isEnabled());
        QVERIFY(!w->txtTiempoDeBloqueo->isEnabled());

        type({{w->txtVigencia, "90"},
              {w->txtLongitud, "8"},
              {w->txtRotacion, "3"},
              {w->txtNumeros, "1"},
              {w->txtAviso, "5"},
              {w->txtEspeciales, "1"},
              {w->txtMayusculas, "1"},
              {w->txtMinusculas, "1"},
              {w->txtServidor, "  https://acceso.example.mx/verifica  "},
              {w->txtVigenciaEnlace, "10"}});
        // Choosing Bloquear enables the attempts and time fields, which are then filled.
        w->optSiBloquear->click();
        QVERIFY(w->txtIntentos->isEnabled());
        type({{w->txtIntentos, "3"}, {w->txtTiempoDeBloqueo, "15"}});
        w->BtnGuardar->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Datos Guardados"});
        QStringList sent = s->log.take();
        // The count and the insert in one transaction, the count holding its lock to the end: two
        // administrators saving the first policy at once cannot both insert.
        QCOMPARE(sent.mid(0, 2),
                 (QStringList{"BEGIN TRAN", " Select count(*) from ctrl_usuarios with (updlock, "
                                            "holdlock) "}));
        // COMMIT at index 3 leaves the insert at index 2 as the only statement between the locked
        // count and the commit.
        QCOMPARE(sent[3], QStringLiteral("COMMIT"));
        // The server was typed with spaces around it and is sent trimmed; bloqueaAdmin and
        // AutenDosPasos go in as 0 because neither box was ticked.
        QCOMPARE(sent[2],
                 QStringLiteral(
                     " insert into ctrl_usuarios (dias_vigencia,longitud_password,  rotacion_password,"
                     "requiere_numeros,dias_aviso, especiales, mayusculas, minusculas,  intentos, "
                     "tiempoDeBloqueo, bloqueaAdmin,AutenDosPasos,ServidorDosPasos,VigenciaEnlace)  values "
                     "( 90,8,3,1,5,1,1,1,3,15,0,0,'https://acceso.example.mx/verifica',10)"));
        QCOMPARE(stored(), (QStringList{"90", "8", "3", "1", "5", "1", "1", "1", "3", "15", "0", "0",
                                        "https://acceso.example.mx/verifica", "10"}));
        // One audit row: function C, option C1, no user acted on, the administrator as actor,
        // system US.
        QCOMPARE(s->audit(), (QList<QStringList>{{"C", "C1", "", "ADMINISTRADOR", "US"}}));

        // The row now exists, so this second save becomes an update, again at index 2 after BEGIN
        // TRAN and the count.
        w->chkAplicaAdministrador->click();
        w->txtAviso->setText(QStringLiteral("7"));
        w->BtnGuardar->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Datos Guardados"});
        sent = s->log.take();
        // The update lists its columns in another order than the insert, with the server and
        // dias_aviso last.
        QCOMPARE(sent[2],
                 QStringLiteral("update ctrl_usuarios set  dias_vigencia=90, longitud_password=8, "
                                "rotacion_password=3, requiere_numeros=1, especiales=1, mayusculas=1, "
                                "minusculas=1, intentos=3, tiempoDeBloqueo=15, bloqueaAdmin=1, "
                                "AutenDosPasos=0, VigenciaEnlace=10, "
                                "ServidorDosPasos='https://acceso.example.mx/verifica', dias_aviso=7"));
        // Still one row, changed in place: index 4 is dias_aviso and index 10 is bloqueaAdmin, and
        // a second audit row was added.
        QCOMPARE(s->count(QStringLiteral("ctrl_usuarios")), 1);
        QCOMPARE(stored()[4], QStringLiteral("7"));
        QCOMPARE(stored()[10], QStringLiteral("1"));
        QCOMPARE(s->audit().size(), 2);
    }

    // What a stored record shows.
    void loads_data()
    {
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<QStringList>("fields"); // the eleven numeric fields
        QTest::addColumn<bool>("bloquear");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("dosPasos");
        QTest::addColumn<QString>("servidor");
        // Text values carry their SQL quotes because setPolicy joins the values unquoted; the
        // server is stored with spaces and shown trimmed.
        QTest::newRow("lock-out on") << QStringList{"90",
                                                    "8",
                                                    "3",
                                                    "1",
                                                    "5",
                                                    "1",
                                                    "2",
                                                    "3",
                                                    "3",
                                                    "15",
                                                    "1",
                                                    "1",
                                                    "'  srv.example.mx  '",
                                                    "10"}
                                     << QStringList{"90", "8", "3", "1", "5", "1", "2", "3", "3", "15", "10"}
                                     << true << true << true << "srv.example.mx";
        // NULL in the last six columns shows as 0 in attempts, time and link validity, unticked
        // boxes and an empty server, following the isnull defaults in kSelect.
        QTest::newRow("nulls") << QStringList{"30", "6",    "0",    "0",    "5",    "0",    "0",
                                              "0",  "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}
                               << QStringList{"30", "6", "0", "0", "5", "0", "0", "0", "0", "0", "0"} << false
                               << false << false << "";
        // Zero attempts with a 15-minute time still opens on No Bloquear, and the time field keeps
        // 15 while disabled.
        QTest::newRow("attempts set, lock-out off")
            << QStringList{"30", "6", "0", "0", "5", "0", "0", "0", "0", "15", "0", "0", "''", "0"}
            << QStringList{"30", "6", "0", "0", "5", "0", "0", "0", "0", "15", "0"} << false << false << false
            << "";
    }
    void loads()
    {
        QFETCH(QStringList, record);
        QFETCH(QStringList, fields);
        QFETCH(bool, bloquear);
        QVERIFY(s->setPolicy(record));
        auto w = open();
        QVERIFY(w);
        // The eleven numeric fields in the order of the fields column, with link validity last
        // although it is the fourteenth table column.
        const QList<EditField*> controls{w->txtVigencia,        w->txtLongitud,      w->txtRotacion,
                                         w->txtNumeros,         w->txtAviso,         w->txtEspeciales,
                                         w->txtMayusculas,      w->txtMinusculas,    w->txtIntentos,
                                         w->txtTiempoDeBloqueo, w->txtVigenciaEnlace};
        QStringList shown;
        for (EditField* f : controls)
            shown << f->text();
        QCOMPARE(shown, fields);
        QCOMPARE(w->optSiBloquear->isChecked(), bloquear);
        QCOMPARE(w->optNoBloquear->isChecked(), !bloquear);
        // Both lock-out fields are enabled exactly when Bloquear is chosen.
        QCOMPARE(w->txtIntentos->isEnabled(), bloquear);
        QCOMPARE(w->txtTiempoDeBloqueo->isEnabled(), bloquear);
        QTEST(w->chkAplicaAdministrador->isChecked(), "admin");
        QTEST(w->chkAutentificacion->isChecked(), "dosPasos");
        QTEST(w->txtServidor->text(), "servidor");
    }

    // "No Bloquear" after "Bloquear" puts both values back to 0, and they are saved as 0.
    void noBloquearResetsTheLockOut()
    {
        // Attempts 3 and time 15 in the stored row make the window open on Bloquear.
        QVERIFY(s->setPolicy({"90", "8", "3", "1", "5", "1", "1", "1", "3", "15", "0", "0", "''", "0"}));
        auto w = open();
        QVERIFY(w);
        QVERIFY(w->optSiBloquear->isChecked());
        // Clicking No Bloquear sets both fields to 0 and disables them before the save.
        w->optNoBloquear->click();
        QCOMPARE(w->txtIntentos->text(), QStringLiteral("0"));
        QCOMPARE(w->txtTiempoDeBloqueo->text(), QStringLiteral("0"));
        QVERIFY(!w->txtIntentos->isEnabled());
        w->BtnGuardar->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Datos Guardados"});
        // Index 8 is intentos and index 9 is tiempoDeBloqueo, both saved as 0.
        QCOMPARE(stored().mid(8, 2), (QStringList{"0", "0"}));
    }

    // The lock-out pair and every numeric field are checked before anything is written.
    void refusals_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("bloquear");
        QTest::addColumn<QString>("message");
        // Zero and blank attempts give the same message.
        QTest::newRow("lock-out without attempts")
            << "txtIntentos"
            << "0" << true << "Debe indicar la cantidad de intentos fallidos para bloquear";
        QTest::newRow("lock-out without attempts, blank")
            << "txtIntentos"
            << "" << true << "Debe indicar la cantidad de intentos fallidos para bloquear";
        QTest::newRow("lock-out without time")
            << "txtTiempoDeBloqueo"
            << "0" << true << "Debe indicar el tiempo de bloqueo por exceder los intentos fallidos";
        // Each numeric field takes only a whole number from 0 to its limit, 999 for validity and
        // link validity and 99 for the rest; a letter, a sign, a trailing point, a semicolon and a
        // quote are each refused.
        QTest::newRow("letters") << "txtVigencia"
                                 << "9O" << false
                                 << "«Dias de Vigencia» debe ser un número entero de 0 a 999.";
        QTest::newRow("blank") << "txtLongitud"
                               << "" << false << "«Longitud» debe ser un número entero de 0 a 99.";
        QTest::newRow("blanks") << "txtRotacion"
                                << "  " << false << "«Rotación» debe ser un número entero de 0 a 99.";
        QTest::newRow("negative") << "txtNumeros"
                                  << "-1" << false
                                  << "«Numeros Requeridos» debe ser un número entero de 0 a 99.";
        QTest::newRow("a fraction") << "txtAviso"
                                    << "1." << false
                                    << "«Dias de Aviso» debe ser un número entero de 0 a 99.";
        QTest::newRow("a statement") << "txtEspeciales"
                                     << "0;" << false
                                     << "«Caracteres Esp.» debe ser un número entero de 0 a 99.";
        QTest::newRow("upper") << "txtMayusculas"
                               << "x" << false << "«Mayúsculas» debe ser un número entero de 0 a 99.";
        QTest::newRow("lower") << "txtMinusculas"
                               << "'" << false << "«Minúsculas» debe ser un número entero de 0 a 99.";
        QTest::newRow("link validity blank")
            << "txtVigenciaEnlace"
            << "" << false << "«Vigencia del enlace (mins.)» debe ser un número entero de 0 a 999.";
    }
    void refusals()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, bloquear);
        QFETCH(QString, message);
        // The base row has no lock-out, so rows that need it turn it on and fill both fields
        // before the field under test is changed.
        const QStringList record{"90", "8", "3", "1", "5", "1", "1", "1", "0", "0", "0", "0", "'srv'", "10"};
        QVERIFY(s->setPolicy(record));
        auto w = open();
        QVERIFY(w);
        if (bloquear) {
            w->optSiBloquear->click();
            type({{w->txtIntentos, "3"}, {w->txtTiempoDeBloqueo, "15"}});
        }
        // The data row names the field by its object name.
        auto* target = w->findChild<EditField*>(field);
        QVERIFY(target);
        target->setText(value);
        // The stored row, the audit count and the absence of any update statement together show
        // that nothing was written.
        const QStringList before = stored();
        s->log.take();
        w->BtnGuardar->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{message});
        QCOMPARE(stored(), before);
        QCOMPARE(s->count(QStringLiteral("bitacora")), 0);
        QVERIFY(s->log.starting(QStringLiteral("update")).isEmpty());
        // Only the per-field messages, which open with «, are checked to leave focus on the field.
        if (message.startsWith(QStringLiteral("«")))
            QCOMPARE(w->focusWidget(), target);
    }

    // Numbers go into the statement as numbers, whatever zeros were typed; the server text as typed.
    void valuesAreWrittenSafely()
    {
        QVERIFY(s->setPolicy({"90", "8", "3", "1", "5", "1", "1", "1", "0", "0", "0", "0", "''", "10"}));
        auto w = open();
        QVERIFY(w);
        // "007" must reach the statement as 7, so the number is converted, not copied as typed.
        w->txtVigencia->setText(QStringLiteral("007"));
        // The quote inside the server text must be stored exactly as typed, and the users table
        // must still hold its one row.
        w->txtServidor->setText(QStringLiteral("srv'; delete from usuarios; --"));
        s->log.take();
        w->BtnGuardar->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Datos Guardados"});
        // Index 2 is the update, after BEGIN TRAN and the count.
        QVERIFY(s->log.statements[2].startsWith(QLatin1String("update ctrl_usuarios set  dias_vigencia=7,")));
        QCOMPARE(stored()[0], QStringLiteral("7"));
        QCOMPARE(stored()[12], QStringLiteral("srv'; delete from usuarios; --"));
        QCOMPARE(s->count(QStringLiteral("usuarios")), 1);
        QCOMPARE(w->txtServidor->maxLength(), 200);
    }

    // The server address takes what its column holds in the connected database: 40 here, so the
    // box stops typing there instead of letting the server refuse the save.
    void serverAddressWidthFromTheDatabase()
    {
        // The table is rebuilt with a 40-character server column, which the catalogue query during
        // open then reports.
        QVERIFY(s->exec(QStringLiteral("drop table ctrl_usuarios")));
        QVERIFY(s->exec(QStringLiteral(
            "CREATE TABLE ctrl_usuarios (dias_vigencia INT NULL, longitud_password INT NULL, "
            "rotacion_password "
            "INT NULL, requiere_numeros INT NULL, dias_aviso INT NULL, especiales INT NULL, mayusculas INT "
            "NULL, minusculas INT NULL, intentos INT NULL, tiempoDeBloqueo INT NULL, bloqueaAdmin INT NULL, "
            "AutenDosPasos INT NULL, ServidorDosPasos VARCHAR(40) NULL, VigenciaEnlace INT NULL)")));
        auto w = open();
        QVERIFY(w);
        QCOMPARE(w->txtServidor->maxLength(), 40);
        // 45 key clicks are typed, and only the first 40 characters stay in the box.
        QTest::keyClicks(w->txtServidor, QString(45, QLatin1Char('s')));
        QCOMPARE(w->txtServidor->text().size(), 40);
        w->BtnGuardar->click();
        QCOMPARE(texts(MessageBox::takeShown()), QStringList{"Datos Guardados"});
        QCOMPARE(stored()[12], QString(40, QLatin1Char('s')));
    }

    // Two-step settings are stored as typed with the box off.
    void twoStepStoredWhileOff()
    {
        // With no row, this save inserts.
        auto w = open();
        QVERIFY(w);
        QVERIFY(!w->chkAutentificacion->isChecked());
        w->txtServidor->setText(QStringLiteral("https://dos.example.mx"));
        w->txtVigenciaEnlace->setText(QStringLiteral("30"));
        w->BtnGuardar->click();
        // mid(11) holds AutenDosPasos, the server and the link validity; with the box off,
        // AutenDosPasos is 0 while the other two keep what was typed.
        QCOMPARE(stored().mid(11), (QStringList{"0", "https://dos.example.mx", "30"}));
    }

    // A failing save changes nothing and says so; a failing audit row after a good save is said with the
    // window's own message alone.
    void failures_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QStringList>("messages"); // the window's own, in order
        QTest::addColumn<bool>("savedAfter");
        // A failing update, count or commit falls inside the transaction and leaves longitud at 8.
        // A failing audit insert comes after the policy is saved, so longitud is 12 and the error
        // follows "Datos Guardados".
        QTest::newRow("the update") << "update ctrl_usuarios" << QList<int>{MessageBox::Information}
                                    << QStringList{"Los datos no pudieron ser guardados."} << false;
        QTest::newRow("the count") << " Select count(*)" << QList<int>{MessageBox::Information}
                                   << QStringList{"Los datos no pudieron ser guardados."} << false;
        QTest::newRow("the commit") << "COMMIT" << QList<int>{MessageBox::Information}
                                    << QStringList{"Los datos no pudieron ser guardados."} << false;
        QTest::newRow("the audit row")
            << "Insert into bitacora" << QList<int>{MessageBox::Information, MessageBox::Information}
            << QStringList{"Datos Guardados", "Los datos no pudieron ser guardados."} << true;
    }
    void failures()
    {
        QFETCH(QString, failing);
        QFETCH(QList<int>, kinds);
        QFETCH(QStringList, messages);
        QFETCH(bool, savedAfter);
        QVERIFY(s->setPolicy({"90", "8", "3", "1", "5", "1", "1", "1", "0", "0", "0", "0", "''", "10"}));
        auto w = open();
        QVERIFY(w);
        w->txtLongitud->setText(QStringLiteral("12"));
        // Set after open, so only the save's statements are matched by prefix; the count's prefix
        // starts with a space, as the window sends it.
        s->log.failWhen = [failing](const QString& st) { return st.startsWith(failing); };
        w->BtnGuardar->click();
        QList<int> shownKinds;
        QStringList own;
        // Only Information boxes are collected as the window's own; comparing kinds also shows
        // that no other kind of box appeared.
        for (const MessageBox::Shown& b : MessageBox::takeShown()) {
            shownKinds << int(b.kind);
            if (b.kind == MessageBox::Information)
                own << b.text;
        }
        QCOMPARE(shownKinds, kinds);
        QCOMPARE(own, messages);
        QCOMPARE(stored()[1], savedAfter ? QStringLiteral("12") : QStringLiteral("8"));
        // No audit row in any case: either the save failed first or the audit insert itself
        // failed.
        QCOMPARE(s->count(QStringLiteral("bitacora")), 0);
    }

    void exitSavesNothing()
    {
        auto w = open();
        QVERIFY(w);
        // The window has no close box, so btnSalir is the way out, and leaving with an unsaved
        // edit writes no row.
        QVERIFY(!w->hasCloseBox());
        w->txtVigencia->setText(QStringLiteral("60"));
        w->btnSalir->click();
        QVERIFY(w->isClosed());
        QCOMPARE(s->count(QStringLiteral("ctrl_usuarios")), 0);
    }
};

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
