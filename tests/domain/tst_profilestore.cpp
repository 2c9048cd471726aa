/*
 * Checks ProfileStore against a database seeded with companies and payroll types 1 to 3. A
 * profile's stored company and payroll sets are parsed into held numbers, keeping only those that
 * exist, and must agree with what the per-user companies report returns. optionRows builds a
 * function's options grid, with marks taken from stored pairs. Held is an optional set, and an
 * empty optional means nothing was looked up.
 */
#include "domain/ProfileMarks.h"
#include "domain/ProfileStore.h"
#include "support/SuiteFixture.h"

#include <QTest>

#include <algorithm>

using Held = std::optional<QSet<qlonglong>>;
// Registers the type so Held can be a QTest data column.
Q_DECLARE_METATYPE(Held)

class TestProfileStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(s.ready);
        for (int n : {1, 2, 3}) {
            QVERIFY(s.exec(
                QStringLiteral("insert into empresas (empresa, nombre_empresa) values (%1, 'E%1')").arg(n)));
            QVERIFY(s.exec(QStringLiteral("insert into nominas values (1, %1, 'N%1')").arg(n)));
        }
        QVERIFY(s.addUser(QStringLiteral("CAJERO")));
    }

    // A profile's stored sets, read by the editor and by the report of companies per user: the same
    // members, those that are not whole numbers and those that no longer exist left out.
    void storedSets_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Held>("held");
        QTest::newRow("as written") << "{1,3}" << Held(QSet<qlonglong>{1, 3});
        // Blanks are ignored, and members that are not whole numbers, such as x and 2.5, are
        // dropped.
        QTest::newRow("blanks and junk") << " { 3 , x, 1,2.5 } " << Held(QSet<qlonglong>{1, 3});
        QTest::newRow("vanished member") << "{2,99}" << Held(QSet<qlonglong>{2});
        // Here 99 is looked up and not found, giving an empty set; the two rows below give no set
        // at all, because nothing is looked up.
        QTest::newRow("only vanished") << "{99}" << Held(QSet<qlonglong>{});
        QTest::newRow("empty set: nothing looked up") << "{}" << Held();
        QTest::newRow("no number: nothing looked up") << "{x}" << Held();
    }
    void storedSets()
    {
        QFETCH(QString, stored);
        QFETCH(Held, held);
        const qlonglong id = s.addProfile(QStringLiteral("Cajas %1").arg(QTest::currentDataTag()),
                                          QStringLiteral("US"), stored);
        QVERIFY(id > 0);
        // The same text is stored as the payroll set, so one stored string tests both readers.
        QVERIFY(s.exec(QStringLiteral("update perfiles set nomina = %1 where idPerfil = %2")
                           .arg(Sql::quote(stored))
                           .arg(id)));
        const ProfileStore store(s.setup.get());
        QCOMPARE(store.heldCompanies(id), held);
        QCOMPARE(store.heldPayrollTypes(id), held);

        // Clearing assignments leaves CAJERO holding only this row's profile, since profiles build
        // up across data rows.
        QVERIFY(s.exec(QStringLiteral("delete from perfil_usuarios")));
        QVERIFY(s.assign(id, QStringLiteral("CAJERO")));
        QList<qlonglong> reported;
        for (const QVariantList& r :
             s.rows(QStringLiteral("exec usuariosEmpresasPorUsuarioReporte 'CAJERO'")).rows())
            reported << r.value(5).toLongLong();
        // The report must list companies in ascending order, so the expected set is sorted; with
        // no held set, no report rows are expected.
        QList<qlonglong> expected = held ? held->values() : QList<qlonglong>{};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(reported, expected);
    }

    // The options grid of a function: marked only when the function is and the pair is stored.
    void optionRows_data()
    {
        QTest::addColumn<bool>("functionMarked");
        QTest::addColumn<QString>("storedOption");
        QTest::addColumn<QList<bool>>("marked");
        QTest::newRow("held") << true << "B2" << QList<bool>{false, true};
        QTest::newRow("padded and lower case") << true << "b2   " << QList<bool>{false, true};
        // The trailing tab is not trimmed, so "B2\t" matches no option.
        QTest::newRow("trailing tab") << true << "B2\t" << QList<bool>{false, false};
        // With the function unmarked, no option row is marked, whatever is stored.
        QTest::newRow("function not marked") << false << "B2" << QList<bool>{false, false};
    }
    void optionRows()
    {
        QFETCH(bool, functionMarked);
        QFETCH(QString, storedOption);
        QFETCH(QList<bool>, marked);
        const RowArray options{{QStringLiteral("B1"), QStringLiteral("Uno")},
                               {QStringLiteral("B2"), QStringLiteral("Dos")}};
        // Each held row is a (function, option) pair.
        const RowArray held{{QStringLiteral("B"), storedOption}};
        const RowArray grid = ProfileStore::optionRows(options, held, functionMarked);
        QList<bool> shown;
        for (const QVariantList& r : grid.rows())
            shown << ProfileMarks::isMarked(r.value(0));
        QCOMPARE(shown, marked);
        // A mark column is added in front, so the option's code and name sit in columns 2 and 3 of
        // row 2.
        QCOMPARE(grid.at(2, 2).toString(), QStringLiteral("B2"));
        QCOMPARE(grid.at(2, 3).toString(), QStringLiteral("Dos"));
    }

private:
    SuiteFixture s;
};

QTEST_GUILESS_MAIN(TestProfileStore)
#include "tst_profilestore.moc"
