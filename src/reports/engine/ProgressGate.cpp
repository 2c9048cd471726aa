#include "ProgressGate.h"

#include <QApplication>
#include <QProgressDialog>

ProgressGate::ProgressGate(QWidget* parent, const QString& label) : m_parent(parent), m_label(label)
{
    m_clock.start();
}

ProgressGate::~ProgressGate() = default;

bool ProgressGate::step(int done)
{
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
    m_dialog->setLabelText(QStringLiteral("%1\n%2").arg(m_label).arg(done));
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}
