// The server procedures of the suite database, each on a small database holding only what shows the
// behaviour.
#include "support/SuiteFixture.h"

#include <QTest>

#include <QRegularExpression>
#include <QScopeGuard>

#include <ctime>

namespace {

// Gives the text a statement quotes for a password: the clear text encoded by PasswordCodec, then
// passed through Sql::escape so it can sit between the single quotes of the exec strings below. A
// step that sends a password to a procedure goes through here.
QString enc(const QString& clear)
{
    return Sql::escape(PasswordCodec::encode(clear));
}

// The rows as the suite itself writes them, on the fixture's clock.
void policy(SuiteFixture& f, int intentos, int tiempoDeBloqueo, int bloqueaAdmin, int diasAviso = 5,
            int diasVigencia = 90)
{
    // Only the attempt count, lock minutes, administrator flag, warning days and validity days
    // vary between tests; length, rotation and the character-class minimums stay fixed at the
    // values set here.
    SuiteFixture::Policy p;
    p.diasVigencia = diasVigencia;
    p.longitud = 8;
    p.rotacion = 3;
    p.numeros = 1;
    p.diasAviso = diasAviso;
    p.especiales = p.mayusculas = p.minusculas = 1;
    p.intentos = intentos;
    p.tiempoDeBloqueo = tiempoDeBloqueo;
    p.bloqueaAdmin = bloqueaAdmin;
    p.servidorDosPasos = QStringLiteral("''");
    p.vigenciaEnlace = QStringLiteral("10");
    // QVERIFY in a void helper returns only from the helper: the failure is recorded, but the
    // calling test goes on with whatever rows exist.
    QVERIFY(f.setPolicy(p));
}

// A user as the new-user window stores it; `expiresInDays` from today.
void addUser(SuiteFixture& f, const QString& name, const QString& password, int expiresInDays = 60)
{
    SuiteFixture::User u;
    u.name = name;
    u.password = password;
    u.descripcion = QStringLiteral("Usuario ") + name;
    u.email = QStringLiteral("x@y.mx");
    // 0 makes the password expire today and a negative count makes it already expired, which is
    // how the VENCIDO and HOY users below are built.
    u.expires = SuiteFixture::today().addDays(expiresInDays);
    u.changed = SuiteFixture::today();
    u.created = SuiteFixture::now();
    u.motivo = QStringLiteral("Alta");
    QVERIFY(f.addUser(u));
}

// Profile `id` of `system` granting the options given ("B1", ...).
void profile(SuiteFixture& f, qlonglong id, const QString& system, const QStringList& options = {},
             const QString& empresas = QStringLiteral("{}"))
{
    // The first arg() fills both %1 places, the id and the description, before the quoted system
    // and company set fill %2 and %3. Example: id 1 and "US" give VALUES (1, 'PERFIL 1', the
    // quoted US, the quoted {}, '{}', 'N', 'N').
    QVERIFY(f.run(
        QStringLiteral(
            "INSERT INTO perfiles (idPerfil, descripcion, sistema, empresas, nomina, actualizar, sueldo)"
            " VALUES (%1, 'PERFIL %1', %2, %3, '{}', 'N', 'N')")
            .arg(id)
            .arg(Sql::quote(system), Sql::quote(empresas))));
    QVERIFY(f.allow(id, options));
}

// Every row of the tables a procedure may change, as one text: equal before and after means untouched.
QString digest(SuiteFixture& f)
{
    // Each table is written as its name and a colon, then every value of every row followed by
    // '|', then a newline. A null QVariant and an empty text both print as nothing, so the
    // comparison cannot tell them apart.
    QString out;
    for (const char* table :
         {"usuarios", "hpwd", "usuariosTemporal", "perfiles", "perfil_usuarios", "perfil_funcion",
          "perfil_centro", "perfil_reporte", "perfil_empleados", "bitacora"}) {
        const ResultSet rs = f.result(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(table)));
        out += QString::fromLatin1(table) + QLatin1Char(':');
        for (const QVariantList& row : rs.rows)
            for (const QVariant& v : row)
                out += v.toString() + QLatin1Char('|');
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace

// Each slot builds its own SuiteFixture, switches on its clock, checks ready, seeds only the rows
// its case needs, then calls procedures through run, result or scalar and checks what they answer
// or leave behind.
class TestProcedures : public QObject
{
    Q_OBJECT

private slots:
    // Steps: "w=V,L" wrong password for "US", "n=V,L" wrong password for "NM", "r=V,L" right password,
    // "c=V,L" right password in the other letter case, each with the expected validity and lock state;
    // "+N" N minutes pass; "u" unlock; "t" forget the attempts (what a good log-in does); "b" the list
    // refresh; "L=Si" / "L=No" the locked column of the user list.
    void lockOut_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("intentos");
        QTest::addColumn<int>("bloqueaAdmin");
        QTest::addColumn<bool>("deactivated");
        QTest::addColumn<QString>("steps");
        // With 3 attempts and the 15 minutes that lockOut sets, the third wrong password answers
        // 0,5 and locks. The right password then answers 0,9 until 14 minutes have passed, and at
        // minute 15 it answers 1,1. In these rows the second number is 1 before a lock, 5 on the
        // attempt that locks and 9 while locked.
        QTest::newRow("the allowed attempts lock for the lock time")
            << "JUAN" << 3 << 0 << false << "w=0,1 w=0,1 w=0,5 r=0,9 +14 r=0,9 +1 r=1,1";
        QTest::newRow("unlocking ends the lock at once")
            << "JUAN" << 3 << 0 << false << "w=0,1 w=0,1 w=0,5 L=Si u L=No r=1,1";
        QTest::newRow("a good log-in forgets the attempts")
            << "JUAN" << 3 << 0 << false << "w=0,1 w=0,1 r=1,1 t w=0,1 w=0,1 w=0,5";
        QTest::newRow("attempts add up until forgotten")
            << "JUAN" << 3 << 0 << false << "w=0,1 w=0,1 r=1,1 w=0,5";
        // Two wrong attempts under NM sit between the US ones, yet the third US one still locks,
        // so NM attempts never add to the US count.
        QTest::newRow("attempts count per system")
            << "JUAN" << 3 << 0 << false << "w=0,1 w=0,1 n=0,1 n=0,1 w=0,5";
        // With intentos 0, four wrong answers in a row still give 0,1 and the right password gets
        // in.
        QTest::newRow("no lock-out with 0 attempts")
            << "JUAN" << 0 << 0 << false << "w=0,1 w=0,1 w=0,1 w=0,1 r=1,1";
        QTest::newRow("the administrator is not locked")
            << "ADMINISTRADOR" << 3 << 0 << false << "w=0,1 w=0,1 w=0,1 w=0,1 r=1,1";
        // bloqueaAdmin 1 makes the administrator follow the same count as anyone else.
        QTest::newRow("the administrator is locked when the policy says so")
            << "ADMINISTRADOR" << 3 << 1 << false << "w=0,1 w=0,1 w=0,5 r=0,9";
        // A deactivated user answers 2 for validity on every step, right password or wrong, and
        // the attempts still count up to a lock.
        QTest::newRow("a deactivated user") << "JUAN" << 3 << 0 << true << "r=2,1 w=2,1 w=2,1 w=2,5 r=2,9";
        QTest::newRow("an unknown user locks nobody")
            << "NADIE" << 3 << 0 << false << "w=0,1 w=0,1 w=0,1 w=0,1";
        // The right password in lower case is a wrong password: it counts toward the lock like any
        // other.
        QTest::newRow("the letter case of a password counts")
            << "JUAN" << 3 << 0 << false << "c=0,1 c=0,1 c=0,5";
        // Ten minutes into a lock the refresh leaves it standing; after 15 minutes in all it
        // clears it, and the right password gets straight in.
        QTest::newRow("the list refresh ends the locks that are over")
            << "JUAN" << 3 << 0 << false << "w=0,1 w=0,1 w=0,5 +10 b L=Si +5 b L=No r=1,1";
    }

    void lockOut()
    {
        QFETCH(QString, user);
        QFETCH(int, intentos);
        QFETCH(int, bloqueaAdmin);
        QFETCH(bool, deactivated);
        QFETCH(QString, steps);
        SuiteFixture f;
        // Rows written below take their dates from SuiteFixture::today() and now(), so the clock
        // is switched on before any row exists.
        f.useClock();
        QVERIFY(f.ready);
        policy(f, intentos, 15, bloqueaAdmin);
        const QString password = QStringLiteral("Clave#2025");
        addUser(f, QStringLiteral("JUAN"), password);
        addUser(f, QStringLiteral("ADMINISTRADOR"), password);
        // The deactivation goes through the procedure before any step runs, so every step of that
        // row sees a deactivated user.
        if (deactivated)
            QVERIFY(f.run(QStringLiteral(" exec usuariosDesactivar 'JUAN'")));

        // Both users share one password and one policy, so the user column alone decides whom the
        // steps act on.
        runSteps(f, user, steps);
    }

    // Where summer time ends the clock shows 01:00 to 02:00 twice (New York, 2 November 2025): a lock
    // begun in that hour lasts at least its 15 minutes, whichever of the two it was begun in; its text
    // is the clock's as always.
    void lockInTheRepeatedHour_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("stored");
        // Each start is a UTC moment; converted to local time under the zone set in
        // lockInTheRepeatedHour, 05:20 UTC reads 01:20 summer time (UTC-4) and 06:20 UTC reads
        // 01:20 standard time (UTC-5).
        const auto utc = [](int hour, int minute) {
            return QDateTime(QDate(2025, 11, 2), QTime(hour, minute), Qt::UTC);
        };
        QTest::newRow("begun in the second 01:20") << utc(6, 20) << "w=0,1 w=0,1 w=0,5 +10 r=0,9 +5 r=1,1"
                                                   << "2025-11-02 01:20:00";
        // The lock is stored as the local text 01:20 and ends at its second occurrence plus 15
        // minutes: 20 + 54 minutes later it still holds, and one more minute frees it, 75 minutes
        // in all rather than 15.
        QTest::newRow("begun in the first 01:20: until the second 01:35")
            << utc(5, 20) << "w=0,1 w=0,1 w=0,5 +20 r=0,9 +54 r=0,9 +1 r=1,1"
            << "2025-11-02 01:20:00";
        // 04:50 UTC is 00:50 summer time; the lock ends at the first 01:05, 15 real minutes later,
        // before the clock turns back.
        QTest::newRow("begun before the repeated hour, ending in it")
            << utc(4, 50) << "w=0,1 w=0,1 w=0,5 +14 r=0,9 +1 r=1,1"
            << "2025-11-02 00:50:00";
        // 07:10 UTC is 02:10 standard time, after the repeated hour, so the lock lasts exactly 15
        // minutes.
        QTest::newRow("begun after it") << utc(7, 10) << "w=0,1 w=0,1 w=0,5 +14 r=0,9 +1 r=1,1"
                                        << "2025-11-02 02:10:00";
    }
    void lockInTheRepeatedHour()
    {
        QFETCH(QDateTime, start);
        QFETCH(QString, steps);
        QFETCH(QString, stored);
        // TZ is saved, replaced and re-read with tzset so that local-time conversions in this
        // process use the zone. The scope guard puts the old value back however the test ends,
        // including an early return from a failed QVERIFY.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        tzset();
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", zone);
            tzset();
        });
        SuiteFixture f;
        // toLocalTime runs after tzset, so the UTC start becomes the local time in that zone, and
        // the fixture clock starts there.
        f.useClock(start.toLocalTime());
        QVERIFY(f.ready);
        policy(f, 3, 15, 0);
        addUser(f, QStringLiteral("JUAN"), QStringLiteral("Clave#2025"));
        // Sections 0 to 2 are the three wrong attempts that set the lock. The stored lock time is
        // checked between them and the remaining steps. Example: for the first row the first part
        // is "w=0,1 w=0,1 w=0,5" and the rest is "+10 r=0,9 +5 r=1,1".
        runSteps(f, QStringLiteral("JUAN"), steps.section(QLatin1Char(' '), 0, 2));
        // horaDeBloqueo holds the local clock text, so both starts at 01:20 store the same string
        // even though they are an hour apart.
        QCOMPARE(
            f.scalar(QStringLiteral("select horaDeBloqueo from usuarios where usuario = 'JUAN'")).toString(),
            stored);
        runSteps(f, QStringLiteral("JUAN"), steps.section(QLatin1Char(' '), 3));
    }

private:
    // Steps are split on single blanks and run in order against one fixture, so clock moves and
    // unlocks affect every later step. An unknown token fails the test at once.
    static void runSteps(SuiteFixture& f, const QString& user, const QString& steps)
    {
        const QString password = QStringLiteral("Clave#2025");
        // Validity and lock state are one digit each, so an expected answer such as 0,10 could not
        // be written.
        static const QRegularExpression step(QStringLiteral("^([wnrc])=(\\d),(\\d)$"));
        for (const QString& s : steps.split(QLatin1Char(' '))) {
            const auto m = step.match(s);
            if (m.hasMatch()) {
                const QChar kind = m.captured(1).front();
                // w and n send the same wrong password; c sends the right one in lower case; r
                // sends it unchanged.
                const QString typed = kind == u'w' || kind == u'n' ? QStringLiteral("clave#2024")
                                      : kind == u'c'               ? password.toLower()
                                                                   : password;
                // Only n switches the system to NM; every other attempt kind checks against US.
                const QString system = kind == u'n' ? QStringLiteral("NM") : QStringLiteral("US");
                ResultSet rs;
                QVERIFY(f.run(QStringLiteral(" exec usuariosRevisaIntentos '%1','%2','%3'")
                                  .arg(user, enc(typed), system),
                              &rs));
                // The procedure must answer exactly one row of two columns: validity first, then
                // lock state.
                QCOMPARE(rs.columns.size(), 2);
                QCOMPARE(rs.rows.size(), 1);
                // Both numbers are compared together, and the message names the step and what it
                // answered, so a failing row shows where its sequence diverged.
                QVERIFY2(rs.rows[0][0].toInt() == m.captured(2).toInt() &&
                             rs.rows[0][1].toInt() == m.captured(3).toInt(),
                         qPrintable(QStringLiteral("step %1 answered %2,%3")
                                        .arg(s)
                                        .arg(rs.rows[0][0].toInt())
                                        .arg(rs.rows[0][1].toInt())));
            } else if (s.startsWith(QLatin1Char('+'))) {
                // advanceMinutes is static, moving the clock the fixture's rows and procedures
                // read rather than anything held by this fixture.
                SuiteFixture::advanceMinutes(s.mid(1).toInt());
            } else if (s == QLatin1String("u")) {
                QVERIFY(f.run(QStringLiteral(" exec usuariosDesbloquear '%1'").arg(user)));
            } else if (s == QLatin1String("t")) {
                // The attempts are always forgotten for US, the system every attempt kind except n
                // uses.
                QVERIFY(f.run(QStringLiteral("exec usuariosEliminaTemporalUsuarios '%1','US'").arg(user)));
            } else if (s == QLatin1String("b")) {
                QVERIFY(f.run(QStringLiteral("exec userRevisaBloqueos ")));
            } else if (s.startsWith(QLatin1String("L="))) {
                ResultSet rs;
                // The list filter takes names beginning with the text, so one row is expected only
                // while no other user's name starts with this user's name.
                QVERIFY(f.run(QStringLiteral(" exec usuariosListaInicial '%1', 0").arg(user), &rs));
                QCOMPARE(rs.rows.size(), 1);
                // Column 5 of the user list holds the locked column; the step text after "L=" is
                // the expected value.
                QCOMPARE(rs.rows[0][5].toString(), s.mid(2));
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + s));
            }
        }
    }

private slots:

    // In these rows validity answers 1 for valid, 3 inside the warning days, 2 when expired and 0
    // for a wrong password. With 5 warning days, expiry in 5 days answers 3 and in 6 days answers
    // 1; with 0 warning days, even expiry today answers 1.
    void validity_data()
    {
        QTest::addColumn<int>("expiresInDays");
        QTest::addColumn<int>("diasAviso");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<int>("expected");
        QTest::newRow("valid") << 30 << 5 << true << 1;
        QTest::newRow("expires today: warned") << 0 << 5 << true << 3;
        QTest::newRow("last day of the warning") << 5 << 5 << true << 3;
        QTest::newRow("one day beyond the warning") << 6 << 5 << true << 1;
        QTest::newRow("expired yesterday") << -1 << 5 << true << 2;
        QTest::newRow("without warning days") << 0 << 0 << true << 1;
        // A wrong password answers 0 whether or not the password has also expired: the password
        // check comes before the date checks.
        QTest::newRow("wrong password") << 30 << 5 << false << 0;
        QTest::newRow("expired with a wrong password") << -1 << 5 << false << 0;
    }

    void validity()
    {
        QFETCH(int, expiresInDays);
        QFETCH(int, diasAviso);
        QFETCH(bool, rightPassword);
        QFETCH(int, expected);
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        policy(f, 3, 15, 0, diasAviso);
        addUser(f, QStringLiteral("ANA"), QStringLiteral("Clave#2025"), expiresInDays);
        const QString typed = rightPassword ? QStringLiteral("Clave#2025") : QStringLiteral("Clave#2024");
        QCOMPARE(f.scalar(QStringLiteral(" exec usuariosValidaUsuario 'ANA','%1'").arg(enc(typed))).toInt(),
                 expected);
    }

    void validityEdges()
    {
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        policy(f, 3, 15, 0);
        addUser(f, QStringLiteral("ANA"), QStringLiteral("Clave#2025"));
        // An unknown name answers 0, the same as a wrong password.
        QCOMPARE(f.scalar(QStringLiteral(" exec usuariosValidaUsuario 'NADIE','%1'").arg(enc("Clave#2025")))
                     .toInt(),
                 0);
        // A lower-case name with a trailing blank still finds ANA, so the name match ignores case
        // and trailing blanks.
        QCOMPARE(f.scalar(QStringLiteral(" exec usuariosValidaUsuario 'ana ','%1'").arg(enc("Clave#2025")))
                     .toInt(),
                 1);
        // With no expiration date at all the user is valid, never expired or warned.
        QVERIFY(f.run(QStringLiteral("UPDATE usuarios SET expiracion = NULL")));
        QCOMPARE(
            f.scalar(QStringLiteral(" exec usuariosValidaUsuario 'ANA','%1'").arg(enc("Clave#2025"))).toInt(),
            1);
    }

    void moduleEntry_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("expected");
        QTest::newRow("holds options of US") << "ANA" << 1;
        QTest::newRow("name in another case") << "ana" << 1;
        QTest::newRow("US profile without options") << "LUIS" << 0;
        QTest::newRow("options of another system only") << "PEDRO" << 0;
        QTest::newRow("no profile") << "ROSA" << 0;
        QTest::newRow("unknown user") << "NADIE" << 0;
    }

    // ANA holds a US profile with one option, LUIS a US profile with none, PEDRO an NM profile
    // with an option, and ROSA no profile. Only ANA answers 1, so entry needs at least one option
    // granted under US.
    void moduleEntry()
    {
        QFETCH(QString, user);
        QFETCH(int, expected);
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        for (const char* name : {"ANA", "LUIS", "PEDRO", "ROSA"})
            addUser(f, QString::fromLatin1(name), QStringLiteral("Clave#2025"));
        profile(f, 1, QStringLiteral("US"), {QStringLiteral("R1")});
        profile(f, 2, QStringLiteral("US"));
        profile(f, 3, QStringLiteral("NM"), {QStringLiteral("B1")});
        f.assign(1, QStringLiteral("ANA"));
        f.assign(2, QStringLiteral("LUIS"));
        f.assign(3, QStringLiteral("PEDRO"));
        ResultSet rs;
        // The statement names the procedure without exec, so the test counts on a procedure name
        // alone at the start of a batch being run.
        QVERIFY(f.run(QStringLiteral(" usuariosPermisoModuloUsuario '%1'").arg(user), &rs));
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows[0][0].toInt(), expected);
    }

    void userList()
    {
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        policy(f, 3, 15, 0);
        addUser(f, QStringLiteral("ACTIVO"), QStringLiteral("Clave#2025"), 30);
        addUser(f, QStringLiteral("AVISO"), QStringLiteral("Clave#2025"), 2);
        addUser(f, QStringLiteral("BAJA"), QStringLiteral("Clave#2025"), 30);
        addUser(f, QStringLiteral("HOY"), QStringLiteral("Clave#2025"), 0); // its last valid day
        addUser(f, QStringLiteral("BLOQ"), QStringLiteral("Clave#2025"), 30);
        addUser(f, QStringLiteral("VENCIDO"), QStringLiteral("Clave#2025"), -1);
        QVERIFY(f.run(QStringLiteral(" exec usuariosDesactivar 'BAJA'")));
        // Three wrong attempts under a policy of three lock BLOQ. The raw 'x' is never a right
        // encoded password, so it needs no enc().
        for (int i = 0; i < 3; ++i)
            QVERIFY(f.run(QStringLiteral(" exec usuariosRevisaIntentos 'BLOQ','x','US'")));

        // Kind 0 lists every user, in name order, with 7 columns.
        const ResultSet all = f.result(QStringLiteral(" exec usuariosListaInicial '', 0"));
        QCOMPARE(all.columns.size(), 7);
        QStringList seen;
        for (const QVariantList& row : all.rows)
            seen << QStringLiteral("%1 %2 %3 %4")
                        .arg(row[0].toString(), row[4].toString(), row[5].toString(), row[6].toString());
        // Column 4 reads Desactivado for BAJA and Expirado for VENCIDO although both were stored
        // with motivo Alta, so the list derives it. Column 5 is Si only for the locked BLOQ, and
        // column 6 is No for the deactivated and the expired user. HOY, expiring today, still
        // counts as valid.
        QCOMPARE(seen, QStringList({"ACTIVO Alta No Si", "AVISO Alta No Si", "BAJA Desactivado No No",
                                    "BLOQ Alta Si Si", "HOY Alta No Si", "VENCIDO Expirado No No"}));
        // Column 2 comes back as a date value, not text or a date-time: ACTIVO's expiry is today
        // plus 30 days.
        QCOMPARE(all.rows[0][2].typeId(), QMetaType::QDate);
        QCOMPARE(all.rows[0][2].toDate(), SuiteFixture::today().addDays(30));

        QStringList active;
        for (const QVariantList& row : f.result(QStringLiteral(" exec usuariosListaInicial '', 1")).rows)
            active << row[0].toString();
        // Kind 1 leaves out the deactivated and the expired user but keeps the locked one and the
        // one expiring today.
        QCOMPARE(active, QStringList({"ACTIVO", "AVISO", "BLOQ", "HOY"}));

        QStringList filtered;
        for (const QVariantList& row : f.result(QStringLiteral(" exec usuariosListaInicial 'b', 0")).rows)
            filtered << row[0].toString();
        // The filter 'b' matches BAJA and BLOQ, so it is a prefix match that ignores case.
        QCOMPARE(filtered, QStringList({"BAJA", "BLOQ"}));
    }

    // The users list goes out in batches as it is read, filtered or not, and a batch gives the rows the
    // kept list gives: names of any case that begin with the filter, stretches where none do.
    void userListStreamsInBatches()
    {
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        // All 1500 inserts run in one transaction, committed before any listing, so the list sees
        // every row.
        QVERIFY(f.run(QStringLiteral("BEGIN TRAN")));
        for (int i = 0; i < 1500; ++i) {
            // 600 names in a row without a B (a batch the filter empties), then B, b and others mixed.
            const QString prefix = i < 600 ? QStringLiteral("C") : QStringList{"B", "b", "D", "Bé"}.at(i % 4);
            QVERIFY(f.run(QStringLiteral("insert into usuarios (usuario, descripcion, activo)"
                                         " values ('%1%2', 'Usuario %2', 1)")
                              .arg(prefix)
                              .arg(i, 4, 10, QLatin1Char('0'))));
        }
        QVERIFY(f.run(QStringLiteral("COMMIT")));
        // The three filters cover no filter, a plain letter matching both cases, and an accented
        // prefix given in upper case.
        for (const QString& filter : {QString(), QStringLiteral("b"), QStringLiteral("BÉ")}) {
            const QString statement = QStringLiteral(" exec usuariosListaInicial '%1', 0").arg(filter);
            const ResultSet kept = f.result(statement);
            QList<qsizetype> batches;
            QList<QVariantList> streamed;
            // The sink's callbacks take the column names, a single row and a batch of rows; a
            // single row fails the test because the stream is expected to deliver batches only.
            const RowSink sink{[](const QStringList&) {},
                               [](const QVariantList&) { QFAIL("a row alone where batches were asked for"); },
                               [&](const RowStore& batch) {
                                   batches << batch.size();
                                   for (const QVariantList& row : batch)
                                       streamed << row;
                               }};
            DbError error;
            QVERIFY2(f.engine().stream(statement, sink, &error), qPrintable(error.message));
            // Joined in order, the batches must equal the rows of the whole result read at once.
            QCOMPARE(streamed, kept.rows.toList());
            QVERIFY2(batches.size() > 1, qPrintable(filter));
            for (qsizetype n : batches)
                QVERIFY(n > 0 && n < kept.rows.size());
            // 1500 rows unfiltered; 675 for "b", the B, b and Bé names; 225 for "BÉ", only the Bé
            // names, so É matches é when case is ignored.
            const qsizetype want = filter.isEmpty() ? 1500 : filter == QLatin1String("b") ? 675 : 225;
            QCOMPARE(kept.rows.size(), want);
            for (const QVariantList& row : kept.rows)
                QVERIFY(row[0].toString().startsWith(filter, Qt::CaseInsensitive));
        }
    }

    void activation()
    {
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        // The policy's validity here is 45 days, so a password renewed on activation is easy to
        // tell from one that kept its 30-day date.
        policy(f, 3, 15, 0, 5, 45);
        addUser(f, QStringLiteral("VIGENTE"), QStringLiteral("Clave#2025"), 30);
        addUser(f, QStringLiteral("VENCIDO"), QStringLiteral("Clave#2025"), -10);
        QVERIFY(f.run(QStringLiteral(" exec usuariosDesactivar 'VIGENTE'")));
        QCOMPARE(f.scalar(QStringLiteral("SELECT activo FROM usuarios WHERE usuario = 'VIGENTE'")).toInt(),
                 0);

        QVERIFY(f.run(QStringLiteral(" exec usuariosActivar 'VIGENTE'")));
        // The lower-case name still activates VENCIDO.
        QVERIFY(f.run(QStringLiteral(" exec usuariosActivar 'vencido'")));
        const ResultSet rs = f.result(
            QStringLiteral("SELECT usuario, expiracion, activo, motivoCambio, fechaCambio FROM usuarios"
                           " ORDER BY usuario"));
        // Ordered by name, VENCIDO comes before VIGENTE, so the first row is the expired one that
        // gets today plus 45 days.
        QCOMPARE(rs.rows.size(), 2);
        // An expired password gets the policy's validity from today; a valid one keeps its date.
        QCOMPARE(rs.rows[0][1].toDate(), SuiteFixture::today().addDays(45));
        QCOMPARE(rs.rows[1][1].toDate(), SuiteFixture::today().addDays(30));
        for (const QVariantList& row : rs.rows) {
            QCOMPARE(row[2].toInt(), 1);
            QCOMPARE(row[3].toString(), QStringLiteral("Activado"));
            QCOMPARE(row[4].toDate(), SuiteFixture::today());
        }
        // After activation the formerly expired password is plainly valid: 45 days is beyond the 5
        // warning days.
        QCOMPARE(f.scalar(QStringLiteral(" exec usuariosValidaUsuario 'VENCIDO','%1'").arg(enc("Clave#2025")))
                     .toInt(),
                 1);
    }

    void userDeletion()
    {
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        policy(f, 3, 15, 0);
        addUser(f, QStringLiteral("JUAN"), QStringLiteral("Clave#2025"));
        addUser(f, QStringLiteral("ANA"), QStringLiteral("Clave#2025"));
        // JUAN and ANA share profile 1, so deleting JUAN must remove only his assignment.
        profile(f, 1, QStringLiteral("NM"), {QStringLiteral("B1")});
        f.assign(1, QStringLiteral("JUAN"));
        f.assign(1, QStringLiteral("ANA"));
        QVERIFY(f.run(QStringLiteral(" Insert into hpwd values(  'JUAN', getdate(), 'x')")));
        // A wrong attempt leaves a row for JUAN among the attempt rows, one of the tables the
        // deletion must clear.
        QVERIFY(f.run(QStringLiteral(" exec usuariosRevisaIntentos 'JUAN','x','US'")));
        QVERIFY(f.run(
            QStringLiteral("Insert into bitacora values (        1,  GETDATE()  , '10:00:00', 'B', 0, 'B2', "
                           "'JUAN', '', 'ADMINISTRADOR', '' ,  '', 'US')")));

        // Called with the name in lower case and without exec.
        QVERIFY(f.run(QStringLiteral("usuariosEliminaUsuario 'juan'")));
        // None of JUAN's rows may remain in the users, password history, profile assignment or
        // attempt tables.
        for (const char* table : {"usuarios", "hpwd", "perfil_usuarios", "usuariosTemporal"})
            QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE usuario = 'JUAN'")
                                  .arg(QString::fromLatin1(table)))
                         .toInt(),
                     0);
        // ANA's assignment remains, and the audit row naming JUAN is kept.
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM perfil_usuarios")).toInt(), 1);
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM bitacora")).toInt(), 1);
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("nativeCode");
        // Each row pairs a statement with the native error number its run must report.
        // Argument-count and argument-type errors come with the lower numbers; the procedures' own
        // refusals come with numbers from 50001 up.
        QTest::newRow("missing argument") << " exec usuariosDesactivar" << 201;
        QTest::newRow("empty profile") << "exec InsertarEmpleadoTodos " << 201;
        QTest::newRow("too many arguments") << " exec usuariosDesactivar 'JUAN', 'X'" << 8144;
        QTest::newRow("a text for a number") << "exec eliminarPerfil 'uno'" << 8114;
        QTest::newRow("unknown user deactivated") << " exec usuariosDesactivar 'NADIE'" << 50001;
        QTest::newRow("unknown user unlocked") << " exec usuariosDesbloquear 'NADIE'" << 50001;
        QTest::newRow("unknown user deleted") << "usuariosEliminaUsuario 'NADIE'" << 50001;
        // The name in lower case with a trailing blank is still recognised as the administrator.
        QTest::newRow("the administrator deleted") << "usuariosEliminaUsuario 'administrador '" << 50006;
        QTest::newRow("the administrator deactivated") << " exec usuariosDesactivar 'ADMINISTRADOR'" << 50005;
        QTest::newRow("unknown profile deleted") << "exec eliminarPerfil 99" << 50002;
        // Profile 1 is held by JUAN in the setup of badInput.
        QTest::newRow("profile held by a user") << "exec eliminarPerfil 1" << 50008;
        // Profile 1 is of system US; profile 2, of TP, is the one the unknown-employee row uses,
        // so the system check is what refuses here.
        QTest::newRow("employee to a profile of another system")
            << "exec AsignarPerfilEmpleado 1, 1, 1001" << 50010;
        QTest::newRow("unknown employee") << "exec AsignarPerfilEmpleado 2, 1, 9999" << 50011;
        QTest::newRow("every employee to an unknown profile") << "exec InsertarEmpleadoTodos 99" << 50002;
        // The from date names a day its month does not have.
        QTest::newRow("impossible date") << " exec reporteBitacoraPorFecha 0,'20250231','20250301'" << 50003;
        QTest::newRow("date in another form")
            << " exec reporteBitacoraPorUsuario 'TODOS','TODOS','TODOS','2025-03-01','20250301'" << 50003;
        // The employee status '3' is outside the 0, 1 and 2 that the employees test uses.
        QTest::newRow("unknown employee status") << " exec usuariosCargaEmpleados '3',0" << 50009;
        QTest::newRow("unknown list kind") << " exec usuariosListaInicial '', 2" << 50004;
        QTest::newRow("company list with a word") << " exec usuariosEmpresasPorPerfil 1,'1,dos'" << 50007;
    }

    void badInput()
    {
        QFETCH(QString, statement);
        QFETCH(int, nativeCode);
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        policy(f, 3, 15, 0);
        addUser(f, QStringLiteral("JUAN"), QStringLiteral("Clave#2025"));
        addUser(f, QStringLiteral("ADMINISTRADOR"), QStringLiteral("Clave#2025"));
        profile(f, 1, QStringLiteral("US"), {QStringLiteral("B1"), QStringLiteral("B2")});
        profile(f, 2, QStringLiteral("TP"), {QStringLiteral("A1")});
        f.assign(1, QStringLiteral("JUAN"));
        QVERIFY(f.run(QStringLiteral(
            "INSERT INTO empleados (empresa, codigo, nombre, estatus) VALUES (1, 1001, 'X', 'A')")));
        // The digest taken before the failing call must match the one after, so a refused call
        // changes no row of any listed table, the audit log included.
        const QString before = digest(f);

        ResultSet rs;
        DbError error;
        QVERIFY(!f.run(statement, &rs, &error));
        QCOMPARE(error.nativeCode, nativeCode);
        QVERIFY(!error.message.isEmpty());
        QCOMPARE(digest(f), before);
    }

    void auditReports_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("expected"); // usuario/descripcion of the rows, in order
        const QString byUser = QStringLiteral(" exec reporteBitacoraPorUsuario '%1','%2','%3','%4','%5'");
        const QString byDate = QStringLiteral(" exec reporteBitacoraPorFecha %1,'%2','%3'");
        QTest::newRow("TODOS does not filter")
            << byUser.arg("TODOS", "TODOS", "TODOS", "20250301", "20250310")
            << QStringList{"ANA/B1", "ANA/A1", "LUIS/C1"};
        // A range from the day before the first to the day after the last takes in the row at the
        // last second of its day and the row at the first second of the next. Rows come back in
        // date order.
        QTest::newRow("both ends of the range are whole days")
            << byUser.arg("TODOS", "TODOS", "TODOS", "20250228", "20250311")
            << QStringList{"ANA/B2", "ANA/B1", "ANA/A1", "LUIS/C1", "LUIS/B1"};
        // A one-day range keeps the row at 23:59:59 of that day and drops the one at midnight of
        // the next.
        QTest::newRow("one day") << byUser.arg("TODOS", "TODOS", "TODOS", "20250310", "20250310")
                                 << QStringList{"LUIS/C1"};
        QTest::newRow("by user in any case")
            << byUser.arg("ana", "TODOS", "TODOS", "20250301", "20250310") << QStringList{"ANA/B1", "ANA/A1"};
        QTest::newRow("by system") << byUser.arg("TODOS", "NM", "TODOS", "20250301", "20250311")
                                   << QStringList{"LUIS/C1", "LUIS/B1"};
        // The function filter matches the function letter, B here, across both systems.
        QTest::newRow("by function") << byUser.arg("TODOS", "TODOS", "B", "20250301", "20250311")
                                     << QStringList{"ANA/B1", "LUIS/B1"};
        // A from date after the to date is not an error; it simply yields no rows.
        QTest::newRow("from after to")
            << byUser.arg("TODOS", "TODOS", "TODOS", "20250310", "20250301") << QStringList{};
        // The company is passed with leading blanks and still reads as a number.
        QTest::newRow("company 0 does not filter")
            << byDate.arg("     0", "20250301", "20250310") << QStringList{"ANA/B1", "ANA/A1", "LUIS/C1"};
        QTest::newRow("by company") << byDate.arg("     2", "20250301", "20250311")
                                    << QStringList{"LUIS/C1", "LUIS/B1"};
    }

    void auditReports()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, expected);
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        QVERIFY(f.run(
            QStringLiteral("INSERT INTO sistema VALUES ('US', 'CONTROL DE USUARIOS'), ('NM', 'NOMINA')")));
        QVERIFY(f.run(QStringLiteral(
            "INSERT INTO funciones VALUES ('US', 'B', 'Usuarios'), ('NM', 'B', 'Movimientos')")));
        // Fields in order: company, date, time, function letter, 0, option, 'PEDRO', '', user, '',
        // '', system. The %6 and %7 places carry the user and the system of each row.
        const QString row =
            QStringLiteral("INSERT INTO bitacora VALUES (%1, '%2', '%3', '%4', 0, '%5', 'PEDRO', '', '%6',"
                           " '', '', '%7')");
        QVERIFY(f.run(row.arg("1", "20250301 00:00:00", "00:00:00", "B", "B1", "ANA", "US")));
        QVERIFY(f.run(row.arg("1", "20250305 12:00:00", "12:00:00", "A", "A1", "ANA", "US")));
        QVERIFY(f.run(row.arg("2", "20250310 23:59:59", "23:59:59", "C", "C1", "LUIS", "NM")));
        QVERIFY(f.run(row.arg("2", "20250311 00:00:00", "00:00:00", "B", "B1", "LUIS", "NM")));
        // The only row dated before the first of the month, at its last second, belongs to company
        // 3.
        QVERIFY(f.run(row.arg("3", "20250228 23:59:59", "23:59:59", "B", "B2", "ANA", "US")));

        ResultSet rs;
        QVERIFY(f.run(statement, &rs));
        QCOMPARE(rs.columns.size(), 11);
        QStringList seen;
        for (const QVariantList& r : rs.rows)
            seen << r[8].toString() + QLatin1Char('/') + r[4].toString();
        QCOMPARE(seen, expected);
    }

    void auditReportColumns()
    {
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        QVERIFY(f.run(QStringLiteral("INSERT INTO sistema VALUES ('US', 'CONTROL DE USUARIOS')")));
        QVERIFY(f.run(QStringLiteral("INSERT INTO funciones VALUES ('US', 'B', 'Usuarios')")));
        QVERIFY(f.run(
            QStringLiteral("Insert into bitacora values (        4,  GETDATE()  , '10:00:00', 'B', 0, 'B3', "
                           "'JUAN', '', 'ADMINISTRADOR', '' ,  '', 'US')")));
        const ResultSet rs =
            f.result(QStringLiteral(" exec reporteBitacoraPorUsuario 'ADMINISTRADOR','US','B','%1','%1'")
                         .arg(Values::dateYmd(SuiteFixture::today())));
        QCOMPARE(rs.rows.size(), 1);
        const QVariantList& r = rs.rows[0];
        // The date column comes back as a date value without its time; the time is in its own text
        // column.
        QCOMPARE(r[0].typeId(), QMetaType::QDate);
        QCOMPARE(r[0].toDate(), SuiteFixture::today());
        QCOMPARE(r[1].toString(), QStringLiteral("10:00:00"));
        QCOMPARE(r[2].toString(), QStringLiteral("B"));
        // Columns 3 and 9 come from the function and system name tables, joined on the row's
        // system and function letter.
        QCOMPARE(r[3].toString(), QStringLiteral("Usuarios"));
        QCOMPARE(r[4].toString(), QStringLiteral("B3"));
        QCOMPARE(r[5].toString(), QStringLiteral("JUAN"));
        QCOMPARE(r[7].toLongLong(), 0LL);
        QCOMPARE(r[8].toString(), QStringLiteral("ADMINISTRADOR"));
        QCOMPARE(r[9].toString(), QStringLiteral("CONTROL DE USUARIOS"));
        // Column 10 is the company number the row was written with.
        QCOMPARE(r[10].toLongLong(), 4LL);
    }

    void employees_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("company");
        QTest::addColumn<QStringList>("expected");
        // Status 0 lists all, 1 the employees with estatus A, 2 those with estatus B; company 0
        // means every company. Rows come back by company, then code.
        QTest::newRow("all") << "0" << 0 << QStringList{"1/1001", "1/1002", "2/2001", "3/3001"};
        QTest::newRow("active") << "1" << 0 << QStringList{"1/1001", "2/2001", "3/3001"};
        QTest::newRow("left") << "2" << 0 << QStringList{"1/1002"};
        QTest::newRow("active of one company") << "1" << 1 << QStringList{"1/1001"};
        // Blanks around the status are accepted.
        QTest::newRow("status with blanks") << " 0 " << 2 << QStringList{"2/2001"};
        QTest::newRow("unknown company") << "0" << 9 << QStringList{};
    }

    void employees()
    {
        QFETCH(QString, status);
        QFETCH(int, company);
        QFETCH(QStringList, expected);
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        // Each company has a center ADM; company 3's center carries 'N' in its last field, yet
        // 3001 below still shows the center name.
        QVERIFY(f.run(QStringLiteral(
            "INSERT INTO centros VALUES (1, 'ADM', 'Administración', 'S'), (2, 'ADM', 'Administración', 'S'),"
            " (3, 'ADM', 'Administración', 'N')")));
        QVERIFY(f.run(QStringLiteral("INSERT INTO clases VALUES ('CON', 'Confianza')")));
        const QString row =
            QStringLiteral("INSERT INTO empleados (empresa, codigo, nombre, puesto, centro, clase, estatus,"
                           " email) VALUES (%1, %2, 'NOMBRE', 'Puesto', 'ADM', 'CON', '%3', 'e@x.mx')");
        QVERIFY(f.run(row.arg(1).arg(1001).arg("A")));
        QVERIFY(f.run(row.arg(1).arg(1002).arg("B")));
        QVERIFY(f.run(row.arg(2).arg(2001).arg("A")));
        QVERIFY(f.run(row.arg(3).arg(3001).arg("A")));

        ResultSet rs;
        // The status goes in quoted and the company as a bare number.
        QVERIFY(f.run(QStringLiteral(" exec usuariosCargaEmpleados '%1',%2").arg(status).arg(company), &rs));
        QCOMPARE(rs.columns.size(), 10);
        QStringList seen;
        for (const QVariantList& r : rs.rows)
            seen << QStringLiteral("%1/%2").arg(r[0].toLongLong()).arg(r[1].toLongLong());
        QCOMPARE(seen, expected);
        for (const QVariantList& r : rs.rows) {
            // Column 8 reads Baja for the one employee with estatus B and Activo for the rest;
            // columns 5 and 7 are the center and class names looked up from codes.
            QCOMPARE(r[8].toString(),
                     r[1].toInt() == 1002 ? QStringLiteral("Baja") : QStringLiteral("Activo"));
            QCOMPARE(r[5].toString(), QStringLiteral("Administración"));
            QCOMPARE(r[7].toString(), QStringLiteral("Confianza"));
        }
    }

    void portalAssignments()
    {
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        profile(f, 2, QStringLiteral("TP"));
        profile(f, 3, QStringLiteral("TP"));
        for (int code : {1001, 1002, 1003})
            QVERIFY(
                f.run(QStringLiteral(
                          "INSERT INTO empleados (empresa, codigo, nombre, estatus) VALUES (1, %1, 'X', 'A')")
                          .arg(code)));
        // Counts the rows the assigned-employees list gives for a profile, with the profile number
        // passed in the form Values::picture8 gives.
        const auto assigned = [&](int profile) {
            return int(f.result(QStringLiteral(" exec usuariosEmpleadosAsignadosAPerfil %1,0")
                                    .arg(Values::picture8(profile)))
                           .rows.size());
        };
        QVERIFY(f.run(QStringLiteral("exec AsignarPerfilEmpleado        2,       1,    1001")));
        // Assigning the same employee twice leaves one assignment, not two.
        QVERIFY(f.run(QStringLiteral("exec AsignarPerfilEmpleado        2,       1,    1001")));
        QCOMPARE(assigned(2), 1);
        QVERIFY(f.run(QStringLiteral("exec AsignarPerfilEmpleado        3,       1,    1002")));
        // Assigning every employee to profile 2 adds 1002 as well, though it already holds profile
        // 3; the count becomes 3.
        QVERIFY(f.run(QStringLiteral("exec InsertarEmpleadoTodos        2")));
        QCOMPARE(assigned(2), 3);
        QVERIFY(f.run(QStringLiteral("exec EliminaPerfilEmpleado        2,       1,    1003")));
        QCOMPARE(assigned(2), 2);
        QVERIFY(f.run(QStringLiteral("exec EliminaTodoPerfilEmpleado        2")));
        QCOMPARE(assigned(2), 0);
        // Removing everything from profile 2 leaves profile 3's own assignment untouched.
        QCOMPARE(assigned(3), 1);
    }

    void profileDeletion()
    {
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        profile(f, 3, QStringLiteral("NM"), {QStringLiteral("A1"), QStringLiteral("B1")});
        profile(f, 4, QStringLiteral("NM"), {QStringLiteral("A1")});
        // Both profiles get a center and a report row, so the deletion must be shown to choose
        // rows by profile number.
        for (int id : {3, 4}) {
            QVERIFY(f.run(QStringLiteral(" insert into perfil_centro Values ( 'ADM',%1,        1)")
                              .arg(Values::picture9(id))));
            QVERIFY(f.run(QStringLiteral(" insert into perfil_reporte Values ( 'LISTA DE RAYA',%1,        1)")
                              .arg(Values::picture9(id))));
        }
        QVERIFY(f.run(QStringLiteral("exec eliminarPerfil        3")));
        // Profile 3 is gone from all four tables, and each still has profile 4's rows.
        for (const char* table : {"perfiles", "perfil_funcion", "perfil_centro", "perfil_reporte"}) {
            QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE idPerfil = 3")
                                  .arg(QString::fromLatin1(table)))
                         .toInt(),
                     0);
            QVERIFY(f.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE idPerfil = 4")
                                 .arg(QString::fromLatin1(table)))
                        .toInt() > 0);
        }
    }

    void companiesOfUsers()
    {
        SuiteFixture f;
        f.useClock();
        QVERIFY(f.ready);
        QVERIFY(f.run(QStringLiteral(
            "INSERT INTO empresas (empresa, nombre_empresa) VALUES (1, 'Uno'), (2, 'Dos'), (3, 'Tres')")));
        addUser(f, QStringLiteral("JUAN"), QStringLiteral("Clave#2025"));
        addUser(f, QStringLiteral("ANA"), QStringLiteral("Clave#2025"));
        // 9 has no row in empresas, so it never appears in the lists below.
        profile(f, 1, QStringLiteral("NM"), {}, QStringLiteral("{3,1,9}")); // 9 is no company any more
        profile(f, 2, QStringLiteral("RH"), {}, QStringLiteral("{}"));
        f.assign(1, QStringLiteral("JUAN"));
        f.assign(2, QStringLiteral("ANA"));

        const auto companies = [&](const QString& statement) {
            QStringList seen;
            const ResultSet rs = f.result(statement);
            // Columns 0, 5 and 6 give the user, the company number and the company name.
            for (const QVariantList& r : rs.rows)
                seen << QStringLiteral("%1:%2 %3")
                            .arg(r[0].toString())
                            .arg(r[5].toLongLong())
                            .arg(r[6].toString());
            return seen;
        };
        // Companies come back in ascending number, 1 before 3, although the profile stores them as
        // 3,1,9.
        const QStringList juan{"JUAN:1 Uno", "JUAN:3 Tres"};
        // An empty user lists everyone's companies; ANA's profile grants none, so only JUAN's rows
        // appear.
        QCOMPARE(companies(QStringLiteral(" exec usuariosEmpresasPorUsuarioReporte @usuario=''")), juan);
        QCOMPARE(companies(QStringLiteral(" exec usuariosEmpresasPorUsuarioReporte @usuario='juan'")), juan);
        QCOMPARE(companies(QStringLiteral(" exec usuariosEmpresasPorUsuarioReporte @usuario='ANA'")),
                 QStringList{});

        // The list is passed as text with a blank after the comma, and the result holds 2 and 3 in
        // ascending order though profile 1 grants only 1 and 3: the companies listed come from the
        // text given, not from the profile.
        const ResultSet printed = f.result(QStringLiteral(" exec usuariosEmpresasPorPerfil        1,'3, 2'"));
        QCOMPARE(printed.columns.size(), 7);
        QStringList numbers;
        for (const QVariantList& r : printed.rows)
            numbers << r[3].toString();
        QCOMPARE(numbers, QStringList({"2", "3"}));
    }
};

// A Q_OBJECT class in a .cpp needs its own moc output, which the include after this macro brings
// in; the macro supplies a main that needs no GUI.
QTEST_GUILESS_MAIN(TestProcedures)
#include "tst_procedures.moc"
