/*
 * Asks the user for one line of text through a modal QInputDialog or, in test mode, records each
 * question in a function-local Seam and answers it from a queue. The Seam is process-wide static
 * state shared by every call, so a test switches test mode on, queues answers, then reads and
 * clears the record.
 */
#include "InputBox.h"

#include <QApplication>
#include <QInputDialog>
#include <QQueue>

#include <utility>

namespace {

struct Seam
{
    bool testMode = false;
    QQueue<std::optional<QString>> answers;
    QList<InputBox::Asked> asked;
};

Seam& seam()
{
    static Seam s;
    return s;
}

} // namespace

std::optional<QString> InputBox::ask(const QString& prompt, const QString& title, const QString& proposed)
{
    Seam& s = seam();
    if (s.testMode) {
        s.asked.append(Asked{title, prompt, proposed});
        // With nothing queued, the question counts as cancelled, so a test that queues too few
        // answers gets nullopt instead of a blocking box.
        return s.answers.isEmpty() ? std::nullopt : s.answers.dequeue();
    }
    QInputDialog box(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                       : QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
    box.setLabelText(prompt);
    box.setTextValue(proposed);
    box.setOkButtonText(QStringLiteral("Aceptar"));
    box.setCancelButtonText(QStringLiteral("Cancelar"));
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

void InputBox::setTestMode(bool on)
{
    seam().testMode = on;
}

bool InputBox::testMode()
{
    return seam().testMode;
}

void InputBox::setNextAnswer(const std::optional<QString>& answer)
{
    seam().answers.enqueue(answer);
}

QList<InputBox::Asked> InputBox::takeAsked()
{
    return std::exchange(seam().asked, {});
}

void InputBox::clear()
{
    seam().answers.clear();
    seam().asked.clear();
}
