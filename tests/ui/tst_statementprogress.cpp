#include "support/EmbeddedFixture.h"
#include "support/EndlessStatement.h"
#include "ui/MessageBox.h"
#include "ui/StatementProgress.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Counts its paint events: the windows behind a running statement must go on painting.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

// The GUI thread waiting for a statement: the wait cursor at once, timers and painting going on,
// past half a second the "Consultando…" window, whose "Cancelar" cancels the statement.
class TestStatementProgress : public QObject
{
    Q_OBJECT

    std::unique_ptr<EmbeddedFixture> fx;
    std::unique_ptr<DataSource> db;

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("ZEVIroveraze"));
        MessageBox::setTestMode(true);
        MessageBox::installDataErrorHandler();
    }
    void init()
    {
        MessageBox::clear();
        fx = std::make_unique<EmbeddedFixture>();
        QVERIFY(fx->createDatabase(QStringLiteral("E")));
        db = fx->connect(QStringLiteral("E"));
        QVERIFY(makeNumeros(db.get()));
        StatementProgress::install();
    }
    void cleanup()
    {
        StatementProgress::uninstall();
        StatementProgress::setWindowShownHook({});
        db.reset();
        fx.reset();
    }

    // A statement that ends at once shows nothing but leaves no cursor behind.
    void aQuickStatementShowsNoWindow()
    {
        bool shown = false;
        StatementProgress::setWindowShownHook([&](QDialog*) { shown = true; });
        ResultSet rs;
        QVERIFY(db->run(QStringLiteral("select count(*) from numeros"), &rs));
        QCOMPARE(rs.rows.cell(0, 0), QVariant(1280LL));
        QVERIFY(!shown);
        QVERIFY(MessageBox::shown().isEmpty());
        // The cursor stays for the rest of the handler, and goes once the program waits for input.
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QVERIFY(db->run(QStringLiteral("select 1"), &rs));
        QTRY_VERIFY(!QApplication::overrideCursor());
    }

    // While a statement runs the program lives: the wait cursor from the first event on, a timer
    // fires, a window paints; past half a second the window appears, and its "Cancelar" cancels:
    // the caller's error box says so and the statement's rows never come.
    void cancelFromTheWindow()
    {
        PaintCounter window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QElapsedTimer clock;
        int ticks = 0;
        bool waitCursorAtOnce = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (ticks++ == 0)
                waitCursorAtOnce = clock.elapsed() < StatementProgress::kWindowAfterMs &&
                                   QApplication::overrideCursor() &&
                                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            window.update();
        });
        int paintsBefore = 0, ticksWhenShown = 0, paintsWhenShown = 0;
        qint64 shownAt = -1;
        QString label;
        StatementProgress::setWindowShownHook([&](QDialog* dialog) {
            shownAt = clock.elapsed();
            ticksWhenShown = ticks;
            paintsWhenShown = window.paints;
            label = dialog->findChild<QLabel*>(QStringLiteral("lblConsultando"))->text();
            auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("btnCancelar"));
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        paintsBefore = window.paints;
        clock.start();
        timer.start(30);
        ResultSet rs;
        QVERIFY(!db->run(kEndless, &rs));
        timer.stop();
        QVERIFY(waitCursorAtOnce);
        QVERIFY2(shownAt >= StatementProgress::kWindowAfterMs, qPrintable(QString::number(shownAt)));
        QCOMPARE(label, QStringLiteral("Consultando…"));
        QVERIFY2(ticksWhenShown >= 2, qPrintable(QString::number(ticksWhenShown)));
        QVERIFY(paintsWhenShown > paintsBefore);
        QVERIFY(!rs.hasColumns());
        const auto boxes = MessageBox::takeShown();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, MessageBox::Stop);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("Consulta cancelada.")), qPrintable(boxes[0].text));
        QTRY_VERIFY(!QApplication::overrideCursor());
        QVERIFY(!db->isBusy());
        QVERIFY(db->run(QStringLiteral("select count(*) from numeros"), &rs));
        QCOMPARE(rs.rows.cell(0, 0), QVariant(1280LL));
    }

    // A caller with its own progress ("Detener") is not covered by this window; the statement still
    // runs behind the painting windows, and code can stop it (here: disconnecting, past the moment
    // the window would have come).
    void ownProgressKeepsTheWindowAway()
    {
        bool shown = false;
        StatementProgress::setWindowShownHook([&](QDialog*) { shown = true; });
        QTimer::singleShot(StatementProgress::kWindowAfterMs + 300, [&] { db->setConnected(false); });
        ResultSet rs;
        {
            StatementProgress::OwnProgress own;
            QVERIFY(!db->run(kEndless, &rs));
        }
        QVERIFY(!shown);
        QCOMPARE(db->lastError().message, QStringLiteral("Consulta cancelada."));
        QVERIFY(db->run(QStringLiteral("select count(*) from numeros"), &rs));
        QCOMPARE(rs.rows.cell(0, 0), QVariant(1280LL));
    }
};

QTEST_MAIN(TestStatementProgress)
#include "tst_statementprogress.moc"
