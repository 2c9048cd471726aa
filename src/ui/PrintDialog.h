#pragma once

#include <QList>
#include <QPageLayout>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

// Every print dialog of the program goes through here. Tests switch on the seam: no dialog is shown,
// each one is recorded with the page the printer held when it opened (what the user would have seen
// chosen), and it answers with the next queued answer; with none queued it answers as "Cancelar" does.
// An accepting answer may change the printer first, as the user would in the dialog (a file to print
// to, another paper).
class PrintDialog
{
public:
    // Shows the dialog over the printer; true when the user chose to print (or to keep the settings).
    static bool exec(QPrinter* printer, QWidget* parent, const QString& title);

    // The test seam.
    struct Shown
    {
        QString title;
        QPageLayout layout; // paper, orientation and margins as the dialog opened
        int fromPage = 0, toPage = 0;
    };
    using Choice = std::function<void(QPrinter& printer)>;
    static void setTestMode(bool on);
    static bool testMode();
    static void setNextAnswer(bool accept, const Choice& choice = {});
    static QList<Shown> takeShown();
    static void clear(); // dialogs and queued answers
};
