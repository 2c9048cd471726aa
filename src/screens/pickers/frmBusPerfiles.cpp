#include "frmBusPerfiles.h"

#include "core/Values.h"
#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/clsUsuario.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

namespace {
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
    return oAdo ? oAdo : AppData::dataSource();
}

void TBusPerfiles::FormInitialize()
{
    CargaDatos();
    arrayPerfiles->setFocus();
}

void TBusPerfiles::CargaDatos()
{
    arrayPerfiles->SetArray(
        Query::rows(fuente(), QStringLiteral(" Select p.idPerfil, p.Descripcion, s.nombre, p.actualizar, "
                                             "p.sueldo, s.sistema   from perfiles p, sistema s where "
                                             "p.sistema=s.sistema")));
}

bool TBusPerfiles::Existe(bool* fallo)
{
    if (fallo)
        *fallo = false;
    DataSource* ds = fuente();
    const QString usuario = Sql::escape(vId.trimmed());
    const QString primera = QStringLiteral(" Select idPerfil from perfil_usuarios where idperfil=") +
                            Values::picture8(arrayPerfiles->GetValue(1).toLongLong()) +
                            QStringLiteral(" and usuario='") + usuario + QLatin1Char('\'');
    const QString segunda =
        QStringLiteral(" Select idPerfil from perfil_usuarios where  usuario='") + usuario +
        QStringLiteral("' and idperfil in (select idperfil from perfiles where sistema='") +
        Sql::escape(arrayPerfiles->GetValue(kColumnaSistema).toString()) + QStringLiteral("')");
    for (const QString& sentencia : {primera, segunda}) {
        ResultSet filas;
        DbError error;
        if (!ds || !ds->runQuietly(sentencia, &filas, &error)) {
            // Not knowing is no answer: the caller refuses rather than risk a second profile.
            if (fallo)
                *fallo = true;
            return false;
        }
        if (!filas.rows.isEmpty())
            return true;
    }
    return false;
}

bool TBusPerfiles::asigna(qlonglong idPerfil)
{
    DataSource* ds = fuente();
    if (!ds || !objUsuario)
        return false;
    ResultSet ignorado;
    DbError error;
    auto corre = [&](const QString& sentencia) { return ds->runQuietly(sentencia, &ignorado, &error); };
    if (!corre(QStringLiteral("BEGIN TRAN")))
        return false;
    const bool hecho =
        corre(QStringLiteral(" insert into perfil_usuarios values (") + Values::picture9(idPerfil) +
              QStringLiteral(", '") + Sql::escape(vId) + QStringLiteral("')")) &&
        objUsuario->BitacoraQuietly(QStringLiteral("B"), QStringLiteral("B4"), vId.trimmed()) &&
        corre(QStringLiteral("COMMIT"));
    if (!hecho)
        corre(QStringLiteral("ROLLBACK"));
    return hecho;
}

void TBusPerfiles::btnAceptarClick()
{
    // No row shown (an empty list, or a filter that leaves none): nothing to assign.
    if (arrayPerfiles->currentRow() == 0)
        return;
    bool fallo = false;
    if (Existe(&fallo)) {
        MessageBox::information(
            QStringLiteral("Ese perfil ya lo tiene asignado o ya tiene un perfil para ese sistema"));
        return;
    }
    if (!fallo && asigna(arrayPerfiles->GetValue(1).toLongLong()))
        MessageBox::information(QStringLiteral("Perfil asignado"));
    else
        MessageBox::information(QStringLiteral("El perfil no puede ser asignado"));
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
