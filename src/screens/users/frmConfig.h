#pragma once

#include "ui/Form.h"

#include <memory>

class CheckBox;
class clsUsuario;
class EditField;
class GroupBox;
class ImageButton;
class Label;
class RadioButton;

// The password and log-in policy every module of the suite enforces: one record of ctrl_usuarios,
// loaded, edited and saved with one audit row.
class TConfig : public Form
{
    Q_OBJECT
public:
    explicit TConfig(QWidget* parent = nullptr);
    ~TConfig() override;

    // Set by the opener: the session's user, who signs the audit row, and the connection handed along.
    std::shared_ptr<clsUsuario> objusuario;
    QObject* oCnx = nullptr;

    GroupBox* oGroupBox1;
    EditField* txtVigencia;
    EditField* txtLongitud;
    EditField* txtRotacion;
    EditField* txtNumeros;
    EditField* txtAviso;
    EditField* txtEspeciales;
    EditField* txtMayusculas;
    EditField* txtMinusculas;
    GroupBox* oGroupBox2;
    RadioButton* optNoBloquear;
    RadioButton* optSiBloquear;
    Label* lblFallidos;
    EditField* txtIntentos;
    Label* oLabel23;
    EditField* txtTiempoDeBloqueo;
    Label* oLabel24;
    CheckBox* chkAplicaAdministrador;
    GroupBox* oGroupBox3;
    CheckBox* chkAutentificacion;
    Label* lblServidor;
    EditField* txtServidor;
    Label* lblVigenciaEnlace;
    EditField* txtVigenciaEnlace;
    ImageButton* BtnGuardar;
    ImageButton* btnSalir;

    void CargaDatos();
    // The number of policy rows, read under a lock held to the end of the save's transaction; *ok false
    // when it could not be read.
    int obtenCantidadRegistros(bool* ok);
    void ValidaIntentos();

public slots:
    void ptSiBloquearChange();
    void ptNoBloquearChange();
    void BtnGuardarClick();
    void btnSalirClick();

protected:
    void FormInitialize() override;

private:
    // A numeric policy field: its control, the caption that names it, and the most it may hold.
    struct Campo
    {
        EditField* campo;
        QString nombre;
        int maximo;
    };
    QList<Campo> camposNumericos() const;
    // Every numeric field a whole number within its limit; the first that is not is named and focused.
    bool ValidaNumeros();
    QString valor(EditField* campo) const; // the field's number, written from the integer

    Label* m_captions[8];
    Label* m_descriptions[8];
};
