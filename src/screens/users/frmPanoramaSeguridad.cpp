/*
 * Presents the security figures read by SecurityOverview: two charts, one of user states and one
 * of attempts, or their figures as text when the charts module cannot be loaded. Below them are
 * five tabbed lists: locked users, users expiring within 7 and 30 days, dormant users, and
 * profiles without users. Carga reads and fills everything and can be rerun with "Actualizar".
 * Printing uses the last figures read. A double click hands a user or a profile to the opener's
 * callbacks.
 */
#include "frmPanoramaSeguridad.h"

#include "reports/SecurityCharts.h"

#include "core/DisplayText.h"
#include "core/RowArray.h"
#include "data/ErrorDisplay.h"
#include "domain/AppData.h"
#include "reports/OverviewReport.h"
#include "reports/ReportRun.h"
#include "reports/engine/frmReportPreview.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/WindowOpener.h"

namespace {

// noDate: what a person without a date shows ("Nunca" for a user who never logged in).
RowArray peopleRows(const QList<SecurityFigures::Person>& people, const QString& noDate = QString())
{
    // Three columns per person: user, description, and the formatted date. An invalid date shows
    // noDate, which is empty unless the caller gives one.
    QList<QVariantList> rows;
    for (const auto& p : people)
        rows.append({p.usuario, p.descripcion, p.fecha.isValid() ? DisplayText::date(p.fecha) : noDate});
    return RowArray(rows);
}

ArrayGrid* peopleGrid(QWidget* parent, const QString& name, const QString& dateHeader)
{
    // The grid starts at a placeholder size.
    auto* grid = new ArrayGrid(parent, name, {0, 0, 10, 10});
    grid->setColumns({GridColumn{QStringLiteral("Usuario"), 150, {}, false, {}},
                      GridColumn{QStringLiteral("Nombre"), 380, {}, false, {}},
                      GridColumn{dateHeader, 110, {}, false, {}}});
    return grid;
}

// A chart where the charts module draws one; without the module, a text in its place that gives the chart's
// figures and says why there is no chart.
QWidget* chartView(QWidget* parent, const QString& name, const QRect& bounds)
{
    QString problem;
    QWidget* view = nullptr;
    // Either a chart view from the module or a multi-line label in its place. The problem text
    // here is discarded; showChart asks the module again and reports it.
    if (SecurityChartsModule* charts = SecurityCharts::module(&problem))
        view = charts->newView(parent);
    else {
        auto* text = new Label(parent, QString(), QString(), bounds);
        text->setMultiLine(true);
        view = text;
    }
    view->setObjectName(name);
    view->setGeometry(bounds);
    return view;
}

// The view must come from chartView. With the module loaded, states picks the states chart over
// the attempts chart. Without it, the label gets the same figures as text plus the reason the
// module could not load.
void showChart(QWidget* view, const SecurityFigures& f, bool states, const QFont& font)
{
    QString problem;
    if (SecurityChartsModule* charts = SecurityCharts::module(&problem)) {
        if (states)
            charts->showStates(view, f, font);
        else
            charts->showAttempts(view, f, font);
    } else if (auto* text = qobject_cast<QLabel*>(view)) {
        text->setText(
            (states ? SecurityCharts::statesText(f) : SecurityCharts::attemptsText(f)) +
            QStringLiteral("\n\nNo se muestra la gráfica: no se pudo cargar el módulo de gráficas (%1).")
                .arg(problem));
    }
}

} // namespace

TPanoramaSeguridad::TPanoramaSeguridad(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("TPanoramaSeguridad"));
    setWindowTitle(QStringLiteral("Panorama de seguridad"));
    setClientSize(960, 640);
    centre();

    chartEstados = chartView(this, QStringLiteral("chartEstados"), {8, 8, 520, 300});
    chartIntentos = chartView(this, QStringLiteral("chartIntentos"), {536, 8, 416, 300});
    lblResumen = new Label(this, QStringLiteral("lblResumen"), QString(), {8, 314, 944, 18});

    tabListas = new TabFolder(this, QStringLiteral("tabListas"), {8, 336, 944, 256});
    arrayBloqueados = peopleGrid(tabListas, QStringLiteral("arrayBloqueados"), QStringLiteral("Bloqueado"));
    arraySemana = peopleGrid(tabListas, QStringLiteral("arraySemana"), QStringLiteral("Expira"));
    arrayMes = peopleGrid(tabListas, QStringLiteral("arrayMes"), QStringLiteral("Expira"));
    arrayInactivos =
        peopleGrid(tabListas, QStringLiteral("arrayInactivos"), QStringLiteral("Última entrada"));
    arrayPerfiles = new ArrayGrid(tabListas, QStringLiteral("arrayPerfiles"), {0, 0, 10, 10});
    arrayPerfiles->setColumns({GridColumn{QStringLiteral("Perfil"), 70, {}, false, {}},
                               GridColumn{QStringLiteral("Descripción"), 460, {}, false, {}},
                               GridColumn{QStringLiteral("Sistema"), 110, {}, false, {}}});

    btnImprimir =
        new Button(this, QStringLiteral("btnImprimir"), QStringLiteral("&Imprimir"), {684, 604, 84, 28});
    // Printing stays off until a load succeeds, because m_figures is empty before then.
    btnImprimir->setEnabled(false);
    btnActualizar =
        new Button(this, QStringLiteral("btnActualizar"), QStringLiteral("&Actualizar"), {776, 604, 84, 28});
    btnSalir = new Button(this, QStringLiteral("btnSalir"), QStringLiteral("&Salir"), {868, 604, 84, 28});
    connect(btnImprimir, &QPushButton::clicked, this, &TPanoramaSeguridad::btnImprimirClick);
    connect(btnActualizar, &QPushButton::clicked, this, &TPanoramaSeguridad::Carga);
    connect(btnSalir, &QPushButton::clicked, this, &QDialog::reject);
    // A window of our own, not the suite's: it leaves by Escape as by "Salir".
    setEscapeButton(btnSalir);
    // A single slot serves all four user lists; each connection captures its own grid so the slot
    // reads the right one.
    for (ArrayGrid* grid : {arrayBloqueados, arraySemana, arrayMes, arrayInactivos})
        connect(grid, &ArrayGrid::cellDoubleClicked, this, [this, grid] { userDoubleClicked(grid); });
    connect(arrayPerfiles, &ArrayGrid::cellDoubleClicked, this, &TPanoramaSeguridad::profileDoubleClicked);
}

void TPanoramaSeguridad::FormInitialize()
{
    Carga();
}

// On a failed read the error is shown and the previous figures, charts and lists stay as they
// were; the result tells the caller whether anything was refreshed.
bool TPanoramaSeguridad::Carga()
{
    SecurityFigures f;
    DbError error;
    if (!SecurityOverview(AppData::dataSource(), today).read(&f, &error)) {
        ErrorDisplay::show(error);
        return false;
    }
    m_figures = f;
    btnImprimir->setEnabled(true);

    showChart(chartEstados, f, true, font());
    showChart(chartIntentos, f, false, font());

    arrayBloqueados->SetArray(peopleRows(f.lockedUsers));
    arraySemana->SetArray(peopleRows(f.expiringWeek));
    arrayMes->SetArray(peopleRows(f.expiringMonth));
    arrayInactivos->SetArray(peopleRows(f.dormant, QStringLiteral("Nunca")));
    QList<QVariantList> profiles;
    for (const auto& p : f.unusedProfiles)
        profiles.append({p.idPerfil, p.descripcion, p.sistema});
    arrayPerfiles->SetArray(RowArray(profiles));

    // Tabs are removed and re-added on every load so their titles show the new counts, such as
    // "Bloqueados (3)".
    tabListas->clear();
    tabListas->addTab(arrayBloqueados, QStringLiteral("Bloqueados (%1)").arg(f.lockedUsers.size()));
    tabListas->addTab(arraySemana, QStringLiteral("Expiran en 7 días (%1)").arg(f.expiringWeek.size()));
    tabListas->addTab(arrayMes, QStringLiteral("Expiran en 30 días (%1)").arg(f.expiringMonth.size()));
    tabListas->addTab(arrayInactivos, QStringLiteral("Sin entrar en %1 días (%2)")
                                          .arg(SecurityOverview::dormantDays)
                                          .arg(f.dormant.size()));
    tabListas->addTab(arrayPerfiles,
                      QStringLiteral("Perfiles sin usuarios (%1)").arg(f.unusedProfiles.size()));

    lblResumen->setText(QStringLiteral("Doble clic en un usuario lo selecciona en la ventana de usuarios; "
                                       "en un perfil, lo abre en la administración de perfiles."));
    return true;
}

void TPanoramaSeguridad::btnImprimirClick()
{
    // The report uses the figures from the last successful load.
    const OverviewReport::Report overview = OverviewReport::make(m_figures, today);
    TReportPreview preview(overview.layout, overview.data, ReportRun::variables({}), this);
    WindowOpener::openModal(preview);
}

// Column 1 of the current row is the user. With an empty cell or no callback nothing happens.
// Otherwise the user goes to the opener and the window closes as accepted.
void TPanoramaSeguridad::userDoubleClicked(ArrayGrid* grid)
{
    const QString user = grid->GetValue(1).toString();
    if (user.isEmpty() || !onUserChosen)
        return;
    onUserChosen(user);
    accept();
}

// Ids of zero or less are ignored. Unlike a user, a chosen profile leaves this window open.
void TPanoramaSeguridad::profileDoubleClicked()
{
    const qlonglong id = arrayPerfiles->GetValue(1).toLongLong();
    if (id <= 0 || !onProfileChosen)
        return;
    onProfileChosen(id);
    // The profile may have been given users or deleted meanwhile.
    Carga();
}
