#pragma once

#include "domain/LoginDecision.h"
#include "ui/Form.h"

#include <memory>

class clsUsuario;
class DataSource;
class EditField;
class GroupBox;
class ImageButton;
class Label;
class PictureBox;

// The first window: connects to the configured company database, brings it up to date, and lets a user
// of the suite in. Attempts, locks, validity and the permission to enter are the server procedures'
// verdicts; LoginDecision tells what they mean, the window shows it and lets the user in.
class TLogin : public Form
{
    Q_OBJECT
public:
    explicit TLogin(QWidget* parent = nullptr);
    ~TLogin() override;

    QObject* oCnx = nullptr; // never set here; handed on as it is
    std::shared_ptr<clsUsuario> objUsuario;

    GroupBox* oGroupBox1;
    Label* lblempresa;
    PictureBox* oImage1;
    ImageButton* btnConfigurarBD;
    GroupBox* oGroupBox2;
    EditField* txtUsuario;
    EditField* txtPassword;
    Label* oLabel1;
    Label* oLabel2;
    ImageButton* btnEntrar;
    ImageButton* oBtnBmp1;
    DataSource* oAdoDTS;

    bool ValidaDatos();
    bool ExisteUsuario();
    bool TienePermisosModuloUsuarios();
    bool UsuariosTemporalRegistro();
    QString EncriptaPWD(const QString& texto);
    void Conecta();
    void Actualiza();

    // The program's start shows the window first and brings the database up to date once it has been
    // painted (the update window comes over it when there is something to run); a log-in waits for it.
    // Off (the default): at once, while the window is set up.
    static void setUpdateAfterFirstPaint(bool on);

public slots:
    void btnConfigurarBDClick();
    void btnEntrarClick();
    void btnSaliraClick();

protected:
    void FormInitialize() override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The update the window still owes its database, run once.
    void runPendingUpdate();
    bool m_updatePending = false;
    bool m_updateQueued = false;

    LoginDecision decision() const;
    // Shows the verdict's notices in order; whether the log-in goes on.
    static bool follow(const LoginDecision::Verdict& verdict);
    void enter();
};
