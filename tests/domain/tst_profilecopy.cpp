/*
 * Drives ProfileCopy against a seeded database with no window. initTestCase loads systems,
 * companies, payroll types, reports, centres and options for four systems, then sets up an
 * administrator account; init clears the audit table and any failure predicate before each test.
 * Each test builds a source profile, either with richProfile or directly, and records it with
 * scopes and the table sizes with counts. It then calls copy and compares the copy's scopes, the
 * source's scopes, the audit rows and the counts. failureLeavesNothing sets failWhen to a
 * predicate on statement text, so its fragments must match the exact SQL the copy sends.
 */
#include "domain/ProfileCopy.h"
#include "domain/clsUsuario.h"
#include "support/SuiteFixture.h"

#include <QTest>

#include <functional>

using Fails = std::function<bool(const QString&)>;
// Registers the predicate type so QTest::addColumn and QFETCH can carry it as a data column in
// failureLeavesNothing.
Q_DECLARE_METATYPE(Fails)

namespace {

// Everything a profile holds, as text to compare: the row, then each scope.
struct Scopes
{
    QStringList header; // system, actualizar, sueldo, portal mark
    QStringList functions, reports, centres;
    QString companies, payroll;

    // The defaulted comparison lets QCOMPARE compare two snapshots member by member; toString
    // below gives the text QTest prints when they differ.
    bool operator==(const Scopes&) const = default;
};

// Found by QCOMPARE through argument-dependent lookup, since it sits in the same namespace as
// Scopes; lists are joined with commas so a failing comparison prints every scope on one line.
char* toString(const Scopes& s)
{
    return QTest::toString(
        QStringLiteral("header %1 | functions %2 | companies %3 | payroll %4 | reports %5 | "
                       "centres %6")
            .arg(s.header.join(QLatin1Char(',')), s.functions.join(QLatin1Char(',')), s.companies, s.payroll,
                 s.reports.join(QLatin1Char(',')), s.centres.join(QLatin1Char(','))));
}

} // namespace

// Copying a profile without a window: the copy holds what the source holds, with the editor's audit rows,
// in one transaction that a refusal or a failure leaves untouched.
class TestProfileCopy : public QObject
{
    Q_OBJECT

    SuiteFixture s;
    DataSource* source = nullptr;
    // The account reads its data source through this lambda, so it can be built before source is
    // set in initTestCase and still return the published source afterwards.
    clsUsuario admin{[this] { return source; }};

    // Turns each result row into one string of trimmed cells joined by '@', so a row ('B', 'B1')
    // becomes "B@B1" and whole results compare as string lists.
    QStringList column(const QString& statement)
    {
        QStringList out;
        for (const QVariantList& r : s.table(statement)) {
            QStringList cells;
            for (const QVariant& v : r)
                cells << v.toString().trimmed();
            out << cells.join(QLatin1Char('@'));
        }
        return out;
    }

    // Reads back everything a copy should reproduce for profile id; each list is ordered in its
    // query, so two profiles holding the same rights give equal snapshots whatever order they were
    // inserted in.
    Scopes scopes(qlonglong id)
    {
        const QString n = QString::number(id);
        Scopes out;
        // value(0) yields an empty list when the profile row is missing, leaving header empty; a
        // null portal mark is read as '-' so it compares as text.
        for (const QVariant& v : s.rows("select sistema, actualizar, sueldo, ifnull(portalTrabajador, '-') "
                                        "from perfiles where idPerfil=" +
                                        n)
                                     .rows()
                                     .value(0))
            out.header << v.toString().trimmed();
        out.functions =
            column("select funcion, opcion from perfil_funcion where idPerfil=" + n + " order by 1, 2");
        // Companies and payroll stay as stored text, such as "{1,3}", so the stored form itself is
        // compared.
        out.companies = s.scalar("select empresas from perfiles where idPerfil=" + n).toString();
        out.payroll = s.scalar("select nomina from perfiles where idPerfil=" + n).toString();
        out.reports =
            column("select reporte, empresa from perfil_reporte where idperfil=" + n + " order by 2, 1");
        out.centres =
            column("select centro, empresa from perfil_centro where idperfil=" + n + " order by 2, 1");
        return out;
    }

    // A profile of the system holding some of everything, stored as the editor stores it.
    qlonglong richProfile(const QString& description, const QString& system)
    {
        // Companies 1 and 3 both exist in initTestCase's data, so a copy drops neither; the rows
        // below give functions A and B with options, reports on companies 1 and 2, and centres on
        // companies 1 and 3.
        const qlonglong id = s.addProfile(description, system, QStringLiteral("{1,3}"));
        const QString n = QString::number(id);
        const QStringList rights{
            "update perfiles set nomina='{2}', actualizar='S', sueldo='S' where idPerfil=" + n,
            "insert into perfil_funcion values ('A', 'A1', " + n + ")",
            "insert into perfil_funcion values ('A', 'A3', " + n + ")",
            "insert into perfil_funcion values ('B', 'B2', " + n + ")",
            "insert into perfil_reporte values ('RAYA', " + n + ", 1)",
            "insert into perfil_reporte values ('NOMINA', " + n + ", 2)",
            "insert into perfil_centro values ('C2', " + n + ", 1)",
            "insert into perfil_centro values ('C3', " + n + ", 3)",
        };
        // Stops at the first failing statement and returns 0; copiesEveryScope checks for it.
        for (const QString& r : rights)
            if (!s.exec(r))
                return 0;
        return id;
    }

    // Rows of every table a copy writes, to see that nothing was written.
    QList<int> counts()
    {
        QList<int> out;
        // bitacora is counted so that audit rows are among what a refused or failed copy must not
        // write.
        for (const char* table :
             {"perfiles", "perfil_funcion", "perfil_reporte", "perfil_centro", "bitacora"})
            out << s.count(QString::fromLatin1(table));
        return out;
    }

    // Each call builds a fresh ProfileCopy over the published source, acting as admin.
    ProfileCopy::Outcome copy(qlonglong id, const QString& description)
    {
        return ProfileCopy(source, admin).copy(id, description);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(s.ready);
        const QStringList setup{
            "insert into sistema values ('US', 'USUARIOS')",
            "insert into sistema values ('NM', 'NOMINA')",
            "insert into sistema values ('RH', 'RECURSOS HUMANOS')",
            "insert into sistema values ('TP', 'PORTAL DEL TRABAJADOR')",
            "insert into sistema values ('PP', 'Portal del Patron')",
            "insert into empresas (empresa, nombre_empresa) values (1, 'UNO')",
            "insert into empresas (empresa, nombre_empresa) values (2, 'DOS')",
            "insert into empresas (empresa, nombre_empresa) values (3, 'TRES')",
            "insert into nominas values (1, 1, 'Semanal')",
            "insert into nominas values (1, 2, 'Quincenal')",
            "insert into reportes values (1, 'NOMINA', 'Nómina')",
            "insert into reportes values (1, 'RAYA', 'Raya')",
            "insert into reportes values (2, 'NOMINA', 'Nómina')",
            "insert into centros values (1, 'C1', 'Centro uno', 'S')",
            "insert into centros values (1, 'C2', 'Centro dos', 'S')",
            "insert into centros values (3, 'C3', 'Centro tres', 'N')",
        };
        for (const QString& statement : setup)
            QVERIFY2(s.exec(statement), qPrintable(statement));
        // Each of the four systems gets options A1 to A3 under A and B1 to B2 under B; a function
        // row is written only for the option ending in '1', so A and B each appear once per
        // system.
        for (const char* sys : {"NM", "RH", "TP", "PP"})
            for (const QString& o : {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"),
                                     QStringLiteral("B1"), QStringLiteral("B2")}) {
                const QString sql = QStringLiteral("insert into opciones values ('%1', '%2', '%3', '')")
                                        .arg(QString::fromLatin1(sys), o.left(1), o);
                QVERIFY(s.exec(sql));
                if (o.endsWith(QLatin1Char('1')))
                    QVERIFY(s.exec(QStringLiteral("insert into funciones values ('%1', '%2', '')")
                                       .arg(QString::fromLatin1(sys), o.left(1))));
            }
        // Only ADMINISTRADOR is granted; CAJERO is added without that grant and is the refused
        // actor in refusals.
        QVERIFY(s.addUser(QStringLiteral("ADMINISTRADOR")));
        QVERIFY(s.grant(QStringLiteral("ADMINISTRADOR")));
        QVERIFY(s.addUser(QStringLiteral("CAJERO")));
        source = s.publish();
        // Every copy made through copy() acts as ADMINISTRADOR from here on.
        admin.SetUsuario(QStringLiteral("ADMINISTRADOR"));
    }

    // Clearing failWhen and bitacora before each test lets copiesEveryScope compare the audit
    // table exactly with the rows written by its own copy.
    void init()
    {
        s.log.failWhen = nullptr;
        QVERIFY(s.exec(QStringLiteral("delete from bitacora")));
    }

    // Each system as the editor treats it: the tabs it closes for the system stay as a new profile has
    // them, an employee-portal profile is marked as one, and the audit rows are those of creating the
    // profile and saving each open tab (the reports tab and the functions write none).
    void copiesEveryScope_data()
    {
        // reports and payroll say whether the copy keeps those scopes, portal is the expected
        // fourth header field, and audit lists the expected audit codes in order.
        QTest::addColumn<QString>("system");
        QTest::addColumn<bool>("reports");
        QTest::addColumn<bool>("payroll");
        QTest::addColumn<QString>("portal");
        QTest::addColumn<QStringList>("audit");
        QTest::newRow("NOMINA") << "NM" << true << true << "-" << QStringList{"A1", "A5", "A6", "A7"};
        QTest::newRow("RECURSOS HUMANOS")
            << "RH" << true << true << "-" << QStringList{"A1", "A5", "A6", "A7"};
        QTest::newRow("PORTAL DEL TRABAJADOR")
            << "TP" << false << true << "1" << QStringList{"A1", "A5", "A6", "A7"};
        // PP keeps neither reports nor payroll, and its expected audit has no A6 row.
        QTest::newRow("Portal del Patron") << "PP" << false << false << "-" << QStringList{"A1", "A5", "A7"};
    }
    void copiesEveryScope()
    {
        QFETCH(QString, system);
        QFETCH(bool, reports);
        QFETCH(bool, payroll);
        QFETCH(QString, portal);
        QFETCH(QStringList, audit);
        const qlonglong from = richProfile("Origen " + system, system);
        QVERIFY(from > 0);
        const Scopes before = scopes(from);

        // The blanks around the description are deliberate: the stored description is checked
        // below to be trimmed.
        const ProfileCopy::Outcome made = copy(from, "  Copia " + system + "  ");
        QVERIFY2(made.done(), qPrintable(made.notice.text + made.error.message));
        QVERIFY(made.profile != from);
        QCOMPARE(
            s.scalar(QStringLiteral("select descripcion from perfiles where idPerfil=%1").arg(made.profile))
                .toString(),
            "Copia " + system);

        // Guards header[3] below, since the source row must have been read with all four columns.
        QCOMPARE(before.header.size(), 4);
        // The expected copy starts as the source and is then adjusted; for PP the reports are
        // cleared and the payroll "{2}" becomes "{}".
        Scopes expected = before;
        expected.header[3] = portal;
        if (!reports)
            expected.reports.clear();
        if (!payroll)
            expected.payroll = QStringLiteral("{}");
        QCOMPARE(scopes(made.profile), expected);
        // The source itself must be left unchanged by the copy.
        QCOMPARE(scopes(from), before);

        QList<QStringList> rows;
        // Each expected row carries the code in second place and ADMINISTRADOR as actor; init
        // emptied the table, so only this copy's rows are present.
        for (const QString& a : audit)
            rows << QStringList{"A", a, "", "ADMINISTRADOR", "US"};
        QCOMPARE(s.audit(), rows);
    }

    // Rights the editor would not show are not carried over: a company that no longer exists, and an
    // option its system no longer has.
    void copiesWhatTheEditorShows()
    {
        // Company 99 and option B9 are absent from initTestCase's data, so the copy must keep only
        // 2 and B1.
        const qlonglong from =
            s.addProfile(QStringLiteral("Con restos"), QStringLiteral("NM"), QStringLiteral("{2,99}"));
        QVERIFY(s.allow(from, {QStringLiteral("B1"), QStringLiteral("B9")}));
        const ProfileCopy::Outcome made = copy(from, QStringLiteral("Sin restos"));
        QVERIFY(made.done());
        const Scopes copied = scopes(made.profile);
        QCOMPARE(copied.companies, QStringLiteral("{2}"));
        QCOMPARE(copied.functions, QStringList{"B@B1"});
    }

    // Refused before anything is written, each with the editor's words.
    void refusals_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("sourceExists");
        QTest::addColumn<QString>("message");
        // The padded "Existente" row below shows that the description is trimmed before it is
        // checked for use.
        QTest::newRow("description in use") << "ADMINISTRADOR"
                                            << "Existente" << true << ProfileCopy::kExiste;
        QTest::newRow("in use, blanks around") << "ADMINISTRADOR"
                                               << "  Existente " << true << ProfileCopy::kExiste;
        QTest::newRow("blank description") << "ADMINISTRADOR"
                                           << "   " << true << ProfileCopy::kRequeridos;
        // sourceExists false makes the test pass 9999, an id no profile has.
        QTest::newRow("source gone") << "ADMINISTRADOR"
                                     << "Nueva" << false << ProfileCopy::kNoExiste;
        QTest::newRow("no users module") << "CAJERO"
                                         << "Nueva" << true << ProfileCopy::kSinPermiso;
    }
    void refusals()
    {
        QFETCH(QString, actor);
        QFETCH(QString, description);
        QFETCH(bool, sourceExists);
        QFETCH(QString, message);
        // "Existente" is created once and then reused, because the data rows share one database.
        if (s.rows(QStringLiteral("select 1 from perfiles where descripcion='Existente'")).isEmpty())
            QVERIFY(s.addProfile(QStringLiteral("Existente"), QStringLiteral("NM")) > 0);
        const qlonglong from =
            sourceExists ? richProfile(QStringLiteral("Fuente"), QStringLiteral("NM")) : 9999;
        const QList<int> before = counts();
        // A separate account is built for each row, so the CAJERO row acts without admin's grant.
        clsUsuario who([this] { return source; });
        who.SetUsuario(actor);
        const ProfileCopy::Outcome made = ProfileCopy(source, who).copy(from, description);
        QVERIFY(!made.done());
        QCOMPARE(made.notice.kind, Notice::Information);
        QCOMPARE(made.notice.text, message);
        // Equal counts before and after show that a refusal writes no row, audit included.
        QCOMPARE(counts(), before);
    }

    // A statement that fails anywhere, read or write, leaves nothing of the copy and no audit row.
    void failureLeavesNothing_data()
    {
        QTest::addColumn<Fails>("fails");
        // Builds a case-insensitive substring test on the statement text, so each row fails only
        // the statements that contain its fragment.
        auto containing = [](const char* text) {
            return Fails([t = QString::fromLatin1(text)](const QString& st) {
                return st.contains(t, Qt::CaseInsensitive);
            });
        };
        // The fragments follow the copy's SQL exactly, double and trailing blanks included; a
        // fragment that matches nothing would let the copy succeed and fail the row.
        QTest::newRow("profile row") << containing("Insert into perfiles");
        QTest::newRow("first audit row") << containing("'A1'");
        QTest::newRow("an option") << containing("insert into perfil_funcion");
        QTest::newRow("reading the options") << containing("from opciones o, perfil_funcion");
        QTest::newRow("payroll types") << containing("update perfiles set  nomina");
        QTest::newRow("a report") << containing("insert into perfil_reporte");
        QTest::newRow("reading the centres") << containing("usuariosCentrosLlenar ");
        QTest::newRow("last audit row") << containing("'A7'");
        QTest::newRow("commit") << containing("COMMIT");
    }
    void failureLeavesNothing()
    {
        QFETCH(Fails, fails);
        // The source is built before failWhen is set, so its own inserts are not failed.
        const qlonglong from = richProfile(QStringLiteral("Fuente fallida"), QStringLiteral("NM"));
        // The data tag keeps descriptions distinct, because each row's retry leaves a finished
        // copy that would otherwise be refused as in use by the next row.
        const QString description = QStringLiteral("Copia fallida %1").arg(QTest::currentDataTag());
        const QList<int> before = counts();
        s.log.failWhen = fails;
        const ProfileCopy::Outcome made = copy(from, description);
        // Cleared straight away, so the checks and the retry below run without injected failures.
        s.log.failWhen = nullptr;
        QVERIFY(!made.done());
        // Every failure point, read or write, gives the same kNoGuardado notice together with a
        // set error.
        QCOMPARE(made.notice.text, ProfileCopy::kNoGuardado);
        QVERIFY(made.error.isSet());
        QCOMPARE(counts(), before);
        // Nothing is left in the way of trying again.
        QVERIFY(copy(from, description).done());
    }
};

QTEST_GUILESS_MAIN(TestProfileCopy)
#include "tst_profilecopy.moc"
