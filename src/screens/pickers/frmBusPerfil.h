#pragma once

#include "ui/PickerForm.h"

#include <memory>

class ArrayGrid;
class clsUsuario;
class ImageButton;

// "Perfiles": the list of profiles, or of the employee portal's only, from which the opener takes one.
class TBusPerfil : public PickerForm
{
    Q_OBJECT
public:
    explicit TBusPerfil(QWidget* parent = nullptr);
    ~TBusPerfil() override;

    // Set by the opener. "Portal" (or any text beginning so) lists the employee portal's profiles only.
    QString vtipo;
    std::shared_ptr<clsUsuario> objusuario;
    QObject* ocnx = nullptr;

    // The choice: the profile number right-aligned in eight positions and its description; both empty
    // when the list was left without choosing.
    QString vClave;
    QString vNombre;

    ArrayGrid* arrayEmpleados;
    ImageButton* btnAceptar;
    ImageButton* btnSalir;

    void CargaEmpleados();

public slots:
    void btnAceptarClick();
    void btnSalirClick();
    void arrayEmpleadosDblClick();

protected:
    void FormInitialize() override;
    void aceptar() override { btnAceptarClick(); }
    void salir() override { btnSalirClick(); }
};
