#pragma once

#include "ui/PickerForm.h"

class ArrayGrid;
class ImageButton;

// "Usuarios": the users of the suite, from which the opener takes one (the colleague whose access is
// mirrored).
class TBusUsuario : public PickerForm
{
    Q_OBJECT
public:
    explicit TBusUsuario(QWidget* parent = nullptr);

    QString excluido; // set by the opener: the user the choice is for, left out of the list
    QString vUsuario; // the choice, trimmed; empty when the list was left without choosing

    ArrayGrid* arrayUsuarios;
    ImageButton* btnAceptar;
    ImageButton* btnSalir;

public slots:
    void btnAceptarClick();
    void btnSalirClick();

protected:
    void FormInitialize() override;
    void aceptar() override { btnAceptarClick(); }
    void salir() override { btnSalirClick(); }
};
