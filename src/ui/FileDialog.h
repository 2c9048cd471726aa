#pragma once

#include <QList>
#include <QString>

class QWidget;

// Every file dialog of the program goes through here. Tests switch on the seam: no dialog is shown,
// each one is recorded (title, the name it offered, its filter) and answers with the next queued name;
// with none queued it answers as "Cancelar" does.
class FileDialog
{
public:
    // The name to save under; empty when the user cancelled.
    static QString saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                const QString& filter);

    // The existing file to open; empty when the user cancelled.
    static QString openFileName(QWidget* parent, const QString& title, const QString& filter);

    // The test seam.
    struct Shown
    {
        QString title;
        QString suggested;
        QString filter;
    };
    static void setTestMode(bool on);
    static bool testMode();
    // The answer to the next dialog; an empty name cancels it.
    static void setNextFileName(const QString& name);
    static QList<Shown> takeShown();
    static void clear(); // dialogs and queued answers
};
