/*
 * Shows the program's modal information, stop and yes/no boxes through QMessageBox, or records
 * them in a static Seam when test mode is on. Each public helper funnels into the private
 * show(Kind, ...), which resolves the title first so the record holds the caption the user would
 * have read. Question answers come from the queue in test mode and from the clicked button
 * otherwise, and installDataErrorHandler routes data-layer errors into stop().
 */
#include "MessageBox.h"

#include "data/ErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

#include <utility>

namespace {

struct Seam
{
    bool testMode = false;
    QQueue<MessageBox::Answer> answers;
    QList<MessageBox::Shown> shown;
};

Seam& seam()
{
    static Seam s;
    return s;
}

QString displayTitle(const QString& title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

// Texts are written with carriage returns between lines.
QString displayText(const QString& text)
{
    QString out = text;
    // Pairs become one newline before lone carriage returns are converted, so "a\r\nb" becomes
    // "a\nb" and not two line breaks.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

bool isQuestion(MessageBox::Kind kind)
{
    return kind == MessageBox::QuestionYesDefault || kind == MessageBox::QuestionNoDefault;
}

} // namespace

bool MessageBox::show(Kind kind, const QString& text, const QString& title)
{
    const QString caption = displayTitle(title);
    const bool yesIsDefault = kind == QuestionYesDefault;
    Seam& s = seam();
    if (s.testMode) {
        // The text is recorded as passed, before displayText converts its line breaks.
        s.shown.append(Shown{kind, caption, text});
        if (!isQuestion(kind))
            return true;
        // No queued answer: the question takes its default button, Yes for QuestionYesDefault and
        // No for QuestionNoDefault.
        if (s.answers.isEmpty())
            return yesIsDefault;
        return s.answers.dequeue() == Yes;
    }

    // Parented to the open modal dialog if there is one, else to the active window, so the box
    // sits over whatever the user is working in.
    QMessageBox box(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                      : QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText); // texts carry user data: never read as markup
    box.setText(displayText(text));
    if (!isQuestion(kind)) {
        box.setIcon(kind == Stop ? QMessageBox::Critical : QMessageBox::Information);
        box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
        box.exec();
        return true;
    }
    box.setIcon(QMessageBox::Question);
    QPushButton* yes = box.addButton(QStringLiteral("&Sí"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yesIsDefault ? yes : no);
    // Escape presses No, and any way of ending the box without clicking Yes returns false below.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void MessageBox::information(const QString& text, const QString& title)
{
    show(Information, text, title);
}

void MessageBox::stop(const QString& text, const QString& title)
{
    show(Stop, text, title);
}

bool MessageBox::yesNo(const QString& text, const QString& title)
{
    return show(QuestionYesDefault, text, title);
}

void MessageBox::show(const Notice& notice)
{
    // Notice kinds other than Information and Stop show nothing.
    if (notice.kind == Notice::Information)
        information(notice.text, notice.title);
    else if (notice.kind == Notice::Stop)
        stop(notice.text, notice.title);
}

bool MessageBox::noYes(const QString& text, const QString& title)
{
    return show(QuestionNoDefault, text, title);
}

void MessageBox::installDataErrorHandler()
{
    ErrorDisplay::setHandler([](const DbError& error) { stop(ErrorDisplay::describe(error)); });
}

void MessageBox::setTestMode(bool on)
{
    seam().testMode = on;
}

bool MessageBox::testMode()
{
    return seam().testMode;
}

void MessageBox::setNextAnswer(Answer answer)
{
    seam().answers.enqueue(answer);
}

int MessageBox::pendingAnswers()
{
    return int(seam().answers.size());
}

// Unlike takeShown, this leaves the record in place.
QList<MessageBox::Shown> MessageBox::shown()
{
    return seam().shown;
}

QList<MessageBox::Shown> MessageBox::takeShown()
{
    return std::exchange(seam().shown, {});
}

void MessageBox::clear()
{
    seam().shown.clear();
    seam().answers.clear();
}
