#pragma once

#include "domain/UserImport.h"
#include "ui/Form.h"

#include <atomic>
#include <memory>

class ArrayGrid;
class Button;
class CheckBox;
class clsUsuario;
class EditField;
class ImageButton;
class Label;
class ProgressBar;

// Users imported from a CSV file: the file chosen, a dry run of every line (new, existing, refused and
// why), then "Importar" user by user with a progress bar and "Detener", and a summary that names the
// file with the new users' passwords. The work is UserImport's; this window only shows it.
class TImportarUsuarios : public Form
{
    Q_OBJECT
public:
    explicit TImportarUsuarios(QWidget* parent = nullptr);
    ~TImportarUsuarios() override;

    // Set by the opener: the administrator who logged in, the actor of every audit row.
    std::shared_ptr<clsUsuario> objUsuario;

    Label* lblArchivo;
    EditField* txtArchivo;
    Button* btnArchivo;
    CheckBox* chkActualizar;
    Label* lblResumen;
    ArrayGrid* arrayImportacion;
    ProgressBar* prgImportacion;
    ImageButton* btnImportar;
    ImageButton* btnDetener;
    ImageButton* btnSalir;

    // The grid's columns.
    enum Columna { colLinea = 1, colUsuario, colNombre, colCorreo, colPerfiles, colAccion, colMotivo };

    const UserImport::Plan& plan() const { return m_plan; }

public slots:
    void btnArchivoClick();
    void chkActualizarClick();
    void btnImportarClick();
    void btnDetenerClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Reads the file, then shows the dry run; false when the file was refused.
    bool carga(const QString& path);
    void planea();
    void muestraResultado(const UserImport::Result& result);
    void habilita();

    QString m_path;
    UserImport::File m_file;
    UserImport::Plan m_plan;
    std::atomic<bool> m_stop{false};
    bool m_running = false;
    bool m_applied = false;
};
