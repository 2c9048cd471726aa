#pragma once

#include "ui/Form.h"

class ArrayGrid;
class Button;
class CheckBox;
class DataSource;
class EditField;
class ImageButton;
class Label;

// The connection settings window: the server and login are typed here, and the company database is
// chosen from the databases of that server that hold the suite.
class TAConfig : public Form
{
    Q_OBJECT
public:
    explicit TAConfig(QWidget* parent = nullptr);
    ~TAConfig() override;

    EditField* txtServidor;
    Label* oLabel1;
    EditField* txtUsuario;
    EditField* txtPassword;
    CheckBox* chkAutentificacion;
    Button* btnbuscar;
    Button* btnProbar;
    ArrayGrid* arrayEmpresas;
    Label* oLabel2;
    ImageButton* btnEmpresa;
    ImageButton* btnSalir;
    Label* oLabel3;
    DataSource* oAdoDTS;

public slots:
    void btnSalirClick();
    void btnEmpresaClick();
    void Carga();
    void btnbuscarClick();
    // Tries the typed server and login once, writing nothing, and says which driver answered or why
    // the connection failed.
    void btnProbarClick();
    void chkAutentificacionClick();
    void Conecta();

protected:
    void FormInitialize() override;
};
