#pragma once

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// Progress for a run that may be long: nothing is shown for a short one; after a moment a window with
// "Cancelar" appears. step() answers false once the user cancelled.
class ProgressGate
{
public:
    ProgressGate(QWidget* parent, const QString& label);
    ~ProgressGate();
    bool step(int done);

private:
    QWidget* m_parent;
    QString m_label;
    QElapsedTimer m_clock;
    std::unique_ptr<QProgressDialog> m_dialog;
};
