/*
 * Message-box texts shared by the profile editor's files. Each is an inline const, so every
 * including file uses the same single definition. kAvisoModificar is also set by cargaDetalle as
 * the label text that tells the user to press "Modificar" before editing permissions.
 */
#pragma once

#include <QString>

// The box texts more than one part of the profile editor shows.
namespace PerfilesTextos {
inline const QString kNoGuardado = QStringLiteral("Los datos no pudieron ser guardados.");
inline const QString kSinPerfil = QStringLiteral("Debe seleccionar un perfil.");
inline const QString kNoExiste = QStringLiteral("No existe el perfil capturado.");
inline const QString kRequeridos = QStringLiteral("Los campos marcados con * son requeridos.");
inline const QString kSinEmpresa = QStringLiteral("Seleccione una empresa.");
inline const QString kConsultaTerminada = QStringLiteral("Consulta terminada.");
inline const QString kSalirSinGuardar = QStringLiteral("Hay cambios sin guardar. ¿Desea salir sin guardar?");
inline const QString kDescartar = QStringLiteral("Hay cambios sin guardar. ¿Desea descartarlos?");
inline const QString kAvisoModificar =
    QStringLiteral("Debe presionar el boton Modificar para activar la pestaña inferior y poder hacer las "
                   "modificaciones en los permisos");
} // namespace PerfilesTextos
