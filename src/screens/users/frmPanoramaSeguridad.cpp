#include "frmPanoramaSeguridad.h"

#include "app/AppData.h"
#include "data/ErrorDisplay.h"
#include "data/RowArray.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

namespace {

RowArray peopleRows(const QList<SecurityFigures::Person>& people)
{
    QList<QVariantList> rows;
    for (const auto& p : people)
        rows.append({p.usuario, p.descripcion,
                     p.fecha.isValid() ? p.fecha.toString(QStringLiteral("dd/MM/yyyy")) : QString()});
    return RowArray(rows);
}

ArrayGrid* peopleGrid(QWidget* parent, const QString& name, const QString& dateHeader)
{
    auto* grid = new ArrayGrid(parent, name, {0, 0, 10, 10});
    grid->setColumns({GridColumn{QStringLiteral("Usuario"), 150, {}, false, {}},
                      GridColumn{QStringLiteral("Nombre"), 380, {}, false, {}},
                      GridColumn{dateHeader, 110, {}, false, {}}});
    return grid;
}

QChartView* chartView(QWidget* parent, const QString& name, const QRect& bounds)
{
    auto* view = new QChartView(new QChart, parent);
    view->setObjectName(name);
    view->setGeometry(bounds);
    view->setRenderHint(QPainter::Antialiasing);
    view->chart()->legend()->hide();
    return view;
}

// Whole-number ticks (1, 2, 5, 10, 20, 50 ...) with room above the highest value for its label.
QValueAxis* countAxis(int highest)
{
    int step = 1;
    for (int base = 1; highest / step > 5; base *= 10) {
        for (int m : {1, 2, 5}) {
            step = m * base;
            if (highest / step <= 5)
                break;
        }
    }
    auto* axis = new QValueAxis;
    axis->setRange(0, (highest / step + 1) * step);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setLabelFormat(QStringLiteral("%d"));
    return axis;
}

} // namespace

TPanoramaSeguridad::TPanoramaSeguridad(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("TPanoramaSeguridad"));
    setWindowTitle(QStringLiteral("Panorama de seguridad"));
    setClientSize(960, 640);
    centre();

    chartEstados = chartView(this, QStringLiteral("chartEstados"), {8, 8, 460, 300});
    chartIntentos = chartView(this, QStringLiteral("chartIntentos"), {476, 8, 476, 300});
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

    btnActualizar =
        new Button(this, QStringLiteral("btnActualizar"), QStringLiteral("&Actualizar"), {776, 604, 84, 28});
    btnSalir = new Button(this, QStringLiteral("btnSalir"), QStringLiteral("&Salir"), {868, 604, 84, 28});
    connect(btnActualizar, &QPushButton::clicked, this, &TPanoramaSeguridad::Carga);
    connect(btnSalir, &QPushButton::clicked, this, &QDialog::reject);
    for (ArrayGrid* grid : {arrayBloqueados, arraySemana, arrayMes, arrayInactivos})
        connect(grid, &ArrayGrid::cellDoubleClicked, this, [this, grid] { userDoubleClicked(grid); });
}

void TPanoramaSeguridad::FormInitialize()
{
    Carga();
}

void TPanoramaSeguridad::Carga()
{
    SecurityFigures f;
    DbError error;
    if (!SecurityOverview(AppData::dataSource(), today).read(&f, &error)) {
        ErrorDisplay::show(error);
        return;
    }
    m_figures = f;

    auto* set = new QBarSet(QStringLiteral("Usuarios"));
    *set << f.active << f.deactivated << f.expired << f.locked;
    set->setColor(QColor(0x3b, 0x6e, 0xa8));
    set->setLabelColor(Qt::black);
    auto* bars = new QBarSeries;
    bars->append(set);
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    QChart* states = chartEstados->chart();
    states->removeAllSeries();
    for (QAbstractAxis* a : states->axes())
        states->removeAxis(a);
    states->setTitle(QStringLiteral("Usuarios por estado (%1)").arg(f.total()));
    states->addSeries(bars);
    auto* categories = new QBarCategoryAxis;
    categories->append({QStringLiteral("Activos"), QStringLiteral("Desactivados"),
                        QStringLiteral("Expirados"), QStringLiteral("Bloqueados")});
    QFont small = categories->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    categories->setLabelsFont(small);
    auto* counts = countAxis(qMax(qMax(f.active, f.deactivated), qMax(f.expired, f.locked)));
    states->addAxis(categories, Qt::AlignBottom);
    states->addAxis(counts, Qt::AlignLeft);
    bars->attachAxis(categories);
    bars->attachAxis(counts);

    auto* line = new QLineSeries;
    int most = 0;
    for (int i = 0; i < f.attempts.size(); ++i) {
        line->append(QDateTime(f.attemptDays[i], QTime(0, 0)).toMSecsSinceEpoch(), f.attempts[i]);
        most = qMax(most, f.attempts[i]);
    }
    line->setColor(QColor(0xb0, 0x30, 0x30));
    QChart* tries = chartIntentos->chart();
    tries->removeAllSeries();
    for (QAbstractAxis* a : tries->axes())
        tries->removeAxis(a);
    tries->setTitle(QStringLiteral("Intentos fallidos por día, últimos %1 días (%2)")
                        .arg(SecurityOverview::attemptWindow)
                        .arg(f.attemptTotal()));
    tries->addSeries(line);
    auto* days = new QDateTimeAxis;
    days->setFormat(QStringLiteral("dd/MM"));
    days->setTickCount(7);
    auto* number = countAxis(most);
    tries->addAxis(days, Qt::AlignBottom);
    tries->addAxis(number, Qt::AlignLeft);
    line->attachAxis(days);
    line->attachAxis(number);

    arrayBloqueados->SetArray(peopleRows(f.lockedUsers));
    arraySemana->SetArray(peopleRows(f.expiringWeek));
    arrayMes->SetArray(peopleRows(f.expiringMonth));
    arrayInactivos->SetArray(peopleRows(f.dormant));
    QList<QVariantList> profiles;
    for (const auto& p : f.unusedProfiles)
        profiles.append({p.idPerfil, p.descripcion, p.sistema});
    arrayPerfiles->SetArray(RowArray(profiles));

    tabListas->clear();
    tabListas->addTab(arrayBloqueados, QStringLiteral("Bloqueados (%1)").arg(f.lockedUsers.size()));
    tabListas->addTab(arraySemana, QStringLiteral("Expiran en 7 días (%1)").arg(f.expiringWeek.size()));
    tabListas->addTab(arrayMes, QStringLiteral("Expiran en 30 días (%1)").arg(f.expiringMonth.size()));
    tabListas->addTab(arrayInactivos, QStringLiteral("Sin entrar en %1 días (%2)")
                                          .arg(SecurityOverview::dormantDays)
                                          .arg(f.dormant.size()));
    tabListas->addTab(arrayPerfiles,
                      QStringLiteral("Perfiles sin usuarios (%1)").arg(f.unusedProfiles.size()));

    lblResumen->setText(QStringLiteral("Doble clic en un usuario lo selecciona en la ventana de usuarios."));
}

void TPanoramaSeguridad::userDoubleClicked(ArrayGrid* grid)
{
    const QString user = grid->GetValue(1).toString();
    if (user.isEmpty() || !onUserChosen)
        return;
    onUserChosen(user);
    accept();
}
