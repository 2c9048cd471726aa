#pragma once

#include "ui/Form.h"

class ArrayGrid;

// A modal list from which the user takes one row: Enter (also in the grid's filter bar) and a double
// click take the current row, Escape leaves as "Salir" does.
class PickerForm : public Form
{
    Q_OBJECT
public:
    explicit PickerForm(QWidget* parent = nullptr);

    // The grid styling the employee lists and their pickers share: record selector, header 36 high,
    // alternate rows tinted light green, a filter bar and sorting by a click on a header.
    static void styleList(ArrayGrid* grid);

protected:
    virtual void aceptar() = 0;
    virtual void salir() = 0;

    void keyPressEvent(QKeyEvent* event) override;
};
