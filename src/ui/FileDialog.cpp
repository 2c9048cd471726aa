/*
 * Routes the program's save and open dialogs either to Qt's file dialogs or, in test mode, to a
 * process-wide seam that records each request and answers from a queue of names set by tests. The
 * seam is a function-local static, so its mode, queue and record persist across calls until clear
 * or takeShown empties them.
 */
#include "FileDialog.h"

#include <QFileDialog>
#include <QQueue>

#include <utility>

namespace {

struct Seam
{
    bool testMode = false;
    QQueue<QString> names;
    QList<FileDialog::Shown> shown;
};

Seam& seam()
{
    static Seam s;
    return s;
}

} // namespace

QString FileDialog::saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                 const QString& filter)
{
    Seam& s = seam();
    if (s.testMode) {
        s.shown.append(Shown{title, suggested, filter});
        // An empty queue answers with an empty name, which callers read as a cancel.
        return s.names.isEmpty() ? QString() : s.names.dequeue();
    }
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

QString FileDialog::openFileName(QWidget* parent, const QString& title, const QString& filter)
{
    Seam& s = seam();
    if (s.testMode) {
        s.shown.append(Shown{title, QString(), filter});
        return s.names.isEmpty() ? QString() : s.names.dequeue();
    }
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

void FileDialog::setTestMode(bool on)
{
    seam().testMode = on;
}

bool FileDialog::testMode()
{
    return seam().testMode;
}

void FileDialog::setNextFileName(const QString& name)
{
    seam().names.enqueue(name);
}

QList<FileDialog::Shown> FileDialog::takeShown()
{
    return std::exchange(seam().shown, {});
}

void FileDialog::clear()
{
    seam().names.clear();
    seam().shown.clear();
}
