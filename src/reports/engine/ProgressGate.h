#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// Progress for a run that may be long: nothing is shown for a short one; after a moment a window with
// "Cancelar" appears. step() answers false once the user cancelled. `counts` says what the number given
// to step() counts ("Página 1,260 de 32,360"); without it the number is shown alone.
class ProgressGate
{
public:
    using Counts = std::function<QString(int done)>;
    ProgressGate(QWidget* parent, const QString& label, Counts counts = {});
    ~ProgressGate();
    bool step(int done);
    // What the window says at that count.
    QString text(int done) const;

    // "Página 1,260 de 32,360" (page numbers from 1) and "Registro 12,000 de 1,000,000".
    static Counts pagesOf(int total);
    static Counts rowsOf(int total);

private:
    QWidget* m_parent;
    QString m_label;
    Counts m_counts;
    QElapsedTimer m_clock;
    std::unique_ptr<QProgressDialog> m_dialog;
};
