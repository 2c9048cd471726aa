#pragma once

#include "ui/Form.h"

#include <memory>

class clsUsuario;
class ImageButton;
class Panel;

// The reports menu: four buttons open a report window, two run their report at once. Opening a report
// is recorded in the audit log, whether or not anything was printed.
class TReportes : public Form
{
    Q_OBJECT
public:
    explicit TReportes(QWidget* parent = nullptr);
    ~TReportes() override;

    // Set by the opener: the session's user signs the audit rows; the connection is only carried.
    std::shared_ptr<clsUsuario> objUsuario;
    QObject* oCNX = nullptr;

    Panel* oPanel2;
    ImageButton* btnFuncionesOpciones;
    ImageButton* btnReporte;
    ImageButton* btnPermisosUsuario;
    ImageButton* btnExpiracion;
    ImageButton* btnEmpresasAUsuario;
    ImageButton* btnRegistroequipos;
    ImageButton* btnsalir;

    void reporteEquipos();

public slots:
    void btnFuncionesOpcionesClick();
    void btnPermisosUsuarioClick();
    void btnReporteClick();
    void btnExpiracionClick();
    void btnRegistroequiposClick();
    void btnEmpresasAUsuarioClick();
    void btnsalirClick();

private:
    // A report run from here: the statement's rows to the template, or the no-rows box.
    void reporteDirecto(const QString& statement, const QString& plantilla);
    void bitacora(const QString& opcion);
};
