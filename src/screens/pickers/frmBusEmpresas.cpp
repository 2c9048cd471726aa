/*
 * A company picker: on initialization it fills the grid from the empresas table, through oAdo when
 * the opener set one and the application's data source otherwise, then focuses it. Accepting by
 * button, double click or the base's aceptar copies the current row into vIdEmpresa, vNombre and
 * vReferencia and closes; leaving clears all three first.
 */
#include "frmBusEmpresas.h"

#include "core/Values.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"

TBusEmpresas::TBusEmpresas(QWidget* parent) : PickerForm(parent)
{
    setWindowTitle(QStringLiteral("Busqueda de Empresas"));
    setClientSize(856, 397);
    setFormFont(8);
    setIconResource(QStringLiteral("favicon"));
    setPosition(276, 105);

    arrayPerfiles =
        whiteList(QStringLiteral("arrayPerfiles"),
                  {
                      GridColumn{QStringLiteral("IdEmpresa"), 88, QStringLiteral("99999999"), false, {}},
                      GridColumn{QStringLiteral("Nombre"), 362, {}, false, {}},
                      GridColumn{QStringLiteral("Referencia"), 281, {}, false, {}},
                  },
                  {4, 8, 838, 326});

    acceptAndLeaveButtons({568, 344}, &btnAceptar, &btnSalir);

    connect(arrayPerfiles, &ArrayGrid::cellDoubleClicked, this, &TBusEmpresas::arrayPerfilesDblClick);
}

TBusEmpresas::~TBusEmpresas() = default;

void TBusEmpresas::FormInitialize()
{
    CargaDatos();
    arrayPerfiles->setFocus();
}

void TBusEmpresas::CargaDatos()
{
    // isnull turns a missing company number into 0 and missing texts into empty strings, so the
    // grid never holds a null.
    arrayPerfiles->SetArray(
        Query::rows(oAdo ? oAdo : AppData::dataSource(),
                    QStringLiteral(" Select isnull(empresa,0), isnull(nombre_empresa,''), "
                                   "isnull(referencia,'') from empresas ")));
}

void TBusEmpresas::btnAceptarClick()
{
    // No row shown (an empty list, or a filter that leaves none): nothing to take.
    if (arrayPerfiles->currentRow() == 0)
        return;
    // GetValue counts columns from 1 in the select's order: 1 the number, 2 the name, 3 the
    // reference.
    vIdEmpresa = Values::picture8(arrayPerfiles->GetValue(1).toLongLong());
    vNombre = arrayPerfiles->GetValue(2).toString();
    vReferencia = arrayPerfiles->GetValue(3).toString();
    close();
}

void TBusEmpresas::btnSalirClick()
{
    // Cleared so that an opener reading after Salir finds empty strings, even when an earlier
    // accept had set them.
    vIdEmpresa.clear();
    vNombre.clear();
    vReferencia.clear();
    close();
}

void TBusEmpresas::arrayPerfilesDblClick()
{
    btnAceptarClick();
}
