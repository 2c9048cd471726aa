#include "Startup.h"

#include <QLabel>

// Temporary first window until the settings window lands.
void Startup::showFirstWindow()
{
    auto* label = new QLabel(QStringLiteral("ZEVIroveraze"));
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setMinimumSize(320, 120);
    label->setAlignment(Qt::AlignCenter);
    label->show();
}
