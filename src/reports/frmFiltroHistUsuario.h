#pragma once

#include "FiltroDeLista.h"

// The password-change history of one user or of every user, on paper. The users are listed through a
// connection of the window's own.
class TFiltroHistUsuario : public FiltroDeLista
{
    Q_OBJECT
public:
    explicit TFiltroHistUsuario(QWidget* parent = nullptr);

    ArrayGrid* arrayUsuario;
    RadioButton* optUsuarios;

    void CargaUsuarios() { cargaLista(); }

protected:
    std::unique_ptr<Query> consulta(mdlOperacion& operacion, const QString& usuario) override;
};
