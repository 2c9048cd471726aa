#pragma once

#include <QString>

// What the log-in says, written here once for the log-in's tests (the window's and the domain's), apart
// from the program's own copy so that a changed text fails them.
namespace LoginTexts {
inline const QString incorrecto = QStringLiteral("El usuario o la contraseña no son correctos.");
inline const QString desactivado = QStringLiteral(
    "El usuario se encuentra desactivado.  Revisar con el administrador del módulo de Usuarios.");
inline const QString bloqueadoAhora = QStringLiteral("El usuario ha sido bloqueado por exceder el número "
                                                     "límite de intentos permitidos. Intentarlo mas tarde.");
inline const QString bloqueado = QStringLiteral("El usuario se encuentra bloqueado. Intentarlo mas tarde.");
inline const QString sinPermiso =
    QStringLiteral("El usuario no tiene permiso de entrar al módulo de Usuarios");
inline const QString expirado = QStringLiteral(
    "La vigencia del usuario ha expirado.  Revisar con el administrador del módulo de Usuarios.");
inline const QString porExpirar =
    QStringLiteral("El usuario está por expirar.  Revisar con el administrador del módulo de Usuarios.");
} // namespace LoginTexts
