#include "frmPortalTrabajador.h"

#include "screens/pickers/frmBusPerfil.h"
#include "ui/PickerForm.h"

#include "domain/mdlOperacion.h"
#include "screens/pickers/frmBusEmpresas.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/GridLoad.h"
#include "ui/MessageBox.h"
#include "ui/StatementProgress.h"
#include "ui/WindowOpener.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <QProgressDialog>

#include <optional>

namespace {

// Below this many rows an assignment is over before a progress window could be read.
const int kFilasSinProgreso = 200;

QList<GridColumn> columnasEmpleado()
{
    return {
        GridColumn{QStringLiteral("Empresa"), 50, QStringLiteral("99999999"), false, {}},
        GridColumn{QStringLiteral("Código"), 78, QStringLiteral("99999999"), false, {}},
        GridColumn{QStringLiteral("Nombre"), 215, {}, false, {}},
        GridColumn{QStringLiteral("Puesto"), 80, {}, false, {}},
        GridColumn{QStringLiteral("Centro Costos"), 80, {}, false, {}},
        GridColumn{QStringLiteral("Nombre Centro"), 110, {}, false, {}},
        GridColumn{QStringLiteral("Clase"), 70, {}, false, {}},
        GridColumn{QStringLiteral("Nombre Clase"), 87, {}, false, {}},
        GridColumn{QStringLiteral("Estatus"), 67, {}, false, {}},
        GridColumn{QStringLiteral("Email"), 93, {}, false, {}},
    };
}

ArrayGrid* gridEmpleados(QWidget* parent, const QString& name, const QRect& bounds)
{
    auto* grid = new ArrayGrid(parent, name, bounds);
    grid->setColumns(columnasEmpleado());
    PickerForm::styleList(grid);
    return grid;
}

mdlOperacion* operacion()
{
    return mdlOperacion::instance();
}

} // namespace

TPortalTrabajador::TPortalTrabajador(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Portal de Trabajador"));
    setClientSize(1067, 592);
    setFormFont(8);
    setIconResource(QStringLiteral("favicon"));
    setPosition(226, 90);

    grupoFiltro = new GroupBox(this, QStringLiteral("grupoFiltro"), QStringLiteral("1. Seleccione un Perfil"),
                               {4, 0, 1054, 94});
    lblPerfil = new Label(grupoFiltro, QStringLiteral("lblPerfil"), QStringLiteral("Número Perfil"),
                          {23, 23, 64, 14});
    txtIdPerfil = new EditField(grupoFiltro, QStringLiteral("txtIdPerfil"), {120, 20, 50, 20});
    txtIdPerfil->setEnabled(false);
    btnBuscaPerfil = new ImageButton(grupoFiltro, QStringLiteral("btnBuscaPerfil"), QString(),
                                     QStringLiteral("buscar2"), {172, 17, 34, 26});
    btnBuscaPerfil->setToolTip(QStringLiteral("Buscar perfil"));
    txtDescripcion = new EditField(grupoFiltro, QStringLiteral("txtDescripcion"), {208, 20, 270, 20});
    txtDescripcion->setEnabled(false);
    lblEstatus = new Label(grupoFiltro, QStringLiteral("lblEstatus"), QStringLiteral("Estatus Empleado"),
                           {23, 48, 86, 14});
    comboEstatus =
        new ComboBox(grupoFiltro, QStringLiteral("comboEstatus"), {120, 44, 86, 21},
                     {QStringLiteral("Todos"), QStringLiteral("Activos"), QStringLiteral("Bajas")});
    comboEstatus->setCurrentIndex(0);
    chkFiltrarPorEmpresa = new CheckBox(grupoFiltro, QStringLiteral("chkFiltrarPorEmpresa"),
                                        QStringLiteral("Filtrar Empresa"), {240, 46, 90, 18});
    lblEmpresa =
        new Label(grupoFiltro, QStringLiteral("lblEmpresa"), QStringLiteral("Empresa"), {24, 72, 42, 14});
    txtIdEmpresa = new EditField(grupoFiltro, QStringLiteral("txtIdEmpresa"), {120, 68, 51, 20});
    txtIdEmpresa->setReadOnly(true);
    txtIdEmpresa->hide();
    btnBuscaEmpresa = new ImageButton(grupoFiltro, QStringLiteral("btnBuscaEmpresa"), QString(),
                                      QStringLiteral("buscar2"), {172, 64, 34, 26});
    btnBuscaEmpresa->setToolTip(QStringLiteral("Buscar empresa"));
    btnBuscaEmpresa->hide();
    txtNombreEmpresa = new EditField(grupoFiltro, QStringLiteral("txtNombreEmpresa"), {208, 68, 270, 20});
    txtNombreEmpresa->setReadOnly(true);
    txtNombreEmpresa->hide();
    btnCargaEmpleado =
        new ImageButton(grupoFiltro, QStringLiteral("btnCargaEmpleado"), QStringLiteral("Cargar Empleados"),
                        QStringLiteral("users"), {488, 48, 154, 39});
    // The caption in blue through the palette: a style sheet would give the controls inside the
    // application's default font instead of the window's, and their texts would overrun their bounds.
    QPalette titulo = grupoFiltro->palette();
    titulo.setColor(QPalette::WindowText, Qt::blue);
    grupoFiltro->setPalette(titulo);
    for (QWidget* control : grupoFiltro->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QPalette propio = control->palette();
        propio.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
        control->setPalette(propio);
    }

    grupoTodos = new GroupBox(this, QStringLiteral("grupoTodos"),
                              QStringLiteral("2. Seleccione un trabajador"), {4, 96, 1054, 150});
    arrayTrabajadores = gridEmpleados(grupoTodos, QStringLiteral("arrayTrabajadores"), {4, 20, 1046, 122});

    grupoAsignar =
        new GroupBox(this, QStringLiteral("grupoAsignar"),
                     QStringLiteral("3. Agregar a la lista de empleados seleccionados"), {4, 248, 1054, 58});
    btnAgregar =
        new ImageButton(grupoAsignar, QStringLiteral("btnAgregar"), QStringLiteral("Agregar Seleccionado"),
                        QStringLiteral("perfiles2"), {280, 12, 154, 39});
    btnAgregarTodos =
        new ImageButton(grupoAsignar, QStringLiteral("btnAgregarTodos"), QStringLiteral("Agregar Selección"),
                        QStringLiteral("buscar2"), {450, 12, 154, 39});
    btnAgregarTodos->setToolTip(QStringLiteral("Agrega los empleados que muestra la lista"));
    btnTodos = new ImageButton(grupoAsignar, QStringLiteral("btnTodos"), QStringLiteral("Agregar Todos"),
                               QStringLiteral("users"), {620, 12, 154, 39});

    grupoSeleccionados =
        new GroupBox(this, QStringLiteral("grupoSeleccionados"),
                     QStringLiteral("4. Empleados seleccionados para el perfil"), {4, 308, 1058, 226});
    arrayRegistrados =
        gridEmpleados(grupoSeleccionados, QStringLiteral("arrayRegistrados"), {8, 16, 1038, 158});
    btnEliminarSeleccionado = new ImageButton(grupoSeleccionados, QStringLiteral("btnEliminarSeleccionado"),
                                              QStringLiteral("Eliminar Seleccionado"),
                                              QStringLiteral("perfilmenos"), {370, 180, 154, 39});
    btnEliminarTodos =
        new ImageButton(grupoSeleccionados, QStringLiteral("btnEliminarTodos"),
                        QStringLiteral("Eliminar Todos"), QStringLiteral("perfilmenos"), {534, 180, 154, 39});
    btnExit = new ImageButton(this, QStringLiteral("btnExit"), QStringLiteral("Salir"),
                              QStringLiteral("cerrar"), {892, 540, 154, 39});

    m_carga = new GridLoad(this, arrayTrabajadores, btnCargaEmpleado, &mdlOperacion::detenerConsulta);
    // Each of these would act on candidates not all there yet, or load the assigned grid beside a load.
    m_carga->setHeld({btnBuscaPerfil, comboEstatus, chkFiltrarPorEmpresa, btnBuscaEmpresa, btnAgregar,
                      btnAgregarTodos, btnTodos, btnEliminarSeleccionado, btnEliminarTodos});

    connect(btnBuscaPerfil, &QPushButton::clicked, this, &TPortalTrabajador::btnBuscaPerfilClick);
    connect(chkFiltrarPorEmpresa, &QCheckBox::clicked, this, &TPortalTrabajador::chkFiltrarPorEmpresaChange);
    connect(btnBuscaEmpresa, &QPushButton::clicked, this, &TPortalTrabajador::btnBuscaEmpresaClick);
    connect(btnCargaEmpleado, &QPushButton::clicked, this, &TPortalTrabajador::btnCargaEmpleadosClick);
    connect(btnAgregar, &QPushButton::clicked, this, &TPortalTrabajador::btnAgregarClick);
    connect(btnAgregarTodos, &QPushButton::clicked, this, &TPortalTrabajador::btnAgregarTodosClick);
    connect(btnTodos, &QPushButton::clicked, this, &TPortalTrabajador::btnTodosClick);
    connect(btnEliminarSeleccionado, &QPushButton::clicked, this,
            &TPortalTrabajador::btnEliminarSeleccionadoClick);
    connect(btnEliminarTodos, &QPushButton::clicked, this, &TPortalTrabajador::btnEliminarTodosClick);
    connect(btnExit, &QPushButton::clicked, this, &TPortalTrabajador::btnSalirClick);
}

TPortalTrabajador::~TPortalTrabajador() = default;

qlonglong TPortalTrabajador::perfil() const
{
    return txtIdPerfil->text().trimmed().toLongLong();
}

qlonglong TPortalTrabajador::empresa() const
{
    // Checked without a company chosen: every company, as with the box unchecked.
    return chkFiltrarPorEmpresa->isChecked() ? txtIdEmpresa->text().trimmed().toLongLong() : 0;
}

bool TPortalTrabajador::Valida()
{
    if (txtIdPerfil->text().trimmed().isEmpty()) {
        MessageBox::information(QStringLiteral("Debe seleccionar un perfil."));
        return false;
    }
    return true;
}

bool TPortalTrabajador::cargando() const
{
    return m_carga->isLoading();
}

void TPortalTrabajador::CargarEmpleadosSinAsignar(const QString& estatus, qlonglong idEmpresa)
{
    mdlOperacion* op = operacion();
    if (!op)
        return;
    // The assigned grid follows even a stopped load: it shows what the profile holds, whole.
    m_carga->run(
        [&](const RowSink& sink, bool* cancelado) {
            op->usuarioCargaEmpleadosTodos(estatus, idEmpresa, sink, cancelado);
        },
        [&] { CargarRegistrados(idEmpresa); });
}

void TPortalTrabajador::CargarRegistrados(qlonglong idEmpresa)
{
    // Without a profile there is nothing assigned to show, and nothing to ask the server.
    if (perfil() == 0) {
        arrayRegistrados->SetArray(RowArray());
        return;
    }
    arrayRegistrados->SetArray(operacion()->usuariosCargaEmpleadosPerfil(perfil(), idEmpresa));
}

void TPortalTrabajador::recargaRegistrados()
{
    CargarRegistrados(empresa());
}

void TPortalTrabajador::AgregaEmpleado(int row)
{
    const RowArray& filas = arrayTrabajadores->array();
    operacion()->AsignarPerfilEmpleado(perfil(), filas.at(row, 1).toLongLong(),
                                       filas.at(row, 2).toLongLong());
    recargaRegistrados();
}

void TPortalTrabajador::btnBuscaPerfilClick()
{
    TBusPerfil picker(this);
    picker.ocnx = ocnx;
    picker.objusuario = objUsuario;
    picker.vtipo = QStringLiteral("Portal");
    WindowOpener::openModal(picker);
    txtIdPerfil->setText(picker.vClave);
    txtDescripcion->setText(picker.vNombre);
    // The assigned grid belongs to the profile shown beside it.
    recargaRegistrados();
}

void TPortalTrabajador::chkFiltrarPorEmpresaChange()
{
    const bool on = chkFiltrarPorEmpresa->isChecked();
    txtIdEmpresa->setVisible(on);
    btnBuscaEmpresa->setVisible(on);
    txtNombreEmpresa->setVisible(on);
}

void TPortalTrabajador::btnBuscaEmpresaClick()
{
    TBusEmpresas picker(this);
    picker.ocnx = ocnx;
    picker.objUsuario = objUsuario;
    WindowOpener::openModal(picker);
    txtIdEmpresa->setText(picker.vIdEmpresa);
    // Left without choosing: no company, and no lone " - " beside the empty number.
    txtNombreEmpresa->setText(picker.vIdEmpresa.isEmpty() ? QString()
                                                          : picker.vNombre.trimmed() + QStringLiteral(" - ") +
                                                                picker.vReferencia.trimmed());
    // A long name shows from its beginning; the tip has it whole.
    txtNombreEmpresa->setCursorPosition(0);
    txtNombreEmpresa->setToolTip(txtNombreEmpresa->text());
}

// The candidates go on the grid as they arrive while the window keeps answering: "Cargar Empleados"
// becomes "Detener", "Salir" stops the load and closes, and what would act on the candidates or the
// assigned grid waits disabled until the last row is in.
void TPortalTrabajador::btnCargaEmpleadosClick()
{
    if (cargando()) {
        m_carga->stop();
        return;
    }
    arrayRegistrados->SetArray(RowArray());
    // Refused: both grids empty, as a load leaves them before its rows come.
    const auto rehusa = [this](const QString& texto) {
        arrayTrabajadores->SetArray(RowArray());
        MessageBox::information(texto);
    };
    if (txtIdPerfil->text().trimmed().isEmpty()) {
        rehusa(QStringLiteral("Debe indicar un perfil para consultar"));
        return;
    }
    if (chkFiltrarPorEmpresa->isChecked() && txtIdEmpresa->text().trimmed().isEmpty()) {
        rehusa(QStringLiteral("Seleccione una empresa."));
        return;
    }
    QString estatus = QStringLiteral("0");
    if (comboEstatus->currentText() == QLatin1String("Activos"))
        estatus = QStringLiteral("1");
    else if (comboEstatus->currentText() == QLatin1String("Bajas"))
        estatus = QStringLiteral("2");
    CargarEmpleadosSinAsignar(estatus, empresa());
}

void TPortalTrabajador::btnAgregarClick()
{
    if (!Valida())
        return;
    // No row shown: nothing to add.
    if (arrayTrabajadores->currentRow() == 0)
        return;
    AgregaEmpleado(arrayTrabajadores->currentRow());
}

void TPortalTrabajador::btnAgregarTodosClick()
{
    if (!Valida())
        return;
    const QList<int> filas = arrayTrabajadores->shownRows();
    if (filas.isEmpty())
        return;
    asignaFilas(filas);
    recargaRegistrados();
}

void TPortalTrabajador::asignaFilas(const QList<int>& rows)
{
    // Each row is assigned by itself, as "Agregar Seleccionado" does; the assigned grid is read once at
    // the end, not after every row: the reads change nothing stored and nobody can watch them.
    const RowArray& filas = arrayTrabajadores->array();
    const qlonglong idPerfil = perfil();
    mdlOperacion* op = operacion();
    std::unique_ptr<QProgressDialog> progreso;
    // Its own progress with "Detener" is not covered by the one each statement would show.
    std::optional<StatementProgress::OwnProgress> propio;
    if (rows.size() >= kFilasSinProgreso) {
        propio.emplace();
        progreso = std::make_unique<QProgressDialog>(QStringLiteral("Agregando empleados al perfil..."),
                                                     QStringLiteral("Detener"), 0, int(rows.size()), this);
        progreso->setWindowTitle(windowTitle());
        progreso->setWindowModality(Qt::WindowModal);
        progreso->setMinimumDuration(400);
        progreso->setValue(0);
    }
    QElapsedTimer reloj;
    reloj.start();
    for (int i = 0; i < rows.size(); ++i) {
        op->AsignarPerfilEmpleado(idPerfil, filas.at(rows[i], 1).toLongLong(),
                                  filas.at(rows[i], 2).toLongLong());
        if (progreso && reloj.elapsed() >= 50) {
            reloj.restart();
            progreso->setValue(i + 1); // also lets the window repaint and answer
            if (progreso->wasCanceled())
                break;
        }
    }
}

void TPortalTrabajador::btnTodosClick()
{
    // Without a profile the server would refuse it; nothing is assigned and nothing is said.
    if (perfil() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    operacion()->InsertarEmpleadoTodos(perfil());
    recargaRegistrados();
    QApplication::restoreOverrideCursor();
}

void TPortalTrabajador::btnEliminarSeleccionadoClick()
{
    if (perfil() == 0 || arrayRegistrados->currentRow() == 0)
        return;
    operacion()->EliminarEmpleadoPerfil(perfil(), arrayRegistrados->GetValue(1).toLongLong(),
                                        arrayRegistrados->GetValue(2).toLongLong());
    recargaRegistrados();
}

void TPortalTrabajador::btnEliminarTodosClick()
{
    if (!Valida())
        return;
    // The grid may show fewer than the profile holds (a filter typed, a company chosen now or when it was
    // loaded, another session's additions): the stored count, read now, decides; not knowing it asks too.
    const int mostrados = arrayRegistrados->shownCount();
    bool leido = false;
    const int guardados = operacion()->usuariosCargaEmpleadosPerfil(perfil(), 0, &leido).count();
    const bool ocultos = !leido || mostrados < guardados || mostrados < arrayRegistrados->array().count();
    if (ocultos && !MessageBox::noYes(
                       QStringLiteral("Se eliminarán todos los empleados del perfil, también los que no se "
                                      "muestran. ¿Desea continuar?")))
        return;
    if (operacion()->EliminarTodosEmpleadoPerfil(perfil()))
        MessageBox::information(QStringLiteral("Empleados Eliminados"));
    else
        MessageBox::information(QStringLiteral("Algunos empleados no pudieron ser eliminados"));
    recargaRegistrados();
}

void TPortalTrabajador::btnSalirClick()
{
    close();
}
