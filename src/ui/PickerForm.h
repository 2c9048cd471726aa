#pragma once

#include "ui/ArrayGrid.h"
#include "ui/Form.h"

#include <QList>
#include <QPoint>
#include <QRect>

class ImageButton;

// A modal list from which the user takes one row: Enter (in the list or its filter bar) and a double
// click take the current row, Escape leaves as "Salir" does. Enter on a focused button presses that
// button (the buttons take it themselves).
class PickerForm : public Form
{
    Q_OBJECT
public:
    explicit PickerForm(QWidget* parent = nullptr);

    // The grid styling the employee lists and their pickers share: record selector, header 36 high,
    // alternate rows tinted light green, a filter bar and sorting by a click on a header.
    static void styleList(ArrayGrid* grid);

protected:
    // The profile and company pickers' list: white, header 36 high, a filter bar and a record selector.
    ArrayGrid* whiteList(const QString& name, const QList<GridColumn>& columns, const QRect& bounds);
    // Their "Aceptar" and "Salir" buttons, side by side from `aceptarAt`, wired to aceptar() and salir().
    void acceptAndLeaveButtons(QPoint aceptarAt, ImageButton** aceptarButton, ImageButton** salirButton);

    virtual void aceptar() = 0;
    virtual void salir() = 0;

    void keyPressEvent(QKeyEvent* event) override;
};
