#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;
class QWidget;
class clsUsuario;

// The windows of one half of the administration (users, profiles) open those of the other through
// here, so neither half includes the other: the program's start registers the opener.
namespace ScreenLinks {
// The profile editor, modal over `parent`, on the profile `idPerfil` (0: none loaded).
using ProfileEditorOpener = std::function<void(QWidget* parent, QObject* connection,
                                               std::shared_ptr<clsUsuario> user, qlonglong idPerfil)>;
void setProfileEditor(ProfileEditorOpener opener);
// False when none is registered.
bool openProfileEditor(QWidget* parent, QObject* connection, std::shared_ptr<clsUsuario> user,
                       qlonglong idPerfil);
} // namespace ScreenLinks
