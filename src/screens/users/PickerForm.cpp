/*
 * The base of the list pickers: styleList gives their grids one look, and keys are mapped to the
 * aceptar and salir each picker implements.
 */
#include "PickerForm.h"

#include "ui/ArrayGrid.h"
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

void PickerForm::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape are consumed here; every other key goes to Form's handler.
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
