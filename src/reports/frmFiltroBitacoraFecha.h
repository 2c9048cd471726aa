#pragma once

#include "ui/Form.h"

#include <memory>

class ArrayGrid;
class GridLoad;
class clsUsuario;
class DatePicker;
class GroupBox;
class ImageButton;
class Label;
class Query;
class RadioButton;

// The audit log by company and range of dates: on screen, then on paper.
class TFiltroBitacoraFecha : public Form
{
    Q_OBJECT
public:
    explicit TFiltroBitacoraFecha(QWidget* parent = nullptr);
    ~TFiltroBitacoraFecha() override;

    // Handed over by the opener and not used here.
    std::shared_ptr<clsUsuario> objusuario;
    QObject* ocnx = nullptr;
    QObject* oAdo = nullptr;

    GroupBox* oGroupBox3;
    RadioButton* optTodos;
    RadioButton* optEmpresa;
    ArrayGrid* arrayEmpresas;
    GroupBox* oGroupBox2;
    Label* oLabel2;
    DatePicker* dtpDe;
    Label* oLabel1;
    DatePicker* dtpA;
    ImageButton* btnCargar;
    GroupBox* oGroupBox4;
    ArrayGrid* arreglo;
    ImageButton* btnGenerar;
    ImageButton* btnsalir;

    void CargaEmpresas();

    // The largest company number the report's six positions hold.
    static constexpr qlonglong kEmpresaMaxima = 999999;

public slots:
    void btnCargarClick();
    void btnGenerarClick();
    void btnsalirClick();

    // Rows are arriving on the grid just now ("Cargar" reads "Detener").
    bool cargando() const;

protected:
    void FormInitialize() override;

private:
    // The company the filters choose (0: all); false when it cannot be worked out (the reason shown).
    bool empresaElegida(qlonglong* empresa);
    // The rows the filters choose; none when a filter cannot be worked out (the reason was shown) or
    // nothing matches (`consultada` then true).
    std::unique_ptr<Query> consulta(bool* consultada);

    GridLoad* m_carga;
    // The filters as the printed report names them.
    QString filtros() const;
};
