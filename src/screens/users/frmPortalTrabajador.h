#pragma once

#include "ui/Form.h"

#include <memory>

class ArrayGrid;
class CheckBox;
class clsUsuario;
class ComboBox;
class EditField;
class GridLoad;
class GroupBox;
class ImageButton;
class Label;

// "Portal de Trabajador": which employees may use the employee portal under one of its profiles. Four
// steps: choose the profile (and which employees to offer), pick candidates, add them, review and
// remove the ones assigned.
class TPortalTrabajador : public Form
{
    Q_OBJECT
public:
    explicit TPortalTrabajador(QWidget* parent = nullptr);
    ~TPortalTrabajador() override;

    // Set by the opener and handed on to the pickers.
    std::shared_ptr<clsUsuario> objUsuario;
    QObject* ocnx = nullptr;

    GroupBox* grupoFiltro;
    Label* lblPerfil;
    EditField* txtIdPerfil;
    ImageButton* btnBuscaPerfil;
    EditField* txtDescripcion;
    Label* lblEstatus;
    ComboBox* comboEstatus;
    CheckBox* chkFiltrarPorEmpresa;
    Label* lblEmpresa;
    EditField* txtIdEmpresa;
    ImageButton* btnBuscaEmpresa;
    EditField* txtNombreEmpresa;
    ImageButton* btnCargaEmpleado;
    GroupBox* grupoTodos;
    ArrayGrid* arrayTrabajadores;
    GroupBox* grupoAsignar;
    ImageButton* btnAgregar;
    ImageButton* btnAgregarTodos;
    ImageButton* btnTodos;
    GroupBox* grupoSeleccionados;
    ArrayGrid* arrayRegistrados;
    ImageButton* btnEliminarSeleccionado;
    ImageButton* btnEliminarTodos;
    ImageButton* btnExit;

    bool Valida();
    // Fills the candidate grid as its rows arrive, then the assigned grid; "Consulta terminada" after.
    void CargarEmpleadosSinAsignar(const QString& estatus, qlonglong idEmpresa);
    void CargarRegistrados(qlonglong empresa);
    // Assigns the employee of that row of the candidate grid (1-based) and shows the assigned grid anew.
    void AgregaEmpleado(int row);

    // The profile chosen (0: none) and the company the lists are narrowed to (0: every company).
    qlonglong perfil() const;
    qlonglong empresa() const;

public slots:
    void btnBuscaPerfilClick();
    void chkFiltrarPorEmpresaChange();
    void btnBuscaEmpresaClick();
    void btnCargaEmpleadosClick();
    void btnAgregarClick();
    void btnAgregarTodosClick();
    void btnTodosClick();
    void btnEliminarSeleccionadoClick();
    void btnEliminarTodosClick();
    void btnSalirClick();

    // Candidates are arriving on the grid just now ("Cargar Empleados" reads "Detener").
    bool cargando() const;

protected:
    void FormInitialize() override {}

private:
    // The assigned grid as the stored rows are now, for the company the filter names.
    void recargaRegistrados();
    // Assigns the rows in order; a long run shows its progress and may be stopped between rows.
    void asignaFilas(const QList<int>& rows);

    GridLoad* m_carga;
};
