/*
 * Shows a window-modal progress dialog with a Cancel button once a run has lasted 400 ms, and
 * reports whether the user cancelled. The clock starts in the constructor. Each step() checks the
 * clock, creates the dialog on the first call past the threshold, relabels it through text() and
 * processes events so the button can be pressed. Counts from pagesOf or rowsOf turns the step
 * number into the label's second line.
 */
#include "ProgressGate.h"

#include "ReportFormat.h"

#include <QApplication>
#include <QProgressDialog>

ProgressGate::ProgressGate(QWidget* parent, const QString& label, Counts counts)
    : m_parent(parent), m_label(label), m_counts(std::move(counts))
{
    m_clock.start();
}

ProgressGate::~ProgressGate() = default;

QString ProgressGate::text(int done) const
{
    return QStringLiteral("%1\n%2").arg(m_label, m_counts ? m_counts(done) : report::Format::grouped(done));
}

ProgressGate::Counts ProgressGate::pagesOf(int total)
{
    return [total](int done) {
        return QStringLiteral("Página %1 de %2")
            .arg(report::Format::grouped(done), report::Format::grouped(total));
    };
}

ProgressGate::Counts ProgressGate::rowsOf(int total)
{
    return [total](int done) {
        return QStringLiteral("Registro %1 de %2")
            .arg(report::Format::grouped(done), report::Format::grouped(total));
    };
}

bool ProgressGate::step(int done)
{
    // Without a QApplication no widget can exist, so a console or test run just continues.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    if (!m_dialog) {
        if (m_clock.elapsed() < 400)
            return true;
        m_dialog = std::make_unique<QProgressDialog>(m_label, QStringLiteral("Cancelar"), 0, 0, m_parent);
        m_dialog->setWindowTitle(QStringLiteral("Procesando"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->show();
    }
    m_dialog->setLabelText(text(done));
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}
