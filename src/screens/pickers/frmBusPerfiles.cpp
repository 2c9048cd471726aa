/*
 * Lists the suite's profiles, each joined to its system, and assigns the chosen one to the user
 * `vId`. FormInitialize loads the grid through fuente(), which uses the opener's `oAdo` when set
 * and the application's data source otherwise. Accepting goes through btnAceptarClick, whether it
 * comes from the button, a double click on any cell or the form's accept action. It asks UserAdmin
 * whether `vId` already holds the profile or one of its system, and only then assigns it. The form
 * stays open when the profile is already held and closes after any other outcome of the check.
 */
#include "frmBusPerfiles.h"

#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/UserAdmin.h"
#include "domain/clsUsuario.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

namespace {
// Numbered as GetValue counts them, where 1 is the profile id: 4 is "Actualizar" and 6 is the
// system key `s.sistema`.
const int kColumnaActualizar = 4;
const int kColumnaSistema = 6;
} // namespace

TBusPerfiles::TBusPerfiles(QWidget* parent) : PickerForm(parent)
{
    setWindowTitle(QStringLiteral("Busqueda de Perfiles"));
    setClientSize(856, 402);
    setFormFont(8);
    setIconResource(QStringLiteral("favicon"));
    setPosition(276, 105);

    // One column for each field CargaDatos selects, in the same order; the last one holds the
    // system key that Existe sends to UserAdmin.
    arrayPerfiles =
        whiteList(QStringLiteral("arrayPerfiles"),
                  {
                      GridColumn{QStringLiteral("Perfil"), 88, QStringLiteral("99999999"), false, {}},
                      GridColumn{QStringLiteral("Descripción"), 295, {}, false, {}},
                      GridColumn{QStringLiteral("Sistema"), 80, {}, false, {}},
                      GridColumn{QStringLiteral("Actualizar"), 86, {}, false, {}},
                      GridColumn{QStringLiteral("Sueldo"), 91, {}, true, {}},
                      GridColumn{QStringLiteral("Sistema"), 68, {}, false, {}},
                  },
                  {4, 8, 838, 326});

    acceptAndLeaveButtons({572, 348}, &btnAceptar, &btnSalir);

    // Every double click accepts the current row: the column 4 slot and the general slot both end
    // in btnAceptarClick.
    connect(arrayPerfiles, &ArrayGrid::cellDoubleClicked, this, [this](int, int column) {
        if (column == kColumnaActualizar)
            arrayPerfilesColumn4DataDblClick();
        else
            arrayPerfilesDblClick();
    });
}

TBusPerfiles::~TBusPerfiles() = default;

DataSource* TBusPerfiles::fuente() const
{
    // A null `oAdo` falls back to the application-wide source, so the opener need not set it.
    return oAdo ? oAdo : AppData::dataSource();
}

void TBusPerfiles::FormInitialize()
{
    // The grid is filled before it takes focus, so the first row is ready for the keyboard.
    CargaDatos();
    arrayPerfiles->setFocus();
}

void TBusPerfiles::CargaDatos()
{
    // The implicit join keeps only profiles whose `sistema` matches a row of `sistema`; a profile
    // without one is not listed.
    arrayPerfiles->SetArray(
        Query::rows(fuente(), QStringLiteral(" Select p.idPerfil, p.Descripcion, s.nombre, p.actualizar, "
                                             "p.sueldo, s.sistema   from perfiles p, sistema s where "
                                             "p.sistema=s.sistema")));
}

bool TBusPerfiles::Existe(bool* fallo)
{
    // The result has three states. `fallo` is set only for Unknown, and true is returned only for
    // Held, so a failed look-up returns false with `fallo` raised.
    const UserAdmin::Holding tiene = UserAdmin([this] { return fuente(); })
                                         .holding(vId, arrayPerfiles->GetValue(1).toLongLong(),
                                                  arrayPerfiles->GetValue(kColumnaSistema).toString());
    if (fallo)
        *fallo = tiene == UserAdmin::Holding::Unknown;
    return tiene == UserAdmin::Holding::Held;
}

bool TBusPerfiles::asigna(qlonglong idPerfil)
{
    // Without `objUsuario` the call fails before UserAdmin is reached, because the assignment
    // needs that user.
    return objUsuario && UserAdmin([this] { return fuente(); }).assign(vId, idPerfil, *objUsuario);
}

void TBusPerfiles::btnAceptarClick()
{
    // No row shown (an empty list, or a filter that leaves none): nothing to assign.
    if (arrayPerfiles->currentRow() == 0)
        return;
    // `fallo` stays false when Existe answers normally.
    bool fallo = false;
    if (Existe(&fallo)) {
        MessageBox::information(
            QStringLiteral("Ese perfil ya lo tiene asignado o ya tiene un perfil para ese sistema"));
        return;
    }
    // A failed look-up skips asigna and ends in the same "no puede ser asignado" message as a
    // refused assignment.
    if (!fallo && asigna(arrayPerfiles->GetValue(1).toLongLong()))
        MessageBox::information(QStringLiteral("Perfil asignado"));
    else
        MessageBox::information(QStringLiteral("El perfil no puede ser asignado"));
    // Reached after success and after failure alike; only the already-held case returns earlier
    // and keeps the form open.
    close();
}

void TBusPerfiles::btnSalirClick()
{
    close();
}

void TBusPerfiles::arrayPerfilesDblClick()
{
    btnAceptarClick();
}

void TBusPerfiles::arrayPerfilesColumn4DataDblClick()
{
    btnAceptarClick();
}
