#include "frmPerfiles.h"

#include "domain/EscrituraPerfil.h"
#include "domain/mdlOperacion.h"

#include "core/Values.h"
#include "data/DataSource.h"
#include "data/ErrorDisplay.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/clsUsuario.h"
#include "reports/GeneraFastReports.h"
#include "screens/pickers/frmBusPerfil.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/UiColor.h"
#include "ui/UiFont.h"
#include "ui/WindowOpener.h"

#include <QHash>

namespace {

const QString kMarca = QStringLiteral(" ");
const QString kNomina = QStringLiteral("NOMINA");
const QString kRecursosHumanos = QStringLiteral("RECURSOS HUMANOS");
const QString kPortalPatron = QStringLiteral("Portal del Patron");
const QString kPortalTrabajador = QStringLiteral("PORTAL DEL TRABAJADOR");

const QString kNoGuardado = QStringLiteral("Los datos no pudieron ser guardados.");
const QString kSinPerfil = QStringLiteral("Debe seleccionar un perfil.");
const QString kNoExiste = QStringLiteral("No existe el perfil capturado.");
const QString kRequeridos = QStringLiteral("Los campos marcados con * son requeridos.");
const QString kSinEmpresa = QStringLiteral("Seleccione una empresa.");
const QString kSalirSinGuardar = QStringLiteral("Hay cambios sin guardar. ¿Desea salir sin guardar?");
const QString kDescartar = QStringLiteral("Hay cambios sin guardar. ¿Desea descartarlos?");
const QString kAvisoModificar =
    QStringLiteral("Debe presionar el boton Modificar para activar la pestaña inferior y poder hacer las "
                   "modificaciones en los permisos");

bool conMarca(const QVariant& mark)
{
    return !mark.toString().isEmpty();
}

// Names as the server compares them: without regard to case or trailing blanks.
QString comparable(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end).toCaseFolded();
}

bool mismoNombre(const QString& a, const QString& b)
{
    return comparable(a) == comparable(b);
}

QString p8(qlonglong n)
{
    return Values::picture(n, QStringLiteral("99999999"));
}

QString p9(qlonglong n)
{
    return Values::picture(n, QStringLiteral("999999999"));
}

QString q(const QString& text)
{
    return Sql::escape(text);
}

// A whole number from a grid cell or a stored value; false when it is none.
bool entero(const QVariant& value, qlonglong* out)
{
    bool ok = false;
    const qlonglong n = value.toString().trimmed().toLongLong(&ok);
    if (ok)
        *out = n;
    return ok;
}

// "{1,4,7}" -> 1, 4, 7. Anything that is not a whole number is dropped, as a vanished company is.
QList<qlonglong> numerosDelConjunto(const QString& stored)
{
    QString body = stored.trimmed();
    if (body.startsWith(QLatin1Char('{')))
        body.remove(0, 1);
    if (body.endsWith(QLatin1Char('}')))
        body.chop(1);
    QList<qlonglong> out;
    for (const QString& part : body.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qlonglong n = 0;
        if (entero(part, &n))
            out.append(n);
    }
    return out;
}

QString listaSql(const QList<qlonglong>& numbers)
{
    QStringList parts;
    for (qlonglong n : numbers)
        parts << QString::number(n);
    return parts.join(QLatin1Char(','));
}

ImageButton* boton(QWidget* parent, const char* name, const QString& caption, const char* image,
                   const QRect& bounds)
{
    return new ImageButton(parent, QString::fromLatin1(name), caption, QString::fromLatin1(image), bounds);
}

GroupBox* grupo(QWidget* parent, const char* name, const QString& title, const QRect& bounds)
{
    auto* g = new GroupBox(parent, QString::fromLatin1(name), title, bounds);
    g->setFont(UiFont::msSans(10));
    return g;
}

Label* asterisco(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* l = new Label(parent, QString::fromLatin1(name), QStringLiteral("*"), bounds);
    l->setFont(UiFont::msSans(14));
    Controls::setTextColor(l, UiColor::fromColorRef(UiColor::red));
    return l;
}

ArrayGrid* rejilla(QWidget* parent, const char* name, const QRect& bounds, const QList<GridColumn>& columns,
                   int headerHeight)
{
    auto* g = new ArrayGrid(parent, QString::fromLatin1(name), bounds);
    g->setFont(UiFont::msSans(8));
    g->setColumns(columns);
    g->setHeaderHeight(headerHeight);
    return g;
}

GridColumn col(const QString& header, int width, const QString& picture = QString())
{
    return GridColumn{header, width, picture, false, {}};
}

// Grid rows with the mark column in front, all unmarked.
RowArray sinMarcar(const RowArray& rows)
{
    QList<QVariantList> out;
    out.reserve(rows.count());
    for (const QVariantList& r : rows.rows()) {
        QVariantList row;
        row.reserve(r.size() + 1);
        row << QString();
        row << r;
        out.append(std::move(row));
    }
    return RowArray(std::move(out));
}

} // namespace

TPerfiles::TPerfiles(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Perfiles"));
    setClientSize(935, 595);
    setFormFont(8);
    setPaneColor(UiColor::fromColorRef(UiColor::white));
    setIconResource(QStringLiteral("favicon"));
    setCloseBox(false);
    setMinimizeBox(false);
    setMaximizeBox(false);
    centre();

    grupo1 = grupo(this, "grupo1", QStringLiteral("Buscar perfil"), {4, 4, 678, 54});
    oLabel14 = new Label(grupo1, QStringLiteral("oLabel14"), QStringLiteral("Perfil: "), {12, 27, 37, 17});
    oLabel14->setFont(UiFont::msSans(8));
    txtIDPerfilBusqueda = new EditField(grupo1, QStringLiteral("txtIDPerfilBusqueda"), {80, 23, 70, 20});
    txtIDPerfilBusqueda->setNumeric(10);
    txtIDPerfilBusqueda->setAlignment(Qt::AlignRight);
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
    btnNuevo = boton(this, "btnNuevo", QStringLiteral("Nuevo Perfil"), "perfilmas", {800, 12, 122, 35});

    lblGuardar = new Label(this, QStringLiteral("lblGuardar"), QString(), {4, 60, 926, 21});
    lblGuardar->setFont(UiFont::msSans(10));
    Controls::setTextColor(lblGuardar, UiColor::fromColorRef(UiColor::red));
    lblGuardar->setMultiLine(true);
    lblGuardar->hide();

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
    ofolder1->setEnabled(false);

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

    for (ArrayGrid* g : {oAFunciones, oAOpciones, arrayEmpresas, oANominas, oACentros})
        instalaImagenes(g, QStringLiteral("tacha3"));
    instalaImagenes(oAReportes, QStringLiteral("tacha33"));

    connect(txtSistema, &QComboBox::activated, this, &TPerfiles::txtSistemaChange);
    connect(btnBuscarPerfil, &QPushButton::clicked, this, &TPerfiles::btnBuscarPerfilClick);
    connect(txtIDPerfilBusqueda, &QLineEdit::editingFinished, this, &TPerfiles::txtIDPerfilExit);
    connect(btnNuevo, &QPushButton::clicked, this, &TPerfiles::btnNuevoClick);
    connect(btnGuardar, &QPushButton::clicked, this, &TPerfiles::btnGuardarClick);
    connect(btnBorra, &QPushButton::clicked, this, &TPerfiles::btnBorrarClick);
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
    connect(chkEmpresas, &QCheckBox::clicked, this, &TPerfiles::chkEmpresasChange);
    connect(chkNominas, &QCheckBox::clicked, this, &TPerfiles::chkNominasChange);
    connect(chkReportes, &QCheckBox::clicked, this, &TPerfiles::chkReportesChange);
    connect(chkCentros, &QCheckBox::clicked, this, &TPerfiles::chkCentrosChange);
    connect(optTodasEmpresasReportes, &QRadioButton::clicked, this,
            &TPerfiles::ptTodasEmpresasReportesChange);
    connect(optPorEmpresaReportes, &QRadioButton::clicked, this, &TPerfiles::ptPorEmpresaReportesChange);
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
    for (const auto& [grid, casilla] : casillas)
        connect(grid->model(), &QAbstractItemModel::modelReset, casilla, [grid, casilla] {
            if (grid->shownCount() == 0)
                casilla->setChecked(false);
        });

    setTabOrder(txtDescripcion, txtSistema);
    setTabOrder(txtSistema, optSueldos);
    setTabOrder(optSueldos, optActualiza);
    setTabOrder(optActualiza, btnGuardar);
}

TPerfiles::~TPerfiles() = default;

DataSource* TPerfiles::ds() const
{
    return AppData::dataSource();
}

void TPerfiles::FormInitialize()
{
    txtIDPerfilBusqueda->clear();
    txtNombrePerfil->clear();
    CargaSistemas();
    CargaEmpresasEnCC();
}

// ---- Small helpers -------------------------------------------------------------------------------

bool TPerfiles::marcado(const QVariant& mark)
{
    return conMarca(mark);
}

void TPerfiles::marcaFila(ArrayGrid* grid, int row, bool concedido)
{
    // In place: the grid stays where the user is (scroll, current row, order shown).
    grid->setValue(row, 1, concedido ? kMarca : QString());
}

void TPerfiles::instalaImagenes(ArrayGrid* grid, const QString& noConcedido)
{
    grid->setImageRule(1, [noConcedido](const RowArray& rows, int row) {
        return marcado(rows.at(row, 1)) ? QStringLiteral("angulo2") : noConcedido;
    });
}

qlonglong TPerfiles::idPerfil() const
{
    qlonglong n = 0;
    return entero(txtidPerfil->text(), &n) ? n : 0;
}

QString TPerfiles::sistemaActual() const
{
    return txtSistema->currentText();
}

void TPerfiles::seleccionaSistema(const QString& nombre)
{
    for (int i = 0; i < txtSistema->count(); ++i) {
        if (mismoNombre(txtSistema->itemText(i), nombre)) {
            txtSistema->setCurrentIndex(i);
            return;
        }
    }
    txtSistema->setCurrentIndex(-1);
}

bool TPerfiles::hayCambiosSinGuardar() const
{
    for (const Estado& e : m_estado)
        if (e.cambios)
            return true;
    return false;
}

bool TPerfiles::confirmaDescartar(const QString& pregunta)
{
    return !hayCambiosSinGuardar() || MessageBox::noYes(pregunta);
}

// The function row shows whether any of its options is held.
void TPerfiles::marcaFuncionSegunOpciones(const QString& funcion, const RowArray& opciones)
{
    bool alguna = false;
    for (const QVariantList& r : opciones.rows())
        alguna = alguna || marcado(r.value(0));
    const int fila = filaFuncion(funcion);
    if (fila <= 0)
        return;
    marcaFila(oAFunciones, fila, alguna);
}

int TPerfiles::filaFuncion(const QString& funcion) const
{
    const RowArray& rows = oAFunciones->array();
    for (int r = 1; r <= rows.count(); ++r)
        if (mismoNombre(rows.at(r, 2).toString().trimmed(), funcion.trimmed()))
            return r;
    return 0;
}

// ---- Loading ------------------------------------------------------------------------------------

void TPerfiles::CargaSistemas()
{
    mdlOperacion* operacion = mdlOperacion::instance();
    const RowArray sistemas = operacion ? operacion->CargarSistemas() : RowArray();
    txtSistema->clear();
    for (const QVariantList& r : sistemas.rows())
        txtSistema->addItem(r.value(0).toString().trimmed());
    if (txtSistema->count() > 0)
        txtSistema->setCurrentIndex(0);
    const int nomina = txtSistema->findText(kNomina);
    if (nomina >= 0)
        txtSistema->setCurrentIndex(nomina);
}

void TPerfiles::CargaEmpresasEnCC()
{
    const RowArray rows = Query::rows(ds(), QStringLiteral(" exec usuariosComboEmpresas "));
    cmbEmpresasEnCC->clear();
    cbmEmpresasReportes->clear();
    for (const QVariantList& r : rows.rows()) {
        cmbEmpresasEnCC->addItem(r.value(0).toString());
        cbmEmpresasReportes->addItem(r.value(0).toString());
    }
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
    lblGuardar->show();
    optSueldos->hide();
    optActualiza->hide();
    const QString sistema = sistemaActual();
    if (mismoNombre(sistema, kNomina)) {
        optSueldos->show();
        optActualiza->show();
    } else if (mismoNombre(sistema, kRecursosHumanos) || mismoNombre(sistema, kPortalTrabajador)) {
        optSueldos->show();
    } else {
        return false;
    }
    return true;
}

QString TPerfiles::ObtenClave(const QString& nombre)
{
    const RowArray r = Query::rows(ds(), QStringLiteral("Select sistema from sistema where nombre='") +
                                             q(nombre) + QLatin1Char('\''));
    return r.isEmpty() ? QStringLiteral("US") : r.at(1, 1).toString();
}

QString TPerfiles::claveSistema()
{
    const RowArray r = Query::rows(ds(), QStringLiteral(" Select sistema from sistema where nombre='") +
                                             q(sistemaActual()) + QLatin1Char('\''));
    return r.isEmpty() ? QString() : r.at(1, 1).toString();
}

bool TPerfiles::ValidaExiste(const QString& descripcion)
{
    return !Query::rows(ds(), QStringLiteral(" Select idPerfil from perfiles where descripcion = '") +
                                  q(descripcion) + QLatin1Char('\''))
                .isEmpty();
}

void TPerfiles::aplicaSistemaDelPerfil(const QString& nombre, const QString& actualizar,
                                       const QString& sueldo)
{
    seleccionaSistema(nombre);
    ofolder1->setTabEnabled(ofolder1->indexOf(folderReportes),
                            mismoNombre(nombre, kNomina) || mismoNombre(nombre, kRecursosHumanos));
    ofolder1->setTabEnabled(ofolder1->indexOf(folderTiposCC), !mismoNombre(nombre, kPortalPatron));
    optSueldos->setChecked(mismoNombre(sueldo, QStringLiteral("S")));
    optActualiza->setChecked(mismoNombre(actualizar, QStringLiteral("S")));
}

void TPerfiles::desmarcaCasillas()
{
    swGuardar = false;
    for (CheckBox* c : {chkOpciones, chkFunciones, chkEmpresas, chkCentros, chkNominas, chkReportes})
        c->setChecked(false);
}

bool TPerfiles::cargaDetalle(qlonglong clave)
{
    const RowArray r = Query::rows(ds(), QStringLiteral(" usuariosPerfilCargaDetalle ") + p8(clave));
    if (r.isEmpty()) {
        MessageBox::information(kNoExiste);
        return false;
    }
    qlonglong id = 0;
    entero(r.at(1, 1), &id);
    txtidPerfil->setText(p8(id));
    txtDescripcion->setText(r.at(1, 2).toString());
    txtNombrePerfil->setText(r.at(1, 2).toString());
    btnGuardar->setText(QStringLiteral("Modificar"));
    lblGuardar->setText(kAvisoModificar);
    aplicaSistemaDelPerfil(r.at(1, 3).toString(), r.at(1, 4).toString(), r.at(1, 5).toString());
    desmarcaCasillas();
    validaAdministradorUsuarios();
    // Loading shows the stored flags: the boxes appear or hide for the system, none is cleared.
    muestraCasillasDelSistema();
    txtSistema->setEnabled(false);
    for (Estado& e : m_estado)
        e = Estado{};
    return true;
}

void TPerfiles::txtIDPerfilExit()
{
    const qlonglong id = idPerfil();
    if (id > 0)
        cargaDetalle(id);
}

QString TPerfiles::ObtenIdPerfil()
{
    // The newest row with this description: the one just inserted.
    const RowArray r = Query::rows(
        ds(),
        QStringLiteral(" Select p.idPerfil, p.Descripcion, s.nombre, p.actualizar, p.sueldo, s.sistema   "
                       "from perfiles p, sistema s where p.sistema=s.sistema  and p.descripcion = '") +
            q(txtDescripcion->text().trimmed()) + QStringLiteral("' and s.nombre='") +
            q(sistemaActual().trimmed()) + QLatin1Char('\''));
    int fila = 0;
    qlonglong id = 0;
    for (int i = 1; i <= r.count(); ++i) {
        qlonglong n = 0;
        if (entero(r.at(i, 1), &n) && n > id) {
            id = n;
            fila = i;
        }
    }
    if (fila == 0)
        return QStringLiteral("0");
    txtidPerfil->setText(p8(id));
    txtDescripcion->setText(r.at(fila, 2).toString());
    aplicaSistemaDelPerfil(r.at(fila, 3).toString(), r.at(fila, 4).toString(), r.at(fila, 5).toString());
    CargarLlenos();
    desmarcaCasillas();
    validaAdministradorUsuarios();
    muestraCasillasDelSistema();
    return p8(id);
}

void TPerfiles::CargarLlenos()
{
    txtSistema->setEnabled(false);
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

void TPerfiles::CargaTablas()
{
    const QString clave = q(ObtenClave(sistemaActual()));
    oAFunciones->SetArray(
        Query::rows(ds(), QStringLiteral(" SELECT '', funcion, descripcion FROM funciones where sistema='") +
                              clave + QLatin1Char('\'')));
    oAOpciones->SetArray(
        Query::rows(ds(), QStringLiteral(" SELECT '',opcion, descripcion FROM opciones where sistema='") +
                              clave + QStringLiteral("'  AND Funcion = 'A'")));
    m_funcionOpciones = QStringLiteral("A");
    arrayEmpresas->SetArray(sinMarcar(
        Query::rows(ds(), QStringLiteral(" SELECT empresa,nombre_empresa,registro_patronal FROM empresas"))));
    oANominas->SetArray(sinMarcar(
        Query::rows(ds(), QStringLiteral(" SELECT distinct(tiponom),'' FROM nominas where tiponom<>0"))));
    qlonglong empresa = 0;
    oACentros->SetArray(RowArray());
    if (empresaFiltro(optSeleccionaEmpresa, cmbEmpresasEnCC, &empresa))
        oACentros->SetArray(
            Query::rows(ds(), (optCentrosTodos->isChecked()
                                   ? QStringLiteral(" exec usuariosCentrosLlenar ")
                                   : QStringLiteral(" exec usuariosCentroCostosListadoPerfilesActivos ")) +
                                  QString::number(empresa)));
    oAReportes->SetArray(RowArray());
    if (empresaFiltro(optPorEmpresaReportes, cbmEmpresasReportes, &empresa))
        oAReportes->SetArray(sinMarcar(Query::rows(
            ds(), QStringLiteral(" exec usuariosReportesTabla @empresa=") + QString::number(empresa))));
    for (Estado& e : m_estado)
        e = Estado{};
}

// ---- Functions and options ----------------------------------------------------------------------

void TPerfiles::btnCargarFuncionesClick()
{
    const QString clave = q(ObtenClave(sistemaActual()));
    oAFunciones->SetArray(
        Query::rows(ds(), QStringLiteral(" SELECT '', funcion, descripcion FROM funciones where sistema='") +
                              clave + QLatin1Char('\'')));
    oAOpciones->SetArray(
        Query::rows(ds(), QStringLiteral(" SELECT '',opcion, descripcion FROM opciones where sistema='") +
                              clave + QStringLiteral("'  AND Funcion = 'A'")));
    m_funcionOpciones = QStringLiteral("A");
    LlenarFunciones();
    Actual_opciones();
    MessageBox::information(QStringLiteral("Consulta terminada."));
}

void TPerfiles::LlenarFunciones()
{
    const qlonglong id = idPerfil();
    if (id == 0 || oAFunciones->array().isEmpty())
        return;
    const RowArray held = Query::rows(ds(), QStringLiteral(" usuariosFuncionesLlenar ") + p8(id));
    QSet<QString> codes;
    for (const QVariantList& r : held.rows())
        codes.insert(comparable(r.value(0).toString().trimmed()));
    RowArray rows = oAFunciones->array();
    QList<QVariantList> all = rows.rows();
    for (QVariantList& r : all)
        r[0] = codes.contains(comparable(r.value(1).toString().trimmed())) ? kMarca : QString();
    const int current = oAFunciones->currentRow();
    oAFunciones->SetArray(RowArray(std::move(all)));
    if (current > 0)
        oAFunciones->setCurrentRow(current);
}

void TPerfiles::Actual_opciones()
{
    // Without a function row shown there is nothing to list options for.
    if (oAFunciones->array().isEmpty() || oAFunciones->currentRow() == 0)
        return;
    chkOpciones->setChecked(false);
    opcionesLlena(oAFunciones->GetValue(2).toString());
}

void TPerfiles::opcionesLlena(const QString& funcion)
{
    const QString clave = ObtenClave(sistemaActual()).trimmed();
    const qlonglong id = idPerfil();
    oAOpcionSele =
        id > 0
            ? Query::rows(ds(), QStringLiteral(" SELECT  pf.funcion, pf.opcion  from opciones o, "
                                               "perfil_funcion pf  where o.Sistema = '") +
                                    q(clave) + QStringLiteral("' and o.Funcion = '") + q(funcion.trimmed()) +
                                    QStringLiteral("' and pf.idPerfil = ") + p9(id) +
                                    QStringLiteral(" and o.funcion=pf.funcion  and o.opcion=pf.opcion  "
                                                   "order by pf.Opcion "))
            : RowArray();
    const RowArray opciones = Query::rows(
        ds(), QStringLiteral(" SELECT opcion, Descripcion  from opciones where Sistema = '") + q(clave) +
                  QStringLiteral("' and funcion = '") + q(funcion.trimmed()) + QLatin1Char('\''));
    QSet<QString> held;
    for (const QVariantList& r : oAOpcionSele.rows())
        held.insert(comparable(r.value(1).toString()));
    const int fila = filaFuncion(funcion);
    const bool funcionMarcada = fila > 0 && marcado(oAFunciones->array().at(fila, 1));
    QList<QVariantList> rows;
    rows.reserve(opciones.count());
    for (const QVariantList& o : opciones.rows()) {
        const bool marca = funcionMarcada && held.contains(comparable(o.value(0).toString()));
        if (!funcionMarcada)
            chkOpciones->setChecked(false);
        rows.append({marca ? kMarca : QString(), o.value(0), o.value(1)});
    }
    oAOpciones->SetArray(RowArray(std::move(rows)));
    m_funcionOpciones = funcion;
}

bool TPerfiles::escribeFunciones(const std::function<bool(EscrituraPerfil&)>& cuerpo)
{
    EscrituraPerfil escritura(ds(), idPerfil());
    switch (escritura.ejecuta(cuerpo)) {
    case EscrituraPerfil::Resultado::Hecha:
        return true;
    case EscrituraPerfil::Resultado::SinPerfil:
        MessageBox::information(kNoExiste);
        break;
    case EscrituraPerfil::Resultado::Fallida:
        ErrorDisplay::show(escritura.error());
        break;
    }
    reconstruyeFunciones();
    return false;
}

void TPerfiles::reconstruyeFunciones()
{
    // The grids show what is stored, not what the failed action meant to store.
    const int current = oAFunciones->currentRow();
    LlenarFunciones();
    if (current > 0)
        oAFunciones->setCurrentRow(current);
    const int fila = filaFuncion(m_funcionOpciones);
    if (fila > 0 && fila != oAFunciones->currentRow())
        oAFunciones->setCurrentRow(fila);
    if (!m_funcionOpciones.isEmpty())
        opcionesLlena(m_funcionOpciones);
}

namespace {

QString borraFuncion(const QString& funcion, qlonglong id)
{
    return QStringLiteral(" delete from perfil_funcion where   funcion = '") + q(funcion) +
           QStringLiteral("' and idperfil= '") + QString::number(id) + QLatin1Char('\'');
}

QString insertaOpcion(const QString& funcion, const QString& opcion, qlonglong id)
{
    return QStringLiteral(" insert into perfil_funcion Values ( '") + q(funcion) + QStringLiteral("','") +
           q(opcion) + QStringLiteral("',") + QString::number(id) + QLatin1Char(')');
}

QString existePF(const QString& funcion, const QString& opcion, qlonglong id)
{
    return QStringLiteral("Select * from perfil_funcion  where idPerfil=") + QString::number(id) +
           QStringLiteral(" and opcion='") + q(opcion) + QStringLiteral("' and funcion='") + q(funcion) +
           QLatin1Char('\'');
}

QString borraOpcion(const QString& funcion, const QString& opcion, qlonglong id)
{
    return QStringLiteral(" delete from perfil_funcion where   funcion = '") + q(funcion) +
           QStringLiteral("' and opcion= '") + q(opcion) + QStringLiteral("' and idPerfil=") +
           QString::number(id);
}

} // namespace

void TPerfiles::Acceso_Func(int row, int column)
{
    if (column != 1 || row == 0 || oAFunciones->currentRow() != row)
        return;
    const qlonglong id = idPerfil();
    if (id == 0) {
        MessageBox::information(kSinPerfil);
        return;
    }
    const QString funcion = oAFunciones->array().at(row, 2).toString();
    const bool marca = !marcado(oAFunciones->array().at(row, 1));
    const QString sistema = sistemaActual().trimmed();
    const bool hecho = escribeFunciones([&](EscrituraPerfil& w) {
        if (!marca)
            return w.exec(QStringLiteral(" delete from perfil_funcion where   funcion = '") + q(funcion) +
                          QStringLiteral("' and idPerfil=") + QString::number(id));
        RowArray opciones;
        if (!w.exec(borraFuncion(funcion, id)) ||
            !w.rows(QStringLiteral(" Select o.OPCION from opciones o, sistema s where s.nombre='") +
                        q(sistema) + QStringLiteral("' and o.funcion='") + q(funcion) +
                        QStringLiteral("' and s.sistema=o.sistema"),
                    &opciones))
            return false;
        for (const QVariantList& o : opciones.rows())
            if (!w.exec(insertaOpcion(funcion, o.value(0).toString(), id)))
                return false;
        return true;
    });
    if (!hecho)
        return;
    marcaFila(oAFunciones, row, marca);
    Actual_opciones();
}

void TPerfiles::Acceso_Opc(int row, int column)
{
    if (column != 1 || row == 0 || oAOpciones->currentRow() != row)
        return;
    const qlonglong id = idPerfil();
    if (id == 0) {
        MessageBox::information(kSinPerfil);
        return;
    }
    const QString funcion = m_funcionOpciones;
    const QString opcion = oAOpciones->array().at(row, 2).toString();
    const bool marca = !marcado(oAOpciones->array().at(row, 1));
    const bool hecho = escribeFunciones([&](EscrituraPerfil& w) {
        RowArray existe;
        if (!w.rows(existePF(funcion, opcion, id), &existe))
            return false;
        if (existe.isEmpty() && marca)
            return w.exec(insertaOpcion(funcion, opcion, id));
        if (!existe.isEmpty() && !marca)
            return w.exec(borraOpcion(funcion, opcion, id));
        return true;
    });
    if (!hecho)
        return;
    marcaFila(oAOpciones, row, marca);
    marcaFuncionSegunOpciones(funcion, oAOpciones->array());
}

void TPerfiles::chkOpcionesChange()
{
    const bool marca = chkOpciones->isChecked();
    const QList<int> shown = oAOpciones->shownRows();
    if (shown.isEmpty()) {
        chkOpciones->setChecked(false);
        return;
    }
    const qlonglong id = idPerfil();
    if (id == 0) {
        chkOpciones->setChecked(!marca);
        MessageBox::information(kSinPerfil);
        return;
    }
    const QString funcion = m_funcionOpciones;
    RowArray rows = oAOpciones->array();
    const bool hecho = escribeFunciones([&](EscrituraPerfil& w) {
        for (int r : shown) {
            const QString opcion = rows.at(r, 2).toString();
            RowArray existe;
            if (!w.rows(existePF(funcion, opcion, id), &existe))
                return false;
            if (existe.isEmpty() && marca && !w.exec(insertaOpcion(funcion, opcion, id)))
                return false;
            if (!existe.isEmpty() && !marca && !w.exec(borraOpcion(funcion, opcion, id)))
                return false;
        }
        return true;
    });
    if (!hecho) {
        chkOpciones->setChecked(false);
        return;
    }
    QList<QVariantList> all = rows.rows();
    for (int r : shown)
        all[r - 1][0] = marca ? kMarca : QString();
    const RowArray marcadas(std::move(all));
    oAOpciones->SetArray(marcadas);
    marcaFuncionSegunOpciones(funcion, marcadas);
}

void TPerfiles::chkFuncionesClick()
{
    const bool marca = chkFunciones->isChecked();
    const QList<int> shown = oAFunciones->shownRows();
    if (shown.isEmpty()) {
        chkFunciones->setChecked(false);
        return;
    }
    const qlonglong id = idPerfil();
    if (id == 0) {
        chkFunciones->setChecked(!marca);
        MessageBox::information(kSinPerfil);
        return;
    }
    const QString clave = ObtenClave(sistemaActual()).trimmed();
    RowArray rows = oAFunciones->array();
    const bool hecho = escribeFunciones([&](EscrituraPerfil& w) {
        for (int r : shown) {
            const QString funcion = rows.at(r, 2).toString();
            if (!marca) {
                if (!w.exec(QStringLiteral(" delete from perfil_funcion   where Funcion = '") +
                            q(funcion.trimmed()) + QStringLiteral("' and idperfil=") + p8(id)))
                    return false;
                continue;
            }
            RowArray opciones;
            if (!w.exec(borraFuncion(funcion, id)) ||
                !w.rows(QStringLiteral(" SELECT opcion, Descripcion  from opciones where Sistema = '") +
                            q(clave) + QStringLiteral("' and funcion = '") + q(funcion.trimmed()) +
                            QLatin1Char('\''),
                        &opciones))
                return false;
            for (const QVariantList& o : opciones.rows())
                if (!w.exec(insertaOpcion(funcion, o.value(0).toString(), id)))
                    return false;
        }
        return true;
    });
    if (!hecho) {
        chkFunciones->setChecked(false);
        return;
    }
    QList<QVariantList> all = rows.rows();
    for (int r : shown)
        all[r - 1][0] = marca ? kMarca : QString();
    const int current = oAFunciones->currentRow();
    oAFunciones->SetArray(RowArray(std::move(all)));
    if (current > 0)
        oAFunciones->setCurrentRow(current);
    if (marca)
        chkOpciones->setChecked(true);
    Actual_opciones();
}

// ---- Scope tabs -----------------------------------------------------------------------------------

bool TPerfiles::empresaFiltro(RadioButton* porEmpresa, ComboBox* lista, qlonglong* empresa) const
{
    if (!porEmpresa->isChecked()) {
        *empresa = 0;
        return true;
    }
    if (lista->currentIndex() < 0)
        return false;
    const QString entrada = lista->currentText();
    const qsizetype guion = entrada.indexOf(QLatin1String(" - "));
    return entero(guion >= 0 ? entrada.left(guion) : entrada, empresa);
}

void TPerfiles::validaAdministradorUsuarios()
{
    const bool editable = txtidPerfil->text().trimmed() != QLatin1String("6");
    btnGuardarCentros->setEnabled(editable);
    btnGuardarNominas->setEnabled(editable);
    btnGuardarEmpresas->setEnabled(editable);
}

void TPerfiles::LlenarEmpresas()
{
    const qlonglong id = idPerfil();
    if (id == 0)
        return;
    const RowArray stored = Query::rows(
        ds(), QStringLiteral(" select empresas from perfiles where idperfil=") + p8(id).trimmed());
    if (stored.isEmpty())
        return;
    const QList<qlonglong> numeros = numerosDelConjunto(stored.at(1, 1).toString());
    if (numeros.isEmpty())
        return;
    const RowArray existing =
        Query::rows(ds(), QStringLiteral(" Select empresa from empresas where empresa in (") +
                              listaSql(numeros) + QLatin1Char(')'));
    QSet<qlonglong> held;
    for (const QVariantList& r : existing.rows()) {
        qlonglong n = 0;
        if (entero(r.value(0), &n))
            held.insert(n);
    }
    QList<QVariantList> all = arrayEmpresas->array().rows();
    for (QVariantList& r : all) {
        qlonglong n = 0;
        if (entero(r.value(1), &n) && held.contains(n))
            r[0] = kMarca;
    }
    arrayEmpresas->SetArray(RowArray(std::move(all)));
}

void TPerfiles::LlenarNominas()
{
    const qlonglong id = idPerfil();
    if (id == 0)
        return;
    const RowArray stored =
        Query::rows(ds(), QStringLiteral(" Select nomina from perfiles where idPerfil=") + p8(id).trimmed());
    if (stored.isEmpty())
        return;
    const QList<qlonglong> numeros = numerosDelConjunto(stored.at(1, 1).toString());
    if (numeros.isEmpty())
        return;
    const RowArray existing = Query::rows(
        ds(), QStringLiteral(" Select distinct(tiponom), nomina from nominas  where tiponom in (") +
                  listaSql(numeros) + QLatin1Char(')'));
    QSet<qlonglong> held;
    for (const QVariantList& r : existing.rows()) {
        qlonglong n = 0;
        if (entero(r.value(0), &n))
            held.insert(n);
    }
    QList<QVariantList> all = oANominas->array().rows();
    for (QVariantList& r : all) {
        qlonglong n = 0;
        if (entero(r.value(1), &n) && held.contains(n))
            r[0] = kMarca;
    }
    oANominas->SetArray(RowArray(std::move(all)));
}

namespace {

// The profile's stored cost-centre rights: (centre code, company), of one company or of all (0).
QString centrosDelPerfil(qlonglong empresa, qlonglong id)
{
    return QStringLiteral(" exec usuariosCentrosLlenarPerfil ") + QString::number(empresa) +
           QLatin1Char(',') + p8(id).trimmed();
}

// A stored (code, company) right, as the server compares codes.
QString derecho(const QVariant& code, const QVariant& company)
{
    qlonglong n = 0;
    if (!entero(company, &n))
        return QString();
    return comparable(code.toString().trimmed()) + QLatin1Char('\x1f') + QString::number(n);
}

// Marks each grid row whose (code, company) pair is among the stored ones.
RowArray marcaPares(const RowArray& grid, int codeColumn, int companyColumn, const RowArray& stored)
{
    QSet<QString> held;
    held.reserve(stored.count());
    for (const QVariantList& r : stored.rows())
        held.insert(derecho(r.value(0), r.value(1)));
    QList<QVariantList> all = grid.rows();
    for (QVariantList& r : all) {
        const QString key = derecho(r.value(codeColumn - 1), r.value(companyColumn - 1));
        if (!key.isEmpty() && held.contains(key))
            r[0] = kMarca;
    }
    return RowArray(std::move(all));
}

} // namespace

void TPerfiles::LlenarReportes()
{
    const qlonglong id = idPerfil();
    qlonglong empresa = 0;
    if (id == 0 || oAReportes->array().isEmpty() ||
        !empresaFiltro(optPorEmpresaReportes, cbmEmpresasReportes, &empresa))
        return;
    const RowArray stored =
        Query::rows(ds(), QStringLiteral(" exec usuariosReportesListadoAnt ") + p8(id).trimmed() +
                              QStringLiteral(" , ") + QString::number(empresa));
    oAReportes->SetArray(marcaPares(oAReportes->array(), 2, 3, stored));
}

void TPerfiles::LlenarCentros()
{
    const qlonglong id = idPerfil();
    qlonglong empresa = 0;
    if (id == 0 || oACentros->array().isEmpty() ||
        !empresaFiltro(optSeleccionaEmpresa, cmbEmpresasEnCC, &empresa))
        return;
    const RowArray stored = Query::rows(ds(), centrosDelPerfil(empresa, id));
    oACentros->SetArray(marcaPares(oACentros->array(), 2, 4, stored));
}

void TPerfiles::BtnBmp2Click()
{
    arrayEmpresas->SetArray(sinMarcar(
        Query::rows(ds(), QStringLiteral(" SELECT empresa,nombre_empresa,registro_patronal FROM empresas"))));
    LlenarEmpresas();
    m_estado[Empresas] = Estado{idPerfil(), 0, false};
    chkEmpresas->setChecked(false);
}

void TPerfiles::btnCargaTiposNominaClick()
{
    oANominas->SetArray(sinMarcar(
        Query::rows(ds(), QStringLiteral(" SELECT distinct(tiponom),'' FROM nominas where tiponom<>0"))));
    LlenarNominas();
    m_estado[Nominas] = Estado{idPerfil(), 0, false};
    chkNominas->setChecked(false);
}

void TPerfiles::btncargaReportesClick()
{
    qlonglong empresa = 0;
    if (!empresaFiltro(optPorEmpresaReportes, cbmEmpresasReportes, &empresa)) {
        MessageBox::information(kSinEmpresa);
        return;
    }
    oAReportes->SetArray(sinMarcar(Query::rows(ds(), QStringLiteral(" exec usuariosReportesTabla @empresa=") +
                                                         QString::number(empresa))));
    LlenarReportes();
    m_estado[Reportes] = Estado{idPerfil(), empresa, false};
    chkReportes->setChecked(false);
    MessageBox::information(QStringLiteral("Consulta terminada."));
}

void TPerfiles::btnCargaCentrosClick()
{
    qlonglong empresa = 0;
    if (!empresaFiltro(optSeleccionaEmpresa, cmbEmpresasEnCC, &empresa)) {
        MessageBox::information(kSinEmpresa);
        return;
    }
    oACentros->SetArray(
        Query::rows(ds(), (optCentrosTodos->isChecked()
                               ? QStringLiteral(" exec usuariosCentrosLlenar ")
                               : QStringLiteral(" exec usuariosCentroCostosListadoPerfilesActivos ")) +
                              QString::number(empresa)));
    LlenarCentros();
    m_estado[Centros] = Estado{idPerfil(), empresa, false};
    chkCentros->setChecked(false);
    MessageBox::information(QStringLiteral("Consulta terminada."));
}

void TPerfiles::alterna(ArrayGrid* grid, int row, int column, Alcance alcance)
{
    if (column != 1 || row == 0 || grid->currentRow() != row)
        return;
    marcaFila(grid, row, !marcado(grid->array().at(row, 1)));
    m_estado[alcance].cambios = true;
    if (alcance != Centros)
        swGuardar = true;
}

void TPerfiles::Acceos_emp(int row, int column)
{
    alterna(arrayEmpresas, row, column, Empresas);
}

void TPerfiles::Acceso_nom(int row, int column)
{
    alterna(oANominas, row, column, Nominas);
}

void TPerfiles::AReportesColumn1DataDblClick(int row, int column)
{
    alterna(oAReportes, row, column, Reportes);
}

void TPerfiles::Acceso_cen(int row, int column)
{
    alterna(oACentros, row, column, Centros);
}

void TPerfiles::marcaTodo(ArrayGrid* grid, bool marca)
{
    const QList<int> shown = grid->shownRows();
    QList<QVariantList> all = grid->array().rows();
    for (int r : shown)
        all[r - 1][0] = marca ? kMarca : QString();
    grid->SetArray(RowArray(std::move(all)));
}

void TPerfiles::marcaTodas(ArrayGrid* grid, CheckBox* casilla, Alcance alcance)
{
    // No row shown: nothing to mark, and the box shows it.
    if (grid->shownCount() == 0) {
        casilla->setChecked(false);
        return;
    }
    marcaTodo(grid, casilla->isChecked());
    m_estado[alcance].cambios = true;
}

void TPerfiles::chkEmpresasChange()
{
    marcaTodas(arrayEmpresas, chkEmpresas, Empresas);
}

void TPerfiles::chkNominasChange()
{
    marcaTodas(oANominas, chkNominas, Nominas);
}

void TPerfiles::chkReportesChange()
{
    marcaTodas(oAReportes, chkReportes, Reportes);
}

void TPerfiles::chkCentrosChange()
{
    marcaTodas(oACentros, chkCentros, Centros);
}

void TPerfiles::vaciaAlcance(Alcance alcance)
{
    ArrayGrid* grid = alcance == Reportes ? oAReportes : oACentros;
    grid->SetArray(RowArray());
    m_estado[alcance] = Estado{};
}

QString TPerfiles::filtroDe(Alcance alcance) const
{
    const bool reportes = alcance == Reportes;
    const bool todas = reportes ? optTodasEmpresasReportes->isChecked() : optTodas->isChecked();
    const ComboBox* lista = reportes ? cbmEmpresasReportes : cmbEmpresasEnCC;
    QString clave = todas ? QStringLiteral("todas") : QStringLiteral("empresa %1").arg(lista->currentIndex());
    if (!reportes)
        clave += optCentrosTodos->isChecked() ? QStringLiteral(", todos") : QStringLiteral(", en uso");
    return clave;
}

bool TPerfiles::filtroCambiado(Alcance alcance)
{
    const QString ahora = filtroDe(alcance);
    if (ahora == m_filtro[alcance])
        return false;
    m_filtro[alcance] = ahora;
    return true;
}

void TPerfiles::cambiaFiltro(Alcance alcance)
{
    // Only another entry empties the grid; the entry already chosen changes nothing.
    if (filtroCambiado(alcance))
        vaciaAlcance(alcance);
}

void TPerfiles::ptTodasEmpresasReportesChange()
{
    cbmEmpresasReportes->setEnabled(false);
    cambiaFiltro(Reportes);
}

void TPerfiles::ptPorEmpresaReportesChange()
{
    cbmEmpresasReportes->setEnabled(true);
    cambiaFiltro(Reportes);
}

void TPerfiles::cbmEmpresasReportesChange()
{
    cambiaFiltro(Reportes);
}

void TPerfiles::ptCentrosTodosChange()
{
    cambiaFiltro(Centros);
}

void TPerfiles::ptCentrosActivosChange()
{
    cambiaFiltro(Centros);
}

void TPerfiles::ptTodasChange()
{
    cmbEmpresasEnCC->setEnabled(false);
    cambiaFiltro(Centros);
}

void TPerfiles::ptSeleccionaEmpresaChange()
{
    cmbEmpresasEnCC->setEnabled(true);
    cambiaFiltro(Centros);
}

void TPerfiles::cmbEmpresasEnCCChange()
{
    cambiaFiltro(Centros);
}

QString TPerfiles::setMarcado(ArrayGrid* grid, int column, const QString& nines) const
{
    QStringList parts;
    for (const QVariantList& r : grid->array().rows()) {
        qlonglong n = 0;
        if (marcado(r.value(0)) && entero(r.value(column - 1), &n))
            parts << Values::picture(n, nines).trimmed();
    }
    return parts.join(QLatin1Char(','));
}

bool TPerfiles::puedeGuardar(Alcance alcance, const QString& cargar)
{
    if (idPerfil() == 0) {
        MessageBox::information(kSinPerfil);
        return false;
    }
    if (alcance == Reportes || alcance == Centros) {
        qlonglong empresa = 0;
        const bool conEmpresa = alcance == Reportes
                                    ? empresaFiltro(optPorEmpresaReportes, cbmEmpresasReportes, &empresa)
                                    : empresaFiltro(optSeleccionaEmpresa, cmbEmpresasEnCC, &empresa);
        if (!conEmpresa) {
            MessageBox::information(kSinEmpresa);
            return false;
        }
    }
    if (m_estado[alcance].perfil != idPerfil()) {
        MessageBox::information(QStringLiteral("Presione el botón ") + cargar + QLatin1Char('.'));
        return false;
    }
    return true;
}

bool TPerfiles::escribe(const std::function<bool(EscrituraPerfil&)>& cuerpo, const QString& fallo)
{
    EscrituraPerfil escritura(ds(), idPerfil());
    switch (escritura.ejecuta(cuerpo)) {
    case EscrituraPerfil::Resultado::Hecha:
        return true;
    case EscrituraPerfil::Resultado::SinPerfil:
        MessageBox::information(kNoExiste);
        return false;
    case EscrituraPerfil::Resultado::Fallida:
        MessageBox::information(fallo);
        return false;
    }
    return false;
}

void TPerfiles::guardaAlcance(Alcance alcance, const QString& cargar, const Sentencias& sentencias,
                              const QString& guardado, const QString& bitacora)
{
    if (!puedeGuardar(alcance, cargar))
        return;
    if (!escribe(
            [&](EscrituraPerfil& w) {
                QStringList statements;
                if (!sentencias(w, &statements))
                    return false;
                for (const QString& s : statements)
                    if (!w.exec(s))
                        return false;
                return true;
            },
            kNoGuardado))
        return;
    m_estado[alcance].cambios = false;
    MessageBox::information(guardado);
    if (!bitacora.isEmpty())
        objusuario->Bitacora(QStringLiteral("A"), bitacora);
}

void TPerfiles::btnGuardarEmpresasClick()
{
    guardaAlcance(
        Empresas, QStringLiteral("Cargar empresas"),
        [this](EscrituraPerfil&, QStringList* statements) {
            *statements << QStringLiteral(" Update perfiles set  empresas='{") +
                               setMarcado(arrayEmpresas, 2, QStringLiteral("999999999")) +
                               QStringLiteral("}' where idperfil=") + p9(idPerfil());
            return true;
        },
        QStringLiteral("Empresas guardadas."), QStringLiteral("A5"));
}

void TPerfiles::btnGuardarNominasClick()
{
    guardaAlcance(
        Nominas, QStringLiteral("Cargar tipos de nómina"),
        [this](EscrituraPerfil&, QStringList* statements) {
            *statements << QStringLiteral(" Update perfiles set  nomina='{") +
                               setMarcado(oANominas, 2, QStringLiteral("999999999")) +
                               QStringLiteral("}' where idperfil=") + p9(idPerfil());
            return true;
        },
        QStringLiteral("Nominas guardadas."), QStringLiteral("A6"));
}

namespace {

QString insertaDerecho(const QString& tabla, const QVariant& code, qlonglong id, qlonglong empresa)
{
    return QStringLiteral(" insert into ") + tabla + QStringLiteral(" Values ( '") + q(code.toString()) +
           QStringLiteral("',") + p9(id) + QLatin1Char(',') + p9(empresa) + QLatin1Char(')');
}

// Delete the profile's rows of the tab (one company with "Por empresa"), then one insert per marked row.
QStringList reemplazo(const QString& tabla, const QString& borra, const RowArray& rows, int codeColumn,
                      int companyColumn, qlonglong id)
{
    QStringList statements{borra};
    for (const QVariantList& r : rows.rows()) {
        qlonglong empresa = 0;
        if (!conMarca(r.value(0)) || !entero(r.value(companyColumn - 1), &empresa))
            continue;
        statements << insertaDerecho(tabla, r.value(codeColumn - 1), id, empresa);
    }
    return statements;
}

} // namespace

void TPerfiles::bnGuardarReportesClick()
{
    guardaAlcance(
        Reportes, QStringLiteral("Cargar reportes"),
        [this](EscrituraPerfil&, QStringList* statements) {
            const qlonglong id = idPerfil();
            QString borra = QStringLiteral(" Delete from perfil_reporte  where idperfil=") + p9(id);
            if (optPorEmpresaReportes->isChecked())
                borra += QStringLiteral(" and empresa= ") + QString::number(m_estado[Reportes].empresa);
            *statements = reemplazo(QStringLiteral("perfil_reporte"), borra, oAReportes->array(), 2, 3, id);
            return true;
        },
        QStringLiteral("Reportes guardados."), QString());
}

void TPerfiles::btnGuardarCentrosClick()
{
    guardaAlcance(
        Centros, QStringLiteral("Cargar centros de costos"),
        [this](EscrituraPerfil& w, QStringList* statements) {
            const qlonglong id = idPerfil();
            const qlonglong empresa = m_estado[Centros].empresa;
            QString borra = QStringLiteral(" Delete from perfil_centro where idperfil=") + p9(id);
            if (optSeleccionaEmpresa->isChecked())
                borra += QStringLiteral(" and empresa=") + QString::number(empresa);
            const RowArray& grid = oACentros->array();
            *statements = reemplazo(QStringLiteral("perfil_centro"), borra, grid, 2, 4, id);
            if (optCentrosTodos->isChecked())
                return true;
            // Only centres in use were shown: the rights to the others, read in this transaction, are
            // written back as they are, so the save replaces exactly what the grid was loaded with.
            RowArray stored;
            if (!w.rows(centrosDelPerfil(empresa, id), &stored))
                return false;
            QSet<QString> vistos;
            vistos.reserve(grid.count());
            for (const QVariantList& r : grid.rows())
                vistos.insert(derecho(r.value(1), r.value(3)));
            for (const QVariantList& r : stored.rows()) {
                qlonglong suya = 0;
                if (entero(r.value(1), &suya) && !vistos.contains(derecho(r.value(0), r.value(1))))
                    *statements << insertaDerecho(QStringLiteral("perfil_centro"), r.value(0), id, suya);
            }
            return true;
        },
        QStringLiteral("Centros de costos guardados."), QStringLiteral("A7"));
}

void TPerfiles::btnImprimirEmpresasClick()
{
    const qlonglong id = idPerfil();
    if (id == 0) {
        MessageBox::information(kSinPerfil);
        return;
    }
    if (arrayEmpresas->array().isEmpty()) {
        MessageBox::information(QStringLiteral("Presione el botón Cargar empresas."));
        return;
    }
    QString lista = setMarcado(arrayEmpresas, 2, QStringLiteral("99999999"));
    if (lista.isEmpty()) {
        QStringList todas;
        for (const QVariantList& r : arrayEmpresas->array().rows()) {
            qlonglong n = 0;
            if (entero(r.value(1), &n))
                todas << QString::number(n);
        }
        lista = todas.join(QLatin1Char(','));
    }
    Query consulta;
    consulta.oDataSource = ds();
    consulta.cProcess = QStringLiteral(" GENERAL");
    consulta.cSelect = QStringLiteral(" exec usuariosEmpresasPorPerfil ") + p8(id) + QStringLiteral(",'") +
                       lista + QLatin1Char('\'');
    consulta.lOpen = true;
    consulta.Create();
    if (consulta.RecCount() <= 0) {
        MessageBox::stop(QStringLiteral("No existe información para generar el reporte."),
                         QStringLiteral("Atención!!!"));
        consulta.Close();
        return;
    }
    imprime(consulta);
    consulta.Close();
}

// ---- The profile row ------------------------------------------------------------------------------

void TPerfiles::Limpiar()
{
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
    if (!confirmaDescartar(kDescartar))
        return;
    Limpiar();
    btnGuardar->setText(QStringLiteral("Guardar"));
    lblGuardar->setText(
        QStringLiteral("Debe indicar la descripción y el sistema del perfil, después presionar el "
                       "botón de guardar. Una vez guardado podrá asignarle los permisos."));
    CargaTablas();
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
    txtSistemaChange();
    txtDescripcion->setFocus();
}

void TPerfiles::bitacora(const char* opcion)
{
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
    const QString clave = claveSistema();
    if (clave.isEmpty()) {
        MessageBox::information(kRequeridos);
        return;
    }
    const qlonglong id = idPerfil();
    if (id == 0 && ValidaExiste(descripcion)) {
        MessageBox::information(QStringLiteral("Ya existe un perfil con ese nombre"));
        return;
    }
    const QString actualizar = optActualiza->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    const QString sueldo = optSueldos->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    if (id == 0) {
        const bool portal = sistemaActual().trimmed().toUpper() == kPortalTrabajador;
        DataSource* source = ds();
        if (!source || !source->Execute(QStringLiteral(" Insert into perfiles values  ('") + q(descripcion) +
                                        QStringLiteral("','") + q(clave) + QStringLiteral("','{}','{}','") +
                                        actualizar + QStringLiteral("','") + sueldo +
                                        (portal ? QStringLiteral("',1)") : QStringLiteral("',null)"))))
            return;
        bitacora("A1");
        txtDescripcion->setText(descripcion);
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
        const QString statement =
            QStringLiteral(" Update perfiles set  descripcion='") + q(descripcion) +
            QStringLiteral("', sistema='") + q(clave) + QStringLiteral("', actualizar='") + actualizar +
            QStringLiteral("', sueldo='") + sueldo + QStringLiteral("' where idperfil=") + p8(id);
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
        bitacora("A2");
        txtNombrePerfil->setText(descripcion);
    }
    ofolder1->setEnabled(true);
    ofolder1->setCurrentIndex(0);
    lblGuardar->hide();
    grupo1->show();
    if (btnGuardar->text() == QLatin1String("Modificar")) {
        MessageBox::information(QStringLiteral("Puede modificar los permisos"));
        btnGuardar->setText(QStringLiteral("Guardar"));
    } else {
        MessageBox::information(QStringLiteral("Datos guardados"));
    }
}

void TPerfiles::btnBorrarClick()
{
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
    DataSource* source = ds();
    ResultSet usuarios;
    // A look-up that fails cannot say the profile is free: the delete stops (the failure is shown).
    if (!source ||
        !source->run(QStringLiteral(" Select * from perfil_usuarios where idPerfil=") + p8(id), &usuarios))
        return;
    if (!usuarios.rows.isEmpty()) {
        MessageBox::information(
            QStringLiteral("No puede eliminar el perfil porque esta asignado a un usuario."));
        return;
    }
    ResultSet ignored;
    DbError error;
    if (!source->runQuietly(QStringLiteral("exec eliminarPerfil ") + p8(id), &ignored, &error))
        return;
    sinPerfil();
    MessageBox::information(QStringLiteral("Datos Borrados"));
    bitacora("A3");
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
    if (!elegirPerfil(&vClave, &vNombre) || vClave.trimmed().isEmpty())
        return;
    qlonglong clave = 0;
    if (!entero(vClave, &clave))
        return;
    if (!confirmaDescartar(kDescartar))
        return;
    if (abrePerfil(clave, vNombre) && MessageBox::yesNo(QStringLiteral("Desea modificar los valores")))
        btnGuardarClick();
}

bool TPerfiles::abrePerfil(qlonglong clave, const QString& vNombre)
{
    ofolder1->setEnabled(false);
    txtidPerfil->setText(p8(clave));
    txtNombrePerfil->setText(vNombre);
    txtDescripcion->setText(vNombre);
    btnGuardar->setText(QStringLiteral("Modificar"));
    lblGuardar->setText(
        QStringLiteral("Debe presionar el botón \"Modificar\" para activar la pestaña inferior y "
                       "poder hacer las modificaciones en los permisos"));
    txtIDPerfilBusqueda->setText(p8(clave));
    LimpiaTablas();
    if (!cargaDetalle(clave)) {
        // Gone meanwhile: nothing is in hand, and nothing may be changed.
        sinPerfil();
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
    TBusPerfil picker(this);
    picker.objusuario = objusuario;
    picker.ocnx = ocnx;
    picker.vtipo = QStringLiteral("Todos");
    WindowOpener::openModal(picker);
    *vClave = picker.vClave;
    *vNombre = picker.vNombre;
    return !vClave->isEmpty();
}

void TPerfiles::imprime(Query& consulta)
{
    GeneraFastReports(QStringLiteral("EmpresasPorPerfil.fr3"), QVariant(), &consulta, false, {});
}
