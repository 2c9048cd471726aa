#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/WindowOpener.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

// A child as windows write them: members set by the opener, read in FormInitialize, a result member
// the opener reads after the child has closed.
class TChild : public Form
{
    Q_OBJECT
public:
    explicit TChild(QWidget* parent = nullptr) : Form(parent)
    {
        setWindowTitle(QStringLiteral("Hijo"));
        setClientSize(300, 120);
        txtValor = new EditField(this, QStringLiteral("txtValor"), {10, 10, 200, 20});
        btnAceptar =
            new Button(this, QStringLiteral("btnAceptar"), QStringLiteral("Aceptar"), {10, 40, 90, 30});
        connect(btnAceptar, &QPushButton::clicked, this, [this] {
            vResultado = txtValor->text();
            close();
        });
    }
    QString vEntrada;
    QString vResultado;
    bool closeAtStart = false;
    int initialisations = 0;
    QString seenAtStart;
    EditField* txtValor;
    Button* btnAceptar;

protected:
    void FormInitialize() override
    {
        ++initialisations;
        seenAtStart = vEntrada;
        txtValor->setText(vEntrada);
        if (closeAtStart)
            close();
    }
};

class TOtherChild : public TChild
{
    Q_OBJECT
public:
    using TChild::TChild;
};

class TestWindowOpener : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        WindowOpener::setTestMode(true);
        WindowOpener::clear();
    }

    // The test acts inside the child through its controls; the opener reads the result afterwards.
    void modalChildActedOnByTheTest()
    {
        TChild child;
        child.vEntrada = QStringLiteral("antes");
        bool visibleInside = false;
        WindowOpener::expect([&](Form& form) {
            auto* w = qobject_cast<TChild*>(&form);
            QVERIFY(w);
            visibleInside = w->isVisible();
            QCOMPARE(w->seenAtStart, QStringLiteral("antes")); // members set before initialising
            w->txtValor->clear();
            QTest::keyClicks(w->txtValor, "despues");
            QTest::mouseClick(w->btnAceptar, Qt::LeftButton);
        });
        WindowOpener::openModal(child);
        QVERIFY(visibleInside);
        QVERIFY(child.isClosed());
        QVERIFY(!child.isVisible());
        QCOMPARE(child.vResultado, QStringLiteral("despues"));
        QCOMPARE(child.initialisations, 1);
        QCOMPARE(WindowOpener::opened(), QStringList{QStringLiteral("TChild")});
    }

    // A child the test leaves open is closed; one without a handler is closed at once.
    void childrenNeverStayOpen()
    {
        TChild first;
        TOtherChild second;
        WindowOpener::expect([](Form&) {});
        WindowOpener::openModal(first);
        WindowOpener::openModal(second);
        QVERIFY(first.isClosed());
        QVERIFY(second.isClosed());
        QCOMPARE(second.initialisations, 1);
        QCOMPARE(WindowOpener::opened(),
                 (QStringList{QStringLiteral("TChild"), QStringLiteral("TOtherChild")}));
    }

    // A window that closes itself while initialising is never shown and leaves the queued handler for
    // the next window.
    void windowClosingWhileInitialising()
    {
        TChild closing;
        closing.closeAtStart = true;
        TOtherChild next;
        QString handled;
        WindowOpener::expect([&](Form& f) { handled = QString::fromLatin1(f.metaObject()->className()); });
        WindowOpener::openModal(closing);
        QVERIFY(!closing.isVisible());
        QCOMPARE(WindowOpener::pendingHandlers(), 1);
        WindowOpener::openModal(next);
        QCOMPARE(handled, QStringLiteral("TOtherChild"));
    }

    void nestedChildrenTakeHandlersInOrder()
    {
        TChild outer;
        QStringList order;
        WindowOpener::expect([&](Form&) {
            order << QStringLiteral("outer");
            TOtherChild inner;
            WindowOpener::openModal(inner);
            order << QStringLiteral("outer again");
        });
        WindowOpener::expect([&](Form&) { order << QStringLiteral("inner"); });
        WindowOpener::openModal(outer);
        QCOMPARE(order, (QStringList{"outer", "inner", "outer again"}));
    }

    // Windows of their own are deleted once closed.
    void shownWindowIsDeletedOnClose()
    {
        QPointer<TChild> w = new TChild;
        WindowOpener::expect([](Form& f) { QVERIFY(f.isVisible()); });
        WindowOpener::show(w);
        QTRY_VERIFY(w.isNull());
    }

    // The frame's close button closes a window that has one; without it only the window's own buttons do.
    void frameCloseButton()
    {
        class TFramed : public TChild
        {
        public:
            explicit TFramed(bool closeBox) { setCloseBox(closeBox); }
            void closeFromFrame() // as the window manager delivers it
            {
                QCloseEvent event;
                QSpontaneKeyEvent::setSpontaneous(&event);
                closeEvent(&event);
            }
        };
        TFramed with(true);
        with.show();
        QVERIFY(with.windowFlags() & Qt::WindowCloseButtonHint);
        with.closeFromFrame();
        QVERIFY(!with.isVisible());
        QVERIFY(with.isClosed());

        TFramed without(false);
        without.show();
        QVERIFY(!(without.windowFlags() & Qt::WindowCloseButtonHint));
        without.closeFromFrame();
        QVERIFY(without.isVisible());
        QTest::keyClick(&without, Qt::Key_Escape);
        QVERIFY(without.isVisible());
        QVERIFY(!without.isClosed());
        QTest::mouseClick(without.btnAceptar, Qt::LeftButton);
        QVERIFY(!without.isVisible());
        QVERIFY(without.isClosed());
    }

    // Our own windows leave by Escape through their way-out button, and only while it may be pressed.
    void escapePressesTheWayOutButton_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("closed");
        QTest::newRow("named and enabled") << true << true << true;
        QTest::newRow("named, disabled (a run in hand)") << true << false << false;
        QTest::newRow("none named (the suite's windows)") << false << true << false;
    }
    void escapePressesTheWayOutButton()
    {
        QFETCH(bool, named);
        QFETCH(bool, enabled);
        QFETCH(bool, closed);
        class TOwn : public TChild
        {
        public:
            explicit TOwn(bool named)
            {
                if (named)
                    setEscapeButton(btnAceptar);
            }
        };
        TOwn w(named);
        w.initialize();
        w.show();
        w.btnAceptar->setEnabled(enabled);
        w.txtValor->setFocus();
        QTest::keyClick(w.txtValor, Qt::Key_Escape);
        QCOMPARE(w.isClosed(), closed);
        QCOMPARE(w.isVisible(), !closed);
    }

    // Enter in a field presses no button: only a click does.
    void enterInAFieldPressesNothing()
    {
        TChild w;
        w.initialize();
        w.show();
        w.txtValor->setFocus();
        QTest::keyClicks(w.txtValor, "x");
        QTest::keyClick(w.txtValor, Qt::Key_Return);
        QVERIFY(w.isVisible());
        QCOMPARE(w.vResultado, QString());
    }
};

QTEST_MAIN(TestWindowOpener)
#include "tst_windowopener.moc"
