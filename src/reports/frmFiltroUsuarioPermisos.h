#pragma once

#include "ui/Form.h"

class ArrayGrid;
class GroupBox;
class ImageButton;
class Label;
class RadioButton;

// The permission profiles assigned to one user or to every user, on paper.
class TFiltroUsuarioPermisos : public Form
{
    Q_OBJECT
public:
    explicit TFiltroUsuarioPermisos(QWidget* parent = nullptr);
    ~TFiltroUsuarioPermisos() override;

    GroupBox* oGroupBox3;
    RadioButton* optInactivos;
    RadioButton* optActivos;
    ArrayGrid* arrayUsuario;
    Label* oLabel3;
    RadioButton* optTodos;
    RadioButton* optUsuarios;
    ImageButton* btnGenerar;
    ImageButton* btnsalir;

    // "0" every user, "1" the active ones; a list without rows leaves the grid as it was.
    void CargaUsuarios(const QString& nTipo);

public slots:
    void ptActivosChange();
    void ptInactivosChange();
    void btnGenerarClick();
    void btnsalirClick();

protected:
    void FormInitialize() override;

private:
    QString tipo() const;
};
