#pragma once

#include <QList>
#include <QString>

#include <optional>

// The windows ask for one line of text here: a modal box with "Aceptar" and "Cancelar". Tests switch on
// the seam: no box is shown, each question is recorded and takes the next queued answer (none queued:
// cancelled).
class InputBox
{
public:
    // The text typed, or nullopt when cancelled.
    static std::optional<QString> ask(const QString& prompt, const QString& title,
                                      const QString& proposed = QString());

    // The test seam.
    struct Asked
    {
        QString title;
        QString prompt;
        QString proposed;
    };
    static void setTestMode(bool on);
    static bool testMode();
    // The answer to the next question; nullopt answers it with "Cancelar".
    static void setNextAnswer(const std::optional<QString>& answer);
    // The questions asked so far, forgetting them.
    static QList<Asked> takeAsked();
    static void clear();
};
