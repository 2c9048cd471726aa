/*
 * Opens the program's print dialogs through QPrintDialog or, in test mode, records each one in a
 * static Seam and answers from a queue of Answer entries. Each entry pairs accept with an optional
 * Choice that edits the printer.
 */
#include "PrintDialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QQueue>

#include <utility>

namespace {

struct Answer
{
    bool accept = false;
    PrintDialog::Choice choice;
};

struct Seam
{
    bool testMode = false;
    QQueue<Answer> answers;
    QList<PrintDialog::Shown> shown;
};

Seam& seam()
{
    static Seam s;
    return s;
}

} // namespace

bool PrintDialog::exec(QPrinter* printer, QWidget* parent, const QString& title)
{
    Seam& s = seam();
    if (s.testMode) {
        // Recorded before any Choice runs, so the record shows the page layout and page range the
        // printer had when the dialog opened.
        s.shown.append(Shown{title, printer->pageLayout(), printer->fromPage(), printer->toPage()});
        if (s.answers.isEmpty())
            return false;
        const Answer answer = s.answers.dequeue();
        // A Choice is applied only to accepting answers.
        if (answer.accept && answer.choice)
            answer.choice(*printer);
        return answer.accept;
    }
    QPrintDialog dialog(printer, parent);
    dialog.setObjectName(QStringLiteral("dlgImpresora"));
    dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

void PrintDialog::setTestMode(bool on)
{
    seam().testMode = on;
}

bool PrintDialog::testMode()
{
    return seam().testMode;
}

void PrintDialog::setNextAnswer(bool accept, const Choice& choice)
{
    seam().answers.enqueue(Answer{accept, choice});
}

QList<PrintDialog::Shown> PrintDialog::takeShown()
{
    return std::exchange(seam().shown, {});
}

void PrintDialog::clear()
{
    seam().answers.clear();
    seam().shown.clear();
}
