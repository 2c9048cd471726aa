// The demo folder: its settings, the states its users are in (as the README promises), its determinism,
// its sizes, and reports that never show a password.
#include "core/PasswordCodec.h"
#include "core/Values.h"
#include "data/embedded/EmbeddedEngine.h"
#include "domain/IniFile.h"
#include "reports/engine/ReportTemplate.h"
#include "suitedb/SuiteDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The shared demo is created and checked under this clock, so its dates and the expected expiries
// are the same on every run.
const QDateTime fixedNow(QDate(2025, 3, 14), QTime(10, 30));

// One row of the README's users table; state is free text that the tests match by its opening
// words.
struct DemoUser
{
    QString name;
    QString password;
    QString state;
};

// Reads the README from the source tree at run time; if it cannot be opened the result is empty,
// and the README checks then find no users and no administrator password and fail.
QString readme()
{
    QFile f(QStringLiteral(ZV_SOURCE_DIR "/src/suitedb/README.md"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The users table of the README: name, password, state.
QList<DemoUser> documentedUsers()
{
    QList<DemoUser> users;
    // Matches lines like "| NAME | password | state |": the name must be upper-case letters only,
    // the password has no spaces, and the state runs to the next bar. Header and separator rows do
    // not match.
    static const QRegularExpression row(QStringLiteral("^\\| ([A-Z]+) \\| (\\S+) \\| ([^|]+) \\|"),
                                        QRegularExpression::MultilineOption);
    auto it = row.globalMatch(readme());
    while (it.hasNext()) {
        const auto m = it.next();
        // Trimmed because the capture also takes the padding before the closing bar.
        users.append({m.captured(1), m.captured(2), m.captured(3).trimmed()});
    }
    return users;
}

// Encodes a clear password the way the database stores it, then passes it through Sql::escape
// before it goes inside the single-quoted arguments below.
QString enc(const QString& clear)
{
    return Sql::escape(PasswordCodec::encode(clear));
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    // One demo folder is built once for the whole class under the fixed clock, and the tests that
    // use m_engine share it; the folder and permission tests build their own.
    void initTestCase()
    {
        suitedb::registerProcedures();
        EmbeddedEngine::setClock([] { return fixedNow; });
        QVERIFY(m_dir.isValid());
        QString message;
        // {} passes default-constructed DemoSizes.
        QVERIFY2(suitedb::createDemo(demo(), {}, &message), qPrintable(message));
        DbError error;
        m_engine =
            std::make_unique<EmbeddedEngine>(demo() + QStringLiteral("/data"), suitedb::demoDatabaseName());
        QVERIFY2(m_engine->open(&error), qPrintable(error.message));
    }

    void cleanupTestCase() { EmbeddedEngine::setClock({}); }

    void settingsAndDatabases()
    {
        const IniFile ini(demo() + QStringLiteral("/config.ini"));
        QCOMPARE(ini.read(QStringLiteral("CONFIG"), QStringLiteral("SERVER")), QStringLiteral("sqlite:data"));
        QCOMPARE(ini.read(QStringLiteral("CONFIG"), QStringLiteral("BD")), suitedb::demoDatabaseName());
        QCOMPARE(ini.read(QStringLiteral("VARIABLES"), QStringLiteral("Usuario")),
                 QStringLiteral("ADMINISTRADOR"));
        QCOMPARE(ini.read(QStringLiteral("VARIABLES"), QStringLiteral("webservice")), QStringLiteral(".F."));
        // No read bit for the group or for others may be set on config.ini.
        QCOMPARE(QFile::permissions(ini.path()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        // Exactly these two databases are expected, the other one listed first.
        QCOMPARE(EmbeddedEngine::databases(demo() + QStringLiteral("/data")),
                 QStringList({suitedb::otherDatabaseName(), suitedb::demoDatabaseName()}));
    }

    // The demo's databases hold every password of the suite in its reversible encoding: every folder
    // the program makes for it is its owner's alone (0700) and every file in it too (0600); a folder
    // that was there keeps its mode.
    void demoIsReadableByItsOwnerOnly()
    {
        QTemporaryDir dir;
        const QString existing = dir.path() + QStringLiteral("/existente");
        // 0755 in octal; the test checks that createDemo leaves this mode as it is on a folder it
        // did not make.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QDir().mkpath(existing) && QFile::setPermissions(existing, open));
        // Neither nueva nor demo exists yet, so createDemo must make both, and both must come out
        // 0700.
        const QString made = existing + QStringLiteral("/nueva");
        const QString demo = made + QStringLiteral("/demo");
        QString message;
        QVERIFY2(suitedb::createDemo(demo, {}, &message), qPrintable(message));
        QVERIFY2(report::installShippedTemplates(demo, &message), qPrintable(message)); // as --demo does
        // The owner's permissions, not those Qt reports for the user running the test.
        const auto mode = [](const QString& path) {
            // The User bits reflect the running process, so they are masked out and only owner,
            // group and other bits are compared.
            return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        };
        QCOMPARE(mode(existing), open);
        const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QCOMPARE(mode(made), owner);
        QCOMPARE(mode(demo), owner);
        int files = 0;
        QDirIterator it(demo, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            // Directories must be exactly 0700 and every other entry exactly 0600, down through
            // every subfolder.
            QVERIFY2(mode(entry.filePath()) == (entry.isDir() ? owner : QFile::ReadOwner | QFile::WriteOwner),
                     qPrintable(entry.filePath()));
            files += entry.isFile();
        }
        QVERIFY(files >= 3 + int(report::shippedTemplates().size())); // config.ini and two databases
        // Connecting again (the journal files it makes) keeps them private.
        EmbeddedEngine engine(demo + QStringLiteral("/data"), suitedb::demoDatabaseName());
        DbError error;
        ResultSet rs;
        // A no-op update sends a write through the engine; at least one -wal file must then be in
        // the data folder, and each must be 0600.
        QVERIFY2(engine.open(&error) &&
                     engine.run(QStringLiteral("update usuarios set activo = activo"), &rs, &error),
                 qPrintable(error.message));
        const QStringList journals =
            QDir(demo + QStringLiteral("/data")).entryList({QStringLiteral("*-wal")});
        QVERIFY(!journals.isEmpty());
        for (const QString& journal : journals)
            QCOMPARE(mode(demo + QStringLiteral("/data/") + journal), QFile::ReadOwner | QFile::WriteOwner);
    }

    // A folder that already exists is refused even when it holds a single file, and its content is
    // left byte for byte as it was.
    void refusesAnExistingFolder()
    {
        QTemporaryDir dir;
        const QString target = dir.path() + QStringLiteral("/existing");
        QVERIFY(QDir().mkpath(target));
        QFile keep(target + QStringLiteral("/config.ini"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("[CONFIG]\nBD=OTRA\n");
        keep.close();
        QString message;
        QVERIFY(!suitedb::createDemo(target, {}, &message));
        QVERIFY(!message.isEmpty());
        QVERIFY(keep.open(QIODevice::ReadOnly));
        QCOMPARE(keep.readAll(), QByteArray("[CONFIG]\nBD=OTRA\n"));
        // The refusal comes before any data folder is made.
        QVERIFY(!QFile::exists(target + QStringLiteral("/data")));
    }

    // The administrator's password of the README opens the module and satisfies the demo's policy.
    void administratorLogsIn()
    {
        // The password is read from the README's own sentence, so the test fails if the text and
        // the demo disagree.
        static const QRegularExpression stated(
            QStringLiteral("Log in as `ADMINISTRADOR` with the password `([^`]+)`"));
        const auto m = stated.match(readme());
        QVERIFY(m.hasMatch());
        const QString password = m.captured(1);

        ResultSet rs =
            rows(QStringLiteral(" exec usuariosRevisaIntentos 'ADMINISTRADOR','%1','US'").arg(enc(password)));
        // The first row of the attempt check must be {1, 1}; the same pair is expected of every
        // README user that is neither deactivated nor locked.
        QCOMPARE(rs.rows.value(0), QVariantList({1LL, 1LL}));
        QCOMPARE(rows(QStringLiteral(" exec usuariosValidaUsuario 'ADMINISTRADOR','%1'").arg(enc(password)))
                     .rows.value(0),
                 QVariantList{1LL});
        QCOMPARE(rows(QStringLiteral(" usuariosPermisoModuloUsuario 'ADMINISTRADOR'")).rows.value(0),
                 QVariantList{1LL});

        // Exactly one policy row is expected.
        const ResultSet policy = rows(QStringLiteral(" exec usuariosCargaReglasCambioUsuario "));
        QCOMPARE(policy.rows.size(), 1);
        const QVariantList& p = policy.rows[0];
        // The characters counted as specials; a character that is none of these, a digit or a
        // listed letter counts toward no class.
        const QString specials = QStringLiteral("!*#+$-%:&;),.=/><¿?@[]\\{}|_");
        int digits = 0, special = 0, upper = 0, lower = 0;
        for (QChar c : password) {
            digits += c.isDigit();
            special += specials.contains(c);
            // Only unaccented A to Z and a to z, plus Ñ and ñ, count as letters. For example,
            // "Clave#1" gives 1 digit, 1 special, 1 upper and 4 lower.
            upper += (c >= u'A' && c <= u'Z') || c == u'Ñ';
            lower += (c >= u'a' && c <= u'z') || c == u'ñ';
        }
        // Columns 1, 3, 5, 6 and 7 of the policy row are taken as the minimum length, digits,
        // specials, upper-case and lower-case letters.
        QVERIFY(password.size() >= p[1].toInt());
        QVERIFY(digits >= p[3].toInt());
        QVERIFY(special >= p[5].toInt());
        QVERIFY(upper >= p[6].toInt());
        QVERIFY(lower >= p[7].toInt());
    }

    // Profile 6 administers users: it is ADMINISTRADOR's and grants every guarded option of the module.
    void usersAdministrationProfile()
    {
        // Column 1 of each row is read as the profile id; finding 6 in any row is enough.
        bool holds = false;
        for (const QVariantList& r :
             rows(QStringLiteral(" exec usuariosPerfilesAsignadosAUsuarios 'ADMINISTRADOR'")).rows)
            holds = holds || r[1].toInt() == 6;
        QVERIFY(holds);
        // Each pair is function/option; the query needs a US profile of ADMINISTRADOR that grants
        // it, and the profile in its first row must be 6.
        for (const char* pair : {"B/B1", "B/B2", "B/B3", "B/B4", "C/C1", "R/R1"}) {
            const QString option = QString::fromLatin1(pair);
            const ResultSet rs = rows(
                QStringLiteral(
                    "select u.usuario, p.sistema, pu.idPerfil, p.descripcion,pf.funcion, pf.opcion from "
                    "usuarios u,"
                    " perfil_usuarios pu, perfiles p, perfil_funcion pf  where u.usuario=pu.usuario  and "
                    "pf.idPerfil=pu.idPerfil  and pf.idPerfil=p.idPerfil  and p.sistema='US' and "
                    "pf.opcion='%1' "
                    "and pf.Funcion='%2' and u.usuario='ADMINISTRADOR'")
                    .arg(option.section(u'/', 1), option.section(u'/', 0, 0)));
            QVERIFY2(!rs.rows.isEmpty(), pair);
            QCOMPARE(rs.rows[0][2].toInt(), 6);
        }
        // Every audit code the module writes is an option of "US".
        for (const char* option : {"A1", "A2", "A3", "A5", "A6", "A7", "B1", "B2", "B3", "B4", "C1"})
            QVERIFY2(!rows(QStringLiteral("SELECT 1 FROM opciones WHERE sistema = 'US' AND opcion = '%1'")
                               .arg(QString::fromLatin1(option)))
                          .rows.isEmpty(),
                     option);
    }

    // Each user of the README logs in with its password and is in the state the README gives.
    void documentedUsersAreInTheirStates()
    {
        const QList<DemoUser> users = documentedUsers();
        // Twelve users are expected, so a README row that stops matching the pattern fails here.
        QCOMPARE(users.size(), 12);
        QStringList states;
        for (const DemoUser& u : users) {
            const ResultSet attempt = rows(
                QStringLiteral(" exec usuariosRevisaIntentos '%1','%2','US'").arg(u.name, enc(u.password)));
            // The validation's first cell, read below as 1 for active, 2 for expired and 3 for
            // about to expire.
            const int validity =
                rows(QStringLiteral(" exec usuariosValidaUsuario '%1','%2'").arg(u.name, enc(u.password)))
                    .rows[0][0]
                    .toInt();
            const QVariantList answer = attempt.rows.value(0);
            // Deactivated users must answer {2, 1} and locked ones {0, 9}; everybody else must
            // pass with {1, 1} and is then told apart by the validation code.
            if (u.state.startsWith(QLatin1String("deactivated"))) {
                QCOMPARE(answer, QVariantList({2LL, 1LL}));
                states << QStringLiteral("deactivated");
            } else if (u.state.startsWith(QLatin1String("locked"))) {
                QCOMPARE(answer, QVariantList({0LL, 9LL}));
                states << QStringLiteral("locked");
            } else {
                QVERIFY2(answer == QVariantList({1LL, 1LL}), qPrintable(u.name));
                if (u.state.startsWith(QLatin1String("expired"))) {
                    QCOMPARE(validity, 2);
                    states << QStringLiteral("expired");
                } else if (u.state.startsWith(QLatin1String("expires in"))) {
                    QCOMPARE(validity, 3);
                    states << QStringLiteral("about to expire");
                } else {
                    QCOMPARE(validity, 1);
                    states << QStringLiteral("active");
                }
            }
            // Entry to the module is checked only where the state says "may enter" or "may not
            // enter", and always for the administrator.
            const int entry =
                rows(QStringLiteral(" usuariosPermisoModuloUsuario '%1'").arg(u.name)).rows[0][0].toInt();
            if (u.state.contains(QLatin1String("may not enter")))
                QCOMPARE(entry, 0);
            if (u.state.contains(QLatin1String("may enter")) || u.name == QLatin1String("ADMINISTRADOR"))
                QCOMPARE(entry, 1);
        }
        // Each of the five states must occur at least once among the twelve users.
        for (const char* state : {"active", "about to expire", "expired", "deactivated", "locked"})
            QVERIFY2(states.contains(QString::fromLatin1(state)), state);

        // Columns 4 and 5 of the initial list form marks such as "Desactivado/No"; exactly one row
        // may end in "/Si".
        const ResultSet list = rows(QStringLiteral(" exec usuariosListaInicial '', 0"));
        QStringList marks;
        for (const QVariantList& r : list.rows)
            marks << r[4].toString() + QLatin1Char('/') + r[5].toString();
        QVERIFY(marks.contains(QStringLiteral("Desactivado/No")));
        QVERIFY(marks.contains(QStringLiteral("Expirado/No")));
        QCOMPARE(marks.filter(QStringLiteral("/Si")).size(), 1);
    }

    // Dates count from the clock: nothing lies ahead of it, and expiries are where the README puts them.
    void datesFollowTheClock()
    {
        // LRAMIREZ expires three days after the clock, on 2025-03-17.
        QCOMPARE(rows(QStringLiteral("SELECT expiracion FROM usuarios WHERE usuario = 'LRAMIREZ'"))
                     .rows[0][0]
                     .toDate(),
                 fixedNow.date().addDays(3));
        for (const char* sql :
             {"SELECT max(fecha) FROM bitacora", "SELECT max(fecha) FROM registro_equipos",
              "SELECT max(fch_modifico) FROM hpwd", "SELECT max(fechaAlta) FROM usuarios"}) {
            const QString latest = rows(QString::fromLatin1(sql)).rows[0][0].toString();
            // The latest value is compared as a string with the clock written as yyyy-MM-dd
            // hh:mm:ss; an empty table yields an empty string and fails.
            QVERIFY2(!latest.isEmpty() && latest <= fixedNow.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                     sql);
        }
        const QString earliest =
            rows(QStringLiteral("SELECT min(fecha) FROM bitacora")).rows[0][0].toString();
        // The log must reach back more than 90 days, to before 2024-12-14.
        QVERIFY(earliest < fixedNow.addDays(-90).toString(QStringLiteral("yyyy-MM-dd")));
    }

    // A second demo built in a fresh folder under the same clock must hash the same as the shared
    // one, table by table.
    void sameDemoEveryTime()
    {
        QTemporaryDir dir;
        const QString again = dir.path() + QStringLiteral("/again");
        QString message;
        QVERIFY2(suitedb::createDemo(again, {}, &message), qPrintable(message));
        EmbeddedEngine other(again + QStringLiteral("/data"), suitedb::demoDatabaseName());
        DbError error;
        QVERIFY(other.open(&error));
        QCOMPARE(fingerprint(other), fingerprint(*m_engine));
    }

    void scaledSizes()
    {
        QTemporaryDir dir;
        const QString scaled = dir.path() + QStringLiteral("/scaled");
        suitedb::DemoSizes sizes;
        sizes.users = 60;
        sizes.employees = 2500;
        sizes.audit = 40000;
        QString message;
        QVERIFY2(suitedb::createDemo(scaled, sizes, &message), qPrintable(message));
        EmbeddedEngine engine(scaled + QStringLiteral("/data"), suitedb::demoDatabaseName());
        DbError error;
        QVERIFY(engine.open(&error));
        const auto count = [&](const QString& sql) {
            ResultSet rs;
            DbError e;
            engine.run(sql, &rs, &e);
            return rs.rows.isEmpty() ? -1 : rs.rows[0][0].toInt();
        };
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM usuarios")), 60);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM empleados")), 2500);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM bitacora")), 40000);
        // Four companies are expected among the employees at this size.
        QCOMPARE(count(QStringLiteral("SELECT count(DISTINCT empresa) FROM empleados")), 4);
        // Cost centres in proportion (about one per dozen employees), some not in use, all held by the
        // general payroll profile, and people in the new ones too.
        const int centres = count(QStringLiteral("SELECT count(*) FROM centros"));
        // Integer division gives 2500 / 12 + 18 = 208 + 18 = 226, so between 200 and 226 centres
        // are accepted.
        QVERIFY2(centres >= 200 && centres <= 2500 / 12 + 18, qPrintable(QString::number(centres)));
        // More than a tenth of the centres must be unused: with 210 centres, at least 22.
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM centros WHERE enUsoNomina = 'N'")) > centres / 10);
        // Profile 1 must hold every centre: one perfil_centro row for each.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM perfil_centro WHERE idperfil = 1")), centres);
        QVERIFY(count(QStringLiteral("SELECT count(DISTINCT centro) FROM empleados")) > 100);
        // Every user has at least one profile, and every user has at least one hpwd row.
        QCOMPARE(count(QStringLiteral(
                     "SELECT count(*) FROM usuarios u WHERE NOT EXISTS (SELECT 1 FROM perfil_usuarios p"
                     " WHERE p.usuario = u.usuario)")),
                 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM usuarios u WHERE NOT EXISTS (SELECT 1 FROM hpwd h"
                                      " WHERE h.usuario = u.usuario)")),
                 0);
        // Milliseconds are included, so a row stamped exactly at the clock, ending in .000, does
        // not compare as later.
        const QString now = fixedNow.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        for (const char* sql : {"SELECT count(*) FROM bitacora WHERE fecha > '%1'",
                                "SELECT count(*) FROM registro_equipos WHERE fecha > '%1'",
                                "SELECT count(*) FROM hpwd WHERE fch_modifico > '%1'",
                                "SELECT count(*) FROM usuarios WHERE fechaAlta > '%1'"})
            QCOMPARE(count(QString::fromLatin1(sql).arg(now)), 0);
        // The indexes and date triggers set aside while loading are back.
        QVERIFY(count(QStringLiteral(
                    "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'bitacora'")) >
                0);
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = "
                                     "'ix_bitacora_fecha_hora'")) == 1);
        ResultSet rs;
        // A bare yyyyMMdd date goes in, and the count below expects it stored as '2025-01-01
        // 00:00:00.000', which shows a date trigger is at work again.
        QVERIFY(engine.run(QStringLiteral("INSERT INTO bitacora (fecha) VALUES ('20250101')"), &rs, &error));
        QCOMPARE(
            count(QStringLiteral("SELECT count(*) FROM bitacora WHERE fecha = '2025-01-01 00:00:00.000'")),
            1);
    }

    // Every password, as stored and as decoded, must be absent from every column name and every
    // value of the listed reports.
    void reportsShowNoPassword()
    {
        QSet<QString> secrets;
        for (const QVariantList& r :
             rows(QStringLiteral("SELECT password FROM usuarios UNION SELECT password FROM hpwd")).rows) {
            // Both the stored encoding and the decoded clear text count as secrets.
            secrets.insert(r[0].toString());
            secrets.insert(PasswordCodec::decode(r[0].toString()));
        }
        // More than twenty distinct secrets are required, so a nearly empty password table cannot
        // pass.
        QVERIFY(secrets.size() > 20);
        const QString today = Values::dateYmd(fixedNow.date());
        const QStringList reports{
            QStringLiteral(" exec reporteBitacoraPorUsuario 'TODOS','TODOS','TODOS','20000101','%1'")
                .arg(today),
            QStringLiteral(" exec reporteBitacoraPorFecha      0,'20000101','%1'").arg(today),
            QStringLiteral("exec reportePerfilesDeUsuario '0'"),
            QStringLiteral("exec reporteHistoricoDeUsuarios '0'"),
            QStringLiteral("exec reporteUsuarioExpiracion "),
            QStringLiteral("exec reporteFuncionesOpcionesPorSistema ''"),
            QStringLiteral(" exec usuariosReporteEquipos "),
            QStringLiteral(" exec usuariosEmpresasPorUsuarioReporte @usuario=''"),
            QStringLiteral(" exec usuariosListaInicial '', 0"),
        };
        for (const QString& report : reports) {
            const ResultSet rs = rows(report);
            // Each report must return rows; otherwise the checks below would pass on nothing.
            QVERIFY2(!rs.rows.isEmpty(), qPrintable(report));
            for (const QString& column : rs.columns)
                QVERIFY2(!column.contains(QLatin1String("password"), Qt::CaseInsensitive),
                         qPrintable(report));
            for (const QVariantList& r : rs.rows)
                for (const QVariant& v : r)
                    QVERIFY2(!secrets.contains(v.toString()),
                             qPrintable(report + QLatin1String(": ") + v.toString()));
        }
    }

private:
    QString demo() const { return m_dir.path() + QStringLiteral("/demo"); }

    // A failure is logged and gives an empty ResultSet instead of stopping the test, so callers
    // see no rows.
    ResultSet rows(const QString& sql)
    {
        ResultSet rs;
        DbError error;
        if (!m_engine->run(sql, &rs, &error))
            qWarning("%s -> %s", qPrintable(sql), qPrintable(error.message));
        return rs;
    }

    // Hashes the listed tables in this fixed order. Each table's name goes in before its rows, so
    // a row cannot move between tables unnoticed, and each value ends with '|', so "ab","c" and
    // "a","bc" differ. Rows are taken in whatever order SELECT * returns them.
    static QByteArray fingerprint(EmbeddedEngine& engine)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const char* table :
             {"sistema",          "funciones",      "opciones",      "empresas",         "nominas",
              "centros",          "clases",         "reportes",      "empleados",        "ctrl_usuarios",
              "perfiles",         "perfil_funcion", "perfil_centro", "perfil_reporte",   "perfil_usuarios",
              "perfil_empleados", "usuarios",       "hpwd",          "usuariosTemporal", "bitacora",
              "registro_equipos", "capa_lugar"}) {
            ResultSet rs;
            DbError error;
            engine.run(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(table)), &rs, &error);
            hash.addData(QByteArray(table));
            for (const QVariantList& r : rs.rows)
                for (const QVariant& v : r)
                    hash.addData(v.toString().toUtf8() + '|');
        }
        // Hex text, so a mismatch in QCOMPARE prints readably.
        return hash.result().toHex();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<EmbeddedEngine> m_engine;
};

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
