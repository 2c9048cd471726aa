/*
 * Stands in for a window that is not there yet: on initialization it shows the "coming soon"
 * notice and closes itself.
 */
#include "frmVentanaPendiente.h"

#include "ui/MessageBox.h"

TVentanaPendiente::TVentanaPendiente(const QString& ventana, QWidget* parent) : Form(parent)
{
    setObjectName(ventana);
    setWindowTitle(ventana);
}

QString TVentanaPendiente::aviso()
{
    return QStringLiteral("Disponible próximamente.");
}

void TVentanaPendiente::FormInitialize()
{
    MessageBox::information(aviso());
    close();
}
