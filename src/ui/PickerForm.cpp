/*
 * Base for modal pick-one-row forms. It supplies the shared grid styling, the white list and the
 * Aceptar/Salir button pair, and it routes Enter and Escape to the subclass's aceptar() and
 * salir().
 */
#include "PickerForm.h"

#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/UiColor.h"

#include <QKeyEvent>

PickerForm::PickerForm(QWidget* parent) : Form(parent) {}

void PickerForm::styleList(ArrayGrid* grid)
{
    grid->setRecordSelector(true);
    grid->setHeaderHeight(36);
    grid->setAlternateRowColor(UiColor::fromColorRef(UiColor::lightGreen));
    grid->setFilterBar(true);
    grid->setSortable(true);
}

ArrayGrid* PickerForm::whiteList(const QString& name, const QList<GridColumn>& columns, const QRect& bounds)
{
    auto* grid = new ArrayGrid(this, name, bounds);
    grid->setColumns(columns);
    QPalette blanco = grid->palette();
    blanco.setColor(QPalette::Base, Qt::white);
    grid->setPalette(blanco);
    grid->setHeaderHeight(36);
    grid->setFilterBar(true);
    grid->setRecordSelector(true);
    return grid;
}

// Both buttons are 130 by 42, and Salir starts 140 to the right of Aceptar, leaving a 10-pixel
// gap. The new buttons are handed back through the two out-parameters, which must point to valid
// storage.
void PickerForm::acceptAndLeaveButtons(QPoint aceptarAt, ImageButton** aceptarButton,
                                       ImageButton** salirButton)
{
    *aceptarButton = new ImageButton(this, QStringLiteral("btnAceptar"), QStringLiteral("Aceptar"),
                                     QStringLiteral("angulo"), {aceptarAt.x(), aceptarAt.y(), 130, 42});
    *salirButton = new ImageButton(this, QStringLiteral("btnSalir"), QStringLiteral("Salir"),
                                   QStringLiteral("cerrar"), {aceptarAt.x() + 140, aceptarAt.y(), 130, 42});
    connect(*aceptarButton, &QPushButton::clicked, this, [this] { aceptar(); });
    connect(*salirButton, &QPushButton::clicked, this, [this] { salir(); });
}

void PickerForm::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter are consumed here and never reach Form. Any other key goes to Form's
    // handler.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        aceptar();
        return;
    case Qt::Key_Escape:
        salir();
        return;
    default:
        Form::keyPressEvent(event);
    }
}
