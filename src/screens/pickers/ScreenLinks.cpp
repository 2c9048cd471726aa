/*
 * Keeps one process-wide profile-editor opener in a function-local static, created on first use;
 * setProfileEditor replaces it, and openProfileEditor calls it when one is set.
 */
#include "ScreenLinks.h"

namespace {
ScreenLinks::ProfileEditorOpener& profileEditor()
{
    static ScreenLinks::ProfileEditorOpener opener;
    return opener;
}
} // namespace

void ScreenLinks::setProfileEditor(ProfileEditorOpener opener)
{
    profileEditor() = std::move(opener);
}

bool ScreenLinks::openProfileEditor(QWidget* parent, QObject* connection, std::shared_ptr<clsUsuario> user,
                                    qlonglong idPerfil)
{
    if (!profileEditor())
        return false;
    profileEditor()(parent, connection, std::move(user), idPerfil);
    return true;
}
