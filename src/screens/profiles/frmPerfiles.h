#pragma once

#include "core/RowArray.h"
#include "ui/Form.h"

#include <QSet>

#include <memory>

class ArrayGrid;
class CheckBox;
class clsUsuario;
class ComboBox;
class DataSource;
class EditField;
class EscrituraPerfil;
class GroupBox;
class ImageButton;
class ProfileStore;
class Query;
class Label;
class RadioButton;
class TabFolder;

// The profile editor: finds, creates, changes and deletes the permission profiles of the suite's
// systems and grants each its functions and options (written at once), companies, payroll types,
// reports and cost centres (each tab written with its own "Guardar").
// Its sources: the controls (frmPerfilesControles.cpp), the profile row (frmPerfiles.cpp), the functions
// and options tab (frmPerfilesFunciones.cpp), the scope tabs (frmPerfilesAlcances.cpp); what it reads and
// writes is ProfileStore's.
class TPerfiles : public Form
{
    Q_OBJECT
public:
    explicit TPerfiles(QWidget* parent = nullptr);
    ~TPerfiles() override;

    // Handed over by the opener; audit rows are written through objusuario (the administrator).
    std::shared_ptr<clsUsuario> objusuario;
    QObject* ocnx = nullptr;
    bool swGuardar = false;
    // (function, option) pairs the profile holds for the function whose options are shown.
    RowArray oAOpcionSele;

    // Frame and top area
    GroupBox* grupo1;
    Label* oLabel14;
    EditField* txtIDPerfilBusqueda;
    ImageButton* btnBuscarPerfil;
    EditField* txtNombrePerfil;
    GroupBox* grupo2;
    Label* oLabel17;
    EditField* txtDescripcion;
    Label* oLabel15;
    Label* oLabel2;
    ComboBox* txtSistema;
    Label* oLabel18;
    CheckBox* optSueldos;
    CheckBox* optActualiza;
    EditField* txtidPerfil;
    Label* oLabel1;
    ImageButton* btnGuardar;
    ImageButton* btnBorra;
    ImageButton* btnNuevo;
    // A new profile with this one's rights under another description; enabled while a profile is loaded.
    ImageButton* btnCopiarPerfil;
    Label* lblGuardar;
    TabFolder* ofolder1;
    ImageButton* oBtnBmp1;

    // Functions and options
    QWidget* oFolderPage1;
    ImageButton* btnCargarFunciones;
    Label* oLabel11;
    GroupBox* oGroupBox2;
    CheckBox* chkFunciones;
    ArrayGrid* oAFunciones;
    GroupBox* oGroupBox3;
    CheckBox* chkOpciones;
    ArrayGrid* oAOpciones;

    // Companies
    QWidget* oFolderPage2;
    ImageButton* oBtnBmp2;
    GroupBox* oGroupBox4;
    CheckBox* chkEmpresas;
    ArrayGrid* arrayEmpresas;
    ImageButton* btnGuardarEmpresas;
    ImageButton* btnImprimirEmpresas;

    // Payroll types
    QWidget* folderTiposCC;
    ImageButton* btnCargaTiposNomina;
    GroupBox* oGroupBox5;
    CheckBox* chkNominas;
    ArrayGrid* oANominas;
    ImageButton* btnGuardarNominas;

    // Reports
    QWidget* folderReportes;
    GroupBox* oGroupBox8;
    RadioButton* optTodasEmpresasReportes;
    RadioButton* optPorEmpresaReportes;
    ComboBox* cbmEmpresasReportes;
    ImageButton* btncargaReportes;
    GroupBox* grupoREportes;
    CheckBox* chkReportes;
    ArrayGrid* oAReportes;
    ImageButton* bnGuardarReportes;

    // Cost centres
    QWidget* oFolderPage3;
    GroupBox* grupoCentros;
    GroupBox* oGroupBox7;
    RadioButton* optCentrosTodos;
    RadioButton* optCentrosActivos;
    GroupBox* oGroupBox6;
    RadioButton* optTodas;
    RadioButton* optSeleccionaEmpresa;
    ComboBox* cmbEmpresasEnCC;
    ImageButton* btnCargaCentros;
    CheckBox* chkCentros;
    ArrayGrid* oACentros;
    ImageButton* btnGuardarCentros;

    // Loading
    void CargaSistemas();
    void CargaEmpresasEnCC();
    bool cargaDetalle(qlonglong clave);
    // The profile put in hand as a choice in the picker puts it, ready for "Modificar"; false (and no
    // profile in hand) when it does not exist.
    bool abrePerfil(qlonglong clave, const QString& descripcion = QString());
    // The id just created, formatted; "0" when no row matched.
    QString ObtenIdPerfil();
    QString ObtenClave(const QString& nombre);
    QString claveSistema();
    bool ValidaExiste(const QString& descripcion);
    void CargarLlenos();
    void CargaTablas();
    void LlenarFunciones();
    void Actual_opciones();
    void opcionesLlena(const QString& funcion);
    void LlenarEmpresas();
    void LlenarNominas();
    void LlenarReportes();
    void LlenarCentros();
    void validaAdministradorUsuarios();
    void Limpiar();
    void LimpiaTablas();

    // The profile in hand, 0 when none.
    qlonglong idPerfil() const;
    // The function whose options the options grid lists.
    QString funcionDeOpciones() const { return m_funcionOpciones; }
    // Whether a scope tab holds marks not yet saved.
    bool hayCambiosSinGuardar() const;

public slots:
    void txtSistemaChange();
    void btnBuscarPerfilClick();
    void txtIDPerfilExit();
    void btnNuevoClick();
    void btnGuardarClick();
    void btnBorrarClick();
    void btnCopiarPerfilClick();
    void btnSaliraClick();

    void btnCargarFuncionesClick();
    void Acceso_Func(int row, int column);
    void Acceso_Opc(int row, int column);
    void chkFuncionesClick();
    void chkOpcionesChange();

    void BtnBmp2Click();
    void btnCargaTiposNominaClick();
    void btncargaReportesClick();
    void btnCargaCentrosClick();
    void Acceos_emp(int row, int column);
    void Acceso_nom(int row, int column);
    void AReportesColumn1DataDblClick(int row, int column);
    void Acceso_cen(int row, int column);
    void chkEmpresasChange();
    void chkNominasChange();
    void chkReportesChange();
    void chkCentrosChange();
    void ptTodasEmpresasReportesChange();
    void ptPorEmpresaReportesChange();
    void cbmEmpresasReportesChange();
    void ptCentrosTodosChange();
    void ptCentrosActivosChange();
    void ptTodasChange();
    void ptSeleccionaEmpresaChange();
    void cmbEmpresasEnCCChange();
    void btnGuardarEmpresasClick();
    void btnGuardarNominasClick();
    void bnGuardarReportesClick();
    void btnGuardarCentrosClick();
    void btnImprimirEmpresasClick();

protected:
    void FormInitialize() override;

private:
    // The four scope tabs, each loaded for one profile and one filter.
    enum Alcance { Empresas, Nominas, Reportes, Centros, NumAlcances };
    struct Estado
    {
        qlonglong perfil = 0;  // the profile the grid was loaded for since the last filter change
        qlonglong empresa = 0; // the company filter it was loaded with
        bool cambios = false;  // marks toggled and not saved
    };

    DataSource* ds() const;
    ProfileStore store() const;
    QString sistemaActual() const;
    void seleccionaSistema(const QString& nombre);
    void aplicaSistemaDelPerfil(const QString& nombre, const QString& actualizar, const QString& sueldo);
    void desmarcaCasillas();
    void sinPerfil(); // the state without a profile in hand
    bool confirmaDescartar(const QString& pregunta);
    // Shows the yes/no boxes the system in hand has; false when it has none.
    bool muestraCasillasDelSistema();

    // Company number of a tab's filter: 0 for every company; false when "Por empresa" has none chosen.
    bool empresaFiltro(RadioButton* porEmpresa, ComboBox* lista, qlonglong* empresa) const;
    void vaciaAlcance(Alcance alcance);
    // The entries of the reports' or the cost centres' filters, as a text to compare.
    QString filtroDe(Alcance alcance) const;
    // Whether the filter now differs from the one last chosen (which it then becomes).
    bool filtroCambiado(Alcance alcance);
    void cambiaFiltro(Alcance alcance);
    // A scope tab's "Marcar todas": every row shown takes the box's state.
    void marcaTodas(ArrayGrid* grid, CheckBox* casilla, Alcance alcance);
    void alterna(ArrayGrid* grid, int row, int column, Alcance alcance);
    // The checks every scope save makes first; false when it must not go on (a message was shown).
    bool puedeGuardar(Alcance alcance, const QString& cargar);
    // Runs one write; true when done. Messages for a vanished profile and for failures are shown here.
    bool escribe(const std::function<bool(EscrituraPerfil&)>& cuerpo, const QString& fallo);
    // A scope tab's save: its statements (made inside the transaction, which they may read) in one
    // write, then its message and, when given, its audit row.
    using Sentencias = std::function<bool(EscrituraPerfil&, QStringList*)>;
    void guardaAlcance(Alcance alcance, const QString& cargar, const Sentencias& sentencias,
                       const QString& guardado, const QString& bitacora);
    // The functions grid and the options of function "A", for the system in hand.
    void cargaFunciones();
    // False (and "Debe seleccionar un perfil." shown) when no profile is in hand.
    bool conPerfil();
    bool escribeFunciones(const std::function<bool(EscrituraPerfil&)>& cuerpo);
    void reconstruyeFunciones();
    void bitacora(const char* opcion);
    // The profile picker: false when left without a choice.
    bool elegirPerfil(QString* vClave, QString* vNombre);
    void imprime(Query& consulta);

    void marcaFila(ArrayGrid* grid, int row, bool concedido);
    static void instalaImagenes(ArrayGrid* grid, const QString& noConcedido);
    int filaFuncion(const QString& funcion) const;
    void marcaFuncionSegunOpciones(const QString& funcion, const RowArray& opciones);

    QString m_funcionOpciones;
    Estado m_estado[NumAlcances];
    QString m_filtro[NumAlcances]; // the filter each grid was last emptied for (reports, cost centres)
};
