#pragma once

#include "domain/BulkUserActions.h"
#include "domain/UserAdmin.h"
#include "ui/Form.h"

#include <memory>

class ArrayGrid;
class AvisoPanorama;
class clsUsuario;
class DataSource;
class GroupBox;
class ImageButton;
class Label;
class Panel;
class QAction;
class QMenu;
class QMenuBar;
class QPrinter;
class RadioButton;

// The main window of the session: the users of the suite with their state and profiles, every action
// on them, and the way to every other administration window.
class TUsuarios : public Form
{
    Q_OBJECT
public:
    explicit TUsuarios(QWidget* parent = nullptr);
    ~TUsuarios() override;
    // The program's main window, as a successful log-in opens it.
    static Form* afterLogin(std::shared_ptr<clsUsuario> user, QObject* connection);

    // Handed over by the opener; FormInitialize replaces objUsuario with the session's own.
    std::shared_ptr<clsUsuario> objUsuario;
    QObject* oCnx = nullptr;
    DataSource* oAdoDTS;

    QMenuBar* oMenu;
    QAction* mnuImpresora;
    QAction* mnuSalir;
    QWidget* oCliente; // the client area, below the menu bar

    ImageButton* oBtnBmp1;
    Panel* oPanel1;
    ImageButton* BtnPerfiles;
    ImageButton* btnEmpleados;
    ImageButton* btnConfiguracion;
    ImageButton* btnBitacora;
    ImageButton* btnBitacoraUsuario;
    ImageButton* btnReportes;
    ArrayGrid* arrayEmpleados;
    ImageButton* btnVerificarTiempo;
    ImageButton* btnAgregarUsuario;
    ImageButton* btnModificarUsuario;
    ImageButton* btnEliminarUsuario;
    ImageButton* btnActivarUsuario;
    ImageButton* btnDesactivar;
    ImageButton* btnDesbloquea;
    GroupBox* oGroupBox3;
    ArrayGrid* arrayPerfiles;
    ImageButton* btnAgregarP;
    ImageButton* btnElimiarPerfil;
    Label* lblPerfilAsignadoA;
    Label* oLabel1;
    ImageButton* btnSalir;
    RadioButton* optInactivos;
    RadioButton* optActivos;
    Label* oLabel2;
    QAction* mnuImportarUsuarios; // on the users grid's context menu
    AvisoPanorama* avisoPanorama; // the once-a-day line offering the security overview

    // Where the user manual is published.
    static QString manualUrl();

    void cargaMenu();
    void Conecta();
    void CargaUsuario(int nTipo); // 0 all users, 1 the active ones
    void CargaPerfiles();
    void Permisos();
    void EliminaPerfil();
    // 0 with "Ver todos", 1 with "Ver solo activos".
    int filtro() const;
    // The users grid's context menu: the actions on the selected users and on a user's access.
    void menuContextual(QMenu* menu);
    // The users selected in the grid (the current one when none is), as the grid shows them.
    QStringList usuariosSeleccionados() const;

public slots:
    void arrEmpleadosChange();
    void igualaAccesos();
    void accionMasiva(BulkUserActions::Action accion);
    void btnAgregarUsuarioClick();
    void importarUsuarios();
    void btnModificarUsuarioClick();
    void btnEliminarUsuarioClick();
    void btnDesactivarClick();
    void btnActivarUsuarioClick();
    void btnDesbloqueaClick();
    void btnVerificarTiempoClick();
    void btnAgregarClick();
    void btnElimiarPerfilClick();
    void BtnPerfilesClick();
    void btnEmpleadosClick();
    void btnConfiguracionClick();
    void btnBitacoraClick();
    void btnBitacoraUsuarioClick();
    void btnReportesClick();
    void BtnBmp1Click();
    void btnSalirClick();
    void ptActivosChange();
    void ptInactivosChange();
    void ConfigurarImpresora();
    void abrePanorama();
    void seleccionaUsuario(const QString& user);
    // The profile editor; on a profile when idPerfil is not 0.
    void abrePerfiles(qlonglong idPerfil);
    // Shows the line offering the overview when something needs attention and it was not offered
    // today. Runs once the window is on screen; a failure to read the figures shows nothing.
    void ofrecePanorama();

protected:
    void FormInitialize() override;

private:
    struct Permits
    {
        bool nuevo = true;      // B1
        bool modificar = true;  // B2
        bool eliminar = true;   // B3
        bool perfiles = true;   // B4
        bool reportes = true;   // R1
        bool configurar = true; // C1
    };

    void ajustaAreaCliente();
    void recarga();
    void actualizaAcciones();
    QString usuarioActual() const; // column 1 of the current row, trimmed
    // A state change of the current user, confirmed first.
    void cambiaEstado(const QString& pregunta, UserAdmin::Change cambio, const QString& hecho);
    // A window of a later version: it opens as the real one will, and says it is not here yet.
    void abrePendiente(const QString& ventana, const QString& vId = QString());
    std::unique_ptr<clsUsuario> usuarioObjetivo(const QString& nombre) const;

    Permits m_permits;
    std::unique_ptr<QPrinter> m_printer;
};
