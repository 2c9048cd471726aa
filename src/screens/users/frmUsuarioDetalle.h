#pragma once

#include "ui/Form.h"

#include <memory>

class clsUsuario;
class DatePicker;
class EditField;
class GroupBox;
class ImageButton;
class Label;

// Creates a user or edits one: shows the password policy, checks the password against it and saves
// the user with its password history. The user being saved has an object of its own; the session's
// object (the administrator) only signs the audit row.
class TUsuarioDetalle : public Form
{
    Q_OBJECT
public:
    explicit TUsuarioDetalle(QWidget* parent = nullptr);
    ~TUsuarioDetalle() override;

    // Set by the opener.
    std::shared_ptr<clsUsuario> objUsuario; // the session's user: the actor of the audit row
    QObject* oCnx = nullptr;
    QString tipo;      // "Nuevo" or "Modificar"
    QString IdUsuario; // empty for a new user, else the user being edited

    Label* lblIndicaciones;
    Label* oLabel10;
    GroupBox* oGroupBox1;
    Label* oLabel1;
    Label* oLabel6;
    Label* oLabel3;
    Label* oLabel4;
    Label* oLabel9;
    Label* oLabel8;
    Label* oLabel12;
    Label* oLabel11;
    EditField* txtUsuario;
    EditField* txtDescripcion;
    EditField* txtPassword;
    EditField* txtConfirmacion;
    DatePicker* txtExpiracion;
    EditField* txtCorreoElectronico;
    EditField* txtMotivo;
    DatePicker* dtpCambio;
    ImageButton* btnGuardarU;
    ImageButton* btnSalir;

    void Limpiar();
    void LLenaIndicaciones();
    void CargarDatos();
    bool ValidaRequeridos();
    bool ValidaPassword();
    bool ConfirmaPasswords();
    bool ValidaEspeciales();
    bool ValidaMayusculas();
    bool ValidaMinusculas();
    static bool esEspecial(QChar c);
    static bool esMayuscula(QChar c);
    static bool esMinuscula(QChar c);

public slots:
    void txtUsuarioKeyDown();
    void txtExpiracionChange();
    void btnGuardarClick();
    void btnBorrarClick();

protected:
    void FormInitialize() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool modoEdicion() const;
    bool esNuevo() const;
    // Checks of what the columns can hold, before any password rule is asked.
    bool ValidaCaptura();
    // The password's count of one class against the policy column that requires it.
    bool cumpleClase(const QString& columna, bool (*pertenece)(QChar));
    bool guarda();

    std::unique_ptr<clsUsuario> m_usuario; // the user created or edited here
};
