#pragma once

#include "ui/Form.h"

#include <memory>

class ArrayGrid;
class clsConexion;
class GroupBox;
class ImageButton;
class RadioButton;

// The password-change history of one user or of every user, on paper. The users are listed through a
// connection of the window's own.
class TFiltroHistUsuario : public Form
{
    Q_OBJECT
public:
    explicit TFiltroHistUsuario(QWidget* parent = nullptr);
    ~TFiltroHistUsuario() override;

    std::unique_ptr<clsConexion> oCnx;

    ImageButton* btnGenerar;
    ImageButton* btnsalir;
    GroupBox* grupo;
    ArrayGrid* arrayUsuario;
    RadioButton* optTodos;
    RadioButton* optUsuarios;

    void CargaUsuarios();

public slots:
    void btnGenerarClick();
    void btnsalirClick();

protected:
    void FormInitialize() override;
};
