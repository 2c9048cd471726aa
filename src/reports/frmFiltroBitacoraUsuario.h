#pragma once

#include "ui/Form.h"

#include <memory>

class ArrayGrid;
class GridLoad;
class clsUsuario;
class ComboBox;
class DatePicker;
class GroupBox;
class ImageButton;
class Label;
class Query;
class RadioButton;

// The audit log by user, system, function and range of dates: on screen, then on paper.
class TFiltroBitacoraUsuario : public Form
{
    Q_OBJECT
public:
    explicit TFiltroBitacoraUsuario(QWidget* parent = nullptr);
    ~TFiltroBitacoraUsuario() override;

    // Handed over by the opener and not used here.
    std::shared_ptr<clsUsuario> objusuario;
    QObject* ocnx = nullptr;
    QObject* oAdo = nullptr;

    GroupBox* oGroupBox3;
    RadioButton* optTodos;
    RadioButton* optUsuario;
    ArrayGrid* arrayUsuario;
    GroupBox* oGroupBox4;
    RadioButton* optTodosS;
    RadioButton* optSistema;
    ArrayGrid* arraySistema;
    GroupBox* grupofuncion;
    RadioButton* optTodasF;
    RadioButton* optFuncion;
    ComboBox* cmbFuncion;
    GroupBox* oGroupBox2;
    Label* oLabel2;
    DatePicker* dtpDe;
    Label* oLabel1;
    DatePicker* dtpA;
    ImageButton* btnConsultar;
    ArrayGrid* arreglo;
    ImageButton* btnGenerar;
    ImageButton* btnsalir;

    void CargaUsuarios();
    void CargaSistemas();
    void CargaFuncion();

    // The function filter as it stands: "TODOS", or the chosen item's code (empty when none is chosen).
    QString funcion() const;

public slots:
    void arraySistemaaChange();
    void ptSistemaChange();
    void btnConsultarClick();
    void btnGenerarClick();
    void btnsalirClick();

    // Rows are arriving on the grid just now ("Consultar" reads "Detener").
    bool cargando() const;

protected:
    void FormInitialize() override;

private:
    // The user and the system the filters choose ("TODOS": all); false when one cannot be worked
    // out (the reason shown).
    bool elegidos(QString* usuario, QString* sistema);
    // The rows the filters choose; none when a filter cannot be worked out (the reason was shown) or
    // nothing matches (`consultada` then true).
    std::unique_ptr<Query> consulta(bool* consultada);
    // The filters as the printed report names them.
    QString filtros() const;

    bool m_porSistema = false; // "Por sistema seleccionado" as the function group last followed it
    GridLoad* m_carga;
};
