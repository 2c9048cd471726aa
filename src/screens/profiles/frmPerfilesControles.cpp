/*
 * Builds the profile editor window in code and connects it to its handlers. The constructor lays
 * out the profile search row, the profile fields and their buttons, and a folder of five pages:
 * functions and options, companies, payroll types, reports and cost centres. Each page has a load
 * button, a "Marcar" box and ArrayGrids whose column 1 holds the marks. Small helpers in the
 * anonymous namespace give buttons, group boxes, red asterisks and grids their shared settings.
 * After layout the constructor installs the mark images, connects each control to a TPerfiles
 * slot, and ties each "Marcar" box to its grid's model resets.
 */
#include "frmPerfiles.h"

#include "domain/ProfileMarks.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/UiColor.h"
#include "ui/UiFont.h"

// The editor's controls, where they stand and what they are connected to.

namespace {

// Turns the Latin-1 name and image name into QStrings for ImageButton. Fonts are left to the
// caller, which is why most buttons set 8 point afterwards.
ImageButton* boton(QWidget* parent, const char* name, const QString& caption, const char* image,
                   const QRect& bounds)
{
    return new ImageButton(parent, QString::fromLatin1(name), caption, QString::fromLatin1(image), bounds);
}

// Every group box gets the 10 point MS Sans font, so controls inside still set 8 point themselves
// where the smaller size is wanted.
GroupBox* grupo(QWidget* parent, const char* name, const QString& title, const QRect& bounds)
{
    auto* g = new GroupBox(parent, QString::fromLatin1(name), title, bounds);
    g->setFont(UiFont::msSans(10));
    return g;
}

// A red 14 point "*" placed right after a field inside its group box.
Label* asterisco(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* l = new Label(parent, QString::fromLatin1(name), QStringLiteral("*"), bounds);
    l->setFont(UiFont::msSans(14));
    Controls::setTextColor(l, UiColor::fromColorRef(UiColor::red));
    return l;
}

// headerHeight is 42 for the two function and option grids and 25 for the four scope grids.
ArrayGrid* rejilla(QWidget* parent, const char* name, const QRect& bounds, const QList<GridColumn>& columns,
                   int headerHeight)
{
    auto* g = new ArrayGrid(parent, QString::fromLatin1(name), bounds);
    g->setFont(UiFont::msSans(8));
    g->setColumns(columns);
    g->setHeaderHeight(headerHeight);
    return g;
}

// Only the header, width and optional picture vary between columns; the last two fields are always
// false and empty here.
GridColumn col(const QString& header, int width, const QString& picture = QString())
{
    return GridColumn{header, width, picture, false, {}};
}

} // namespace

// The body runs in this order: window settings, then widgets page by page, then mark images,
// signal connections and tab order. Every connection needs its widget to exist already, so the
// connections come last.
TPerfiles::TPerfiles(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Perfiles"));
    setClientSize(935, 595);
    setFormFont(8);
    setPaneColor(UiColor::fromColorRef(UiColor::white));
    setIconResource(QStringLiteral("favicon"));
    // The title bar offers no close, minimize or maximize box. The Salir button at the bottom
    // right is wired to btnSaliraClick.
    setCloseBox(false);
    setMinimizeBox(false);
    setMaximizeBox(false);
    // centre() is called after the client size has been set to 935 by 595.
    centre();

    // Bounds are {x, y, width, height} relative to the parent passed in. grupo1 sits on the form
    // itself, and the controls after it sit inside grupo1.
    grupo1 = grupo(this, "grupo1", QStringLiteral("Buscar perfil"), {4, 4, 678, 54});
    oLabel14 = new Label(grupo1, QStringLiteral("oLabel14"), QStringLiteral("Perfil: "), {12, 27, 37, 17});
    oLabel14->setFont(UiFont::msSans(8));
    txtIDPerfilBusqueda = new EditField(grupo1, QStringLiteral("txtIDPerfilBusqueda"), {80, 23, 70, 20});
    txtIDPerfilBusqueda->setNumeric(10);
    txtIDPerfilBusqueda->setAlignment(Qt::AlignRight);
    // The search field and the name field start disabled; only the search button beside them is
    // usable at start.
    txtIDPerfilBusqueda->setEnabled(false);
    txtIDPerfilBusqueda->setFont(UiFont::msSans(8));
    btnBuscarPerfil = boton(grupo1, "btnBuscarPerfil", QString(), "buscar2", {156, 20, 30, 25});
    btnBuscarPerfil->setToolTip(QStringLiteral("Buscar perfil"));
    txtNombrePerfil = new EditField(grupo1, QStringLiteral("txtNombrePerfil"), {192, 23, 474, 20});
    txtNombrePerfil->setEnabled(false);
    txtNombrePerfil->setFont(UiFont::msSans(8));

    grupo2 = grupo(this, "grupo2", QString(), {4, 80, 926, 78});
    oLabel17 = new Label(grupo2, QStringLiteral("oLabel17"), QStringLiteral("Descripción:"), {8, 9, 76, 17});
    oLabel17->setFont(UiFont::msSans(8));
    txtDescripcion = new EditField(grupo2, QStringLiteral("txtDescripcion"), {88, 6, 274, 22});
    txtDescripcion->setFont(UiFont::msSans(8));
    txtDescripcion->setSelectAllOnFocus(true);
    // The description and the two permission boxes start disabled, while the system combo stays
    // enabled.
    txtDescripcion->setEnabled(false);
    oLabel15 = asterisco(grupo2, "oLabel15", {364, 5, 8, 25});
    oLabel2 = new Label(grupo2, QStringLiteral("oLabel2"), QStringLiteral("Sistema:"), {8, 40, 53, 17});
    oLabel2->setFont(UiFont::msSans(8));
    txtSistema = new ComboBox(grupo2, QStringLiteral("txtSistema"), {88, 37, 274, 24});
    txtSistema->setFont(UiFont::msSans(8));
    oLabel18 = asterisco(grupo2, "oLabel18", {364, 36, 8, 25});
    optSueldos = new CheckBox(grupo2, QStringLiteral("optSueldos"),
                              QStringLiteral("Permitir visualizar sueldos"), {388, 44, 182, 18});
    optSueldos->setFont(UiFont::msSans(8));
    optSueldos->setEnabled(false);
    optActualiza = new CheckBox(grupo2, QStringLiteral("optActualiza"),
                                QStringLiteral("Permitir actualizar información"), {588, 44, 194, 18});
    optActualiza->setFont(UiFont::msSans(8));
    optActualiza->setEnabled(false);
    // The hidden profile key field. validaAdministradorUsuarios reads its text, and each change to
    // it updates "Copiar Perfil" through the textChanged connection below.
    txtidPerfil = new EditField(grupo2, QStringLiteral("txtidPerfil"), {668, 16, 54, 20});
    txtidPerfil->setEnabled(false);
    txtidPerfil->hide();
    oLabel1 = new Label(grupo2, QStringLiteral("oLabel1"), QStringLiteral("Clave:"), {724, 16, 39, 17});
    oLabel1->hide();
    btnGuardar =
        boton(grupo2, "btnGuardar", QStringLiteral("Guardar Perfil"), "perfilguarda", {796, 4, 122, 30});
    btnGuardar->setFont(UiFont::msSans(8));
    btnBorra = boton(grupo2, "btnBorra", QStringLiteral("Borrar"), "perfilmenos", {796, 36, 122, 37});
    btnBorra->setFont(UiFont::msSans(8));
    // "Nuevo Perfil" sits on the form at the top right, outside both group boxes.
    btnNuevo = boton(this, "btnNuevo", QStringLiteral("Nuevo Perfil"), "perfilmas", {800, 12, 122, 35});
    // In the free room between the search group and "Nuevo Perfil".
    btnCopiarPerfil =
        boton(this, "btnCopiarPerfil", QStringLiteral("Copiar Perfil"), "perfiles2", {688, 12, 106, 35});
    btnCopiarPerfil->setEnabled(false);

    lblGuardar = new Label(this, QStringLiteral("lblGuardar"), QString(), {4, 60, 926, 21});
    lblGuardar->setFont(UiFont::msSans(10));
    Controls::setTextColor(lblGuardar, UiColor::fromColorRef(UiColor::red));
    lblGuardar->setMultiLine(true);
    lblGuardar->hide();

    // Pages are added in this order: functions/options, companies, payroll types, reports and cost
    // centres. The loop after them sets each page to 8 point, which Qt passes down to child
    // widgets that set no font of their own.
    ofolder1 = new TabFolder(this, QStringLiteral("ofolder1"), {4, 156, 926, 386});
    ofolder1->setFont(UiFont::msSans(10));
    oFolderPage1 =
        ofolder1->addPage(QStringLiteral(" Funciones/Opciones del sistema"), QStringLiteral("oFolderPage1"));
    oFolderPage2 = ofolder1->addPage(QStringLiteral("Empresas"), QStringLiteral("oFolderPage2"));
    folderTiposCC = ofolder1->addPage(QStringLiteral("Tipo de Nómina"), QStringLiteral("folderTiposCC"));
    folderReportes = ofolder1->addPage(QStringLiteral("Reportes"), QStringLiteral("folderReportes"));
    oFolderPage3 = ofolder1->addPage(QStringLiteral("Centros de costos"), QStringLiteral("oFolderPage3"));
    for (QWidget* page : {oFolderPage1, oFolderPage2, folderTiposCC, folderReportes, oFolderPage3})
        page->setFont(UiFont::msSans(8));
    ofolder1->setCurrentIndex(1);
    // A disabled folder disables every page and control in it, since Qt passes a parent's disabled
    // state on to its children.
    ofolder1->setEnabled(false);

    // Sits below the folder, which ends at y 542.
    oBtnBmp1 = boton(this, "oBtnBmp1", QStringLiteral("Salir"), "cerrar", {824, 548, 98, 34});

    // Functions and options
    QWidget* p = oFolderPage1;
    btnCargarFunciones = boton(p, "btnCargarFunciones", QStringLiteral("Cargar Funciones y Opciones"),
                               "angulo", {8, 8, 274, 34});
    oLabel11 = new Label(p, QStringLiteral("oLabel11"),
                         QStringLiteral("Dar doble click sobre la columna PERMISO en la función/opción para "
                                        "agregar/quitar del perfil. Se guardará automáticamente."),
                         {12, 44, 595, 14});
    oLabel11->setFont(UiFont::msSans(8));
    Controls::setTextColor(oLabel11, UiColor::fromColorRef(16711680));
    oGroupBox2 = grupo(p, "oGroupBox2", QStringLiteral("Funciones"), {8, 60, 450, 298});
    chkFunciones = new CheckBox(oGroupBox2, QStringLiteral("chkFunciones"),
                                QStringLiteral("Marcar todas las funciones"), {260, 16, 182, 18});
    chkFunciones->setFont(UiFont::msSans(8));
    // These two grids get a filter bar, a record selector and 42-pixel headers, unlike the scope
    // grids.
    oAFunciones = rejilla(oGroupBox2, "oAFunciones", {8, 36, 430, 258},
                          {col(QStringLiteral("Permiso"), 61), col(QStringLiteral("Función"), 71),
                           col(QStringLiteral("Descripción"), 267)},
                          42);
    oAFunciones->setFilterBar(true);
    oAFunciones->setRecordSelector(true);
    oGroupBox3 = grupo(p, "oGroupBox3", QStringLiteral("Opciones"), {460, 60, 454, 298});
    chkOpciones = new CheckBox(oGroupBox3, QStringLiteral("chkOpciones"),
                               QStringLiteral("Marcar todas las opciones"), {268, 12, 178, 18});
    chkOpciones->setFont(UiFont::msSans(8));
    oAOpciones = rejilla(oGroupBox3, "oAOpciones", {8, 36, 430, 258},
                         {col(QStringLiteral("Permiso"), 66), col(QStringLiteral("Opción"), 60),
                          col(QStringLiteral("Descripcion"), 277)},
                         42);
    oAOpciones->setFilterBar(true);
    oAOpciones->setRecordSelector(true);

    // Companies
    p = oFolderPage2;
    oBtnBmp2 = boton(p, "oBtnBmp2", QStringLiteral("Cargar Empresas"), "angulo", {12, 16, 274, 34});
    oGroupBox4 = grupo(p, "oGroupBox4", QString(), {14, 56, 894, 283});
    chkEmpresas = new CheckBox(oGroupBox4, QStringLiteral("chkEmpresas"), QStringLiteral("Marcar Todas"),
                               {584, 4, 106, 18});
    chkEmpresas->setFont(UiFont::msSans(8));
    // The scope code relies on this column order. Permiso is column 1, where marks are toggled and
    // drawn. The company number is column 2, which LlenarEmpresas and the print list match on.
    arrayEmpresas = rejilla(
        oGroupBox4, "arrayEmpresas", {5, 25, 690, 253},
        {col(QStringLiteral("Permiso"), 77), col(QStringLiteral("Empresa"), 110, QStringLiteral("999999999")),
         col(QStringLiteral("Razon Social"), 314), col(QStringLiteral("Registro patronal"), 140)},
        25);
    arrayEmpresas->setSortable(true);
    btnGuardarEmpresas =
        boton(oGroupBox4, "btnGuardarEmpresas", QStringLiteral("Guardar"), "disco", {740, 176, 122, 37});
    btnImprimirEmpresas = boton(oGroupBox4, "btnImprimirEmpresas", QStringLiteral("Imprimir "), "modificar",
                                {740, 228, 122, 37});
    for (QWidget* w : {static_cast<QWidget*>(btnGuardarEmpresas), static_cast<QWidget*>(btnImprimirEmpresas)})
        w->setFont(UiFont::msSans(8));

    // Payroll types
    p = folderTiposCC;
    btnCargaTiposNomina = boton(p, "btnCargaTiposNomina", QStringLiteral("Cargar Tipos de Nómina"), "angulo",
                                {20, 16, 274, 34});
    oGroupBox5 = grupo(p, "oGroupBox5", QString(), {18, 60, 886, 286});
    chkNominas = new CheckBox(oGroupBox5, QStringLiteral("chkNominas"), QStringLiteral("Marcar Todas"),
                              {588, 4, 110, 18});
    chkNominas->setFont(UiFont::msSans(8));
    // The payroll type number is column 2, which LlenarNominas matches on.
    oANominas = rejilla(oGroupBox5, "oANominas", {5, 25, 690, 253},
                        {col(QStringLiteral("Permiso"), 82), col(QStringLiteral("Tipo Nómina"), 105),
                         col(QStringLiteral("Nómina"), 357)},
                        25);
    oANominas->setSortable(true);
    btnGuardarNominas =
        boton(oGroupBox5, "btnGuardarNominas", QStringLiteral("Guardar"), "disco", {736, 232, 122, 37});
    btnGuardarNominas->setFont(UiFont::msSans(8));

    // Reports
    p = folderReportes;
    oGroupBox8 = grupo(p, "oGroupBox8", QStringLiteral("Empresa"), {4, 8, 582, 70});
    optTodasEmpresasReportes = new RadioButton(oGroupBox8, QStringLiteral("optTodasEmpresasReportes"),
                                               QStringLiteral("Todas las empresas"), {8, 20, 298, 18});
    // All companies starts checked with the combo disabled, so empresaFiltro gives company 0 until
    // by-company is picked.
    optTodasEmpresasReportes->setChecked(true);
    optPorEmpresaReportes = new RadioButton(oGroupBox8, QStringLiteral("optPorEmpresaReportes"),
                                            QStringLiteral("Por empresa"), {8, 44, 106, 18});
    cbmEmpresasReportes = new ComboBox(oGroupBox8, QStringLiteral("cbmEmpresasReportes"), {116, 44, 462, 21});
    cbmEmpresasReportes->setEnabled(false);
    for (QWidget* w :
         {static_cast<QWidget*>(optTodasEmpresasReportes), static_cast<QWidget*>(optPorEmpresaReportes),
          static_cast<QWidget*>(cbmEmpresasReportes)})
        w->setFont(UiFont::msSans(8));
    btncargaReportes =
        boton(p, "btncargaReportes", QStringLiteral("Cargar Reportes"), "angulo", {592, 12, 190, 34});
    grupoREportes = grupo(p, "grupoREportes", QString(), {4, 92, 914, 254});
    chkReportes = new CheckBox(grupoREportes, QStringLiteral("chkReportes"), QStringLiteral("Marcar Todos"),
                               {8, 4, 110, 18});
    chkReportes->setFont(UiFont::msSans(8));
    // Report is column 2 and company is column 3, the pair LlenarReportes matches on. Unmarked
    // rows in this grid use their own image, installed below.
    oAReportes = rejilla(grupoREportes, "oAReportes", {4, 28, 774, 218},
                         {col(QStringLiteral("Permiso"), 68), col(QStringLiteral("Reporte"), 223),
                          col(QStringLiteral("Empresa"), 106, QStringLiteral("99999999")),
                          col(QStringLiteral("Nombre empresa"), 315)},
                         25);
    oAReportes->setSortable(true);
    bnGuardarReportes =
        boton(grupoREportes, "bnGuardarReportes", QStringLiteral("Guardar"), "disco", {784, 204, 122, 37});
    bnGuardarReportes->setFont(UiFont::msSans(8));

    // Cost centres
    p = oFolderPage3;
    grupoCentros = grupo(p, "grupoCentros", QString(), {10, 12, 902, 346});
    oGroupBox7 = grupo(grupoCentros, "oGroupBox7", QStringLiteral("Centros"), {8, 4, 298, 70});
    optCentrosTodos = new RadioButton(oGroupBox7, QStringLiteral("optCentrosTodos"),
                                      QStringLiteral("Todos los centros"), {12, 20, 138, 18});
    optCentrosTodos->setChecked(true);
    optCentrosActivos =
        new RadioButton(oGroupBox7, QStringLiteral("optCentrosActivos"),
                        QStringLiteral("Solo centros de costos en uso en la nómina"), {12, 44, 282, 18});
    // The two option sets sit in separate group boxes, so Qt's auto-exclusivity, which works per
    // parent, keeps them apart. One centre choice and one company choice are checked at the same
    // time.
    oGroupBox6 = grupo(grupoCentros, "oGroupBox6", QStringLiteral("Empresa"), {308, 4, 366, 70});
    optTodas = new RadioButton(oGroupBox6, QStringLiteral("optTodas"), QStringLiteral("Todas las empresas"),
                               {8, 20, 298, 18});
    optTodas->setChecked(true);
    optSeleccionaEmpresa = new RadioButton(oGroupBox6, QStringLiteral("optSeleccionaEmpresa"),
                                           QStringLiteral("Por empresa"), {8, 44, 106, 18});
    cmbEmpresasEnCC = new ComboBox(oGroupBox6, QStringLiteral("cmbEmpresasEnCC"), {116, 44, 242, 21});
    cmbEmpresasEnCC->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(optCentrosTodos), static_cast<QWidget*>(optCentrosActivos),
                       static_cast<QWidget*>(optTodas), static_cast<QWidget*>(optSeleccionaEmpresa),
                       static_cast<QWidget*>(cmbEmpresasEnCC)})
        w->setFont(UiFont::msSans(8));
    btnCargaCentros = boton(grupoCentros, "btnCargaCentros", QStringLiteral("Cargar Centros de Costos"),
                            "angulo", {680, 8, 207, 38});
    chkCentros = new CheckBox(grupoCentros, QStringLiteral("chkCentros"), QStringLiteral("Marcar todos"),
                              {8, 80, 102, 18});
    // Centre is column 2 and company is column 4, the pair LlenarCentros matches on.
    oACentros = rejilla(grupoCentros, "oACentros", {8, 100, 886, 194},
                        {col(QStringLiteral("Permiso"), 60), col(QStringLiteral("Centro"), 182),
                         col(QStringLiteral("Nombre"), 318),
                         col(QStringLiteral("Empresa"), 68, QStringLiteral("99999999")),
                         col(QStringLiteral("Nombre empresa"), 219)},
                        25);
    oACentros->setSortable(true);
    btnGuardarCentros =
        boton(grupoCentros, "btnGuardarCentros", QStringLiteral("Guardar"), "disco", {390, 300, 122, 37});
    for (QWidget* w : {static_cast<QWidget*>(btnCargaCentros), static_cast<QWidget*>(chkCentros),
                       static_cast<QWidget*>(btnGuardarCentros)})
        w->setFont(UiFont::msSans(8));

    // Marked rows show "angulo2" in column 1. Unmarked rows show "tacha3", except in the reports
    // grid, which uses "tacha33".
    for (ArrayGrid* g : {oAFunciones, oAOpciones, arrayEmpresas, oANominas, oACentros})
        instalaImagenes(g, QStringLiteral("tacha3"));
    instalaImagenes(oAReportes, QStringLiteral("tacha33"));

    // activated fires only on a user choice, so setting the combo from code does not call
    // txtSistemaChange.
    connect(txtSistema, &QComboBox::activated, this, &TPerfiles::txtSistemaChange);
    connect(btnBuscarPerfil, &QPushButton::clicked, this, &TPerfiles::btnBuscarPerfilClick);
    connect(txtIDPerfilBusqueda, &QLineEdit::editingFinished, this, &TPerfiles::txtIDPerfilExit);
    connect(btnNuevo, &QPushButton::clicked, this, &TPerfiles::btnNuevoClick);
    connect(btnGuardar, &QPushButton::clicked, this, &TPerfiles::btnGuardarClick);
    connect(btnBorra, &QPushButton::clicked, this, &TPerfiles::btnBorrarClick);
    connect(btnCopiarPerfil, &QPushButton::clicked, this, &TPerfiles::btnCopiarPerfilClick);
    // Each change to the hidden profile key enables "Copiar Perfil" only while idPerfil() is above
    // 0. This is what lifts the disabled state set at creation.
    connect(txtidPerfil, &QLineEdit::textChanged, this,
            [this] { btnCopiarPerfil->setEnabled(idPerfil() > 0); });
    connect(oBtnBmp1, &QPushButton::clicked, this, &TPerfiles::btnSaliraClick);

    connect(btnCargarFunciones, &QPushButton::clicked, this, &TPerfiles::btnCargarFuncionesClick);
    connect(oAFunciones, &ArrayGrid::cellDoubleClicked, this, &TPerfiles::Acceso_Func);
    connect(oAFunciones, &ArrayGrid::currentRowChanged, this, &TPerfiles::Actual_opciones);
    connect(oAOpciones, &ArrayGrid::cellDoubleClicked, this, &TPerfiles::Acceso_Opc);
    connect(chkFunciones, &QCheckBox::clicked, this, &TPerfiles::chkFuncionesClick);
    connect(chkOpciones, &QCheckBox::clicked, this, &TPerfiles::chkOpcionesChange);

    connect(oBtnBmp2, &QPushButton::clicked, this, &TPerfiles::BtnBmp2Click);
    connect(btnCargaTiposNomina, &QPushButton::clicked, this, &TPerfiles::btnCargaTiposNominaClick);
    connect(btncargaReportes, &QPushButton::clicked, this, &TPerfiles::btncargaReportesClick);
    connect(btnCargaCentros, &QPushButton::clicked, this, &TPerfiles::btnCargaCentrosClick);
    connect(arrayEmpresas, &ArrayGrid::cellDoubleClicked, this, &TPerfiles::Acceos_emp);
    connect(oANominas, &ArrayGrid::cellDoubleClicked, this, &TPerfiles::Acceso_nom);
    connect(oAReportes, &ArrayGrid::cellDoubleClicked, this, &TPerfiles::AReportesColumn1DataDblClick);
    connect(oACentros, &ArrayGrid::cellDoubleClicked, this, &TPerfiles::Acceso_cen);
    // clicked fires only on user clicks, unlike toggled. The setChecked(false) calls in the load
    // handlers, in marcaTodas and in the model-reset hook therefore never re-enter these handlers.
    connect(chkEmpresas, &QCheckBox::clicked, this, &TPerfiles::chkEmpresasChange);
    connect(chkNominas, &QCheckBox::clicked, this, &TPerfiles::chkNominasChange);
    connect(chkReportes, &QCheckBox::clicked, this, &TPerfiles::chkReportesChange);
    connect(chkCentros, &QCheckBox::clicked, this, &TPerfiles::chkCentrosChange);
    // A click on a radio button that is already checked still emits clicked. cambiaFiltro compares
    // filter keys, so such a click leaves the grid alone.
    connect(optTodasEmpresasReportes, &QRadioButton::clicked, this,
            &TPerfiles::ptTodasEmpresasReportesChange);
    connect(optPorEmpresaReportes, &QRadioButton::clicked, this, &TPerfiles::ptPorEmpresaReportesChange);
    // activated also fires when the user picks the entry already shown, the case that
    // filtroCambiado turns into no change.
    connect(cbmEmpresasReportes, &QComboBox::activated, this, &TPerfiles::cbmEmpresasReportesChange);
    connect(optCentrosTodos, &QRadioButton::clicked, this, &TPerfiles::ptCentrosTodosChange);
    connect(optCentrosActivos, &QRadioButton::clicked, this, &TPerfiles::ptCentrosActivosChange);
    connect(optTodas, &QRadioButton::clicked, this, &TPerfiles::ptTodasChange);
    connect(optSeleccionaEmpresa, &QRadioButton::clicked, this, &TPerfiles::ptSeleccionaEmpresaChange);
    connect(cmbEmpresasEnCC, &QComboBox::activated, this, &TPerfiles::cmbEmpresasEnCCChange);
    connect(btnGuardarEmpresas, &QPushButton::clicked, this, &TPerfiles::btnGuardarEmpresasClick);
    connect(btnGuardarNominas, &QPushButton::clicked, this, &TPerfiles::btnGuardarNominasClick);
    connect(bnGuardarReportes, &QPushButton::clicked, this, &TPerfiles::bnGuardarReportesClick);
    connect(btnGuardarCentros, &QPushButton::clicked, this, &TPerfiles::btnGuardarCentrosClick);
    connect(btnImprimirEmpresas, &QPushButton::clicked, this, &TPerfiles::btnImprimirEmpresasClick);

    // A "Marcar todas ..." box shows the state of the rows shown: none shown, none marked by it.
    const std::pair<ArrayGrid*, CheckBox*> casillas[] = {
        {oAFunciones, chkFunciones}, {oAOpciones, chkOpciones}, {arrayEmpresas, chkEmpresas},
        {oANominas, chkNominas},     {oAReportes, chkReportes}, {oACentros, chkCentros}};
    // When a grid's model is reset and it shows no rows, its box is unchecked. Passing casilla as
    // the context object ends the connection when the box is destroyed.
    for (const auto& [grid, casilla] : casillas)
        connect(grid->model(), &QAbstractItemModel::modelReset, casilla, [grid, casilla] {
            if (grid->shownCount() == 0)
                casilla->setChecked(false);
        });

    // The tab order covers only the profile fields: description, system, the two permission boxes,
    // then "Guardar Perfil".
    setTabOrder(txtDescripcion, txtSistema);
    setTabOrder(txtSistema, optSueldos);
    setTabOrder(optSueldos, optActualiza);
    setTabOrder(optActualiza, btnGuardar);
}

void TPerfiles::instalaImagenes(ArrayGrid* grid, const QString& noConcedido)
{
    // The rule is checked per row for column 1. A marked cell shows "angulo2"; any other cell
    // shows noConcedido. Example: an unmarked row in the reports grid shows "tacha33".
    grid->setImageRule(1, [noConcedido](const RowArray& rows, int row) {
        return ProfileMarks::isMarked(rows.at(row, 1)) ? QStringLiteral("angulo2") : noConcedido;
    });
}
