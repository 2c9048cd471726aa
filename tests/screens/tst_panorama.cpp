/*
 * Checks the security overview window against a suite database of four users, ANA and LUIS active,
 * BLOQ locked and VIEJO expired the day before, plus one record of failed attempts for BLOQ. Each
 * window is given a fixed today so every count is the same on any run; the tests read the bar and
 * line series, the lists and their tab titles, and follow the callbacks a double-click fires.
 * Printing goes through WindowOpener to a report preview that exports a PDF, which pdftotext and
 * pdfimages then read back. The last test runs the built program from the command line and checks
 * its PDF and its exit codes.
 */
#include "reports/ReportTestSupport.h"
#include "reports/engine/frmReportPreview.h"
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
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both tools must be found on PATH; the print tests skip otherwise.
bool havePdfTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty();
}

// "2   Usuarios activos": a figure as the printed table has it, its count before its name.
bool holdsFigure(const QString& text, int count, const QString& name)
{
    // The count must open the text or follow whitespace, so 2 does not match inside 12; the name
    // is escaped so it matches literally.
    return text.contains(QRegularExpression(
        QStringLiteral("(^|\\s)%1\\s+%2").arg(count).arg(QRegularExpression::escape(name))));
}

// The pictures of a PDF: width and height of each.
QList<QSize> pdfImages(const QString& path)
{
    QList<QSize> sizes;
    // pdfimages -list prints two heading lines before one line per picture, hence mid(2).
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(2)) {
        // After blanks are collapsed, cells 3 and 4 are width and height; a short line gives zeros
        // through value().
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        sizes << QSize(cells.value(3).toInt(), cells.value(4).toInt());
    }
    return sizes;
}

} // namespace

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
        // One User is reused: ANA and LUIS expire 60 days after today, BLOQ keeps that date and
        // adds the lock, VIEJO drops the lock and expired yesterday.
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
        // A record for BLOQ dated the day before today; its 3 is what the line shows for 13 March.
        QVERIFY(s->exec(
            QStringLiteral("insert into usuariosTemporal values ('BLOQ', 'US', 3, '20250313 10:00:00')")));
    }

    void chartsAndLists()
    {
        TPanoramaSeguridad w;
        // Set before initialize, so every count is taken as of 14 March 2025 and not the real day.
        w.today = today;
        QVERIFY(w.initialize());
        QCOMPARE(w.windowTitle(), QStringLiteral("Panorama de seguridad"));
        auto* bars =
            qobject_cast<QBarSeries*>(qobject_cast<QChartView*>(w.chartEstados)->chart()->series().value(0));
        QVERIFY(bars);
        const QBarSet* set = bars->barSets().value(0);
        // Four bars: ANA and LUIS active, none deactivated, VIEJO expired, BLOQ locked.
        QCOMPARE(set->count(), 4);
        QCOMPARE(set->at(0), 2.0); // active
        QCOMPARE(set->at(1), 0.0); // deactivated
        QCOMPARE(set->at(2), 1.0); // expired
        QCOMPARE(set->at(3), 1.0); // locked
        auto* line = qobject_cast<QLineSeries*>(
            qobject_cast<QChartView*>(w.chartIntentos)->chart()->series().value(0));
        QVERIFY(line);
        // Ninety points ending today: point 89 is 14 March with no attempts, point 88 is the 13th
        // carrying the record's 3.
        QCOMPARE(line->count(), 90);
        QCOMPARE(line->at(88).y(), 3.0);
        QCOMPARE(line->at(89).y(), 0.0);
        // BLOQ is the only locked user, and the tab title carries that count.
        QCOMPARE(w.arrayBloqueados->array().count(), 1);
        QCOMPARE(w.tabListas->tabText(0), QStringLiteral("Bloqueados (1)"));
    }

    // Escape from a list leaves as "Salir" does; the users window behind it is not touched.
    void escapeLeaves()
    {
        TPanoramaSeguridad w;
        w.today = today;
        QString chosen;
        w.onUserChosen = [&](const QString& user) { chosen = user; };
        QVERIFY(w.initialize());
        w.show();
        w.arrayBloqueados->setFocus();
        QTest::keyClick(w.arrayBloqueados, Qt::Key_Escape);
        QVERIFY(w.isClosed());
        // onUserChosen never ran, so Escape handed nobody over.
        QVERIFY(chosen.isEmpty());
    }

    void doubleClickHandsTheUserOver()
    {
        TPanoramaSeguridad w;
        w.today = today;
        QString chosen;
        w.onUserChosen = [&](const QString& user) { chosen = user; };
        QVERIFY(w.initialize());
        w.show();
        // Rows count from 1; the only row is BLOQ.
        w.arrayBloqueados->setCurrentRow(1);
        // The signal is emitted as a double-click on row 1 would emit it.
        emit w.arrayBloqueados->cellDoubleClicked(1, 1);
        QCOMPARE(chosen, QStringLiteral("BLOQ"));
        // Handing a user over also closes the overview.
        QVERIFY(w.isClosed());
    }

    void printShowsChartsFiguresAndLists()
    {
        if (!havePdfTools())
            QSKIP("pdftotext and pdfimages (poppler-utils) are not installed");
        // This unassigned profile gives the list of profiles without users its one entry.
        QVERIFY(s->addProfile(QStringLiteral("Consulta sin dueño")) > 0);
        TPanoramaSeguridad w;
        w.today = today;
        QVERIFY(w.initialize());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("panorama.pdf"));
        int pages = 0;
        // expect sets what to do with the next form opened: here, record its page count and export
        // the PDF.
        WindowOpener::expect([&](Form& f) {
            auto* preview = qobject_cast<TReportPreview*>(&f);
            QVERIFY(preview);
            pages = preview->pageCount();
            QString error;
            QVERIFY2(preview->exportPdf(pdf, &error), qPrintable(error));
        });
        w.btnImprimir->click();
        // Printing opens exactly one form, the preview.
        QCOMPARE(WindowOpener::takeOpened(), QStringList{QStringLiteral("TReportPreview")});
        QVERIFY(pages >= 1);
        const QString text = pdfPages(pdf).join(QLatin1Char('\n'));
        QVERIFY(text.contains(QStringLiteral("Estado de las cuentas al 14/03/2025")));
        // Total 4 is the four users of init; 3 failed attempts is BLOQ's one record; 1 profile
        // without users is the one added above.
        for (const auto& [count, name] :
             QList<std::pair<int, QString>>{{2, QStringLiteral("Usuarios activos")},
                                            {0, QStringLiteral("Usuarios desactivados")},
                                            {1, QStringLiteral("Usuarios con la contraseña expirada")},
                                            {1, QStringLiteral("Usuarios bloqueados")},
                                            {4, QStringLiteral("Total de usuarios")},
                                            {4, QStringLiteral("Usuarios sin entrar en 90 días")},
                                            {3, QStringLiteral("Intentos fallidos en los últimos 90 días")},
                                            {0, QStringLiteral("Contraseñas que expiran en 7 días")},
                                            {1, QStringLiteral("Perfiles sin usuarios")}})
            QVERIFY2(holdsFigure(text, count, name), qPrintable(name + QLatin1Char('\n') + text));
        // Every list, with its entries or saying it is empty.
        const QRegularExpression locked(
            QStringLiteral("Bloqueados \\(1\\)\\s+Usuario\\s+Nombre\\s+Bloqueado\\s+BLOQ\\b"));
        // The locked tab's title, then its column heads, then BLOQ, in that order.
        QVERIFY2(locked.match(text).hasMatch(), qPrintable(text));
        // An empty list still prints its heads, followed by Ninguno.
        QVERIFY(text.contains(QRegularExpression(
            QStringLiteral("Expiran en 7 días \\(0\\)\\s+Usuario\\s+Nombre\\s+Expira\\s+Ninguno\\."))));
        // Never having logged in says so, on paper and on screen (no user of the fixture has a log-in or a
        // date of creation: all four active ones are dormant).
        QVERIFY(text.contains(QRegularExpression(QStringLiteral(
            "Sin entrar en 90 días \\(4\\)\\s+Usuario\\s+Nombre\\s+Última entrada\\s+ANA\\s+ANA\\s+Nunca"))));
        // Column 3 of row 1 on screen shows the same Nunca.
        QCOMPARE(w.arrayInactivos->array().at(1, 3).toString(), QStringLiteral("Nunca"));
        QVERIFY(text.contains(
            QRegularExpression(QStringLiteral("Perfiles sin usuarios \\(1\\)[\\s\\S]*Consulta sin dueño"))));
        // Both charts as pictures drawn for print: 300 dots to the inch over the page's width.
        const QList<QSize> images = pdfImages(pdf);
        // Exactly two pictures, one per chart; 2100 wide at 300 dots to the inch is seven inches.
        QCOMPARE(images.size(), 2);
        for (const QSize& size : images)
            QVERIFY2(size.width() >= 2100 && size.height() >= 900,
                     qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
    }

    void doubleClickOnAProfileKeepsTheOverviewAndReloads()
    {
        const qlonglong id = s->addProfile(QStringLiteral("Consulta sin dueño"));
        TPanoramaSeguridad w;
        w.today = today;
        qlonglong chosen = 0;
        w.onProfileChosen = [&](qlonglong profile) {
            chosen = profile;
            // The callback assigns the profile to ANA, so the list reloaded after it must be
            // empty.
            QVERIFY(s->assign(profile, QStringLiteral("ANA")));
        };
        QVERIFY(w.initialize());
        w.show();
        QCOMPARE(w.arrayPerfiles->array().count(), 1);
        w.arrayPerfiles->setCurrentRow(1);
        emit w.arrayPerfiles->cellDoubleClicked(1, 2);
        QCOMPARE(chosen, id);
        // Unlike choosing a user, choosing a profile leaves the overview open.
        QVERIFY(!w.isClosed());
        QCOMPARE(w.arrayPerfiles->array().count(), 0);
        // Tab 4's title follows the reloaded count.
        QCOMPARE(w.tabListas->tabText(4), QStringLiteral("Perfiles sin usuarios (0)"));
    }

    // The program run as a scheduled job would run it, in the folder of config.ini.
    void headlessPdfAndItsFailures()
    {
        if (!havePdfTools())
            QSKIP("pdftotext and pdfimages (poppler-utils) are not installed");
        // The program counts from the real day: users dated from it.
        const QDate now = QDate::currentDate();
        // PRONTO expires in 3 days and counts in both the 7-day and 30-day windows; MESX, in 20
        // days, only in the 30-day one.
        SuiteFixture::User u;
        u.name = QStringLiteral("PRONTO");
        u.expires = now.addDays(3);
        QVERIFY(s->addUser(u));
        u.name = QStringLiteral("MESX");
        u.expires = now.addDays(20);
        QVERIFY(s->addUser(u));
        // Runs the built program in the fixture's folder unless another is given, waits up to two
        // minutes, keeps its stderr in err and returns its exit code.
        const auto zevi = [this](const QStringList& args, QString* err, const QString& folder = {}) {
            QProcess p;
            p.setWorkingDirectory(folder.isEmpty() ? s->fx.workDir() : folder);
            p.start(QStringLiteral(ZV_BINARY), args);
            p.waitForFinished(120000);
            *err = QString::fromUtf8(p.readAllStandardError());
            return p.exitCode();
        };
        QString err;
        // Exit 0, with the PDF written relative to the working folder.
        QCOMPARE(zevi({"--overview", "--pdf", "p.pdf"}, &err), 0);
        const QString pdf = s->fx.workDir() + QStringLiteral("/p.pdf");
        const QString text = pdfPages(pdf).join(QLatin1Char('\n'));
        QVERIFY2(text.contains(QStringLiteral("Estado de las cuentas al ") +
                               now.toString(QStringLiteral("dd/MM/yyyy"))),
                 qPrintable(text));
        // ANA, LUIS, BLOQ and VIEJO were dated from 2025: expired by now.
        QVERIFY(holdsFigure(text, 2, QStringLiteral("Usuarios activos")));
        QVERIFY(holdsFigure(text, 4, QStringLiteral("Usuarios con la contraseña expirada")));
        // Six users: the four of init and the two added here.
        QVERIFY(holdsFigure(text, 6, QStringLiteral("Total de usuarios")));
        QVERIFY(holdsFigure(text, 1, QStringLiteral("Contraseñas que expiran en 7 días")));
        QVERIFY(holdsFigure(text, 2, QStringLiteral("Contraseñas que expiran en 30 días")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Bloqueados \\(1\\)[\\s\\S]*BLOQ"))));
        QVERIFY(
            text.contains(QRegularExpression(QStringLiteral("Expiran en 7 días \\(1\\)[\\s\\S]*PRONTO"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Expiran en 30 días \\(2\\)[\\s\\S]*MESX"))));
        QCOMPARE(pdfImages(pdf).size(), 2);

        // A folder that does not exist makes the run exit 1 and name the path on stderr.
        QCOMPARE(zevi({"--overview", "--pdf", "/no/such/folder/p.pdf"}, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("/no/such/folder/p.pdf")), qPrintable(err));
        QTemporaryDir elsewhere;
        QFile config(elsewhere.filePath(QStringLiteral("config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // A config.ini whose server cannot be opened: the run must exit 1, name it and leave no
        // file behind.
        config.write("[CONFIG]\nSERVER=sqlite:no-such-folder\nBD=EMPRESA\n");
        config.close();
        QCOMPARE(zevi({"--overview", "--pdf", "p.pdf"}, &err, elsewhere.path()), 1);
        QVERIFY2(err.contains(QStringLiteral("no-such-folder")), qPrintable(err));
        QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("p.pdf"))));
        QProcess help;
        help.start(QStringLiteral(ZV_BINARY), {QStringLiteral("--help")});
        help.waitForFinished(60000);
        // --help prints the usage to stdout.
        QVERIFY(
            QString::fromUtf8(help.readAllStandardOutput()).contains(QStringLiteral("--overview --pdf OUT")));
        // Without --pdf, or with another output such as --csv, the run exits 2.
        QCOMPARE(zevi({"--overview"}, &err), 2);
        QCOMPARE(zevi({"--overview", "--csv", "p.csv"}, &err), 2);
    }
};

QTEST_MAIN(TestPanorama)
#include "tst_panorama.moc"
