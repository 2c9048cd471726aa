#pragma once

#include "ui/PickerForm.h"

#include <memory>

class ArrayGrid;
class clsUsuario;
class DataSource;
class ImageButton;

// "Busqueda de Empresas": the companies of the suite, one of which goes back to the opener.
class TBusEmpresas : public PickerForm
{
    Q_OBJECT
public:
    explicit TBusEmpresas(QWidget* parent = nullptr);
    ~TBusEmpresas() override;

    std::shared_ptr<clsUsuario> objUsuario;
    QObject* ocnx = nullptr;
    DataSource* oAdo = nullptr;

    // The choice: the company number right-aligned in eight positions, its name and its reference;
    // all empty when the list was left without choosing.
    QString vIdEmpresa;
    QString vNombre;
    QString vReferencia;

    ArrayGrid* arrayPerfiles;
    ImageButton* btnAceptar;
    ImageButton* btnSalir;

    void CargaDatos();

public slots:
    void btnAceptarClick();
    void btnSalirClick();
    void arrayPerfilesDblClick();

protected:
    void FormInitialize() override;
    void aceptar() override { btnAceptarClick(); }
    void salir() override { btnSalirClick(); }
};
