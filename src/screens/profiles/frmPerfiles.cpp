/*
 * The profile row of the profile editor. It loads the system and company lists, loads a profile's
 * detail and grids, creates, updates, deletes and copies profiles, and finds them through the
 * picker. Each read or write goes through a ProfileStore built on the application's data source at
 * the time of the call. An update of an existing profile runs inside EscrituraPerfil, so the
 * existence check and the UPDATE share one transaction. `m_estado` tracks each scope tab's
 * profile, company filter and unsaved marks; every path that replaces the grids' contents resets
 * it, and confirmaDescartar asks first when marks would be lost.
 */
#include "frmPerfiles.h"

#include "core/ServerName.h"
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/ErrorDisplay.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/EscrituraPerfil.h"
#include "domain/ProfileCopy.h"
#include "domain/ProfileMarks.h"
#include "domain/ProfileStore.h"
#include "domain/SuiteSystems.h"
#include "domain/clsUsuario.h"
#include "domain/mdlOperacion.h"
#include "reports/GeneraFastReports.h"
#include "screens/pickers/frmBusPerfil.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/InputBox.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include "PerfilesTextos.h"

using namespace PerfilesTextos;

namespace {

using namespace SuiteSystems;

// Formats an id the way the profile fields show it.
QString p8(qlonglong n)
{
    return Values::picture8(n);
}

} // namespace

TPerfiles::~TPerfiles() = default;

DataSource* TPerfiles::ds() const
{
    // Always the application's source; `ocnx` is only handed to the picker.
    return AppData::dataSource();
}

ProfileStore TPerfiles::store() const
{
    // A fresh store for each call, over whatever source is current.
    return ProfileStore(ds());
}

void TPerfiles::FormInitialize()
{
    txtIDPerfilBusqueda->clear();
    txtNombrePerfil->clear();
    CargaSistemas();
    CargaEmpresasEnCC();
}

// ---- Small helpers -------------------------------------------------------------------------------

void TPerfiles::marcaFila(ArrayGrid* grid, int row, bool concedido)
{
    // In place: the grid stays where the user is (scroll, current row, order shown).
    grid->setValue(row, 1, concedido ? ProfileMarks::granted : QString());
}

qlonglong TPerfiles::idPerfil() const
{
    // Text that is not a number gives 0, the same as no profile in hand.
    return ProfileMarks::number(txtidPerfil->text()).value_or(0);
}

QString TPerfiles::sistemaActual() const
{
    return txtSistema->currentText();
}

void TPerfiles::seleccionaSistema(const QString& nombre)
{
    for (int i = 0; i < txtSistema->count(); ++i) {
        // The first item that matches by ServerName::same is selected.
        if (ServerName::same(txtSistema->itemText(i), nombre)) {
            txtSistema->setCurrentIndex(i);
            return;
        }
    }
    // No match leaves nothing selected, and sistemaActual() then returns an empty text.
    txtSistema->setCurrentIndex(-1);
}

bool TPerfiles::hayCambiosSinGuardar() const
{
    // Only the scope tabs are tracked; the functions tab is written at once.
    for (const Estado& e : m_estado)
        if (e.cambios)
            return true;
    return false;
}

bool TPerfiles::confirmaDescartar(const QString& pregunta)
{
    // True means go ahead: either nothing is unsaved, or the user agreed to drop it.
    return !hayCambiosSinGuardar() || MessageBox::noYes(pregunta);
}

// The function row shows whether any of its options is held.
void TPerfiles::marcaFuncionSegunOpciones(const QString& funcion, const RowArray& opciones)
{
    const int fila = filaFuncion(funcion);
    // Only a positive row is marked; any other result leaves the grid unchanged.
    if (fila > 0)
        marcaFila(oAFunciones, fila, ProfileMarks::anyMarked(opciones));
}

int TPerfiles::filaFuncion(const QString& funcion) const
{
    // The function code is searched for in column 2 of the functions array.
    return ProfileMarks::rowOfCode(oAFunciones->array(), 2, funcion);
}

// ---- Loading ------------------------------------------------------------------------------------

void TPerfiles::CargaSistemas()
{
    mdlOperacion* operacion = mdlOperacion::instance();
    // Without an operation instance the list stays empty.
    const RowArray sistemas = operacion ? operacion->CargarSistemas() : RowArray();
    txtSistema->clear();
    for (const QVariantList& r : sistemas.rows())
        txtSistema->addItem(r.value(0).toString().trimmed());
    // The first system is the default, replaced by Nomina when that name is in the list.
    if (txtSistema->count() > 0)
        txtSistema->setCurrentIndex(0);
    const int nomina = txtSistema->findText(kNomina);
    if (nomina >= 0)
        txtSistema->setCurrentIndex(nomina);
}

void TPerfiles::CargaEmpresasEnCC()
{
    // Both company combos get the same entries.
    const RowArray rows = store().companyEntries();
    cmbEmpresasEnCC->clear();
    cbmEmpresasReportes->clear();
    for (const QVariantList& r : rows.rows()) {
        cmbEmpresasEnCC->addItem(r.value(0).toString());
        cbmEmpresasReportes->addItem(r.value(0).toString());
    }
    // No company is chosen afterwards, and the filters recorded next are compared against this
    // state later.
    cmbEmpresasEnCC->setCurrentIndex(-1);
    cbmEmpresasReportes->setCurrentIndex(-1);
    m_filtro[Reportes] = filtroDe(Reportes);
    m_filtro[Centros] = filtroDe(Centros);
}

void TPerfiles::txtSistemaChange()
{
    // The user chose a system: flags it has no boxes for are cleared.
    if (!muestraCasillasDelSistema()) {
        optSueldos->setChecked(false);
        optActualiza->setChecked(false);
    }
}

bool TPerfiles::muestraCasillasDelSistema()
{
    // Both boxes are hidden first: Nomina shows both, and Recursos Humanos or Portal Trabajador
    // shows only sueldos.
    lblGuardar->show();
    optSueldos->hide();
    optActualiza->hide();
    const QString sistema = sistemaActual();
    if (ServerName::same(sistema, kNomina)) {
        optSueldos->show();
        optActualiza->show();
    } else if (ServerName::same(sistema, kRecursosHumanos) || ServerName::same(sistema, kPortalTrabajador)) {
        optSueldos->show();
    } else {
        return false;
    }
    return true;
}

QString TPerfiles::ObtenClave(const QString& nombre)
{
    return store().systemCode(nombre);
}

QString TPerfiles::claveSistema()
{
    return store().systemKey(sistemaActual());
}

bool TPerfiles::ValidaExiste(const QString& descripcion)
{
    return store().descriptionExists(descripcion);
}

void TPerfiles::aplicaSistemaDelPerfil(const QString& nombre, const QString& actualizar,
                                       const QString& sueldo)
{
    seleccionaSistema(nombre);
    // The reports tab is enabled only for Nomina and Recursos Humanos; the payroll types tab is
    // enabled for every system but Portal Patron.
    ofolder1->setTabEnabled(ofolder1->indexOf(folderReportes),
                            ServerName::same(nombre, kNomina) || ServerName::same(nombre, kRecursosHumanos));
    ofolder1->setTabEnabled(ofolder1->indexOf(folderTiposCC), !ServerName::same(nombre, kPortalPatron));
    // A flag is checked only when its stored value matches "S".
    optSueldos->setChecked(ServerName::same(sueldo, QStringLiteral("S")));
    optActualiza->setChecked(ServerName::same(actualizar, QStringLiteral("S")));
}

void TPerfiles::desmarcaCasillas()
{
    swGuardar = false;
    for (CheckBox* c : {chkOpciones, chkFunciones, chkEmpresas, chkCentros, chkNominas, chkReportes})
        c->setChecked(false);
}

bool TPerfiles::cargaDetalle(qlonglong clave)
{
    // The detail is read at row 1: column 1 is the id, 2 the description, 3 the system name, 4
    // actualizar and 5 sueldo.
    const RowArray r = store().detail(clave);
    if (r.isEmpty()) {
        MessageBox::information(kNoExiste);
        return false;
    }
    txtidPerfil->setText(p8(ProfileMarks::number(r.at(1, 1)).value_or(0)));
    txtDescripcion->setText(r.at(1, 2).toString());
    txtNombrePerfil->setText(r.at(1, 2).toString());
    btnGuardar->setText(QStringLiteral("Modificar"));
    lblGuardar->setText(kAvisoModificar);
    aplicaSistemaDelPerfil(r.at(1, 3).toString(), r.at(1, 4).toString(), r.at(1, 5).toString());
    // Runs after aplicaSistemaDelPerfil, and muestraCasillasDelSistema does not clear flags, so
    // the stored sueldo and actualizar values survive.
    desmarcaCasillas();
    validaAdministradorUsuarios();
    // Loading shows the stored flags: the boxes appear or hide for the system, none is cleared.
    muestraCasillasDelSistema();
    // The system is locked while a profile is in hand.
    txtSistema->setEnabled(false);
    // A freshly loaded profile has no unsaved marks.
    for (Estado& e : m_estado)
        e = Estado{};
    return true;
}

void TPerfiles::txtIDPerfilExit()
{
    // Only a positive id is loaded; a blank or non-numeric field is ignored.
    const qlonglong id = idPerfil();
    if (id > 0)
        cargaDetalle(id);
}

QString TPerfiles::ObtenIdPerfil()
{
    // The newest row with this description: the one just inserted.
    const QVariantList r = store().newest(txtDescripcion->text().trimmed(), sistemaActual().trimmed());
    // "0" is the answer btnGuardarClick checks for after an insert.
    if (r.isEmpty())
        return QStringLiteral("0");
    const qlonglong id = ProfileMarks::number(r.value(0)).value_or(0);
    txtidPerfil->setText(p8(id));
    txtDescripcion->setText(r.value(1).toString());
    aplicaSistemaDelPerfil(r.value(2).toString(), r.value(3).toString(), r.value(4).toString());
    // Unlike cargaDetalle, this also fills the grids for the new profile.
    CargarLlenos();
    desmarcaCasillas();
    validaAdministradorUsuarios();
    muestraCasillasDelSistema();
    return p8(id);
}

void TPerfiles::CargarLlenos()
{
    txtSistema->setEnabled(false);
    // CargaTablas resets `m_estado`, so the profile id and cleared changes are set again
    // afterwards.
    CargaTablas();
    LlenarCentros();
    LlenarEmpresas();
    LlenarNominas();
    LlenarFunciones();
    LlenarReportes();
    const qlonglong id = idPerfil();
    for (Estado& e : m_estado) {
        e.perfil = id;
        e.cambios = false;
    }
    qlonglong empresa = 0;
    // empresaFiltro gives 0 for "all companies". A "Por empresa" tab with no company chosen keeps
    // perfil 0, which means its grid is not loaded for any profile.
    if (empresaFiltro(optPorEmpresaReportes, cbmEmpresasReportes, &empresa))
        m_estado[Reportes].empresa = empresa;
    else
        m_estado[Reportes].perfil = 0;
    if (empresaFiltro(optSeleccionaEmpresa, cmbEmpresasEnCC, &empresa))
        m_estado[Centros].empresa = empresa;
    else
        m_estado[Centros].perfil = 0;
    Actual_opciones();
}

void TPerfiles::cargaFunciones()
{
    const ProfileStore datos = store();
    const QString clave = ObtenClave(sistemaActual());
    oAFunciones->SetArray(datos.functions(clave));
    oAOpciones->SetArray(datos.firstOptions(clave));
    // Matches firstOptions(), which lists the options of function "A".
    m_funcionOpciones = QStringLiteral("A");
}

void TPerfiles::CargaTablas()
{
    cargaFunciones();
    const ProfileStore datos = store();
    arrayEmpresas->SetArray(datos.companies());
    oANominas->SetArray(datos.payrollTypes());
    qlonglong empresa = 0;
    // Emptied first, so the grid stays empty when "Por empresa" has no company chosen; the reports
    // grid below works the same way.
    oACentros->SetArray(RowArray());
    if (empresaFiltro(optSeleccionaEmpresa, cmbEmpresasEnCC, &empresa))
        oACentros->SetArray(datos.centres(empresa, optCentrosTodos->isChecked()));
    oAReportes->SetArray(RowArray());
    if (empresaFiltro(optPorEmpresaReportes, cbmEmpresasReportes, &empresa))
        oAReportes->SetArray(datos.reports(empresa));
    for (Estado& e : m_estado)
        e = Estado{};
}

// ---- The profile row ------------------------------------------------------------------------------

void TPerfiles::Limpiar()
{
    // Only the top fields change; the grids keep their contents.
    txtIDPerfilBusqueda->clear();
    txtidPerfil->clear();
    txtDescripcion->clear();
    txtNombrePerfil->clear();
    seleccionaSistema(kNomina);
    txtSistema->setEnabled(true);
}

void TPerfiles::LimpiaTablas()
{
    for (ArrayGrid* g : {oAFunciones, oAOpciones, arrayEmpresas, oANominas, oACentros, oAReportes})
        g->SetArray(RowArray());
    for (Estado& e : m_estado)
        e = Estado{};
}

void TPerfiles::btnNuevoClick()
{
    // Cancelling leaves the current profile and its marks as they were.
    if (!confirmaDescartar(kDescartar))
        return;
    Limpiar();
    btnGuardar->setText(QStringLiteral("Guardar"));
    lblGuardar->setText(
        QStringLiteral("Debe indicar la descripción y el sistema del perfil, después presionar el "
                       "botón de guardar. Una vez guardado podrá asignarle los permisos."));
    // idPerfil() is 0 after Limpiar, so the grids are loaded with no profile in hand.
    CargaTablas();
    // Permission tabs stay disabled until the new profile is saved.
    ofolder1->setEnabled(false);
    lblGuardar->show();
    for (CheckBox* c : {optSueldos, optActualiza}) {
        c->setChecked(false);
        c->setEnabled(true);
    }
    txtDescripcion->setEnabled(true);
    txtSistema->setEnabled(true);
    grupo1->hide();
    desmarcaCasillas();
    validaAdministradorUsuarios();
    // Clears the flags when the default system has no boxes.
    txtSistemaChange();
    txtDescripcion->setFocus();
}

void TPerfiles::bitacora(const char* opcion)
{
    // Without the administrator no audit row is written; "A" is passed together with the option
    // code.
    if (objusuario)
        objusuario->Bitacora(QStringLiteral("A"), QString::fromLatin1(opcion));
}

void TPerfiles::btnGuardarClick()
{
    optSueldos->setEnabled(true);
    optActualiza->setEnabled(true);
    const QString descripcion = txtDescripcion->text().trimmed();
    if (descripcion.isEmpty()) {
        MessageBox::information(kRequeridos);
        return;
    }
    // An empty system key gives the same "required fields" message as an empty description.
    const QString clave = claveSistema();
    if (clave.isEmpty()) {
        MessageBox::information(kRequeridos);
        return;
    }
    const qlonglong id = idPerfil();
    // The duplicate-name check applies only to a new profile.
    if (id == 0 && ValidaExiste(descripcion)) {
        MessageBox::information(QStringLiteral("Ya existe un perfil con ese nombre"));
        return;
    }
    const bool actualiza = optActualiza->isChecked();
    const bool sueldo = optSueldos->isChecked();
    if (id == 0) {
        // The system name is trimmed and uppercased before it is compared with kPortalTrabajador.
        const bool portal = sistemaActual().trimmed().toUpper() == kPortalTrabajador;
        // A failed insert stops here, with no audit row and no id read back.
        if (!store().insert(descripcion, clave, actualiza, sueldo, portal))
            return;
        bitacora("A1");
        txtDescripcion->setText(descripcion);
        // The new id is found by description and system, since the insert does not return it.
        const QString nuevo = ObtenIdPerfil();
        if (nuevo == QLatin1String("0")) {
            MessageBox::information(kNoExiste);
            ofolder1->setEnabled(false);
            return;
        }
        txtIDPerfilBusqueda->setText(nuevo.trimmed());
        txtDescripcion->setText(descripcion);
        txtNombrePerfil->setText(descripcion);
    } else {
        // The statement is built before the transaction opens; the body only runs it.
        const QString statement = ProfileStore::updateStatement(id, descripcion, clave, actualiza, sueldo);
        EscrituraPerfil escritura(ds(), id);
        switch (escritura.ejecuta([&](EscrituraPerfil& w) { return w.exec(statement); })) {
        case EscrituraPerfil::Resultado::Hecha:
            break;
        case EscrituraPerfil::Resultado::SinPerfil:
            MessageBox::information(kNoExiste);
            ofolder1->setEnabled(false);
            return;
        case EscrituraPerfil::Resultado::Fallida:
            ErrorDisplay::show(escritura.error());
            return;
        }
        // The audit row is written only after a commit.
        bitacora("A2");
        txtNombrePerfil->setText(descripcion);
    }
    ofolder1->setEnabled(true);
    ofolder1->setCurrentIndex(0);
    lblGuardar->hide();
    grupo1->show();
    // "Modificar" is set when a profile is loaded. The first save after loading updates the row,
    // enables the tabs, says the permissions may now be changed and turns the button into
    // "Guardar".
    if (btnGuardar->text() == QLatin1String("Modificar")) {
        MessageBox::information(QStringLiteral("Puede modificar los permisos"));
        btnGuardar->setText(QStringLiteral("Guardar"));
    } else {
        MessageBox::information(QStringLiteral("Datos guardados"));
    }
}

void TPerfiles::btnBorrarClick()
{
    // Only the first 13 characters are compared, so "administrador nómina" is protected too.
    if (txtNombrePerfil->text().trimmed().toUpper().left(13) == QLatin1String("ADMINISTRADOR")) {
        MessageBox::information(
            QStringLiteral("El perfil ADMINISTRADOR no puede ser modificado o eliminado."));
        return;
    }
    if (!MessageBox::noYes(QStringLiteral("¿Seguro que desea eliminar el perfil?")))
        return;
    const qlonglong id = idPerfil();
    if (id == 0) {
        MessageBox::information(QStringLiteral("Seleccione un perfil a borrar."));
        return;
    }
    // A look-up that fails cannot say the profile is free: the delete stops (the failure is shown).
    const std::optional<bool> asignado = store().assigned(id);
    // An empty result is a failed look-up and stops the delete.
    if (!asignado)
        return;
    if (*asignado) {
        MessageBox::information(
            QStringLiteral("No puede eliminar el perfil porque esta asignado a un usuario."));
        return;
    }
    if (!store().remove(id))
        return;
    // Fields are cleared only after the row is gone.
    sinPerfil();
    MessageBox::information(QStringLiteral("Datos Borrados"));
    bitacora("A3");
}

void TPerfiles::btnCopiarPerfilClick()
{
    const qlonglong id = idPerfil();
    if (id == 0) {
        MessageBox::information(kSinPerfil);
        return;
    }
    if (!objusuario) // the audit rows need the administrator
        return;
    // The copy is opened once made: marks not yet saved here would be lost with it.
    if (!confirmaDescartar(kDescartar))
        return;
    // The current name is offered; an empty optional means the box was cancelled.
    const std::optional<QString> descripcion =
        InputBox::ask(QStringLiteral("Descripción del nuevo perfil:"), QStringLiteral("Copiar Perfil"),
                      txtNombrePerfil->text());
    if (!descripcion)
        return;
    const ProfileCopy::Outcome hecho = ProfileCopy(ds(), *objusuario).copy(id, *descripcion);
    if (!hecho.done()) {
        MessageBox::show(hecho.notice);
        return;
    }
    // The copy becomes the profile in hand.
    abrePerfil(hecho.profile, descripcion->trimmed());
    MessageBox::information(QStringLiteral("Datos guardados"));
}

void TPerfiles::sinPerfil()
{
    Limpiar();
    // The grids still show the deleted profile; nothing of it is left to save.
    for (Estado& e : m_estado)
        e = Estado{};
}

// ---- Finding a profile and leaving ----------------------------------------------------------------

void TPerfiles::btnBuscarPerfilClick()
{
    QString vClave;
    QString vNombre;
    // An empty key means the picker was left without a choice.
    if (!elegirPerfil(&vClave, &vNombre) || vClave.trimmed().isEmpty())
        return;
    const auto clave = ProfileMarks::number(vClave);
    // Unsaved marks are confirmed only after a valid choice, so cancelling the picker never asks.
    if (!clave || !confirmaDescartar(kDescartar))
        return;
    // Saving is offered only when the profile exists, and it runs the "Modificar" path of
    // btnGuardarClick straight away.
    if (abrePerfil(*clave, vNombre) && MessageBox::yesNo(QStringLiteral("Desea modificar los valores")))
        btnGuardarClick();
}

bool TPerfiles::abrePerfil(qlonglong clave, const QString& vNombre)
{
    // Tabs stay disabled until the profile is saved again.
    ofolder1->setEnabled(false);
    txtidPerfil->setText(p8(clave));
    txtNombrePerfil->setText(vNombre);
    txtDescripcion->setText(vNombre);
    btnGuardar->setText(QStringLiteral("Modificar"));
    lblGuardar->setText(
        QStringLiteral("Debe presionar el botón \"Modificar\" para activar la pestaña inferior y "
                       "poder hacer las modificaciones en los permisos"));
    txtIDPerfilBusqueda->setText(p8(clave));
    // Grids and tab states are emptied before loading, so nothing of the previous profile remains.
    LimpiaTablas();
    if (!cargaDetalle(clave)) {
        // Gone meanwhile: nothing is in hand, and nothing may be changed.
        sinPerfil();
        // The button text is reset, so the next save is not taken for a "Modificar".
        btnGuardar->setText(QStringLiteral("Guardar Perfil"));
        lblGuardar->hide();
        return false;
    }
    txtSistema->setEnabled(false);
    return true;
}

void TPerfiles::btnSaliraClick()
{
    if (!confirmaDescartar(kSalirSinGuardar))
        return;
    close();
}

bool TPerfiles::elegirPerfil(QString* vClave, QString* vNombre)
{
    // A modal picker that lists every type of profile; its key and name are read after it closes.
    TBusPerfil picker(this);
    picker.objusuario = objusuario;
    picker.ocnx = ocnx;
    picker.vtipo = QStringLiteral("Todos");
    WindowOpener::openModal(picker);
    *vClave = picker.vClave;
    *vNombre = picker.vNombre;
    // A choice is known by a non-empty key.
    return !vClave->isEmpty();
}

void TPerfiles::imprime(Query& consulta)
{
    // The report is printed from the caller's query.
    GeneraFastReports(QStringLiteral("EmpresasPorPerfil.fr3"), QVariant(), &consulta, false, {});
}
