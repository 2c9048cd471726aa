#pragma once

#include "ui/Form.h"

#include <memory>

class clsUsuario;

// Stands in for a window of the users module that is not in this version yet: the opener hands it
// what it would hand that window, and it says so and closes without showing itself.
class TVentanaPendiente : public Form
{
    Q_OBJECT
public:
    // `ventana` is the class name of the window it stands for; it becomes the object name.
    explicit TVentanaPendiente(const QString& ventana, QWidget* parent = nullptr);

    QObject* oCnx = nullptr;
    std::shared_ptr<clsUsuario> objUsuario;
    QString vId; // the user a profile picker would assign to

    static QString aviso();

protected:
    void FormInitialize() override;
};
