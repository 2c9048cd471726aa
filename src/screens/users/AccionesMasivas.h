#pragma once

#include "domain/BulkUserActions.h"

#include <QStringList>

class clsUsuario;
class QWidget;

// The users window's actions on several users and on a user's access, each through its dry run
// (TAccionMasiva) and the domain's BulkUserActions or AccessMirror; `actor` is the administrator who
// logged in. Each answers whether anything was applied, so the window reloads its list.
namespace AccionesMasivas {

// "Igualar accesos a...": the colleague chosen from the users list, then the mirror's dry run.
bool igualaAccesos(QWidget* parent, clsUsuario& actor, const QString& usuario);
// An action over the users; the profile (for assigning or taking one away) chosen from the profiles.
bool aplica(QWidget* parent, clsUsuario& actor, BulkUserActions::Action accion, const QStringList& usuarios);

} // namespace AccionesMasivas
