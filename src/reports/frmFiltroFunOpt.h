#pragma once

#include "FiltroDeLista.h"

// The functions and options of one system, or of every system, on paper. The systems are listed
// through a connection of the window's own.
class TFiltroFunOpt : public FiltroDeLista
{
    Q_OBJECT
public:
    explicit TFiltroFunOpt(QWidget* parent = nullptr);

    ArrayGrid* arraySistema;
    RadioButton* optSistema;

    void CargaSistemas() { cargaLista(); }

protected:
    std::unique_ptr<Query> consulta(mdlOperacion& operacion, const QString& sistema) override;
};
