#include "frmFiltroUsuarioExpiracion.h"

#include "FiltroReporte.h"

#include "core/DisplayText.h"
#include "data/Query.h"
#include "domain/mdlOperacion.h"
#include "reports/engine/ReportFormat.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

TFiltroUsuarioExpiracion::TFiltroUsuarioExpiracion(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Usuario Expiración"));
    setClientSize(398, 110);
    setFormFont(8);
    centre();

    btnGenerar = new ImageButton(this, QStringLiteral("btnGenerar"), QStringLiteral("Generar"),
                                 QStringLiteral("angulo"), {192, 72, 90, 30});
    btnGenerar->setCursorName(QStringLiteral("larrow"));
    btnsalir = new ImageButton(this, QStringLiteral("btnsalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {300, 72, 90, 30});
    btnsalir->setCursorName(QStringLiteral("larrow"));
    oGroupBox2 = new GroupBox(this, QStringLiteral("oGroupBox2"), QStringLiteral("Fechas de Expiración"),
                              {8, 12, 382, 54});
    oLabel2 = new Label(oGroupBox2, QStringLiteral("oLabel2"), QStringLiteral("De"), {73, 23, 15, 14});
    dtpDe = new DatePicker(oGroupBox2, QStringLiteral("dtpDe"), {96, 20, 90, 20});
    oLabel1 = new Label(oGroupBox2, QStringLiteral("oLabel1"), QStringLiteral("A"), {200, 23, 8, 14});
    dtpA = new DatePicker(oGroupBox2, QStringLiteral("dtpA"), {216, 20, 90, 20});
    // Who expires within the next month is what is asked most; either end can be moved.
    dtpA->setDate(QDate::currentDate().addMonths(1));
    lblRango =
        new Label(this, QStringLiteral("lblRango"),
                  QStringLiteral("Usuarios que expiran entre ambas fechas, inclusive."), {8, 70, 178, 34});
    lblRango->setMultiLine(true);
    // The group box shows the same text as the label as its tooltip.
    oGroupBox2->setToolTip(lblRango->text());

    connect(btnGenerar, &QPushButton::clicked, this, &TFiltroUsuarioExpiracion::btnGenerarClick);
    connect(btnsalir, &QPushButton::clicked, this, &TFiltroUsuarioExpiracion::btnsalirClick);
}

TFiltroUsuarioExpiracion::~TFiltroUsuarioExpiracion() = default;

void TFiltroUsuarioExpiracion::FormInitialize()
{
    // The position is taken from FiltroReporte::aLaVista when the form initializes, overriding the
    // centring done in the constructor.
    const QPoint p = FiltroReporte::aLaVista(this, 300, 100);
    setPosition(p.x(), p.y());
}

bool TFiltroUsuarioExpiracion::restringe(Query& query, const QDate& de, const QDate& a)
{
    // Field names are numbered from 1 while row values are indexed from 0, hence i - 1:
    // "expiracion" as the third field gives i = 3 and columna 2.
    int columna = -1;
    for (int i = 1; i <= query.FieldCount(); ++i)
        if (query.FieldName(i).compare(QLatin1String("expiracion"), Qt::CaseInsensitive) == 0) {
            columna = i - 1;
            break;
        }
    // No expiry column: no row is removed, and the caller prints them all.
    if (columna < 0)
        return false;
    query.keepRows([&](const QVariantList& row) {
        // A server may return the date as text.
        const QDate expira = report::Format::dateTimeOf(row.value(columna)).date();
        // Rows whose value does not parse give an invalid date and are dropped. Both ends count:
        // with de 1 March and a 1 April, a user expiring 1 April stays. When de is after a, no row
        // passes.
        return expira.isValid() && expira >= de && expira <= a;
    });
    return true;
}

void TFiltroUsuarioExpiracion::btnGenerarClick()
{
    // With no mdlOperacion instance, q stays null and the no-information box is shown.
    mdlOperacion* op = mdlOperacion::instance();
    std::unique_ptr<Query> q = op ? op->reporteUsuarioExpiracion() : nullptr;
    // The narrowing runs before the count check, so a range that leaves no row shows the box
    // rather than printing an empty report.
    const bool restringido = q && restringe(*q, dtpDe->date(), dtpA->date());
    if (!q || q->RecCount() <= 0) {
        MessageBox::stop(FiltroReporte::sinInformacion(), QStringLiteral("Atención!!!"));
        return;
    }
    // A range leaves users out (the expired ones, by default): the page says which it printed.
    FiltroReporte::genera(
        QStringLiteral("usuarioExpiracion.fr3"), *q,
        restringido ? FiltroReporte::describe(
                          {QStringLiteral("Usuarios que expiran del %1 al %2, inclusive")
                               .arg(DisplayText::date(dtpDe->date()), DisplayText::date(dtpA->date())),
                           QStringLiteral("Sin fecha de expiración: no incluidos")})
                    : QStringLiteral("Todos los usuarios"));
}

void TFiltroUsuarioExpiracion::btnsalirClick()
{
    close();
}
