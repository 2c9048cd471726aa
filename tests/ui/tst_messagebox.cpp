/*
 * Qt Test suite for the MessageBox facade in test mode, where each box is recorded and not shown,
 * and questions take queued answers. initTestCase sets the application name that untitled boxes
 * show and turns test mode on; init calls clear before each case, so one case's records do not
 * reach the next. The cases check the recorded kind, title and text of each kind, the answer each
 * question gives with nothing queued, the order queued answers are used in, and that database
 * errors sent to ErrorDisplay become Stop boxes once the handler is installed.
 */
#include "data/ErrorDisplay.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QTest>

using Kind = MessageBox::Kind;
// Registers the enum so it can be stored in test data columns and read back with QFETCH.
Q_DECLARE_METATYPE(MessageBox::Kind)

// The message facade's seam: what a window shows is read back as the user would have read it, and
// questions take the answers a test queues.
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // This name is the title recorded when a box is given an empty one.
        QApplication::setApplicationName(QStringLiteral("ZEVIroveraze"));
        MessageBox::setTestMode(true);
    }
    void init() { MessageBox::clear(); }

    void recordsKindTitleAndText_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<bool>("answer"); // with no answer queued
        QTest::newRow("information") << MessageBox::Information << ""
                                     << "ZEVIroveraze" << true;
        QTest::newRow("stop with its own title") << MessageBox::Stop << "ERROR EN ENCRIPTACION"
                                                 << "ERROR EN ENCRIPTACION" << true;
        QTest::newRow("Yes default") << MessageBox::QuestionYesDefault << ""
                                     << "ZEVIroveraze" << true;
        QTest::newRow("No default") << MessageBox::QuestionNoDefault << "Usuarios"
                                    << "Usuarios" << false;
    }
    void recordsKindTitleAndText()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, title);
        QFETCH(QString, shownTitle);
        QFETCH(bool, answer);
        // The text mixes a bare \r, quotes and HTML-like marks; the record must hold it unchanged,
        // with none of them converted.
        const QString text = QStringLiteral("Primera línea\rsegunda, con 'comillas' y <b>marcas</b>");
        bool result = false;
        switch (kind) {
        case MessageBox::Information:
            MessageBox::information(text, title);
            result = true;
            break;
        case MessageBox::Stop:
            MessageBox::stop(text, title);
            result = true;
            break;
        case MessageBox::QuestionYesDefault:
            // With nothing queued, yesNo answers true and noYes answers false, as the data rows
            // expect.
            result = MessageBox::yesNo(text, title);
            break;
        case MessageBox::QuestionNoDefault:
            result = MessageBox::noYes(text, title);
            break;
        }
        QCOMPARE(result, answer);
        // takeShown hands back the records and empties them, which the last check confirms.
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, kind);
        QCOMPARE(shown[0].title, shownTitle);
        QCOMPARE(shown[0].text, text);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void queuedAnswersGoToQuestionsInOrder()
    {
        // The answers are queued No then Yes, and the information box takes none, so yesNo gets No
        // and noYes gets Yes, while all three boxes are recorded.
        MessageBox::setNextAnswer(MessageBox::No);
        MessageBox::setNextAnswer(MessageBox::Yes);
        MessageBox::information(QStringLiteral("no question: takes no answer"));
        QCOMPARE(MessageBox::yesNo(QStringLiteral("¿uno?")), false);
        QCOMPARE(MessageBox::pendingAnswers(), 1);
        QCOMPARE(MessageBox::noYes(QStringLiteral("¿dos?")), true);
        QCOMPARE(MessageBox::pendingAnswers(), 0);
        QCOMPARE(MessageBox::shown().size(), 3);
    }

    void providerErrorsBecomeStopBoxes()
    {
        // Once installed, each ErrorDisplay::show call is recorded as a Stop box under the
        // application name.
        MessageBox::installDataErrorHandler();
        const DbError error{QStringLiteral("Invalid object name 'x'."), 208};
        ErrorDisplay::show(error);
        ErrorDisplay::show(DbError{QStringLiteral("otra"), 1});
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, MessageBox::Stop);
        QCOMPARE(shown[0].title, QStringLiteral("ZEVIroveraze"));
        QCOMPARE(shown[0].text, ErrorDisplay::describe(error));
        // The error's code, 208, must appear in the text.
        QVERIFY(shown[0].text.contains(QStringLiteral("208")));
        QCOMPARE(shown[1].text, ErrorDisplay::describe(DbError{QStringLiteral("otra"), 1}));
        // An empty handler is put back, so the installed one does not outlive this case.
        ErrorDisplay::setHandler({});
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
