/*
 * A picker of users: FormInitialize lists every user except `excluido`, accepting stores the
 * current row's trimmed user in vUsuario and closes, and leaving clears it, so an empty vUsuario
 * tells the caller nothing was chosen; `excluido` is read in FormInitialize, so it must be set
 * before the form opens.
 */
#include "frmBusUsuario.h"

#include "core/ServerName.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"

TBusUsuario::TBusUsuario(QWidget* parent) : PickerForm(parent)
{
    setWindowTitle(QStringLiteral("Usuarios"));
    setClientSize(576, 485);
    setFormFont(8);
    setIconResource(QStringLiteral("favicon"));
    centre();

    arrayUsuarios = whiteList(QStringLiteral("arrayUsuarios"),
                              {GridColumn{QStringLiteral("Usuario"), 153, {}, false, {}},
                               GridColumn{QStringLiteral("Nombre"), 323, {}, false, {}}},
                              {4, 4, 554, 422});
    acceptAndLeaveButtons({296, 434}, &btnAceptar, &btnSalir);
    // A double click accepts like the button does.
    connect(arrayUsuarios, &ArrayGrid::cellDoubleClicked, this, &TBusUsuario::btnAceptarClick);
}

void TBusUsuario::FormInitialize()
{
    // The list the users window shows with "Ver todos".
    const RowArray all =
        Query::rows(AppData::dataSource(), QStringLiteral(" exec usuariosListaInicial '', 0"));
    QList<QVariantList> rows;
    for (int i = 1; i <= all.count(); ++i)
        if (!ServerName::same(all.at(i, 1).toString(), excluido))
            rows << QVariantList{all.at(i, 1), all.at(i, 2)};
    arrayUsuarios->SetArray(RowArray(rows));
    arrayUsuarios->setFocus();
}

void TBusUsuario::btnAceptarClick()
{
    // Without a current row nothing is taken and the list stays open.
    if (arrayUsuarios->currentRow() == 0)
        return;
    vUsuario = arrayUsuarios->GetValue(1).toString().trimmed();
    close();
}

void TBusUsuario::btnSalirClick()
{
    vUsuario.clear();
    close();
}
