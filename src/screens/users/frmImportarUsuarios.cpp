/*
 * Shows a CSV user import in three steps: the file is read and refused or accepted, a dry-run plan
 * from UserImport fills the grid with each line's action and reason, and "Importar" applies the
 * plan while a progress bar runs and "Detener" can stop it. After the run, each grid row's action
 * and reason are replaced by what happened, and a summary names the passwords file. m_running and
 * m_applied drive which buttons habilita enables. m_stop is the flag that UserImport::apply reads
 * between users.
 */
#include "frmImportarUsuarios.h"

#include "domain/AppData.h"
#include "domain/clsUsuario.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/UiFont.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>

namespace {

using Action = UserImport::Action;

const QString kTitulo = QStringLiteral("Importar usuarios");

// The grid text for each planned action. The empty result is for a value outside the four cases.
QString accion(Action a)
{
    switch (a) {
    case Action::Create:
        return QStringLiteral("Nuevo");
    case Action::Update:
        return QStringLiteral("Existente: se actualiza");
    case Action::Skip:
        return QStringLiteral("Existente: se omite");
    case Action::Refuse:
        return QStringLiteral("Rechazado");
    }
    return QString();
}

} // namespace

TImportarUsuarios::TImportarUsuarios(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmImportarUsuarios"));
    setWindowTitle(kTitulo);
    setClientSize(1000, 560);
    setFormFont(8);
    setIconResource(QStringLiteral("favicon"));
    centre();

    lblArchivo =
        new Label(this, QStringLiteral("lblArchivo"), QStringLiteral("Archivo CSV"), {16, 18, 80, 17});
    txtArchivo = new EditField(this, QStringLiteral("txtArchivo"), {100, 16, 740, 21});
    txtArchivo->setReadOnly(true);
    btnArchivo =
        new Button(this, QStringLiteral("btnArchivo"), QStringLiteral("Elegir archivo…"), {852, 14, 132, 25});
    chkActualizar = new CheckBox(this, QStringLiteral("chkActualizar"),
                                 QStringLiteral("Actualizar nombre y correo de los usuarios existentes"),
                                 {100, 46, 420, 20});
    lblResumen =
        new Label(this, QStringLiteral("lblResumen"),
                  QStringLiteral("Elija un archivo con las columnas Usuario, Nombre, Correo y Perfiles "
                                 "(números separados por espacios)."),
                  {16, 74, 968, 34});
    lblResumen->setMultiLine(true);

    arrayImportacion = new ArrayGrid(this, QStringLiteral("arrayImportacion"), {16, 112, 968, 350});
    arrayImportacion->setFont(UiFont::msSans(8));
    arrayImportacion->setColumns({
        {QStringLiteral("Línea"), 45, {}, false, {}},
        {QStringLiteral("Usuario"), 100, {}, false, {}},
        {QStringLiteral("Nombre"), 150, {}, false, {}},
        {QStringLiteral("Correo"), 150, {}, false, {}},
        {QStringLiteral("Perfiles"), 60, {}, false, {}},
        {QStringLiteral("Acción"), 135, {}, false, {}},
        {QStringLiteral("Motivo"), 290, {}, false, {}},
    });
    arrayImportacion->setFilterBar(true);
    arrayImportacion->setSortable(true);
    arrayImportacion->setColumnsResizable(true);

    prgImportacion = new ProgressBar(this, QStringLiteral("prgImportacion"), {16, 472, 968, 20});
    prgImportacion->setValue(0);

    btnImportar = new ImageButton(this, QStringLiteral("btnImportar"), QStringLiteral("Importar"),
                                  QStringLiteral("angulo"), {250, 506, 114, 38});
    btnDetener = new ImageButton(this, QStringLiteral("btnDetener"), QStringLiteral("Detener"),
                                 QStringLiteral("tacha3"), {443, 506, 114, 38});
    btnSalir = new ImageButton(this, QStringLiteral("btnSalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {636, 506, 114, 38});
    setEscapeButton(btnSalir);

    connect(btnArchivo, &QPushButton::clicked, this, &TImportarUsuarios::btnArchivoClick);
    connect(chkActualizar, &QCheckBox::clicked, this, &TImportarUsuarios::chkActualizarClick);
    connect(btnImportar, &QPushButton::clicked, this, &TImportarUsuarios::btnImportarClick);
    connect(btnDetener, &QPushButton::clicked, this, &TImportarUsuarios::btnDetenerClick);
    connect(btnSalir, &QPushButton::clicked, this, &QWidget::close);
    habilita();
}

TImportarUsuarios::~TImportarUsuarios() = default;

// Only creations and updates count as work. For example, a plan of 3 skips and 2 refusals leaves
// Importar disabled. Once a run has attempted anything, m_applied keeps Importar and the update
// option off until another file is chosen.
void TImportarUsuarios::habilita()
{
    const int pendientes = m_plan.count(Action::Create) + m_plan.count(Action::Update);
    btnArchivo->setEnabled(!m_running);
    chkActualizar->setEnabled(!m_running && !m_applied);
    btnImportar->setEnabled(!m_running && !m_applied && pendientes > 0);
    btnDetener->setEnabled(m_running);
    btnSalir->setEnabled(!m_running);
}

void TImportarUsuarios::btnArchivoClick()
{
    const QString path = FileDialog::openFileName(
        this, kTitulo, QStringLiteral("Archivos CSV (*.csv *.txt);;Todos los archivos (*)"));
    if (!path.isEmpty())
        carga(path);
}

// Loading a new file clears m_applied, so a second import can follow a finished one.
bool TImportarUsuarios::carga(const QString& path)
{
    m_path = path;
    m_applied = false;
    txtArchivo->setText(QDir::toNativeSeparators(path));
    m_file = UserImport::read(path);
    if (!m_file.ok()) {
        // On refusal the old plan and grid are emptied, so Importar cannot apply the previous
        // file's plan to the new path.
        m_plan = {};
        arrayImportacion->SetArray({});
        lblResumen->setText(m_file.refusal.text);
        prgImportacion->setValue(0);
        habilita();
        MessageBox::show(m_file.refusal);
        return false;
    }
    planea();
    return true;
}

// Toggling the option rebuilds the plan, which switches existing users between update and skip;
// without an accepted file there is nothing to rebuild.
void TImportarUsuarios::chkActualizarClick()
{
    if (!m_file.ok() || m_path.isEmpty())
        return;
    planea();
}

void TImportarUsuarios::planea()
{
    // Without the opener's user there is no plan, and the grid keeps what it showed before.
    if (!objUsuario)
        return;
    m_plan = UserImport(AppData::dataSource(), *objUsuario).plan(m_file.rows, chkActualizar->isChecked());
    QList<QVariantList> filas;
    filas.reserve(m_plan.entries.size());
    // Plan entries are matched to file rows by position to fetch the profiles text; QList::value
    // gives an empty row when the file has fewer rows.
    for (int i = 0; i < m_plan.entries.size(); ++i) {
        const UserImport::Entry& e = m_plan.entries.at(i);
        filas << QVariantList{
            e.line,           e.user,  e.name, e.email, m_file.rows.value(i).profiles.simplified(),
            accion(e.action), e.reason};
    }
    arrayImportacion->SetArray(RowArray(filas));
    // The range is at least 1 even when nothing is pending.
    prgImportacion->setRange(0, qMax(1, m_plan.count(Action::Create) + m_plan.count(Action::Update)));
    prgImportacion->setValue(0);
    // "Existentes" counts both updates and skips. For example, 5 create, 2 update, 3 skip and 1
    // refuse shows "5 nuevos, 5 existentes (2 se actualizan), 1 rechazados".
    lblResumen->setText(QStringLiteral("%1 (%2): %3 nuevos, %4 existentes (%5 se actualizan), %6 rechazados. "
                                       "Nada se ha guardado todavía.")
                            .arg(QFileInfo(m_path).fileName(), m_file.encoding)
                            .arg(m_plan.count(Action::Create))
                            .arg(m_plan.count(Action::Update) + m_plan.count(Action::Skip))
                            .arg(m_plan.count(Action::Update))
                            .arg(m_plan.count(Action::Refuse)));
    habilita();
}

void TImportarUsuarios::btnImportarClick()
{
    // Also guards against a second click reaching here through processEvents during a run.
    if (m_running || m_applied || !objUsuario)
        return;
    m_stop = false;
    m_running = true;
    habilita();
    QElapsedTimer pintado;
    pintado.start();
    // The window stays painted and "Detener" answers between two users.
    const auto avance = [this, &pintado](int hechos, int total) {
        prgImportacion->setMaximum(qMax(1, total));
        prgImportacion->setValue(hechos);
        // Events are processed at most every 40 ms, plus once at the last user, so repainting does
        // not slow the import. These are the moments when a Detener click or a close request can
        // set m_stop.
        if (pintado.elapsed() >= 40 || hechos == total) {
            QCoreApplication::processEvents();
            pintado.restart();
        }
    };
    const UserImport::Result result =
        UserImport(AppData::dataSource(), *objUsuario).apply(m_plan, m_path, &m_stop, avance);
    m_running = false;
    // A run that attempted no user, for example one refused before starting, leaves m_applied
    // false. muestraResultado then shows only the refusal, and Importar stays available.
    m_applied = result.created + result.updated + result.failed + result.notDone > 0;
    habilita(); // before the summary's box, which waits for the user
    muestraResultado(result);
}

void TImportarUsuarios::muestraResultado(const UserImport::Result& result)
{
    if (!m_applied) {
        MessageBox::show(result.refusal);
        return;
    }
    // Results are matched to grid rows by line number, not by position, because the grid can be
    // sorted or filtered. Rows with no result, such as skips and refusals, keep their planned
    // text.
    QHash<int, const UserImport::Done*> porLinea;
    for (const UserImport::Done& d : result.entries)
        porLinea.insert(d.line, &d);
    RowArray filas = arrayImportacion->array();
    for (int r = 1; r <= filas.count(); ++r) {
        const UserImport::Done* d = porLinea.value(filas.at(r, colLinea).toInt());
        if (!d)
            continue;
        const QString hecho =
            d->action == Action::Create ? QStringLiteral("Creado") : QStringLiteral("Actualizado");
        // An entry not done whose reason starts with "No se hizo" is shown as left undone by the
        // stop; every other entry not done is shown as a failure.
        arrayImportacion->setValue(r, colAccion,
                                   d->done ? hecho
                                   : d->reason.startsWith(QLatin1String("No se hizo"))
                                       ? QStringLiteral("Sin hacer")
                                       : QStringLiteral("Falló"));
        arrayImportacion->setValue(r, colMotivo, d->reason);
    }
    QString texto = QStringLiteral("Usuarios creados: %1. Actualizados: %2. Con error: %3.")
                        .arg(result.created)
                        .arg(result.updated)
                        .arg(result.failed);
    if (result.stopped)
        texto += QStringLiteral(" Sin hacer por la detención: %1.").arg(result.notDone);
    // The label gets only the counts; the refusal and the passwords note appear only in the
    // message box.
    lblResumen->setText(texto);
    if (result.refusal.isSet())
        texto += QStringLiteral("\n\n") + result.refusal.text;
    if (result.created > 0)
        texto +=
            QStringLiteral("\n\nLas contraseñas iniciales de los usuarios creados están en el archivo\n%1\n"
                           "que solo usted puede leer. Entregue a cada usuario la suya y después borre el "
                           "archivo.")
                .arg(QDir::toNativeSeparators(result.passwordsFile));
    MessageBox::information(texto, kTitulo);
}

void TImportarUsuarios::btnDetenerClick()
{
    m_stop = true;
}

// The close event is refused while a run is going; the window must be closed again after the run
// ends.
void TImportarUsuarios::closeEvent(QCloseEvent* event)
{
    // Closing while users are being created stops after the one in hand.
    if (m_running) {
        m_stop = true;
        event->ignore();
        return;
    }
    Form::closeEvent(event);
}
