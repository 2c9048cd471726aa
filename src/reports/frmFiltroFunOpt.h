#pragma once

#include "ui/Form.h"

#include <memory>

class ArrayGrid;
class clsConexion;
class GroupBox;
class ImageButton;
class RadioButton;

// The functions and options of one system, or of every system, on paper. The systems are listed
// through a connection of the window's own.
class TFiltroFunOpt : public Form
{
    Q_OBJECT
public:
    explicit TFiltroFunOpt(QWidget* parent = nullptr);
    ~TFiltroFunOpt() override;

    std::unique_ptr<clsConexion> oCnx;

    ImageButton* btnGenerar;
    ImageButton* btnsalir;
    GroupBox* grupo;
    ArrayGrid* arraySistema;
    RadioButton* optTodos;
    RadioButton* optSistema;

    void CargaSistemas();

public slots:
    void btnGenerarClick();
    void btnsalirClick();

protected:
    void FormInitialize() override;
};
