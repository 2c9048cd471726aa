// "zeviroveraze admin": the real program on a fresh demo folder per case, its password in a file.

#include "domain/DatabaseUpdate.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Outcome of one run of the program: exitCode stays -1 on a timeout or a crash, and out and err
// hold standard output and standard error decoded as UTF-8.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The records of a CSV text (RFC 4180: quoted fields may hold commas, quotes and line ends).
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // A character-by-character state machine. Inside quotes, a doubled quote adds one quote and a
    // single quote closes the field; outside quotes, a comma ends the field and a newline ends the
    // record. Example: a,"b,""c""" followed by a newline gives the record {a, b,"c"}.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\r')) {
            // Carriage returns outside quotes are dropped, so CRLF line ends parse like LF.
            continue;
        } else if (c == QLatin1Char('\n')) {
            record << field;
            records << record;
            record.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    // A final record with no newline after it is never appended, so callers rely on the output
    // ending each record with a line end.
    return records;
}

// The password files the cases log in with, one per demo user, mode 0600.
const QList<QPair<QString, QString>> kPasswords = {
    {"ADMINISTRADOR", "Admin#2025"}, {"JPEREZ", "Nomina#2025"},  {"AUDITOR", "Revisa#2025"},
    {"CAPTURISTA", "Captura#25"},    {"CTORRES", "Expira#2024"}, {"AMARTINEZ", "Baja#2024x"},
    {"RSANCHEZ", "Bloqueo#25"},      {"GLOPEZ", "Quincena#1"},
};

} // namespace

// Each case runs the built program on a fresh demo folder made by init. zevi starts the program,
// admin adds the login options, and sql and snapshot read the database back through --sql.
class TestAdmin : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;

    QString demo() const { return tmp->filePath(QStringLiteral("demo")); }
    // Password files live in tmp beside the demo folder, named "pw-" plus the user.
    QString passwordFile(const QString& user) const { return tmp->filePath(QStringLiteral("pw-") + user); }

    // The working directory is the demo folder, so the program uses that folder's config.ini.
    // Writing the input and then closing stdin means any prompt sees end of input instead of
    // waiting. On a timeout an empty Run comes back with exitCode -1.
    Run zevi(const QStringList& args, const QByteArray& input = QByteArray()) const
    {
        QProcess p;
        p.setWorkingDirectory(demo());
        p.start(QStringLiteral(ZV_BINARY), args);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // An admin verb, logged in as `user` with its password file.
    Run admin(const QStringList& verb, const QString& user = QStringLiteral("ADMINISTRADOR")) const
    {
        // The login options follow the verb, so the parser must accept them after the operands.
        return zevi(QStringList{QStringLiteral("admin")} + verb +
                    QStringList{QStringLiteral("--user"), user, QStringLiteral("--password-file"),
                                passwordFile(user)});
    }

    // The rows of a statement, as --sql prints them (header first).
    QString sql(const QString& statement) const
    {
        // Output is a header line and then tab-separated rows, as later expectations show; a
        // failure comes back as "FAILED: " plus standard error, so a comparison with expected rows
        // fails and shows why.
        const Run r = zevi({QStringLiteral("--sql"), statement});
        return r.exitCode == 0 ? r.out : QStringLiteral("FAILED: ") + r.err;
    }

    // Everything a change could touch.
    QString snapshot() const
    {
        // The six dumps are concatenated, and comparing a snapshot taken before a run with one
        // taken after shows whether the run wrote anything.
        QString all;
        for (const char* table :
             {"usuarios", "perfil_usuarios", "perfiles", "perfil_funcion", "bitacora", "usuariosTemporal"})
            all += sql(QStringLiteral("select * from %1").arg(QLatin1String(table)));
        return all;
    }

    // Empty when config.ini cannot be read, which still compares equal before and after as long as
    // it stays unreadable.
    QString config() const
    {
        QFile f(demo() + QStringLiteral("/config.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    // Each case on a demo of its own: the demo's dates follow today's, and cases change it.
    void init()
    {
        // Replacing the pointer deletes the previous case's directory and everything in it.
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        QProcess p;
        p.setWorkingDirectory(tmp->path());
        // Run from tmp, --demo demo creates the demo folder inside it.
        p.start(QStringLiteral(ZV_BINARY), {QStringLiteral("--demo"), QStringLiteral("demo")});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        for (const auto& [user, password] : kPasswords) {
            QFile f(passwordFile(user));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each file holds the password and a newline and is made owner read/write only,
            // because passwordFileChecked shows that looser modes are refused.
            f.write(password.toUtf8() + "\n");
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
    }

    // Each reading verb in the three forms: the same columns and rows in each, values exact.
    void outputForms_data()
    {
        QTest::addColumn<QStringList>("verb");
        // true for verbs that print one record (show), false for verbs that print a table.
        QTest::addColumn<bool>("record");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value"); // of that column in some row
        QTest::newRow("users list") << QStringList{"users", "list"} << false << "estatus"
                                    << "Desactivado";
        QTest::newRow("users show") << QStringList{"users", "show", "mgarcia"} << true << "perfiles"
                                    << "2 NOMINA CONSULTA; 3 RECURSOS HUMANOS GENERAL";
        QTest::newRow("profiles list") << QStringList{"profiles", "list"} << false << "descripcion"
                                       << "AUDITORIA DE USUARIOS";
        QTest::newRow("profiles show") << QStringList{"profiles", "show", "7"} << true << "usuarios"
                                       << "AUDITOR";
        QTest::newRow("audit") << QStringList{"audit",      "--from", "2000-01-01", "--to",
                                              "2099-12-31", "--by",   "JPEREZ"}
                               << false << "usuario"
                               << "JPEREZ";
    }
    void outputForms()
    {
        QFETCH(QStringList, verb);
        QFETCH(bool, record);
        QFETCH(QString, column);
        QFETCH(QString, value);

        // --json prints one JSON object per line, one per row.
        const Run json = admin(verb + QStringList{QStringLiteral("--json")});
        QCOMPARE(json.exitCode, 0);
        const QStringList jsonLines = json.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QList<QJsonObject> objects;
        for (const QString& line : jsonLines) {
            const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8());
            QVERIFY2(doc.isObject(), qPrintable(line));
            objects << doc.object();
        }
        QVERIFY(!objects.isEmpty());
        // No row may carry a password field.
        QVERIFY(!objects.first().contains(QStringLiteral("password")));
        QVERIFY2(std::any_of(objects.cbegin(), objects.cend(),
                             [&](const QJsonObject& o) { return o.value(column).toString() == value; }),
                 qPrintable(json.out));

        const Run csv = admin(verb + QStringList{QStringLiteral("--csv")});
        QCOMPARE(csv.exitCode, 0);
        const QList<QStringList> records = parseCsv(csv.out);
        // The CSV holds a header plus one record per JSON object, so both forms carry the same
        // number of rows.
        QCOMPARE(records.size(), objects.size() + 1);
        // The same columns, and in JSON in the same order.
        QStringList header = records.first();
        // The first JSON key must be the first CSV column, which checks the order; then the sorted
        // key sets must be equal.
        QVERIFY(jsonLines.first().startsWith(QStringLiteral("{\"%1\":").arg(header.first())));
        header.sort();
        QStringList keys = objects.first().keys();
        keys.sort();
        QCOMPARE(keys, header);
        // The column's position in the CSV header locates the value in the data records.
        const qsizetype at = records.first().indexOf(column);
        QVERIFY(at >= 0);
        QVERIFY(std::any_of(records.cbegin() + 1, records.cend(),
                            [&](const QStringList& r) { return r.value(at) == value; }));

        const Run aligned = admin(verb);
        QCOMPARE(aligned.exitCode, 0);
        const QStringList lines = aligned.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (record) {
            // "column: value", one line each.
            QCOMPARE(lines.size(), records.first().size());
            QVERIFY2(lines.contains(QRegularExpression(
                         QStringLiteral("^%1: +%2$")
                             .arg(QRegularExpression::escape(column), QRegularExpression::escape(value)))),
                     qPrintable(aligned.out));
        } else {
            // Table form prints a header line plus one line per row. The header's words, split on
            // single spaces after simplified(), must equal the CSV header, so column names hold no
            // spaces.
            QCOMPARE(lines.size(), records.size());
            QCOMPARE(lines.first().simplified().split(QLatin1Char(' ')), records.first());
            // Every column starts where its header does.
            const qsizetype start =
                lines.first().indexOf(QRegularExpression(QStringLiteral("\\b%1\\b").arg(column)));
            QVERIFY(std::any_of(lines.cbegin() + 1, lines.cend(),
                                [&](const QString& l) { return l.mid(start).startsWith(value); }));
        }
    }

    // The log-in's refusals: nothing printed on standard output, status 1, the window's message, and
    // config.ini left as it was (the name is not remembered).
    void loginRefusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // Each row gives the user, the password to write and the message expected on standard
        // error.
        QTest::newRow("wrong password") << "JPEREZ"
                                        << "Nomina#2026"
                                        << "El usuario o la contraseña no son correctos.";
        // An unknown user gets the same message as a wrong password.
        QTest::newRow("unknown user") << "NADIE"
                                      << "Nomina#2026"
                                      << "El usuario o la contraseña no son correctos.";
        QTest::newRow("no permission to enter")
            << "CAPTURISTA"
            << "Captura#25"
            << "El usuario no tiene permiso de entrar al módulo de Usuarios";
        QTest::newRow("deactivated") << "AMARTINEZ"
                                     << "Baja#2024x"
                                     << "El usuario se encuentra desactivado.";
        QTest::newRow("locked") << "RSANCHEZ"
                                << "Bloqueo#25"
                                << "El usuario se encuentra bloqueado.";
    }
    void loginRefusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // Written without a trailing newline, unlike the shared files, and made 0600.
        QFile f(passwordFile(QStringLiteral("case")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(password.toUtf8());
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        const QString before = config();
        const Run r = zevi({QStringLiteral("admin"), QStringLiteral("users"), QStringLiteral("list"),
                            QStringLiteral("--user"), user, QStringLiteral("--password-file"), f.fileName()});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(config(), before);
    }

    // An expired user with the module's permission is refused; one about to expire is warned and goes on.
    void validity()
    {
        // Both get the auditors' profile, which lets them into this module.
        for (const char* user : {"CTORRES", "GLOPEZ"})
            QVERIFY(
                sql(QStringLiteral("insert into perfil_usuarios values (7, '%1')").arg(QLatin1String(user)))
                    .isEmpty());
        // Both users now hold profile 7, so the outcome depends on their validity and not on the
        // module permission: CTORRES is refused with status 1, while GLOPEZ gets a warning on
        // standard error and still sees its record.
        Run r = admin({QStringLiteral("users"), QStringLiteral("list")}, QStringLiteral("CTORRES"));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("La vigencia del usuario ha expirado.")), qPrintable(r.err));
        r = admin({QStringLiteral("users"), QStringLiteral("show"), QStringLiteral("GLOPEZ")},
                  QStringLiteral("GLOPEZ"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains(QStringLiteral("El usuario está por expirar.")), qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("GLOPEZ")));
    }

    // Each wrong password counts toward the lock-out as in the window; then even the right one is refused.
    void wrongPasswordsLockTheUser()
    {
        QFile f(passwordFile(QStringLiteral("wrong")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Nomina#2026\n");
        f.close();
        // Owner read only (0400) still passes the check on the password file, since no one else
        // can read or write it.
        QVERIFY(f.setPermissions(QFile::ReadOwner));
        // The attempt limit is the value on the second line of the output, just after the header;
        // it must be above 1 for the loop to run at least once.
        const int limit = sql(QStringLiteral("select intentos from ctrl_usuarios"))
                              .section(QLatin1Char('\n'), 1, 1)
                              .toInt();
        QVERIFY(limit > 1);
        const QStringList wrong{QStringLiteral("admin"),
                                QStringLiteral("users"),
                                QStringLiteral("list"),
                                QStringLiteral("--user"),
                                QStringLiteral("JPEREZ"),
                                QStringLiteral("--password-file"),
                                f.fileName()};
        // Wrong attempts 1 to limit−1 are each counted in usuariosTemporal for system 'US'. With a
        // limit of 3, the first two runs leave intentos at 1 and 2, and the third locks the user.
        for (int i = 1; i < limit; ++i) {
            QCOMPARE(zevi(wrong).exitCode, 1);
            QCOMPARE(sql(QStringLiteral(
                         "select intentos from usuariosTemporal where usuario='JPEREZ' and sistema='US'")),
                     QStringLiteral("intentos\n%1\n").arg(i));
        }
        // The limit-th wrong attempt reports the lock.
        const Run last = zevi(wrong);
        QCOMPARE(last.exitCode, 1);
        QVERIFY2(last.err.contains(QStringLiteral("ha sido bloqueado")), qPrintable(last.err));
        // The right password, from pw-JPEREZ, is refused too once the user is locked.
        const Run right = admin({QStringLiteral("users"), QStringLiteral("list")}, QStringLiteral("JPEREZ"));
        QCOMPARE(right.exitCode, 1);
        QVERIFY2(right.err.contains(QStringLiteral("se encuentra bloqueado")), qPrintable(right.err));
    }

    // The command line runs no update script: it says to start the program once, and logs nobody in.
    void updateNeededRefused()
    {
        // A script placed in the demo's ActualizaDB folder and not registered in the database
        // counts as pending.
        QVERIFY(QDir(demo()).mkpath(QStringLiteral("ActualizaDB")));
        QFile script(demo() + QStringLiteral("/ActualizaDB/ActualizaDB_0001.Sql"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Statements end in CRLF and are separated by GO.
        script.write("create table nueva (x int)\r\nGO\r\n");
        script.close();
        const QString before = snapshot();
        const Run r =
            admin({QStringLiteral("users"), QStringLiteral("deactivate"), QStringLiteral("JPEREZ")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QStringLiteral("necesita actualizarse (ActualizaDB_0001.Sql)")) &&
                     r.err.contains(QStringLiteral("inicie el programa una vez")),
                 qPrintable(r.err));
        // Nothing was written, and the script's table does not exist, so that query fails.
        QCOMPARE(snapshot(), before);
        QVERIFY(sql(QStringLiteral("select * from nueva")).startsWith(QStringLiteral("FAILED")));

        // Once it has run and is registered (as the program's start does), the command line goes on;
        // changed afterwards, it is pending again.
        QVERIFY(script.open(QIODevice::ReadOnly));
        // The registration pairs the script's name with DatabaseUpdate::checksum over its exact
        // bytes.
        const QString crc = QString::number(DatabaseUpdate::checksum(script.readAll()));
        script.close();
        // Creates the registry table and the row that marks the script as already run.
        QVERIFY(sql(QStringLiteral("CREATE TABLE ActualizaDB (Script VARCHAR(100), Fecha DATETIME, Hora "
                                   "VARCHAR(20), Longitud NUMERIC(10,0), CheckSum NUMERIC(15,0))"))
                    .isEmpty());
        QVERIFY(sql(QStringLiteral(
                        "insert into ActualizaDB (Script, CheckSum) values ('ActualizaDB_0001.Sql', %1)")
                        .arg(crc))
                    .isEmpty());
        QCOMPARE(admin({QStringLiteral("users"), QStringLiteral("list")}).exitCode, 0);
        // Appending changes the bytes and so the checksum; the registered row no longer matches
        // and the command line refuses again.
        QVERIFY(script.open(QIODevice::Append));
        script.write("select 1\r\nGO\r\n");
        script.close();
        QCOMPARE(admin({QStringLiteral("users"), QStringLiteral("list")}).exitCode, 1);
    }

    // A password file others may read is refused before anybody is asked; so is one that is missing.
    void passwordFileChecked_data()
    {
        // A value of -1 means the file is deleted instead of having its mode changed.
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QString>("message");
        QTest::newRow("readable by others")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther) << "chmod 600";
        // Group write is refused as well; both modes point the user to chmod 600.
        QTest::newRow("writable by the group")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup) << "chmod 600";
        QTest::newRow("missing") << -1 << "no se puede leer el archivo de contraseña";
    }
    void passwordFileChecked()
    {
        QFETCH(int, permissions);
        QFETCH(QString, message);
        const QString file = passwordFile(QStringLiteral("ADMINISTRADOR"));
        if (permissions < 0)
            QVERIFY(QFile::remove(file));
        else
            QVERIFY(QFile::setPermissions(file, QFile::Permissions(permissions)));
        // The snapshot shows that nothing runs before the check on the file.
        const QString before = snapshot();
        const Run r = admin({QStringLiteral("users"), QStringLiteral("list")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(snapshot(), before);
    }

    // Every change: a dry run says what would be done and writes nothing; the change itself makes it
    // with the audit rows the window writes for it, signed by the administrator who logged in.
    void changes_data()
    {
        QTest::addColumn<QStringList>("verb");
        // Only the rows after the header are compared, trimmed, with several rows joined by
        // newlines.
        QTest::addColumn<QString>("check");  // a statement whose rows the change alters
        QTest::addColumn<QString>("before"); // its rows before (header dropped)
        QTest::addColumn<QString>("after");
        // Each new bitacora row as descripcion/descripcion2, sorted before comparing.
        QTest::addColumn<QStringList>("audit"); // descripcion/descripcion2 of the new audit rows

        const QString activo = QStringLiteral("select activo from usuarios where usuario='%1'");
        QTest::newRow("deactivate") << QStringList{"users", "deactivate", "JPEREZ"} << activo.arg("JPEREZ")
                                    << "1"
                                    << "0" << QStringList{};
        QTest::newRow("activate") << QStringList{"users", "activate", "AMARTINEZ"} << activo.arg("AMARTINEZ")
                                  << "0"
                                  << "1" << QStringList{};
        QTest::newRow("unlock") << QStringList{"users", "unlock", "RSANCHEZ"}
                                << "select bloqueadoPorIntentos from usuarios where usuario='RSANCHEZ'"
                                << "1"
                                << "0" << QStringList{};
        const QString held =
            QStringLiteral("select idPerfil from perfil_usuarios where usuario='%1' order by 1");
        QTest::newRow("grant") << QStringList{"users", "grant", "JPEREZ", "3"} << held.arg("JPEREZ") << "1"
                               << "1\n3" << QStringList{"B4/JPEREZ"};
        QTest::newRow("revoke") << QStringList{"users", "revoke", "MGARCIA", "2"} << held.arg("MGARCIA")
                                << "2\n3"
                                << "3" << QStringList{"B4/MGARCIA"};
        // Copying profile 6 under a new description creates its perfil_funcion rows, 0 before and
        // 13 after, with A1, A5, A6 and A7 audit rows whose descripcion2 is empty.
        QTest::newRow("profiles copy")
            << QStringList{"profiles", "copy", "6", "ADMINISTRADOR SUPLENTE"}
            << "select count(*) from perfiles p join perfil_funcion f on f.idPerfil = p.idPerfil where "
               "p.descripcion='ADMINISTRADOR SUPLENTE'"
            << "0"
            << "13" << QStringList{"A1/", "A5/", "A6/", "A7/"};
        // NOMINA GENERAL replaced by the colleague's NOMINA CONSULTA (taken away, then assigned), and
        // RECURSOS HUMANOS GENERAL added: a B4 row for each.
        QTest::newRow("mirror") << QStringList{"users", "mirror", "JPEREZ", "--like", "MGARCIA"}
                                << held.arg("JPEREZ") << "1"
                                << "2\n3" << QStringList{"B4/JPEREZ", "B4/JPEREZ", "B4/JPEREZ"};
    }
    void changes()
    {
        QFETCH(QStringList, verb);
        QFETCH(QString, check);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, audit);
        // section(…, 1) drops the header line, and trimmed removes the final newline.
        const auto rows = [&] { return sql(check).section(QLatin1Char('\n'), 1).trimmed(); };
        const QString auditRows = QStringLiteral("select descripcion, descripcion2, usuario from bitacora");
        QCOMPARE(rows(), before);

        const QString untouched = snapshot();
        // The dry run must answer "simulado" and leave every table as it was.
        const Run dry = admin(verb + QStringList{QStringLiteral("--dry-run"), QStringLiteral("--json")});
        QCOMPARE(dry.exitCode, 0);
        QVERIFY2(dry.out.contains(QStringLiteral("\"resultado\":\"simulado\"")), qPrintable(dry.out));
        QCOMPARE(snapshot(), untouched);

        const QString auditBefore = sql(auditRows);
        const Run done = admin(verb + QStringList{QStringLiteral("--json")});
        QCOMPARE(done.exitCode, 0);
        QVERIFY2(done.out.contains(QStringLiteral("\"resultado\":\"hecho\"")),
                 qPrintable(done.out + done.err));
        QCOMPARE(rows(), after);
        QStringList written;
        // Removing each earlier audit line once leaves only the new rows; QVERIFY also requires
        // every earlier row to still be there, and removeOne keeps duplicate lines correctly
        // counted.
        QStringList added = sql(auditRows).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : auditBefore.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY(added.removeOne(line));
        for (const QString& line : std::as_const(added)) {
            // The tab-separated fields are descripcion, descripcion2 and usuario; every new row
            // must be signed by the administrator who logged in.
            const QStringList f = line.split(QLatin1Char('\t'));
            QCOMPARE(f.value(2), QStringLiteral("ADMINISTRADOR"));
            written << f.value(0) + QLatin1Char('/') + f.value(1);
        }
        // Sorting makes the check independent of the order in which the rows were inserted.
        written.sort();
        QCOMPARE(written, audit);
    }

    // Users from a CSV file: the dry run says what each line would do and writes nothing; the import
    // creates the new users with the new-user window's rows, their passwords only in the private file
    // beside the imported one, and reports the refused line with its number.
    void importUsers()
    {
        const QString csv = tmp->filePath(QStringLiteral("alta.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("usuario,nombre,email,perfiles\n"
                "NUEVO1,Nuevo Uno,nuevo1@altamira.com.mx,2\n"
                "JPEREZ,Juan P,j@altamira.com.mx,\n"
                "MAL,Mal,no-es-correo,\n");
        f.close();
        const QString before = snapshot();
        const Run dry = admin({QStringLiteral("users"), QStringLiteral("import"), csv,
                               QStringLiteral("--dry-run"), QStringLiteral("--csv")});
        // Status 1 because one line is refused, even though the dry run writes nothing.
        QCOMPARE(dry.exitCode, 1); // a line is refused
        QList<QStringList> records = parseCsv(dry.out);
        QCOMPARE(records.size(), 4);
        QCOMPARE(records[0], (QStringList{"linea", "usuario", "accion", "resultado", "motivo"}));
        QCOMPARE(records[1].mid(0, 4), (QStringList{"2", "NUEVO1", "crear", "simulado"}));
        QCOMPARE(records[2].mid(0, 4), (QStringList{"3", "JPEREZ", "omitir", "sin cambio"}));
        QCOMPARE(records[3].mid(0, 4), (QStringList{"4", "MAL", "rechazar", "rechazado"}));
        QCOMPARE(snapshot(), before);
        // The passwords file is named after the imported file plus "-contraseñas.csv", in the same
        // folder; the dry run must not create it.
        const QString passwords = tmp->filePath(QStringLiteral("alta-contraseñas.csv"));
        QVERIFY(!QFileInfo::exists(passwords));

        const Run done =
            admin({QStringLiteral("users"), QStringLiteral("import"), csv, QStringLiteral("--csv")});
        QCOMPARE(done.exitCode, 1);
        records = parseCsv(done.out);
        QCOMPARE(records.size(), 4);
        QCOMPARE(records[1].mid(0, 4), (QStringList{"2", "NUEVO1", "crear", "hecho"}));
        QCOMPARE(records[3].mid(0, 4), (QStringList{"4", "MAL", "rechazar", "rechazado"}));
        // The new user receives profile 2 from the perfiles column.
        QCOMPARE(sql(QStringLiteral("select idPerfil from perfil_usuarios where usuario='NUEVO1'")),
                 QStringLiteral("idPerfil\n2\n"));
        // Creating the user writes a B1 and a B4 row, both signed by the administrator.
        QCOMPARE(sql(QStringLiteral(
                     "select descripcion, usuario from bitacora where descripcion2='NUEVO1' order by 1")),
                 QStringLiteral("descripcion\tusuario\nB1\tADMINISTRADOR\nB4\tADMINISTRADOR\n"));
        QVERIFY(QFileInfo::exists(passwords));
        // The user bits, which name the same bits as the owner bits when the test owns the file,
        // are masked off; what remains must be owner read and write only.
        QCOMPARE(QFileInfo(passwords).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QFile kept(passwords);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Takes the text after the first comma on the file's second line as the generated
        // password, which must be non-empty.
        const QString secret = QString::fromUtf8(kept.readAll())
                                   .section(QLatin1Char('\n'), 1, 1)
                                   .section(QLatin1Char(','), 1)
                                   .trimmed();
        QVERIFY(!secret.isEmpty());
        // The password appears on neither output, and standard error names the file that holds it.
        QVERIFY(!done.out.contains(secret) && !done.err.contains(secret));
        QVERIFY2(done.err.contains(QStringLiteral("alta-contraseñas.csv")), qPrintable(done.err));
    }

    // Where the window has no button the command line refuses, user by user: the others are done and
    // the status says one was refused.
    void refusedPerUser()
    {
        // Five users, one result row each; the status is 1 because at least one is refused.
        const Run r =
            admin({QStringLiteral("users"), QStringLiteral("deactivate"), QStringLiteral("ADMINISTRADOR"),
                   QStringLiteral("JPEREZ"), QStringLiteral("CTORRES"), QStringLiteral("AMARTINEZ"),
                   QStringLiteral("NADIE"), QStringLiteral("--csv")});
        QCOMPARE(r.exitCode, 1);
        const QList<QStringList> records = parseCsv(r.out);
        QCOMPARE(records.size(), 6);
        QCOMPARE(records[0], (QStringList{"usuario", "accion", "resultado", "motivo"}));
        const QStringList results{records[1][2], records[2][2], records[3][2], records[4][2], records[5][2]};
        // In order: ADMINISTRADOR refused, JPEREZ done, CTORRES refused, AMARTINEZ unchanged since
        // already inactive, and NADIE refused; only the two inactive users remain in the query.
        QCOMPARE(results, (QStringList{"rechazado", "hecho", "rechazado", "sin cambio", "rechazado"}));
        QCOMPARE(sql(QStringLiteral("select usuario from usuarios where activo = 0 order by 1")),
                 QStringLiteral("usuario\nAMARTINEZ\nJPEREZ\n"));

        // Nothing left to do is no failure.
        const Run again =
            admin({QStringLiteral("users"), QStringLiteral("deactivate"), QStringLiteral("JPEREZ")});
        // Deactivating an inactive user changes nothing and still exits 0.
        QCOMPARE(again.exitCode, 0);
        QVERIFY(again.out.contains(QStringLiteral("sin cambio")));
    }

    // Giving and taking profiles needs the users window's B4 option; state changes need none but the
    // module's, as the window's buttons.
    void permissions()
    {
        const QString before = snapshot();
        // AUDITOR lacks B4, so granting and revoking each exit with 1 and print nothing on
        // standard output.
        for (const char* action : {"grant", "revoke"}) {
            const Run r = admin({QStringLiteral("users"), QString::fromLatin1(action),
                                 QStringLiteral("MGARCIA"), QStringLiteral("2")},
                                QStringLiteral("AUDITOR"));
            QCOMPARE(r.exitCode, 1);
            QCOMPARE(r.out, QString());
            QVERIFY2(r.err.contains(QStringLiteral("AUDITOR no tiene el permiso")), qPrintable(r.err));
        }
        const Run mirror = admin({QStringLiteral("users"), QStringLiteral("mirror"), QStringLiteral("JPEREZ"),
                                  QStringLiteral("--like"), QStringLiteral("MGARCIA")},
                                 QStringLiteral("AUDITOR"));
        // mirror also exits 1, but its refusal appears in the result printed on standard output.
        QCOMPARE(mirror.exitCode, 1);
        QVERIFY2(mirror.out.contains(QStringLiteral("Sin permiso para asignar o quitar perfiles (US B4)")),
                 qPrintable(mirror.out));
        // None of the refused runs wrote anything.
        QCOMPARE(snapshot(), before);
        const QString remembered = config();
        // unlock needs only the module's permission, so AUDITOR succeeds.
        const Run r = admin({QStringLiteral("users"), QStringLiteral("unlock"), QStringLiteral("RSANCHEZ")},
                            QStringLiteral("AUDITOR"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("hecho")));
        // A log-in that lets the user in leaves config.ini's remembered name alone too.
        QCOMPARE(config(), remembered);
    }

    // Usage mistakes: status 2, nothing on standard output, nobody logged in (no attempt counted).
    void usageMistakes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // The password file does not exist, so any error about the arguments must come before the
        // log-in reads it; status 2 and an unchanged snapshot show that no attempt was counted.
        const QStringList login{"--user", "JPEREZ", "--password-file", "/nonexistent"};
        QTest::newRow("no noun") << (QStringList{"admin"} + login) << "falta qué hacer";
        QTest::newRow("unknown verb")
            << (QStringList{"admin", "users", "borra", "X"} + login) << "orden desconocida";
        QTest::newRow("missing operand") << (QStringList{"admin", "users", "show"} + login) << "espera USER";
        QTest::newRow("too many operands")
            << (QStringList{"admin", "users", "grant", "A", "1", "2"} + login) << "espera USER PROFILE";
        QTest::newRow("profile not a number")
            << (QStringList{"admin", "users", "grant", "A", "NOMINA"} + login) << "el perfil es un número";
        QTest::newRow("dry run of a listing")
            << (QStringList{"admin", "users", "list", "--dry-run"} + login) << "--dry-run no aplica";
        QTest::newRow("two forms") << (QStringList{"admin", "users", "list", "--json", "--csv"} + login)
                                   << "--json o --csv";
        QTest::newRow("unknown option")
            << (QStringList{"admin", "users", "list", "--nada"} + login) << "opción desconocida --nada";
        // Without --user the command is refused before any log-in.
        QTest::newRow("no user") << QStringList{"admin", "users", "list"} << "falta --user";
        QTest::newRow("audit without dates")
            << (QStringList{"admin", "audit"} + login) << "--from AAAA-MM-DD";
        // February 30 is not a real date and fails the AAAA-MM-DD check.
        QTest::newRow("audit bad date")
            << (QStringList{"admin", "audit", "--from", "2026-02-30", "--to", "2026-03-01"} + login)
            << "AAAA-MM-DD";
        QTest::newRow("audit backwards")
            << (QStringList{"admin", "audit", "--from", "2026-03-02", "--to", "2026-03-01"} + login)
            << "posterior";
        QTest::newRow("audit filter elsewhere")
            << (QStringList{"admin", "users", "list", "--by", "X"} + login) << "--by es de admin audit";
        QTest::newRow("mirror without a colleague")
            << (QStringList{"admin", "users", "mirror", "JPEREZ"} + login) << "--like";
        QTest::newRow("colleague elsewhere") << (QStringList{"admin", "users", "list", "--like", "X"} + login)
                                             << "--like es de admin users mirror";
        QTest::newRow("import without a file")
            << (QStringList{"admin", "users", "import"} + login) << "espera FILE";
        QTest::newRow("update-existing elsewhere")
            << (QStringList{"admin", "users", "list", "--update-existing"} + login)
            << "--update-existing es de";
        // --user as the last argument has no value.
        QTest::newRow("value missing") << QStringList{"admin", "users", "list", "--user"} << "--user";
    }
    void usageMistakes()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString before = snapshot();
        const Run r = zevi(args);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(snapshot(), before);
    }

    // On a terminal the password is asked without echo; the answer never shows on the screen.
    void passwordFromTerminal()
    {
        // script(1) gives the program a pseudo-terminal, so it asks for the password instead of
        // reading a file. -q keeps it quiet, -e returns the command's exit status, -c runs the
        // command, and /dev/null discards the session record.
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("script(1) is not installed");
        QProcess p;
        p.setWorkingDirectory(demo());
        p.start(
            QStringLiteral("script"),
            {QStringLiteral("-qec"),
             QStringLiteral("%1 admin users show JPEREZ --user ADMINISTRADOR").arg(QStringLiteral(ZV_BINARY)),
             QStringLiteral("/dev/null")});
        QVERIFY(p.waitForStarted());
        // The prompt first, then the answer: typed before the echo is off, it would show.
        QByteArray screenBytes;
        // Collects output until the prompt appears, for up to 60 s, and only then writes the
        // answer, once echo is off.
        QTRY_VERIFY_WITH_TIMEOUT(
            (screenBytes += p.readAllStandardOutput()).contains("Contraseña de ADMINISTRADOR: "), 60000);
        p.write("Admin#2025\n");
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // Collects what was printed after the answer, up to the program's exit.
        screenBytes += p.readAllStandardOutput();
        const QString screen = QString::fromUtf8(screenBytes);
        QVERIFY2(screen.contains(QStringLiteral("Juan Pérez López")), qPrintable(screen));
        // The password text appears nowhere on the captured screen.
        QVERIFY2(!screen.contains(QStringLiteral("Admin#2025")), qPrintable(screen));
    }
};

// Runs without a display, since only other processes are started.
QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
