#pragma once

#include "core/RowArray.h"
#include "ui/ArrayModel.h"
#include "ui/Form.h"

#include <functional>

class ArrayGrid;
class ImageButton;
class Label;

// The dry run of an action on users, then its application and its result: the grid first lists what
// will change and what is refused ("Aplicar" / "Cancelar"); "Aplicar" runs the action with a progress
// bar and "Detener", and the grid then lists the result per user (user, action, result, reason), which
// "Exportar CSV" and "Exportar Excel" write to a file. The action itself is the opener's (the domain's).
class TAccionMasiva : public Form
{
    Q_OBJECT
public:
    explicit TAccionMasiva(QWidget* parent = nullptr);

    // Asked after each user with the users handled and the total; false asks the action to stop.
    using Avance = std::function<bool(int hechos, int total)>;
    // Runs the action; the result rows: user, action, result, reason.
    using Aplicar = std::function<RowArray(const Avance& avance)>;

    // The dry run to show; `cambios` is how many rows will change (none: "Aplicar" stays disabled).
    void muestraVistaPrevia(const QString& resumen, const QList<GridColumn>& columnas, const RowArray& filas,
                            int cambios);
    Aplicar aplicar;
    bool aplicado() const { return m_aplicado; }

    Label* lblResumen;
    ArrayGrid* arrayVistaPrevia;
    ImageButton* btnAplicar;
    ImageButton* btnCancelar;
    ImageButton* btnExportarCsv;
    ImageButton* btnExportarExcel;

public slots:
    void btnAplicarClick();
    void btnCancelarClick();
    void btnExportarCsvClick();
    void btnExportarExcelClick();

private:
    void exporta(const QString& filtro, const QString& sufijo);
    void muestraResultado(const RowArray& filas);

    bool m_aplicado = false;
};
