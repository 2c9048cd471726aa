#pragma once

#include "core/Notice.h"

#include <QList>
#include <QString>

// Every message the windows show goes through here: four kinds of modal box, the application title on
// a box without a title of its own. Tests switch on the seam: no box is shown, each one is recorded
// (kind, title, text as the user would read them) and questions take queued answers.
class MessageBox
{
public:
    enum Kind { Information, Stop, QuestionYesDefault, QuestionNoDefault };
    enum Answer { Yes, No };

    static void information(const QString& text, const QString& title = QString());
    static void stop(const QString& text, const QString& title = QString());
    // A failure handed up by the layers below; nothing when none is set.
    static void show(const Notice& notice);
    // Yes/No questions; true for Yes.
    static bool yesNo(const QString& text, const QString& title = QString()); // Yes is the default
    static bool noYes(const QString& text, const QString& title = QString()); // No is the default

    // From here on the data layer's provider errors are shown as stop boxes.
    static void installDataErrorHandler();

    // The test seam.
    struct Shown
    {
        Kind kind;
        QString title;
        QString text;
    };
    static void setTestMode(bool on);
    static bool testMode();
    // The answer to the next question; a question with none queued takes its default button.
    static void setNextAnswer(Answer answer);
    static int pendingAnswers();
    static QList<Shown> shown();
    // The boxes recorded so far, forgetting them.
    static QList<Shown> takeShown();
    static void clear(); // boxes and queued answers

private:
    static bool show(Kind kind, const QString& text, const QString& title);
};
