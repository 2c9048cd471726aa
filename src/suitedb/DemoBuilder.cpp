/*
 * Fills a newly created suite database with demo data. build runs the steps in a fixed order
 * inside one transaction, with indexes and triggers suspended: the catalogue, companies,
 * employees, policy, profiles, users, portal scopes, audit log and workstation log-ins. Later
 * steps read what earlier ones left in the members. m_centres comes from companies, m_employees
 * from employees for portal, and m_holders and m_people from users for audit and logins. Random
 * choices come from m_random, seeded with a constant. The first error raised by any step is kept
 * in m_error.
 */
#include "DemoBuilder.h"

#include "BulkInserter.h"
#include "SuiteRules.h"
#include "core/PasswordCodec.h"

namespace suitedb {

namespace {

constexpr int defaultEmployees = 320;
constexpr int defaultAudit = 1500;
constexpr int defaultDays = 120; // of audit rows and workstation log-ins

// Letters and digits of the text without accents: for logins and e-mail addresses.
QString ascii(const QString& text)
{
    QString out;
    // Decomposition splits an accented letter into its base letter and a combining mark, and the
    // mark is dropped as non-ASCII: "José Núñez" gives "JoseNunez". Spaces and punctuation go as
    // well.
    for (QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.unicode() < 128 && c.isLetterOrNumber())
            out += c;
    return out;
}

// "Admin#2025" -> "Admin#2024": the passwords a user had before.
QString earlierPassword(const QString& password, int stepsBack)
{
    int end = int(password.size());
    int start = end;
    while (start > 0 && password[start - 1].isDigit())
        --start;
    // With no trailing digits the step is appended: "Clave" two steps back gives "Clave2".
    if (start == end)
        return password + QString::number(stepsBack);
    const qlonglong n = password.mid(start).toLongLong();
    // The trailing number keeps its width and never drops below zero: "Pw007" two back gives
    // "Pw005", "Pw01" three back gives "Pw00".
    return password.left(start) + QString::number(qMax(0LL, n - stepsBack)).rightJustified(end - start, u'0');
}

struct AuditCode
{
    const char* funcion;
    const char* opcion;
    // When set, the audit row's second description names a random user as the target of the
    // action.
    bool targetsUser;
};

// What the users module writes to the audit log.
const AuditCode moduleCodes[] = {
    {"A", "A1", false},
    {"A", "A2", false},
    {"A", "A2", false},
    {"A", "A3", false},
    {"A", "A5", false},
    {"A", "A6", false},
    {"A", "A7", false},
    {"B", "B1", true},
    {"B", "B2", true},
    {"B", "B2", true},
    {"B", "B3", true},
    {"B", "B4", true},
    {"B", "B4", true},
    {"C", "C1", false},
    {"R", "Reporte expiracion", false},
    {"R", "Reporte funciones/opciones", false},
    {"R", "Reporte Permisos Usuario", false},
    {"R", "Reporte registro equipos", false},
    {"R", "Reporte historico de contraseñas", false},
};

} // namespace

DemoSizes DemoBuilder::effectiveSizes(const DemoSizes& requested)
{
    DemoSizes s;
    // The fixed demo users are always created, so the user count never goes below their number.
    // Employee and audit sizes of 0 fall back to the defaults.
    s.users = qMax(requested.users, int(demo::users().size()));
    s.employees = requested.employees > 0 ? requested.employees : defaultEmployees;
    s.audit = requested.audit > 0 ? requested.audit : defaultAudit;
    return s;
}

DemoBuilder::DemoBuilder(sqlite3* db, const QDateTime& now, const DemoSizes& sizes)
    : m_db(db), m_now(now), m_today(now.date()), m_sizes(effectiveSizes(sizes)), m_random(20250314)
{
}

bool DemoBuilder::fail(const QString& message)
{
    // Only the first message is kept, so the error reported is the one that stopped the build.
    if (m_error.isEmpty())
        m_error = message;
    return false;
}

QString DemoBuilder::dateTime(const QDate& day, int secondsOfDay) const
{
    // Nothing happened later than now.
    if (day >= m_today)
        secondsOfDay = qMin(secondsOfDay, m_now.time().msecsSinceStartOfDay() / 1000);
    // Seconds split into hours, minutes and seconds: 9*3600+125 gives "…09:02:05.000". audit()
    // later takes the time part from fixed positions of this text.
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.000", day.year(), day.month(), day.day(),
                             secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60);
}

bool DemoBuilder::build(QString* error)
{
    QString rawError;
    // The file is new and only ours until the demo is made (a failure discards the whole folder): no
    // journal is needed meanwhile; the database's own settings come back afterwards.
    const QString journal = queryText(m_db, QStringLiteral("PRAGMA journal_mode"));
    const QString synchronous = queryText(m_db, QStringLiteral("PRAGMA synchronous"));
    // Every value is written in its stored form, so the date triggers have nothing to do meanwhile.
    SuspendedSchemaObjects suspended(m_db);
    // The && chain runs in order and stops at the first false. Suspending comes after BEGIN and
    // restoring before COMMIT, so the drops, the rows and the rebuilt indexes are committed
    // together.
    const bool ok =
        execRaw(m_db, QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN"), &rawError) &&
        suspended.suspend(&rawError) && catalogue() && companies() && employees() && policy() && profiles() &&
        users() && portal() && audit() && logins() && suspended.restore(&rawError) &&
        execRaw(m_db, QStringLiteral("COMMIT"), &rawError);
    if (!ok) {
        execRaw(m_db, QStringLiteral("ROLLBACK"), nullptr);
        if (error)
            *error = m_error.isEmpty() ? rawError : m_error;
        return false;
    }
    // Empty readings fall back to DELETE and FULL. synchronous reads back as a number, which the
    // setter accepts too. ANALYZE then gathers planner statistics over the loaded tables. A
    // failure here is ignored, since the data is already committed.
    execRaw(m_db,
            QStringLiteral("PRAGMA journal_mode=%1; PRAGMA synchronous=%2; ANALYZE")
                .arg(journal.isEmpty() ? QStringLiteral("DELETE") : journal,
                     synchronous.isEmpty() ? QStringLiteral("FULL") : synchronous),
            nullptr);
    return true;
}

bool DemoBuilder::catalogue()
{
    BulkInserter sistema(m_db, QStringLiteral("INSERT INTO sistema (sistema, nombre) VALUES (?, ?)"));
    BulkInserter funciones(
        m_db, QStringLiteral("INSERT INTO funciones (sistema, funcion, descripcion) VALUES (?, ?, ?)"));
    BulkInserter opciones(
        m_db,
        QStringLiteral("INSERT INTO opciones (sistema, funcion, opcion, Descripcion) VALUES (?, ?, ?, ?)"));
    for (const demo::System& s : demo::systems()) {
        sistema.insert({s.sistema, s.nombre});
        for (const demo::Function& f : s.funciones) {
            funciones.insert({s.sistema, f.funcion, f.descripcion});
            for (const demo::Option& o : f.opciones)
                opciones.insert({s.sistema, f.funcion, o.opcion, o.descripcion});
        }
    }
    BulkInserter clases(m_db, QStringLiteral("INSERT INTO clases (clase, nombre) VALUES (?, ?)"));
    for (const QString& c : demo::classes())
        clases.insert({c.section(u'|', 0, 0), c.section(u'|', 1)});
    // Errors are checked once at the end, because each inserter ignores every row after its own
    // first failure.
    for (const BulkInserter* i : {&sistema, &funciones, &opciones, &clases})
        if (!i->ok())
            return fail(i->error());
    return true;
}

QList<int> DemoBuilder::employeeShares() const
{
    QList<int> shares;
    int assigned = 0;
    for (const demo::Company& c : demo::companies()) {
        // Each company gets its peso percent of the employees, rounded down; the 64-bit product
        // avoids overflow on large sizes.
        shares << int(qlonglong(m_sizes.employees) * c.peso / 100);
        assigned += shares.last();
    }
    // Rounding leftovers go to the first company, so the shares add up exactly. With 333 employees
    // and pesos 40/35/25, the floors are 133, 116 and 83 (332), and the first becomes 134.
    shares[0] += m_sizes.employees - assigned;
    return shares;
}

QList<demo::CostCentre> DemoBuilder::centresOf(int company) const
{
    // A company with no entry in m_centres gives an empty list.
    return m_centres.value(company);
}

void DemoBuilder::makeCentres()
{
    // The catalogue's few centres, and for a demo larger than the default about one more per dozen
    // employees, named after the catalogue's (one in six not in use), so the profile editor's large
    // cases can be tried.
    const auto& list = demo::companies();
    const QList<int> shares = employeeShares();
    for (int ci = 0; ci < list.size(); ++ci) {
        QList<demo::CostCentre> centres = list[ci].centros;
        // Only demos bigger than the default grow. A share of 600 wants 50 centres, so with 4 from
        // the catalogue, 46 extras are added.
        const int wanted = m_sizes.employees > defaultEmployees ? shares[ci] / 12 : 0;
        const qsizetype base = centres.size();
        for (int n = 1; centres.size() < wanted; ++n) {
            // Extras copy the catalogue's centres in turn and take a zero-padded suffix: the first
            // copy of ADM becomes ADM-00001, named "… 1". Every sixth extra (n = 6, 12, …) is
            // marked not in use.
            demo::CostCentre extra = list[ci].centros[(n - 1) % base];
            extra.centro += QStringLiteral("-%1").arg(n, 5, 10, QLatin1Char('0'));
            extra.nombre += QStringLiteral(" %1").arg(n);
            extra.enUso = n % 6 != 0;
            centres.append(extra);
        }
        m_centres.insert(list[ci].empresa, centres);
    }
}

bool DemoBuilder::companies()
{
    // Must run first, since every centresOf call below and in later steps reads m_centres.
    makeCentres();
    BulkInserter empresas(m_db,
                          QStringLiteral("INSERT INTO empresas (empresa, nombre_empresa, registro_patronal,"
                                         " referencia, rfc) VALUES (?, ?, ?, ?, ?)"));
    BulkInserter lugar(m_db, QStringLiteral("INSERT INTO capa_lugar (lugar, nombre) VALUES (?, ?)"));
    BulkInserter nominas(m_db,
                         QStringLiteral("INSERT INTO nominas (empresa, tiponom, nomina) VALUES (?, ?, ?)"));
    BulkInserter centros(
        m_db,
        QStringLiteral("INSERT INTO centros (empresa, centro, nombre, enUsoNomina) VALUES (?, ?, ?, ?)"));
    BulkInserter reportes(
        m_db, QStringLiteral("INSERT INTO reportes (empresa, reporte, descripcion) VALUES (?, ?, ?)"));
    const auto types = demo::payrollTypes();
    for (const demo::Company& c : demo::companies()) {
        empresas.insert({c.empresa, c.nombre, c.registroPatronal, c.referencia, c.rfc});
        lugar.insert({c.empresa, c.referencia});
        // Payroll type 0 goes to every company; other types only to companies whose tiposNomina
        // lists them.
        for (const auto& [tipo, nombre] : types)
            if (tipo == 0 || c.tiposNomina.contains(tipo))
                nominas.insert({c.empresa, tipo, nombre});
        for (const demo::CostCentre& cc : centresOf(c.empresa))
            centros.insert(
                {c.empresa, cc.centro, cc.nombre, cc.enUso ? QStringLiteral("S") : QStringLiteral("N")});
        for (const QString& r : demo::reports())
            reportes.insert({c.empresa, r.section(u'|', 0, 0), r.section(u'|', 1)});
    }
    for (const BulkInserter* i : {&empresas, &lugar, &nominas, &centros, &reportes})
        if (!i->ok())
            return fail(i->error());
    return true;
}

bool DemoBuilder::employees()
{
    BulkInserter ins(m_db,
                     QStringLiteral("INSERT INTO empleados (empresa, codigo, nombre, puesto, centro, clase,"
                                    " estatus, email, tiponom, fechaIngreso, fechaBaja)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const auto& list = demo::companies();
    const QList<int> shares = employeeShares();

    const QStringList male = demo::maleNames();
    const QStringList female = demo::femaleNames();
    const QStringList surnames = demo::surnames();
    QStringList classCodes;
    for (const QString& c : demo::classes())
        classCodes << c.section(u'|', 0, 0);

    m_employees.reserve(m_sizes.employees);
    for (int ci = 0; ci < list.size(); ++ci) {
        const demo::Company& company = list[ci];
        const QList<demo::CostCentre> centres = centresOf(company.empresa);
        // Centres in use hold most of the people.
        QList<int> centreDraw;
        // A centre in use appears four times in the draw list and an unused one once: with three
        // in use and one unused, each centre in use is picked 4 times in 13.
        for (int k = 0; k < centres.size(); ++k)
            for (int w = 0; w < (centres[k].enUso ? 4 : 1); ++w)
                centreDraw << k;
        for (int n = 0; n < shares[ci]; ++n) {
            // Codes restart at 1001 for each company, so an employee is identified by company and
            // code together.
            const int codigo = 1001 + n;
            const demo::CostCentre& centre = centres[m_random.pick(centreDraw)];
            const QString first = m_random.chance(55) ? m_random.pick(male) : m_random.pick(female);
            const QString s1 = m_random.pick(surnames);
            const QString s2 = m_random.pick(surnames);
            // Eight times in ten the employee takes the class of the centre; otherwise any class
            // in the catalogue.
            const QString clase = m_random.chance(80) ? centre.clase : m_random.pick(classCodes);
            const bool active = m_random.chance(88);
            const QDate hired = m_today.addDays(-m_random.between(20, 3650));
            QVariant left;
            // Only inactive employees get a leaving date, between 10 days after hiring and today.
            // Active ones keep a null QVariant, which binds as NULL.
            if (!active)
                left = rules::dateText(
                    hired.addDays(m_random.between(10, int(qMax<qint64>(11, hired.daysTo(m_today))))));
            // The first initial, the first surname and the code at the company's domain, in lower
            // case: José Núñez with code 1001 gives jnunez1001@ followed by the domain.
            const QString email =
                QStringLiteral("%1%2%3@%4")
                    .arg(ascii(first).left(1), ascii(s1), QString::number(codigo), company.dominio)
                    .toLower();
            ins.insert({company.empresa, codigo, QStringLiteral("%1 %2 %3").arg(s1, s2, first).toUpper(),
                        m_random.pick(centre.puestos), centre.centro, clase,
                        active ? QStringLiteral("A") : QStringLiteral("B"), email,
                        m_random.pick(company.tiposNomina), rules::dateText(hired), left});
            // Kept for portal(), which picks portal employees by company, class and state.
            m_employees.append({company.empresa, codigo, clase, active});
        }
    }
    if (!ins.ok())
        return fail(ins.error());
    m_counts.employees = int(m_employees.size());
    return true;
}

bool DemoBuilder::policy()
{
    // A single policy row with PolicyRow's default values; users() reads the same defaults for
    // validity periods, warning days and attempts.
    const demo::PolicyRow p;
    BulkInserter ins(
        m_db, QStringLiteral("INSERT INTO ctrl_usuarios (dias_vigencia, longitud_password,"
                             " rotacion_password, requiere_numeros, dias_aviso, especiales, mayusculas,"
                             " minusculas, intentos, tiempoDeBloqueo, bloqueaAdmin, AutenDosPasos,"
                             " ServidorDosPasos, VigenciaEnlace)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    ins.insert({p.diasVigencia, p.longitud, p.rotacion, p.numeros, p.diasAviso, p.especiales, p.mayusculas,
                p.minusculas, p.intentos, p.tiempoDeBloqueo, p.bloqueaAdmin, p.autenDosPasos,
                p.servidorDosPasos, p.vigenciaEnlace});
    // Either true, or false with the error recorded through fail.
    return ins.ok() || fail(ins.error());
}

bool DemoBuilder::profiles()
{
    BulkInserter perfiles(
        m_db, QStringLiteral("INSERT INTO perfiles (idPerfil, descripcion, sistema, empresas, nomina,"
                             " actualizar, sueldo, portalTrabajador) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    BulkInserter funcion(
        m_db, QStringLiteral("INSERT INTO perfil_funcion (funcion, opcion, idPerfil) VALUES (?, ?, ?)"));
    BulkInserter centro(
        m_db, QStringLiteral("INSERT INTO perfil_centro (centro, idperfil, empresa) VALUES (?, ?, ?)"));
    BulkInserter reporte(
        m_db, QStringLiteral("INSERT INTO perfil_reporte (reporte, idperfil, empresa) VALUES (?, ?, ?)"));

    for (const demo::Profile& p : demo::profiles()) {
        const bool portal = p.sistema == QLatin1String(rules::portalSystem);
        perfiles.insert({p.idPerfil, p.descripcion, p.sistema, p.empresas, p.nomina, p.actualizar, p.sueldo,
                         portal ? QVariant(1) : QVariant()});
        for (const demo::System& s : demo::systems()) {
            if (s.sistema != p.sistema)
                continue;
            for (const demo::Function& f : s.funciones)
                for (const demo::Option& o : f.opciones)
                    if (p.funciones.contains(f.funcion) || p.opciones.contains(f.funcion + u'/' + o.opcion))
                        funcion.insert({f.funcion, o.opcion, p.idPerfil});
        }
    }

    // Scopes: the general payroll and HR profiles reach every centre and report, the others a few.
    const QStringList reportCodes = [] {
        QStringList codes;
        for (const QString& r : demo::reports())
            codes << r.section(u'|', 0, 0);
        return codes;
    }();
    for (const demo::Company& c : demo::companies()) {
        for (const demo::CostCentre& cc : centresOf(c.empresa)) {
            // Profile 1 gets every centre and report of every company, and profile 9 all of
            // company 3. Profile 3 gets the centres in use of companies 1 and 2.
            centro.insert({cc.centro, 1, c.empresa});
            if (c.empresa == 3)
                centro.insert({cc.centro, 9, c.empresa});
            if (cc.enUso && c.empresa <= 2)
                centro.insert({cc.centro, 3, c.empresa});
        }
        for (const QString& code : reportCodes) {
            reporte.insert({code, 1, c.empresa});
            if (c.empresa == 3)
                reporte.insert({code, 9, c.empresa});
            if (code.startsWith(QLatin1String("PLANTILLA")) || code.startsWith(QLatin1String("ROTACION")) ||
                code.startsWith(QLatin1String("VACACIONES")))
                reporte.insert({code, 3, c.empresa});
            if (c.empresa <= 2 &&
                (code.startsWith(QLatin1String("RECIBOS")) || code.startsWith(QLatin1String("LISTA"))))
                reporte.insert({code, 2, c.empresa});
        }
    }
    // Profile 2 has no centres in the loop above, only these three fixed ones, two in company 1
    // and one in company 2.
    centro.insert({QStringLiteral("ADM"), 2, 1});
    centro.insert({QStringLiteral("OBR-TS"), 2, 1});
    centro.insert({QStringLiteral("CNT"), 2, 2});

    for (const BulkInserter* i : {&perfiles, &funcion, &centro, &reporte})
        if (!i->ok())
            return fail(i->error());
    return true;
}

bool DemoBuilder::users()
{
    BulkInserter usuarios(
        m_db, QStringLiteral("INSERT INTO usuarios (usuario, descripcion, password, expiracion, email,"
                             " fechaAlta, fechaCambio, motivoCambio, bloqueadoPorIntentos,"
                             " horaDeBloqueo, activo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    BulkInserter hpwd(m_db,
                      QStringLiteral("INSERT INTO hpwd (usuario, fch_modifico, password) VALUES (?, ?, ?)"));
    BulkInserter asignados(m_db,
                           QStringLiteral("INSERT INTO perfil_usuarios (idPerfil, usuario) VALUES (?, ?)"));
    BulkInserter intentos(
        m_db, QStringLiteral("INSERT INTO usuariosTemporal (usuario, sistema, intentos, ultimoIntento)"
                             " VALUES (?, ?, ?, ?)"));
    const demo::PolicyRow policy;
    QHash<int, QString> systemOf;
    for (const demo::Profile& p : demo::profiles())
        systemOf.insert(p.idPerfil, p.sistema);

    auto add = [&](const demo::User& u) {
        using demo::UserState;
        const QDate expires = m_today.addDays(u.expiresInDays);
        // The last change is one validity period before expiry, but never before creation.
        QDate changed = expires.addDays(-policy.diasVigencia);
        const QDate created = m_today.addDays(-u.createdDaysAgo);
        if (changed < created)
            changed = created;
        // Whole validity periods between creation and the last change give the earlier passwords,
        // at most three. With a 90-day period, creation 400 days ago and expiry in 20 days, the
        // change falls 70 days ago, 330 days after creation, so there are 3.
        const int earlier = qMin(3, int(created.daysTo(changed) / policy.diasVigencia));
        QString motive =
            earlier > 0 ? QStringLiteral("Cambio de contraseña") : QStringLiteral("Alta de usuario");
        if (u.state == UserState::Expired)
            motive = QStringLiteral("Expirado");
        if (u.state == UserState::Deactivated)
            motive = QStringLiteral("Desactivado");
        const bool locked = u.state == UserState::Locked;
        // A locked user gets a lock stamped two minutes ago, and their attempts row below holds
        // the policy's full count of attempts.
        const QString lockTime = rules::lockTimeText(m_now.addSecs(-120));
        usuarios.insert({u.usuario, u.descripcion, PasswordCodec::encode(u.password),
                         rules::dateText(expires), u.email,
                         dateTime(created, 9 * 3600 + m_random.below(8 * 3600)), rules::dateText(changed),
                         motive, QString::fromLatin1(locked ? rules::lockedMark : rules::unlockedMark),
                         locked ? lockTime : QString::fromLatin1(rules::noLockTime),
                         u.state == UserState::Deactivated ? 0 : 1});
        // History rows go oldest first: the password from k periods before the last change, for k
        // = 3 down to 1, then the current one at the change date.
        for (int k = earlier; k >= 1; --k)
            hpwd.insert(
                {u.usuario,
                 dateTime(changed.addDays(-k * policy.diasVigencia), 9 * 3600 + m_random.below(9 * 3600)),
                 PasswordCodec::encode(earlierPassword(u.password, k))});
        hpwd.insert({u.usuario, dateTime(changed, 9 * 3600 + m_random.below(9 * 3600)),
                     PasswordCodec::encode(u.password)});
        for (int id : u.perfiles) {
            asignados.insert({id, u.usuario});
            // m_holders maps each profile's system to the users that hold it; audit() and logins()
            // draw users from it.
            m_holders[systemOf.value(id)] << u.usuario;
        }
        if (locked)
            intentos.insert({u.usuario, QString::fromLatin1(rules::moduleSystem), policy.intentos,
                             rules::dateTimeText(m_now.addSecs(-120))});
        const int n = int(m_people.size()) + 1;
        m_people.append({u.usuario, u.equipo,
                         QStringLiteral("192.168.%1.%2").arg(10 + n % 4).arg(20 + n % 230),
                         u.state != UserState::Deactivated});
    };

    // The fixed users come first in m_people, and logins() counts on that order for its first
    // group.
    for (const demo::User& u : demo::users())
        add(u);
    // A failed attempt of a payroll user that has not locked anyone.
    intentos.insert(
        {QStringLiteral("JPEREZ"), QStringLiteral("NM"), 1, rules::dateTimeText(m_now.addSecs(-3600))});

    const QStringList male = demo::maleNames();
    const QStringList female = demo::femaleNames();
    const QStringList surnames = demo::surnames();
    const QStringList sites{QStringLiteral("ALT-MTY"), QStringLiteral("ALT-SPG"), QStringLiteral("TBA-LEO"),
                            QStringLiteral("CNG-TAM")};
    for (int i = int(demo::users().size()) + 1; i <= m_sizes.users; ++i) {
        const QString first = m_random.chance(50) ? m_random.pick(male) : m_random.pick(female);
        const QString s1 = m_random.pick(surnames);
        const QString s2 = m_random.pick(surnames);
        demo::User u;
        // The initial, the first surname and the running number, in upper case: María Gómez as
        // user 15 gives MGOMEZ15. The first .arg fills %1 and %2, then .arg(i) fills %3.
        u.usuario = QStringLiteral("%1%2%3").arg(ascii(first).left(1), ascii(s1)).arg(i).toUpper();
        u.descripcion = QStringLiteral("%1 %2 %3").arg(first, s1, s2);
        u.email = QStringLiteral("%1.%2%3@altamira.com.mx").arg(ascii(first), ascii(s1)).arg(i).toLower();
        u.password = QStringLiteral("Clave#%1%2")
                         .arg(m_random.between(1000, 9999))
                         .arg(QChar(u'a' + m_random.below(26)));
        const int roll = m_random.below(100);
        // Out of 100 rolls: 0–83 active, 84–89 about to expire, 90–94 expired, 95–98 deactivated,
        // and 99 locked.
        u.state = roll < 84   ? demo::UserState::Active
                  : roll < 90 ? demo::UserState::AboutToExpire
                  : roll < 95 ? demo::UserState::Expired
                  : roll < 99 ? demo::UserState::Deactivated
                              : demo::UserState::Locked;
        // About-to-expire users expire within the warning window, and expired users between 1 and
        // 400 days ago. Every other state expires after the window, up to 90 days out.
        u.expiresInDays = u.state == demo::UserState::AboutToExpire ? m_random.between(0, policy.diasAviso)
                          : u.state == demo::UserState::Expired     ? -m_random.between(1, 400)
                                                                : m_random.between(policy.diasAviso + 1, 90);
        const int payroll[] = {1, 2, 9};
        const int hr[] = {3, 10};
        if (m_random.chance(70))
            u.perfiles << payroll[m_random.below(3)];
        if (m_random.chance(35))
            u.perfiles << hr[m_random.below(2)];
        if (m_random.chance(10))
            u.perfiles << 8;
        // Profile 2 is the fallback, so each generated user holds at least one profile.
        if (u.perfiles.isEmpty())
            u.perfiles << 2;
        u.createdDaysAgo = m_random.between(30, 2000);
        // The machine pairs a random site with the user number padded to four digits, for example
        // …-PC0015.
        u.equipo = QStringLiteral("%1-PC%2").arg(m_random.pick(sites)).arg(i, 4, 10, QLatin1Char('0'));
        add(u);
    }
    for (const BulkInserter* ins : {&usuarios, &hpwd, &asignados, &intentos})
        if (!ins->ok())
            return fail(ins->error());
    // The count includes the fixed users.
    m_counts.users = int(m_people.size());
    return true;
}

// Operative people of the builder and the transport company in one portal profile, office staff of the
// other two companies in the other; every fourth of them.
bool DemoBuilder::portal()
{
    BulkInserter ins(
        m_db, QStringLiteral("INSERT INTO perfil_empleados (idPerfil, empresa, codigo) VALUES (?, ?, ?)"));
    int operative = 0;
    int office = 0;
    for (const Employee& e : m_employees) {
        if (!e.active)
            continue;
        if ((e.empresa == 1 || e.empresa == 3) &&
            (e.clase == QLatin1String("SIN") || e.clase == QLatin1String("EVE"))) {
            // The post-increment includes the first match: the 1st, 5th, 9th… of each group. Each
            // group keeps its own counter.
            if (operative++ % 4 == 0)
                ins.insert({4, e.empresa, e.codigo});
        } else if ((e.empresa == 2 || e.empresa == 4) && e.clase == QLatin1String("CON")) {
            if (office++ % 4 == 0)
                ins.insert({5, e.empresa, e.codigo});
        }
    }
    return ins.ok() || fail(ins.error());
}

// Rows in time order, spread over office hours of the last months (more months for bigger logs).
bool DemoBuilder::audit()
{
    BulkInserter ins(
        m_db, QStringLiteral("INSERT INTO bitacora (empresa, fecha, hora, funcion, codigo, descripcion,"
                             " descripcion2, descripcion3, usuario, estacion, direccionIP, sistema)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const int total = m_sizes.audit;
    // Days grow with the log at one per 400 rows, held between 120 and three years: 1500 rows give
    // 120 days, and 200000 give 500.
    const int days = qBound(defaultDays, total / 400, 3 * 365);
    const QDate first = m_today.addDays(-days - 1); // the last day is yesterday: no entry lies ahead of now

    struct Granted
    {
        QString funcion;
        QString opcion;
        QString descripcion;
    };
    QHash<QString, QList<Granted>> optionsOf;
    for (const demo::System& s : demo::systems())
        for (const demo::Function& f : s.funciones)
            for (const demo::Option& o : f.opciones)
                optionsOf[s.sistema].append({f.funcion, o.opcion, o.descripcion});
    QHash<QString, const Person*> personOf;
    QStringList everyone;
    for (const Person& p : m_people) {
        personOf.insert(p.usuario, &p);
        everyone << p.usuario;
    }
    const QStringList otherSystems{QStringLiteral("NM"), QStringLiteral("NM"), QStringLiteral("NM"),
                                   QStringLiteral("NM"), QStringLiteral("RH"), QStringLiteral("RH"),
                                   QStringLiteral("PP"), QStringLiteral("TP")};
    const QStringList periodNames{QStringLiteral("SEMANAL"), QStringLiteral("QUINCENAL"),
                                  QStringLiteral("CATORCENAL")};
    const QString module = QString::fromLatin1(rules::moduleSystem);
    const QString admin = QString::fromLatin1(rules::administrator);
    const int companyCount = int(demo::companies().size());

    QVariantList row(12);
    int day = -1;
    int dayRows = 0;
    int indexInDay = 0;
    QString dayPrefix;
    for (int i = 0; i < total; ++i) {
        // Rows spread evenly over the days in order: i maps to day floor(i*days/total).
        const int d = int(qlonglong(i) * days / total);
        if (d != day) {
            day = d;
            indexInDay = 0;
            // Row i falls on day floor(i * days / total): day d holds rows ceil(d * total / days) on.
            const auto startOf = [&](qlonglong k) { return (k * total + days - 1) / days; };
            // startOf(k) is ceil(k*total/days). With 1500 rows over 120 days, day 0 holds rows
            // 0–12 (13) and day 1 rows 13–24 (12). When rows are fewer than days, the days without
            // rows are skipped.
            dayRows = int(startOf(d + 1) - startOf(d));
            dayPrefix.clear();
        }
        // d runs from 0 to days−1, so the dates run from today−days to yesterday.
        const QDate date = first.addDays(day + 1);
        // Office hours, 8:00 to 19:00, in order within the day.
        const int slot = 11 * 3600 / qMax(1, dayRows);
        const int seconds = 8 * 3600 + indexInDay * slot + m_random.below(qMax(1, slot));
        ++indexInDay;
        const QString stamp = dateTime(date, seconds);
        // "HH:MM:SS", taken from the stamp after its date and space.
        const QString hora = stamp.mid(11, 8);

        // About one row in three belongs to the users module: company 1, code 0, and the option as
        // the description. The administrator makes them, or for 40% of report rows the AUDITOR
        // user. They carry no station or address.
        if (m_random.chance(35)) {
            const AuditCode& code = moduleCodes[m_random.below(int(std::size(moduleCodes)))];
            const bool report = code.funcion[0] == 'R';
            row = {1,
                   stamp,
                   hora,
                   QString::fromLatin1(code.funcion),
                   0,
                   QString::fromUtf8(code.opcion),
                   code.targetsUser ? m_random.pick(everyone) : QString(),
                   QString(),
                   report && m_random.chance(40) ? QStringLiteral("AUDITOR") : admin,
                   QString(),
                   QString(),
                   module};
        } else {
            // The list weights the systems: NM 4 in 8, RH 2, PP and TP 1 each.
            const QString system = m_random.pick(otherSystems);
            const Granted& g = m_random.pick(optionsOf[system]);
            const QStringList& holders = m_holders[system];
            // The user is a holder of a profile of that system, or the administrator when nobody
            // holds one. A user missing from m_people has an empty station and address.
            const QString user = holders.isEmpty() ? admin : m_random.pick(holders);
            const Person* person = personOf.value(user);
            const int period = m_random.between(1, 26);
            // NM rows carry the period number, 1–26, in codigo, and "Periodo n TYPE" in the third
            // description; other systems have 0 and empty.
            row = {m_random.between(1, companyCount),
                   stamp,
                   hora,
                   g.funcion,
                   system == QLatin1String("NM") ? period : 0,
                   g.opcion,
                   g.descripcion,
                   system == QLatin1String("NM")
                       ? QStringLiteral("Periodo %1 %2").arg(period).arg(m_random.pick(periodNames))
                       : QString(),
                   user,
                   person ? person->equipo : QString(),
                   person ? person->ip : QString(),
                   system};
        }
        // Checked on every row, so a failure stops the loop at once.
        if (!ins.insert(row))
            return fail(ins.error());
    }
    m_counts.audit = total;
    return true;
}

// Log-ins on working days: the dozen most days, the others now and then; bigger logs get more.
bool DemoBuilder::logins()
{
    BulkInserter ins(
        m_db, QStringLiteral("INSERT INTO registro_equipos (usuario, sistema, equipo, direccionIP, fecha)"
                             " VALUES (?, ?, ?, ?, ?)"));
    // The same span of days as audit(), so the log-ins cover the same months.
    const int days = qBound(defaultDays, m_sizes.audit / 400, 3 * 365);
    // Extra log-ins are one for every ten audit rows, beyond about eight a day. 1500 rows give
    // none, and 200000 rows over 500 days give 16000, 32 a day.
    const int wanted = qMax(0, m_sizes.audit / 10 - 8 * days);
    QHash<QString, QStringList> systemsOf;
    for (auto it = m_holders.cbegin(); it != m_holders.cend(); ++it)
        for (const QString& user : it.value())
            systemsOf[user] << it.key();
    const int dozen = int(demo::users().size());
    int count = 0;
    auto login = [&](const Person& p, const QDate& date) {
        // Each log-in names one of the systems whose profiles the user holds, or the users module
        // when they hold none.
        const QStringList systems = systemsOf.value(p.usuario, {QString::fromLatin1(rules::moduleSystem)});
        // Now and then from a colleague's machine.
        const Person& from = m_random.chance(8) ? m_people[m_random.below(dozen)] : p;
        ins.insert({p.usuario, m_random.pick(systems), from.equipo, from.ip,
                    dateTime(date, 7 * 3600 + 30 * 60 + m_random.below(3 * 3600))});
        ++count;
    };
    // Runs from the first day up to today inclusive. dayOfWeek above 5 means Saturday or Sunday,
    // which are skipped.
    for (int d = days; d >= 0; --d) {
        const QDate date = m_today.addDays(-d);
        if (date.dayOfWeek() > 5)
            continue;
        // The fixed users come first in m_people; each active one logs in with a 70% chance.
        for (int k = 0; k < dozen; ++k)
            if (m_people[k].active && m_random.chance(70))
                login(m_people[k], date);
        const int extra = wanted / days;
        // Extra log-ins go only to generated users, and only when there are any.
        for (int k = 0; k < extra && m_people.size() > dozen; ++k)
            login(m_people[dozen + m_random.below(int(m_people.size()) - dozen)], date);
    }
    if (!ins.ok())
        return fail(ins.error());
    m_counts.logins = count;
    return true;
}

} // namespace suitedb
