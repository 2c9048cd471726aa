#include "screens/users/frmPanoramaSeguridad.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QTest>

// The overview window on a suite database: what the charts and lists show, and a double-click on a
// locked user handing it to the main window.
class TestPanorama : public QObject
{
    Q_OBJECT

    const QDate today{2025, 3, 14};
    std::unique_ptr<SuiteFixture> s;

private slots:
    void initTestCase() { WindowTests::enter(); }
    void init()
    {
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        s->publish();
        SuiteFixture::User u;
        u.expires = today.addDays(60);
        for (const char* name : {"ANA", "LUIS"}) {
            u.name = QString::fromLatin1(name);
            QVERIFY(s->addUser(u));
        }
        u.name = QStringLiteral("BLOQ");
        u.locked = true;
        QVERIFY(s->addUser(u));
        u.name = QStringLiteral("VIEJO");
        u.locked = false;
        u.expires = today.addDays(-1);
        QVERIFY(s->addUser(u));
        QVERIFY(s->exec(
            QStringLiteral("insert into usuariosTemporal values ('BLOQ', 'US', 3, '20250313 10:00:00')")));
    }

    void chartsAndLists()
    {
        TPanoramaSeguridad w;
        w.today = today;
        QVERIFY(w.initialize());
        QCOMPARE(w.windowTitle(), QStringLiteral("Panorama de seguridad"));
        auto* bars = qobject_cast<QBarSeries*>(w.chartEstados->chart()->series().value(0));
        QVERIFY(bars);
        const QBarSet* set = bars->barSets().value(0);
        QCOMPARE(set->count(), 4);
        QCOMPARE(set->at(0), 2.0); // active
        QCOMPARE(set->at(1), 0.0); // deactivated
        QCOMPARE(set->at(2), 1.0); // expired
        QCOMPARE(set->at(3), 1.0); // locked
        auto* line = qobject_cast<QLineSeries*>(w.chartIntentos->chart()->series().value(0));
        QVERIFY(line);
        QCOMPARE(line->count(), 90);
        QCOMPARE(line->at(88).y(), 3.0);
        QCOMPARE(line->at(89).y(), 0.0);
        QCOMPARE(w.arrayBloqueados->array().count(), 1);
        QCOMPARE(w.tabListas->tabText(0), QStringLiteral("Bloqueados (1)"));
    }

    void doubleClickHandsTheUserOver()
    {
        TPanoramaSeguridad w;
        w.today = today;
        QString chosen;
        w.onUserChosen = [&](const QString& user) { chosen = user; };
        QVERIFY(w.initialize());
        w.show();
        w.arrayBloqueados->setCurrentRow(1);
        emit w.arrayBloqueados->cellDoubleClicked(1, 1);
        QCOMPARE(chosen, QStringLiteral("BLOQ"));
        QVERIFY(w.isClosed());
    }
};

QTEST_MAIN(TestPanorama)
#include "tst_panorama.moc"
