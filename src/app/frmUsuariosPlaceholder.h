#pragma once

#include "ui/Form.h"

#include <memory>

class clsUsuario;
class Label;

// Stands where the main users window will: where a successful log-in lands until that window exists.
// It receives what the login hands the main window, and says who is logged in.
class TUsuariosPlaceholder : public Form
{
    Q_OBJECT
public:
    explicit TUsuariosPlaceholder(QWidget* parent = nullptr);

    QObject* oCnx = nullptr;
    std::shared_ptr<clsUsuario> objUsuario;

    Label* lblSesion;

protected:
    void FormInitialize() override;
};
