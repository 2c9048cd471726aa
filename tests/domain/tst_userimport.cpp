/*
 * Exercises the CSV user import end to end against a fresh fixture database in each test.
 * UserImport::parse or read turns bytes into rows with their line numbers, and plan turns those
 * rows into one entry per record (create, update, skip or refuse) without writing anything. apply
 * carries a plan out, writing user, history, profile and audit rows and a passwords file beside
 * the CSV. Each test builds its plans through planOf and its importer through importer, both bound
 * to the source and the ADMINISTRADOR actor that init sets up. Helpers read the passwords file
 * back, check a password against the stored policy, and dump tables as text for before-and-after
 * comparisons.
 */
#include "core/PasswordCodec.h"
#include "domain/InitialPassword.h"
#include "domain/UserImport.h"
#include "domain/clsUsuario.h"
#include "support/SuiteFixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Action = UserImport::Action;
// Lets UserImport::Action be held in a QVariant.
Q_DECLARE_METATYPE(UserImport::Action)

namespace {

// Gives the word used in the expected summaries for each action.
QString actionText(Action a)
{
    switch (a) {
    case Action::Create:
        return QStringLiteral("create");
    case Action::Update:
        return QStringLiteral("update");
    case Action::Skip:
        return QStringLiteral("skip");
    case Action::Refuse:
        return QStringLiteral("refuse");
    }
    // Reached only by a value outside the four enumerators; its empty text makes any such
    // comparison fail.
    return QString();
}

// Each entry as "line action user: reason", the reason only for refusals and skips.
QStringList summary(const UserImport::Plan& plan)
{
    QStringList out;
    // Each entry becomes its line, action word and user, and a refusal adds its reason, for
    // example "7 refuse LOLA: Tiene 2 campos y el encabezado 4.".
    for (const UserImport::Entry& e : plan.entries)
        out << QStringLiteral("%1 %2 %3").arg(e.line).arg(actionText(e.action), e.user) +
                   (e.action == Action::Refuse ? QStringLiteral(": ") + e.reason : QString());
    return out;
}

} // namespace

// Users imported from a CSV file without a window: what is read, what the dry run says per line, and what
// applying stores (the rows and audit rows of the users windows, the passwords file).
class TestUserImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    // The fixture's published source, refreshed by init; the importer and each clsUsuario made
    // here read it through this pointer.
    DataSource* source = nullptr;
    // The actor every import runs as, set to ADMINISTRADOR in init.
    std::unique_ptr<clsUsuario> admin;
    // One temporary directory for the whole run; init deletes its files so each test starts with
    // none.
    QTemporaryDir dir;
    // Ids of the profiles made in init: nomina1 and nomina2 share the NOM system, while rh has the
    // RH system.
    qlonglong nomina1 = 0, nomina2 = 0, rh = 0;
    // Collects the errors the data layer would show; cleanup requires it to be empty after every
    // test.
    ErrorCapture shown;

    // A fresh importer for every call, bound to the current source and actor.
    UserImport importer() { return UserImport(source, *admin); }

    // Parses and plans in one step. update asks for existing users to be updated rather than
    // skipped.
    UserImport::Plan planOf(const QString& csv, bool update = false)
    {
        const UserImport::File file = UserImport::parse(csv.toUtf8());
        // A whole-file refusal is only printed, so the comparison that then fails shows its reason
        // in the output.
        if (!file.ok())
            qWarning("%s", qPrintable(file.refusal.text));
        return importer().plan(file.rows, update);
    }

    // Only the path is used; the passwords file is named after it, so "altas.csv" leads to
    // "altas-contraseñas.csv" in the same directory.
    QString csvPath(const QString& name = QStringLiteral("altas.csv")) { return dir.filePath(name); }

    // The passwords file's lines after its header, as user -> password.
    QList<QPair<QString, QString>> passwords(const QString& path)
    {
        // An unreadable file gives an empty list, which fails any size check that follows.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = f.readAll();
        // A missing mark or a wrong header comes back as one pair naming the problem, so the
        // comparison shows it instead of silently passing.
        if (!bytes.startsWith("\xEF\xBB\xBF"))
            return {{QStringLiteral("no byte-order mark"), QString()}};
        // The file must use CRLF line ends; blank pieces are dropped.
        QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (lines.value(0) != QStringLiteral("Usuario,Contraseña"))
            return {{QStringLiteral("header"), lines.value(0)}};
        QList<QPair<QString, QString>> out;
        // Each line is given a made-up header with four columns and two empty trailing fields, so
        // the importer's own parser unquotes a quoted user and the password lands in the Nombre
        // field.
        for (const QString& l : lines.mid(1)) {
            // Passwords never hold a quote, so the last comma outside a quoted user ends the user.
            const UserImport::File parsed = UserImport::parse(
                (QStringLiteral("Usuario,Nombre,Correo,Perfiles\n") + l + QStringLiteral(",,")).toUtf8());
            // A line the parser cannot read ends the check with a pair naming it.
            if (parsed.rows.isEmpty())
                return {{QStringLiteral("unreadable"), l}};
            // The user comes from the row's user field and the password from its name field.
            out << qMakePair(parsed.rows.first().user, parsed.rows.first().name);
        }
        return out;
    }

    // Whether the password satisfies every rule the new-user window checks against the policy (a new
    // user has no earlier password to repeat).
    bool satisfiesPolicy(const QString& user, const QString& password)
    {
        // Length and digit rules are checked through clsUsuario's own validators, which read the
        // policy through source.
        clsUsuario u([this] { return source; });
        u.SetUsuario(user);
        u.SetPwd(password);
        // The first row of ctrl_usuarios holds the minimum counts of special, upper-case and
        // lower-case characters.
        const RowArray p =
            s->rows(QStringLiteral("select especiales, mayusculas, minusculas from ctrl_usuarios"));
        // Counts each class with clsUsuario's own character tests, so the password is judged by
        // the same rules the window uses.
        int specials = 0, upper = 0, lower = 0;
        for (QChar c : password) {
            specials += clsUsuario::esEspecial(c);
            upper += clsUsuario::esMayuscula(c);
            lower += clsUsuario::esMinuscula(c);
        }
        // A password equal to the user name is also rejected.
        return password != user && u.ValidaLongPWD() && u.ValidaNumPWD() && specials >= p.at(1, 1).toInt() &&
               upper >= p.at(1, 2).toInt() && lower >= p.at(1, 3).toInt();
    }

    // Dumps a query as text, one line per row with cells joined by a bar, so whole tables can be
    // compared as strings.
    QString stored(const QString& statement)
    {
        QStringList out;
        for (const QVariantList& r : s->table(statement)) {
            QStringList cells;
            for (const QVariant& v : r)
                cells << v.toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char('\n'));
    }

private slots:
    // Every later test writes files into dir, so the run stops here if it could not be created.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Each test gets a new database with ADMINISTRADOR, who is granted B1, B2 and B4, and company
    // 7. It also gets three profiles and a password policy.
    void init()
    {
        s = std::make_unique<SuiteFixture>();
        QVERIFY(s->ready);
        source = s->publish();
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        QVERIFY(s->grant(QStringLiteral("ADMINISTRADOR"), {"B1", "B2", "B4"}));
        // The company's id 7 is what test applyStoresAsTheWindows expects in every audit row.
        QVERIFY(s->exec(QStringLiteral("insert into empresas values (7, 'Empresa', '', '', '')")));
        nomina1 = s->addProfile(QStringLiteral("NOMINA CAPTURA"), QStringLiteral("NOM"));
        nomina2 = s->addProfile(QStringLiteral("NOMINA CONSULTA"), QStringLiteral("NOM"));
        rh = s->addProfile(QStringLiteral("RH"), QStringLiteral("RH"));
        QVERIFY(nomina1 > 0 && nomina2 > 0 && rh > 0);
        // The first rule is the number of days a new password stays valid: 90 here, checked as the
        // expiry date of an imported user.
        QVERIFY(s->setRules(90, 10, 3, 2, 2, 1, 1));
        admin = std::make_unique<clsUsuario>([this] { return source; });
        admin->SetUsuario(QStringLiteral("ADMINISTRADOR"));
        // Clears files an earlier test left in dir, such as passwords files, which an import
        // refuses to overwrite.
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
        shown.errors.clear();
    }
    // Runs after every test function: no error may have been shown during it.
    void cleanup() { QCOMPARE(shown.errors.size(), 0); }

    // The encodings a spreadsheet saves CSV in, told apart by the bytes alone; the Spanish and English
    // captions in any order, with a comma or a semicolon between fields.
    void encodingsAndHeaders_data()
    {
        // encoding is the name parse reports; name is the Nombre field it must decode.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("name");
        const QByteArray utf8 =
            QStringLiteral("Usuario,Nombre,Correo,Perfiles\nPEÑA,Íñigo Peña Ávila,,\n").toUtf8();
        QTest::newRow("UTF-8") << utf8 << "UTF-8"
                               << "Íñigo Peña Ávila";
        // The same bytes preceded by a UTF-8 byte-order mark must give the same name, with the
        // mark not part of the first caption.
        QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF") + utf8 << "UTF-8"
                                                    << "Íñigo Peña Ávila";
        // Bytes that are not valid UTF-8 are read as Windows-1252, with CRLF line ends.
        QTest::newRow("Windows-1252") << QByteArray("Usuario,Nombre,Correo,Perfiles\r\nPE\xD1"
                                                    "A,\xCD\xF1igo Pe\xF1"
                                                    "a \xC1vila \x80,,\r\n")
                                      << "Windows-1252"
                                      << "Íñigo Peña Ávila €";
        // Spanish captions in another order, split by semicolons, are recognised; the name is
        // taken from the Descripción column.
        QTest::newRow("captions as the suite writes them, another order, semicolons")
            << QStringLiteral("Perfiles;Correo electrónico;Clave de Usuario;Descripción\n;;PEÑA;Ana; López\n")
                   .toUtf8()
            << "UTF-8"
            << "Ana";
        // Extra columns such as Notes are allowed and ignored.
        QTest::newRow("English captions and a column of notes")
            << QByteArray("Notes,E-mail,User,Name,Profiles\nhired in May,,PE\xC3\x91"
                          "A,Ana,\n")
            << "UTF-8"
            << "Ana";
    }
    void encodingsAndHeaders()
    {
        QFETCH(QByteArray, bytes);
        const UserImport::File file = UserImport::parse(bytes);
        QVERIFY2(file.ok(), qPrintable(file.refusal.text));
        QTEST(file.encoding, "encoding");
        QCOMPARE(file.rows.size(), 1);
        QCOMPARE(file.rows.first().user, QStringLiteral("PEÑA"));
        QCOMPARE(file.rows.first().line, 2);
        QTEST(file.rows.first().name, "name");
    }

    // Files refused whole, with what to do about it: a workbook whatever its name, UTF-16, no header, a
    // column missing.
    void refusedFiles_data()
    {
        // says is a piece of text the refusal must contain.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        // A zip-signature file of 208 bytes stands for a saved workbook; the refusal tells the
        // user how to save it as CSV.
        QTest::newRow("xlsx named .csv") << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + QByteArray(200, 'x')
                                         << "guárdelo con \"Guardar como\" en el formato CSV";
        QTest::newRow("old xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") << "libro de Excel";
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFEU\0s\0", 6) << "UTF-16";
        // Blank lines alone give no header.
        QTest::newRow("empty") << QByteArray("\n\n") << "le falta el renglón de encabezado";
        QTest::newRow("e-mail missing") << QByteArray("Usuario,Nombre,Perfiles\nANA,Ana,1\n")
                                        << "Falta la columna «Correo» en el encabezado (línea 1)";
        QTest::newRow("two missing, header after a blank line")
            << QByteArray("\nUsuario,Nombre\nANA,Ana\n")
            << "Falta la columna «Correo», «Perfiles» en el "
               "encabezado (línea 2)";
        // "Email" is taken as a second Correo column, so the file is refused.
        QTest::newRow("a column twice") << QByteArray("Usuario,Nombre,Correo,Perfiles,Email\n")
                                        << "La columna «Correo» aparece dos veces";
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        // Written to a file named .csv and read back through read, so the refusal depends on the
        // bytes, not the name.
        const QString path = csvPath(QStringLiteral("altas.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const UserImport::File file = UserImport::read(path);
        QVERIFY(!file.ok());
        QVERIFY2(file.refusal.text.contains(says), qPrintable(file.refusal.text));
        // A refused file yields no rows at all.
        QVERIFY(file.rows.isEmpty());
    }

    // Records as the file counts its lines: a quoted field's line breaks count, blank lines count, and a
    // record that cannot be read is refused on its own line.
    void lineNumbers()
    {
        const UserImport::Plan plan = planOf(QStringLiteral("Usuario,Nombre,Correo,Perfiles\r\n"
                                                            "ANA,\"Ana\r\nsegunda línea\",,\r\n"
                                                            "\r\n"
                                                            "LUIS,\"Luis, \"\"el jefe\"\"\",,\r\n"
                                                            "PACO,Paco,,1,extra\r\n"
                                                            "LOLA,Lola\r\n"
                                                            "MARI,\"Mari,,\r\n"
                                                            "NOSE,x,,\r\n"));
        // MARI's quote never closes, so the rest of the file joins her refused record and NOSE
        // gets no entry of its own.
        QCOMPARE(summary(plan),
                 (QStringList{
                     "2 refuse ANA: El campo «Nombre» contiene un salto de línea u otro carácter de control.",
                     "5 create LUIS",
                     "6 refuse PACO: Tiene 5 campos y el encabezado 4; un valor con comas va entre comillas.",
                     "7 refuse LOLA: Tiene 2 campos y el encabezado 4.",
                     "8 refuse MARI: Unas comillas abiertas en esta línea no se cierran."}));
        // Doubled quotes inside a quoted field become single quotes, and the comma stays in the
        // name.
        QCOMPARE(plan.entries.at(1).name, QStringLiteral("Luis, \"el jefe\""));
    }

    // What the dry run refuses, each on its line with its reason, and what it lets through.
    void refusals_data()
    {
        // In both columns, %1, %2 and %3 are replaced by the ids of nomina1, nomina2 and rh before
        // use.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("expected"); // action, then the reason of a refusal
        QTest::newRow("plain") << "ANA,Ana López,ana@empresa.com.mx,"
                               << "create";
        // nomina1 and rh belong to different systems, so one user may hold both.
        QTest::newRow("no e-mail, profiles of two systems") << "ANA,Ana,,%1 %3"
                                                            << "create";
        // A repeated id, even with two blanks between, counts as one profile.
        QTest::newRow("the same profile twice counts once") << "ANA,Ana,,%1  %1"
                                                            << "create";
        QTest::newRow("blank in the user") << "ANA LOPEZ,Ana,,"
                                           << "refuse: El usuario no debe contener espacios.";
        QTest::newRow("no user") << ",Ana,,"
                                 << "refuse: Falta el usuario.";
        QTest::newRow("no name") << "ANA,,,"
                                 << "refuse: Falta el nombre.";
        // Thirty-one characters against a 30-character column; the next row shows 30 passes.
        QTest::newRow("user one over its column") << QString(31, QLatin1Char('U')) + ",Ana,,"
                                                  << "refuse: El campo «Usuario» admite como máximo 30 "
                                                     "caracteres y tiene 31.";
        QTest::newRow("user at its column") << QString(30, QLatin1Char('U')) + ",Ana,,"
                                            << "create";
        // 101 ñ characters are counted as characters, not as UTF-8 bytes, against the 100 allowed.
        QTest::newRow("name one over") << "ANA," + QString(101, QChar(0xF1)) + ",,"
                                       << "refuse: El campo «Nombre» admite como máximo 100 caracteres y "
                                          "tiene 101.";
        // Ł cannot be stored by the database; the reason names the character.
        QTest::newRow("character the database cannot hold")
            << "ANA,Łucja,,"
            << "refuse: El campo «Nombre» contiene el carácter «Ł», que la base de datos no puede guardar.";
        // nomina1 and nomina2 are both of system NOM, so the pair is refused and both ids are
        // named.
        QTest::newRow("two profiles of one system")
            << "ANA,Ana,,%1 %2"
            << "refuse: Los perfiles %1 y %2 son del mismo sistema (NOM); un usuario tiene un perfil por "
               "sistema.";
        QTest::newRow("unknown profile") << "ANA,Ana,,%1 999"
                                         << "refuse: No existe el perfil 999.";
        // Only blanks separate profiles; a semicolon makes the whole field one bad profile number.
        QTest::newRow("profile not a number") << "ANA,Ana,,%1;%3"
                                              << "refuse: El perfil «%1;%3» no es un número de perfil.";
        QTest::newRow("profile negative") << "ANA,Ana,,-%1"
                                          << "refuse: El perfil «-%1» no es un número de perfil.";
        // Each malformed address gets its own row named after it, with the reason quoting it back.
        for (const char* bad :
             {"ana", "ana@", "@empresa.com", "ana@empresa", "ana@@empresa.com", "ana lopez@empresa.com",
              "ana@empresa..com", "ana.@empresa.com", "ana@-empresa.com", "ana@empresa.com."})
            QTest::newRow(qPrintable(QStringLiteral("e-mail %1").arg(QString::fromLatin1(bad))))
                << QStringLiteral("ANA,Ana,%1,").arg(QString::fromLatin1(bad))
                << QStringLiteral("refuse: El correo «%1» no es una dirección válida.")
                       .arg(QString::fromLatin1(bad));
        // Plus signs, apostrophes, underscores, hyphens and sub-domains are all accepted.
        for (const char* good : {"ana.lopez+rh@sub.empresa.com.mx", "o'hara@empresa.com", "A_1@x-y.mx"})
            QTest::newRow(qPrintable(QStringLiteral("e-mail %1").arg(QString::fromLatin1(good))))
                << QStringLiteral("ANA,Ana,%1,").arg(QString::fromLatin1(good)) << "create";
    }
    void refusals()
    {
        QFETCH(QString, row);
        QFETCH(QString, expected);
        // Takes its text by value, so replacing the placeholders does not touch the fetched
        // strings.
        const auto ids = [this](QString t) {
            return t.replace(QStringLiteral("%1"), QString::number(nomina1))
                .replace(QStringLiteral("%2"), QString::number(nomina2))
                .replace(QStringLiteral("%3"), QString::number(rh));
        };
        // Every row is one record after the header, so the plan must have exactly one entry.
        const UserImport::Plan plan = planOf(QStringLiteral("Usuario,Nombre,Correo,Perfiles\n") + ids(row));
        QCOMPARE(plan.entries.size(), 1);
        const UserImport::Entry& e = plan.entries.first();
        // Compared as action and reason together, so a wrong action or a wrong reason both show in
        // one message.
        QCOMPARE(actionText(e.action) +
                     (e.action == Action::Refuse ? QStringLiteral(": ") + e.reason : QString()),
                 ids(expected));
    }

    // Widths are those of the connected database, not of our schema.
    void widthsOfTheConnectedDatabase()
    {
        // The replacement table has usuario 13 and descripcion 10 wide, so the limits reported
        // must come from the connected table.
        QVERIFY(s->exec(QStringLiteral("drop table usuarios")));
        QVERIFY(s->exec(QStringLiteral(
            "CREATE TABLE usuarios (usuario VARCHAR(13) NOT NULL PRIMARY KEY, descripcion VARCHAR(10) NULL, "
            "password VARCHAR(12) NULL, expiracion DATE NULL, email VARCHAR(150) NULL, fechaAlta DATETIME "
            "NULL, "
            "fechaCambio DATE NULL, motivoCambio VARCHAR(8) NULL, bloqueadoPorIntentos VARCHAR(1) NULL "
            "DEFAULT '0', horaDeBloqueo VARCHAR(20) NULL DEFAULT '19000101', activo INT NOT NULL DEFAULT "
            "1)")));
        // Dropping the table removed the ADMINISTRADOR row init added, so it is added again with a
        // description that fits ten characters.
        SuiteFixture::User administrator;
        administrator.name = QStringLiteral("ADMINISTRADOR");
        administrator.descripcion = QStringLiteral("Admin");
        QVERIFY(s->addUser(administrator));
        // "TRECE_LETRAS1" and "Diez letra" sit exactly at 13 and 10; the e-mail is 130 letters
        // plus "@empresa.com", 142 in all, within its column of 150.
        const UserImport::Plan plan = planOf(QStringLiteral("Usuario,Nombre,Correo,Perfiles\n"
                                                            "TRECE_LETRAS1,Diez letra,,\n"
                                                            "CATORCE_LETRAS,Ana,,\n"
                                                            "ANA,Once letras,,\n"
                                                            "LUIS,Luis,%1@empresa.com,\n")
                                                 .arg(QString(130, QLatin1Char('e'))));
        QCOMPARE(
            summary(plan),
            (QStringList{
                "2 create TRECE_LETRAS1",
                "3 refuse CATORCE_LETRAS: El campo «Usuario» admite como máximo 13 caracteres y tiene 14.",
                "4 refuse ANA: El campo «Nombre» admite como máximo 10 caracteres y tiene 11.",
                "5 create LUIS"}));
    }

    // A user twice in the file, in any letter case or with trailing blanks: every line refused, naming all
    // of them; an existing user is skipped, or updated on request, and its profiles are not touched.
    void duplicatesAndExisting()
    {
        // LUIS already exists with the same name and e-mail as the file gives; PACO exists with
        // another name and an empty e-mail.
        QVERIFY(s->addUser(QStringLiteral("LUIS")));
        QVERIFY(s->exec(QStringLiteral("update usuarios set descripcion='Luis', email='luis@e.com' where "
                                       "usuario='LUIS'")));
        QVERIFY(s->addUser(QStringLiteral("PACO")));
        QVERIFY(
            s->exec(QStringLiteral("update usuarios set descripcion='Paco', email='' where usuario='PACO'")));
        const QString csv = QStringLiteral("Usuario,Nombre,Correo,Perfiles\n"
                                           "ANA,Ana,,\n"
                                           "LUIS,Luis,luis@e.com,\n"
                                           "ana ,Ana bis,,\n"
                                           "PACO,Francisco,paco@e.com,%1\n"
                                           "Ana,Ana tres,,\n")
                                .arg(nomina1);
        // Each of the three lines gets the same reason, listing all of their line numbers.
        const QString twice =
            QStringLiteral("El usuario aparece más de una vez en el archivo (líneas 2, 4, 6).");
        // Without update, both existing users are skipped.
        QCOMPARE(summary(planOf(csv, false)),
                 (QStringList{"2 refuse ANA: " + twice, "3 skip LUIS", "4 refuse ana: " + twice,
                              "5 skip PACO", "6 refuse Ana: " + twice}));
        // With update, LUIS is still skipped because nothing differs, while PACO is updated.
        const UserImport::Plan update = planOf(csv, true);
        QCOMPARE(summary(update),
                 (QStringList{"2 refuse ANA: " + twice, "3 skip LUIS", "4 refuse ana: " + twice,
                              "5 update PACO", "6 refuse Ana: " + twice}));
        // The update reason lists each changed field as old → new; the empty e-mail appears as «».
        QCOMPARE(update.entries.at(3).reason,
                 QStringLiteral("nombre «Paco» → «Francisco»; correo «» → «paco@e.com»"));
        QCOMPARE(update.entries.at(1).reason, QStringLiteral("Ya existe con ese nombre y correo."));
    }

    // A dry run reads and writes nothing: no row, no audit row, no passwords file.
    void dryRunWritesNothing()
    {
        QVERIFY(s->addUser(QStringLiteral("PACO")));
        // Snapshot of every table an import writes, taken before planning and compared after.
        const QString before = stored(QStringLiteral("select * from usuarios order by usuario")) +
                               stored(QStringLiteral("select * from hpwd")) +
                               stored(QStringLiteral("select * from bitacora")) +
                               stored(QStringLiteral("select * from perfil_usuarios order by usuario"));
        // Empties the log so it holds only what planning sends.
        s->log.take();
        const UserImport::Plan plan = planOf(
            QStringLiteral("Usuario,Nombre,Correo,Perfiles\nANA,Ana,,%1\nPACO,Francisco,,\n").arg(rh), true);
        // ANA is new and PACO exists with another name, so one create and one update are planned.
        QCOMPARE(plan.count(Action::Create), 1);
        QCOMPARE(plan.count(Action::Update), 1);
        // Every statement planning sent must be a select.
        for (const QString& st : s->log.take())
            QVERIFY2(st.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive), qPrintable(st));
        QCOMPARE(stored(QStringLiteral("select * from usuarios order by usuario")) +
                     stored(QStringLiteral("select * from hpwd")) +
                     stored(QStringLiteral("select * from bitacora")) +
                     stored(QStringLiteral("select * from perfil_usuarios order by usuario")),
                 before);
        // init left dir empty, and planning must not have written the passwords file.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // Applying: each new user stored as the new-user window stores one (validity from the policy, lock
    // marks clear, a history row, "B1"), each profile with its "B4"; an update changes the name and e-mail
    // only, with "B2"; the administrator is the actor of every row.
    void applyStoresAsTheWindows()
    {
        // PACO already has a password and the rh profile; the update must keep both.
        QVERIFY(s->addUser(QStringLiteral("PACO"), QStringLiteral("Vieja#2024x")));
        QVERIFY(s->assign(rh, QStringLiteral("PACO")));
        // Counted before applying, to show the update adds no history row.
        const int history = s->count(QStringLiteral("hpwd"));
        const QString path = csvPath();
        const UserImport::Plan plan = planOf(QStringLiteral("Usuario,Nombre,Correo,Perfiles\n"
                                                            "ANA,Ana López,ana@e.com,%1 %2\n"
                                                            "PACO,Francisco,paco@e.com,%3\n")
                                                 .arg(nomina1)
                                                 .arg(rh)
                                                 .arg(nomina2),
                                             true);
        // One plan creates ANA with two profiles and updates PACO, asking that PACO get nomina2.
        const UserImport::Result r = importer().apply(plan, path);
        QVERIFY2(!r.refusal.isSet(), qPrintable(r.refusal.text));
        QCOMPARE(r.created, 1);
        QCOMPARE(r.updated, 1);
        QCOMPARE(r.failed, 0);
        // The passwords file sits beside the import path with "-contraseñas" before ".csv".
        QCOMPARE(r.passwordsFile, dir.filePath(QStringLiteral("altas-contraseñas.csv")));

        const RowArray ana = s->rows(QStringLiteral("select descripcion, email, expiracion, fechaCambio, "
                                                    "motivoCambio, bloqueadoPorIntentos, horaDeBloqueo, "
                                                    "activo, password from usuarios where usuario='ANA'"));
        QCOMPARE(ana.count(), 1);
        QCOMPARE(ana.at(1, 1).toString(), QStringLiteral("Ana López"));
        QCOMPARE(ana.at(1, 2).toString(), QStringLiteral("ana@e.com"));
        // Validity is today plus the policy's 90 days, and the change date is today.
        QCOMPARE(ana.at(1, 3).toDate(), QDate::currentDate().addDays(90));
        QCOMPARE(ana.at(1, 4).toDate(), QDate::currentDate());
        QCOMPARE(ana.at(1, 5).toString(), QString());
        QCOMPARE(ana.at(1, 6).toString(), QStringLiteral("0"));
        // Clear lock marks: no reason for a change, lock flag "0", lock time "19000101", and
        // active.
        QCOMPARE(ana.at(1, 7).toString(), QStringLiteral("19000101"));
        QCOMPARE(ana.at(1, 8).toInt(), 1);
        // The history row holds the same encoded password as the user row.
        QCOMPARE(stored(QStringLiteral("select password from hpwd where usuario='ANA'")),
                 ana.at(1, 9).toString());
        QCOMPARE(stored(QStringLiteral(
                     "select idPerfil from perfil_usuarios where usuario='ANA' order by idPerfil")),
                 QStringLiteral("%1\n%2").arg(nomina1).arg(rh));

        // The update: name and e-mail; password, history and profiles as they were.
        const RowArray paco =
            s->rows(QStringLiteral("select descripcion, email, password from usuarios where usuario='PACO'"));
        QCOMPARE(paco.at(1, 1).toString(), QStringLiteral("Francisco"));
        QCOMPARE(paco.at(1, 2).toString(), QStringLiteral("paco@e.com"));
        // Decoding the stored password gives the old one, so the update left it alone.
        QCOMPARE(PasswordCodec::decode(paco.at(1, 3).toString()), QStringLiteral("Vieja#2024x"));
        QCOMPARE(s->count(QStringLiteral("hpwd where usuario='PACO'")), history);
        // PACO keeps rh although the file listed nomina2: an update does not touch profiles.
        QCOMPARE(stored(QStringLiteral("select idPerfil from perfil_usuarios where usuario='PACO'")),
                 QString::number(rh));

        // ANA gets B1 and one B4 per profile, and PACO gets B2. PACO has no B4, and ADMINISTRADOR
        // acts in every row.
        QCOMPARE(s->audit(), (QList<QStringList>{{"B", "B1", "ANA", "ADMINISTRADOR", "US"},
                                                 {"B", "B4", "ANA", "ADMINISTRADOR", "US"},
                                                 {"B", "B4", "ANA", "ADMINISTRADOR", "US"},
                                                 {"B", "B2", "PACO", "ADMINISTRADOR", "US"}}));
        // Every audit row carries company 7, the one row init put in empresas.
        QCOMPARE(stored(QStringLiteral("select distinct empresa from bitacora")), QStringLiteral("7"));

        // The password handed out is the one stored, and it passes the policy.
        const auto handed = passwords(r.passwordsFile);
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.first().first, QStringLiteral("ANA"));
        // Encoding the handed-out password gives exactly what was stored.
        QCOMPARE(PasswordCodec::encode(handed.first().second), ana.at(1, 9).toString());
        QVERIFY(satisfiesPolicy(QStringLiteral("ANA"), handed.first().second));
    }

    // The passwords file: its owner's alone from the moment it exists, one line per created user (none for
    // an update or a failure), each password passing the policy; an import never writes over an earlier one.
    void passwordsFile()
    {
        // A stricter policy than init's, so the generated passwords must meet larger minimums.
        QVERIFY(s->setRules(30, 14, 2, 3, 4, 2, 2));
        // A zero umask keeps the process mask from narrowing the file's mode, so the 0600 seen
        // afterwards comes from the importer itself.
        const mode_t before = ::umask(0);
        const UserImport::Plan plan = planOf(QStringLiteral("Usuario,Nombre,Correo,Perfiles\n"
                                                            "=HACK,Ana,,\n"
                                                            "LUIS,Luis,,\n"
                                                            "-MENOS,Mario,,\n"));
        QStringList modes;
        const QString path = csvPath(QStringLiteral("enero.altas.csv"));
        const QString secret = dir.filePath(QStringLiteral("enero.altas-contraseñas.csv"));
        // The progress callback runs during apply; each call records the passwords file's
        // permissions at that moment.
        const UserImport::Result r = importer().apply(plan, path, nullptr, [&](int, int) {
            // Masking Qt's permission flags with 0x7777 keeps the read, write and execute bits of
            // owner, user, group and others, one hex digit each. So "6600" means read and write
            // for owner and user, and nothing for group or others.
            modes << QString::number(QFileInfo(secret).permissions() & 0x7777, 16);
        });
        ::umask(before);
        QCOMPARE(r.passwordsFile, secret);
        QCOMPARE(r.created, 3);
        struct stat st;
        // Checked again through stat: only the owner may read and write the finished file.
        QCOMPARE(::stat(QFile::encodeName(secret).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        // Three calls, and each time the file already had owner-only permissions.
        QCOMPARE(modes, QStringList(3, QStringLiteral("6600")));

        QFile raw(secret);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(raw.readAll());
        // A user that looks like a formula is written as text; the passwords begin with a letter.
        QVERIFY(text.contains(QStringLiteral("\r\n'=HACK,")));
        QVERIFY(text.contains(QStringLiteral("\r\n'-MENOS,")));
        const auto handed = passwords(secret);
        QCOMPARE(handed.size(), 3);
        QSet<QString> distinct;
        // Each handed-out password must pass the policy, begin with a letter and decode from the
        // stored column.
        for (const auto& [user, password] : handed) {
            // The apostrophe the file puts before a formula-like user is no part of the user.
            const QString real = user.startsWith(QLatin1Char('\'')) ? user.mid(1) : user;
            QVERIFY2(satisfiesPolicy(real, password), qPrintable(password));
            QVERIFY(password.front().isLetter());
            distinct << password;
            // The user is looked up without the apostrophe, since the stored user is =HACK, not
            // '=HACK.
            QCOMPARE(PasswordCodec::decode(
                         s->scalar(QStringLiteral("select password from usuarios where usuario=") +
                                   Sql::quote(real))
                             .toString()),
                     password);
        }
        // Three users got three different passwords.
        QCOMPARE(distinct.size(), 3);

        // A second import beside the same file applies nothing.
        const UserImport::Result again =
            importer().apply(planOf(QStringLiteral("Usuario,Nombre,Correo,Perfiles\nPEPE,Pepe,,\n")), path);
        // PEPE is not created.
        QVERIFY(again.refusal.text.contains(QStringLiteral("Ya existe el archivo")));
        QCOMPARE(s->count(QStringLiteral("usuarios where usuario='PEPE'")), 0);
    }

    // A quote or a formula prefix in a name is data: stored exactly as written.
    void formulasAndQuotesStoredExactly()
    {
        // Names beginning with =, +, - or @, or containing quotes or a leading apostrophe; each
        // must be stored with no prefix added or removed.
        const QStringList names{QStringLiteral("=HYPERLINK(\"http://x\";\"y\")"),
                                QStringLiteral("+52 55"),
                                QStringLiteral("-Ana-"),
                                QStringLiteral("@SUM(A1)"),
                                QStringLiteral("O'Hara \"Jr\""),
                                QStringLiteral("'ya con apóstrofo")};
        QString csv = QStringLiteral("Usuario,Nombre,Correo,Perfiles\n");
        // Each name goes in a quoted field with its quotes doubled, as CSV requires.
        for (int i = 0; i < names.size(); ++i) {
            QString quoted = names.at(i);
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            csv += QStringLiteral("U%1,\"%2\",,\n").arg(i).arg(quoted);
        }
        // Planned and applied straight away; all six users must be created.
        const UserImport::Result r = importer().apply(planOf(csv), csvPath());
        QCOMPARE(r.created, names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(s->scalar(QStringLiteral("select descripcion from usuarios where usuario='U%1'").arg(i))
                         .toString(),
                     names.at(i));
    }

    // One user's failure leaves that user untouched (no row, history, profile or audit row) and the others
    // done; it is reported with the server's reason and gets no password.
    void failureForOneUserOnly_data()
    {
        QTest::addColumn<QString>("failing");
        // failing is a piece of one statement about BETA. apply must fail BETA alone, whether that
        // statement writes the user row, the history row, the profile or the audit row.
        QTest::newRow("user row")
            << "Insert into usuarios (usuario,descripcion,password,   expiracion,email,"
               "fechaAlta,fechaCambio,motivoCambio,   bloqueadoPorIntentos, horaDeBloqueo) "
               "values ('BETA'";
        QTest::newRow("history row") << "Insert into hpwd values(  'BETA'";
        // The nine X are a placeholder for the profile id, filled in by the test itself.
        QTest::newRow("profile") << "insert into perfil_usuarios values (" + QString(9, QLatin1Char('X')) +
                                        ", 'BETA')";
        // The audit row of BETA's profile assignment.
        QTest::newRow("audit row") << ", 'B4', 'BETA'";
    }
    void failureForOneUserOnly()
    {
        QFETCH(QString, failing);
        // The id is right-aligned in nine characters, matching the statement text; with rh 3,
        // eight spaces come before the 3.
        if (failing.contains(QLatin1String("XXXXXXXXX")))
            failing.replace(QString(9, QLatin1Char('X')), QStringLiteral("%1").arg(rh, 9));
        const UserImport::Plan plan = planOf(QStringLiteral("Usuario,Nombre,Correo,Perfiles\n"
                                                            "ALFA,Alfa,,%1\nBETA,Beta,,%1\nGAMA,Gama,,%1\n")
                                                 .arg(rh));
        // Fails any statement that contains the piece, so only the BETA statement is refused.
        s->log.failWhen = [failing](const QString& st) { return st.contains(failing); };
        const UserImport::Result r = importer().apply(plan, csvPath());
        // Restored before the checks, so the counting queries below are not failed.
        s->log.failWhen = {};
        // ALFA and GAMA are created and BETA fails; its entry's reason carries the text of the
        // provoked failure.
        QCOMPARE(r.created, 2);
        QCOMPARE(r.failed, 1);
        QCOMPARE(r.entries.at(1).user, QStringLiteral("BETA"));
        QVERIFY(!r.entries.at(1).done);
        QVERIFY(r.entries.at(1).reason.contains(QStringLiteral("provoked by the test")));
        for (const char* table : {"usuarios", "hpwd", "perfil_usuarios"})
            QCOMPARE(s->count(QStringLiteral("%1 where usuario='BETA'").arg(QLatin1String(table))), 0);
        // BETA's partly written rows must be gone too, including an audit row written before the
        // failing step.
        QCOMPARE(s->count(QStringLiteral("bitacora where descripcion2='BETA'")), 0);
        for (const char* user : {"ALFA", "GAMA"}) {
            // ALFA and GAMA have two audit rows each: B1 for the user and B4 for the rh profile.
            QCOMPARE(s->count(QStringLiteral("usuarios where usuario='%1'").arg(QLatin1String(user))), 1);
            QCOMPARE(s->count(QStringLiteral("bitacora where descripcion2='%1'").arg(QLatin1String(user))),
                     2);
        }
        // BETA gets no password line; ALFA and GAMA keep their file order.
        const auto handed = passwords(r.passwordsFile);
        QCOMPARE(handed.size(), 2);
        QCOMPARE(handed.at(0).first, QStringLiteral("ALFA"));
        QCOMPARE(handed.at(1).first, QStringLiteral("GAMA"));
    }

    // A stop between two users: those before it done, the rest untouched and reported as not done.
    void stop()
    {
        const UserImport::Plan plan = planOf(QStringLiteral("Usuario,Nombre,Correo,Perfiles\n"
                                                            "ALFA,Alfa,,\nBETA,Beta,,\nGAMA,Gama,,\n"));
        // apply reads this flag between users.
        std::atomic<bool> stop{false};
        // The callback's first argument counts users done; after the first it raises the flag, so
        // apply stops before BETA.
        const UserImport::Result r =
            importer().apply(plan, csvPath(), &stop, [&](int done, int) { stop = done == 1; });
        QVERIFY(r.stopped);
        QCOMPARE(r.created, 1);
        // BETA and GAMA are reported as not done.
        QCOMPARE(r.notDone, 2);
        QCOMPARE(stored(QStringLiteral("select usuario from usuarios where usuario<>'ADMINISTRADOR'")),
                 QStringLiteral("ALFA"));
        // Only ALFA's password is written.
        QCOMPARE(passwords(r.passwordsFile).size(), 1);
    }

    // Creating needs "B1", updating "B2", profiles "B4", as the users window's buttons do; the check is
    // made again when applying a plan made before the permission was taken away.
    void permissions_data()
    {
        // granted are the permissions left on ADMINISTRADOR's profile; expected is the summary of
        // a plan made after that.
        QTest::addColumn<QStringList>("granted");
        QTest::addColumn<QStringList>("expected");
        const QString b1 = QStringLiteral("No tiene permiso de dar de alta usuarios (B1).");
        const QString b2 = QStringLiteral("No tiene permiso de modificar usuarios (B2).");
        const QString b4 = QStringLiteral("No tiene permiso de asignar perfiles (B4).");
        // ANA has the rh profile, so she needs B4 as well as B1; LUIS has none, so he needs only
        // B1; PACO exists, so updating him needs B2.
        QTest::newRow("all") << QStringList{"B1", "B2", "B4"}
                             << QStringList{"2 create ANA", "3 create LUIS", "4 update PACO"};
        QTest::newRow("no B1") << QStringList{"B2", "B4"}
                               << QStringList{"2 refuse ANA: " + b1, "3 refuse LUIS: " + b1, "4 update PACO"};
        QTest::newRow("no B2") << QStringList{"B1", "B4"}
                               << QStringList{"2 create ANA", "3 create LUIS", "4 refuse PACO: " + b2};
        // Without B4, only ANA, the user with a profile, is refused.
        QTest::newRow("no B4") << QStringList{"B1", "B2"}
                               << QStringList{"2 refuse ANA: " + b4, "3 create LUIS", "4 update PACO"};
        // R1 is a permission none of these actions needs, so every line is refused.
        QTest::newRow("none") << QStringList{"R1"}
                              << QStringList{"2 refuse ANA: " + b1, "3 refuse LUIS: " + b1,
                                             "4 refuse PACO: " + b2};
    }
    void permissions()
    {
        QFETCH(QStringList, granted);
        QVERIFY(s->addUser(QStringLiteral("PACO")));
        const QString csv =
            QStringLiteral("Usuario,Nombre,Correo,Perfiles\nANA,Ana,,%1\nLUIS,Luis,,\nPACO,Francisco,,\n")
                .arg(rh);
        // Planned while every permission is still held, so this plan lets all three through.
        const UserImport::Plan permitted = planOf(csv, true);
        // Removes every permission of every profile, then grants back only the row's list to
        // ADMINISTRADOR's profile.
        QVERIFY(s->exec(QStringLiteral("delete from perfil_funcion")));
        QVERIFY(s->allow(
            s->scalar(QStringLiteral("select idPerfil from perfil_usuarios where usuario='ADMINISTRADOR'"))
                .toLongLong(),
            granted));
        // A new plan reflects the reduced permissions.
        QTEST(summary(planOf(csv, true)), "expected");

        // Applying the plan made earlier must check again and do only what the current permissions
        // allow.
        const UserImport::Result r = importer().apply(permitted, csvPath());
        QStringList done;
        for (const UserImport::Done& d : r.entries)
            if (d.done)
                done << d.user;
        // The users expected done are those not refused in the new plan, the third word of each
        // line, so "2 create ANA" gives ANA.
        QFETCH(QStringList, expected);
        QStringList expectedDone;
        for (const QString& e : expected)
            if (!e.contains(QLatin1String("refuse")))
                expectedDone << e.section(QLatin1Char(' '), 2, 2);
        QCOMPARE(done, expectedDone);
        // ANA and LUIS are counted to show that a refused creation left no row.
        QCOMPARE(s->count(QStringLiteral("usuarios where usuario in ('ANA','LUIS')")),
                 int(expectedDone.contains(QStringLiteral("ANA")) +
                     expectedDone.contains(QStringLiteral("LUIS"))));
    }

    // A large file: 100,000 users read and planned, every line number right.
    void hundredThousandRows()
    {
        // Each record is about 50 bytes, so reserving 5,000,000 bytes holds the whole file without
        // regrowth.
        QByteArray bytes("Usuario,Nombre,Correo,Perfiles\r\n");
        bytes.reserve(5'000'000);
        for (int i = 0; i < 100'000; ++i)
            bytes += "U" + QByteArray::number(i) + ",\"Nombre " + QByteArray::number(i) + "\",u" +
                     QByteArray::number(i) + "@empresa.com," + QByteArray::number(rh) + "\r\n";
        const UserImport::File file = UserImport::parse(bytes);
        QVERIFY(file.ok());
        QCOMPARE(file.rows.size(), 100'000);
        QCOMPARE(file.rows.last().line, 100'001);
        QCOMPARE(file.rows.last().user, QStringLiteral("U99999"));
        // Every record is new and valid, so the plan creates them all.
        const UserImport::Plan plan = importer().plan(file.rows, false);
        QCOMPARE(plan.count(Action::Create), 100'000);
    }

    // The generated password against policies of every shape; one that cannot fit the columns gives none.
    void initialPasswords_data()
    {
        // The columns are the policy's minimum length and class counts, then the column width;
        // expectedLength is what every generated password must measure.
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("specials");
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("expectedLength"); // 0: none possible
        // With no policy and a 50-character column, a password of 16 is expected.
        QTest::newRow("no policy") << 0 << 0 << 0 << 0 << 0 << 50 << 16;
        QTest::newRow("long policy") << 30 << 5 << 5 << 5 << 5 << 50 << 30;
        QTest::newRow("classes beyond the length") << 8 << 6 << 6 << 6 << 6 << 50 << 25;
        QTest::newRow("narrow column") << 8 << 2 << 2 << 2 << 2 << 12 << 12;
        // A minimum length of 20 cannot fit a 12-character column, so no password is made.
        QTest::newRow("policy beyond the column") << 20 << 0 << 0 << 0 << 0 << 12 << 0;
        QTest::newRow("classes beyond the column") << 0 << 4 << 4 << 4 << 4 << 16 << 0;
    }
    void initialPasswords()
    {
        QFETCH(int, expectedLength);
        QFETCH(int, length);
        QFETCH(int, digits);
        QFETCH(int, specials);
        QFETCH(int, upper);
        QFETCH(int, lower);
        QFETCH(int, maxLength);
        const InitialPassword::Rules rules{length, digits, specials, upper, lower, maxLength};
        // A fixed seed makes the 200 draws the same on every run.
        QRandomGenerator random(12345);
        for (int n = 0; n < 200; ++n) {
            const QString p = InitialPassword::make(rules, QStringLiteral("ANA"), random);
            QCOMPARE(p.size(), expectedLength);
            // An empty password is the expected "none possible"; with the length already checked,
            // the row is finished.
            if (p.isEmpty())
                return;
            // The first character is lower case, so every password begins with a letter.
            QVERIFY(clsUsuario::esMinuscula(p.front()));
            int d = 0, sp = 0, up = 0, lo = 0;
            for (QChar c : p) {
                d += clsUsuario::esNumero(QString(c));
                sp += clsUsuario::esEspecial(c);
                up += clsUsuario::esMayuscula(c);
                lo += clsUsuario::esMinuscula(c);
                // No blank may appear anywhere in the password.
                QVERIFY(!c.isSpace());
            }
            // Each class reaches at least its minimum in every draw.
            QVERIFY(d >= digits && sp >= specials && up >= upper && lo >= lower);
        }
    }
};

// Runs the tests under a QCoreApplication; nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestUserImport)
#include "tst_userimport.moc"
