/*
 * A profile picker: lists idperfil and descripcion from perfiles, limited to system 'TP' when
 * vtipo starts with "Portal", and returns the current row in vClave and vNombre. Unlike the
 * company picker, it builds its own grid and buttons and connects them itself, and it shows no
 * system menu. vtipo must be set before the form initializes, since the list is loaded only then.
 */
#include "frmBusPerfil.h"

#include "core/Values.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"

TBusPerfil::TBusPerfil(QWidget* parent) : PickerForm(parent)
{
    setWindowTitle(QStringLiteral("Perfiles"));
    setClientSize(576, 485);
    setFormFont(8);
    setSystemMenu(false);
    centre();

    arrayEmpleados = new ArrayGrid(this, QStringLiteral("arrayEmpleados"), {4, 4, 554, 422});
    arrayEmpleados->setColumns({
        GridColumn{QStringLiteral("Perfil"), 153, QStringLiteral("99999999"), false, {}},
        GridColumn{QStringLiteral("Descripción"), 323, {}, false, {}},
    });
    styleList(arrayEmpleados);
    btnAceptar = new ImageButton(this, QStringLiteral("btnAceptar"), QStringLiteral("Aceptar"),
                                 QStringLiteral("angulo"), {348, 432, 100, 30});
    btnSalir = new ImageButton(this, QStringLiteral("btnSalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {452, 432, 100, 30});

    connect(arrayEmpleados, &ArrayGrid::cellDoubleClicked, this, &TBusPerfil::arrayEmpleadosDblClick);
    connect(btnAceptar, &QPushButton::clicked, this, &TBusPerfil::btnAceptarClick);
    connect(btnSalir, &QPushButton::clicked, this, &TBusPerfil::btnSalirClick);
}

TBusPerfil::~TBusPerfil() = default;

void TBusPerfil::FormInitialize()
{
    CargaEmpleados();
    arrayEmpleados->setFocus();
}

void TBusPerfil::CargaEmpleados()
{
    QString sentencia = QStringLiteral("select idperfil, descripcion from perfiles");
    // startsWith is case-sensitive here: "Portal empleados" matches, "portal" does not, and an
    // empty vtipo lists every profile.
    if (vtipo.startsWith(QLatin1String("Portal")))
        sentencia += QStringLiteral(" where sistema='TP'");
    // The profiles are always read through the application's data source.
    arrayEmpleados->SetArray(Query::rows(AppData::dataSource(), sentencia));
}

void TBusPerfil::btnAceptarClick()
{
    // No row shown (an empty list, or a filter that leaves none): nothing to take.
    if (arrayEmpleados->currentRow() == 0)
        return;
    // GetValue counts from 1: column 1 is idperfil, column 2 the description.
    vClave = Values::picture8(arrayEmpleados->GetValue(1).toLongLong());
    vNombre = arrayEmpleados->GetValue(2).toString();
    close();
}

void TBusPerfil::btnSalirClick()
{
    // Cleared so that an opener reading after Salir never sees an earlier choice.
    vClave.clear();
    vNombre.clear();
    close();
}

void TBusPerfil::arrayEmpleadosDblClick()
{
    btnAceptarClick();
}
