#pragma once

#include "ui/PickerForm.h"

#include <memory>

class ArrayGrid;
class clsUsuario;
class DataSource;
class ImageButton;

// "Busqueda de Perfiles": every profile of the suite; the one taken is assigned to the user `vId`, who
// may hold a profile only once and one profile per system.
class TBusPerfiles : public PickerForm
{
    Q_OBJECT
public:
    explicit TBusPerfiles(QWidget* parent = nullptr);
    ~TBusPerfiles() override;

    // Set by the opener: the session's user, who signs the audit row, and the user receiving the profile.
    std::shared_ptr<clsUsuario> objUsuario;
    QObject* ocnx = nullptr;
    DataSource* oAdo = nullptr;
    QString vId;
    // Kept for the callers that set them; nothing here reads them.
    QString vDescripcion;
    QString vNombre;
    QString vActualizar;
    QString vSueldo;
    QString vSistema;

    ArrayGrid* arrayPerfiles;
    ImageButton* btnAceptar;
    ImageButton* btnSalir;

    void CargaDatos();
    // Whether the current profile, or another of its system, is held by `vId` already. A look-up that
    // fails answers through `fallo`.
    bool Existe(bool* fallo = nullptr);

public slots:
    void btnAceptarClick();
    void btnSalirClick();
    void arrayPerfilesDblClick();
    void arrayPerfilesColumn4DataDblClick();

protected:
    void FormInitialize() override;
    void aceptar() override { btnAceptarClick(); }
    void salir() override { btnSalirClick(); }

private:
    DataSource* fuente() const;
    // The assignment and its audit row: both stored, or neither.
    bool asigna(qlonglong idPerfil);
};
