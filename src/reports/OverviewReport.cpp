/*
 * Builds the security overview report from two parts: a template laid out in code, and an
 * in-memory data set that the template's bands read by field number. make flattens the figures and
 * each list into rows of seven values, one section after another. Each section's title and its
 * three column captions are repeated on every row, so the group header can print them. layout puts
 * the two charts as pictures in the title band, or their figures as text when the chart module
 * cannot be loaded. It then adds one group per section.
 */
#include "OverviewReport.h"

#include "core/DisplayText.h"
#include "reports/SecurityCharts.h"

#include <memory>

namespace OverviewReport {

namespace {

using report::Band;
using report::BandKind;
using report::Object;
using report::ObjectKind;
using report::textObject;

const QColor kInk(0x1f, 0x3a, 0x5f);
const QColor kGrey(0x55, 0x55, 0x55);
// Height of each chart. It is passed to the module as millimetres and used as the picture's height
// in the title band.
constexpr double kChartHeight = 80;

// A horizontal rule drawn as a zero-height rectangle from (0, y) to (width, y).
Object line(double y, double width, const QColor& color, double thickness)
{
    Object o;
    o.kind = ObjectKind::Line;
    o.rect = QRectF(QPointF(0, y), QPointF(width, y));
    o.color = color;
    o.lineWidth = thickness;
    return o;
}

// A filled block with no outline (line width 0); it sits behind the section title.
Object fill(double y, double width, double h, const QColor& color)
{
    Object o;
    o.kind = ObjectKind::Rect;
    o.rect = QRectF(0, y, width, h);
    o.fill = color;
    o.lineWidth = 0;
    return o;
}

Object picture(double y, double width, const QImage& image)
{
    Object o;
    o.kind = ObjectKind::Picture;
    o.rect = QRectF(0, y, width, kChartHeight);
    o.image = image;
    return o;
}

// The template's reference to one data field, matching the data set's field list: field("clave",
// 2) gives [Datos."clave.002"].
QString field(const char* name, int number)
{
    return QStringLiteral("[Datos.\"%1.%2\"]").arg(QLatin1String(name)).arg(number, 3, 10, QLatin1Char('0'));
}

// Rows in memory behind the data set's callbacks; the callbacks share them, so any copy of the data set
// keeps them alive.
struct Rows
{
    QList<QVariantList> rows;
    // The current row. It is rows.size() once past the end and -1 before the first, because next
    // and previous clamp it there.
    int position = 0;
};

report::DataSet dataSet(std::shared_ptr<Rows> r)
{
    report::DataSet ds;
    ds.fieldList = QStringLiteral(
        "seccion.001;clave.002;nombre.003;detalle.004;encabezado1.005;encabezado2.006;encabezado3.007;");
    ds.first = [r] { r->position = 0; };
    // Clamped to the row count, so repeated calls at the end keep atEnd true instead of running
    // further.
    ds.next = [r] { r->position = qMin(r->position + 1, int(r->rows.size())); };
    ds.previous = [r] { r->position = qMax(-1, r->position - 1); };
    ds.atEnd = [r] { return r->position >= r->rows.size(); };
    ds.value = [r](const QString& name) -> QVariant {
        // Only the last three digits choose the column: "detalle.004" reads index 3 whatever the
        // name before it.
        const int column = name.right(3).toInt() - 1;
        // Before the first row or past the last, every field reads as an empty value.
        if (r->position < 0 || r->position >= r->rows.size())
            return {};
        return r->rows[r->position].value(column);
    };
    return ds;
}

class Sections
{
public:
    void add(const QString& title, const QStringList& captions, const QList<QVariantList>& entries,
             bool counted = true)
    {
        // A counted section carries its size in the title: three blocked users give "Bloqueados
        // (3)". The figures section passes counted false.
        const QString section = counted ? QStringLiteral("%1 (%2)").arg(title).arg(entries.size()) : title;
        // A list with nobody in it still says so.
        const QList<QVariantList> shown =
            entries.isEmpty() ? QList<QVariantList>{{QString(), QStringLiteral("Ninguno."), QString()}}
                              : entries;
        // Each row holds the section title, three values and three captions. The group breaks on
        // seccion.001 and prints encabezado.005 to .007. captions[0] must exist; the other two
        // fall back to empty.
        for (const QVariantList& e : shown)
            rows << QVariantList{section,     e.value(0),        e.value(1),       e.value(2),
                                 captions[0], captions.value(1), captions.value(2)};
    }
    void people(const QString& title, const QString& dateCaption, const QList<SecurityFigures::Person>& list,
                const QString& noDate = QString())
    {
        QList<QVariantList> entries;
        for (const auto& p : list)
            entries << QVariantList{p.usuario, p.descripcion,
                                    p.fecha.isValid() ? DisplayText::date(p.fecha) : noDate};
        add(title, {QStringLiteral("Usuario"), QStringLiteral("Nombre"), dateCaption}, entries);
    }
    QList<QVariantList> rows;
};

report::Template layout(const SecurityFigures& f, const QDate& today)
{
    report::Template t;
    // Every x and width below is derived from this content width.
    const double width = t.contentWidth();

    Band pageHeader{BandKind::PageHeader, 11, {}, {}, {}};
    pageHeader.objects << textObject(0, 0, width * 0.65, 5, QStringLiteral("[Empresa]"), 10, true);
    pageHeader.objects << textObject(width * 0.65, 0, width * 0.35, 5, QStringLiteral("[Date] [Time]"), 8,
                                     false, Qt::AlignRight);
    pageHeader.objects.last().color = kGrey;
    pageHeader.objects << textObject(0, 5, width, 4.5, QStringLiteral("Panorama de seguridad"), 8);
    pageHeader.objects.last().color = kGrey;
    pageHeader.objects << line(10, width, kInk, 0.5);
    t.bands << pageHeader;

    // The band holds 18 for the headings plus two charts, each followed by a gap of 3: 20 + 2 × 83
    // = 186.
    Band title{BandKind::Title, 20 + 2 * (kChartHeight + 3), {}, {}, {}};
    title.objects << textObject(0, 2, width, 9, QStringLiteral("Panorama de seguridad"), 15, true,
                                Qt::AlignHCenter);
    title.objects.last().color = kInk;
    title.objects << textObject(0, 11, width, 5,
                                QStringLiteral("Estado de las cuentas al %1").arg(DisplayText::date(today)),
                                9, false, Qt::AlignHCenter);
    const QSizeF chart(width, kChartHeight);
    QString problem;
    // The module is loaded on first use. When it cannot be loaded, its reason goes into the text
    // that takes each chart's place.
    if (SecurityChartsModule* charts = SecurityCharts::module(&problem)) {
        title.objects << picture(18, width, charts->statesImage(f, chart, kChartDpi));
        title.objects << picture(18 + kChartHeight + 3, width, charts->attemptsImage(f, chart, kChartDpi));
    } else {
        // The charts' figures in their place, and why there is no chart.
        const QString why =
            QStringLiteral("No se imprime la gráfica: no se pudo cargar el módulo de gráficas (%1).")
                .arg(problem);
        const QString texts[] = {SecurityCharts::statesText(f), SecurityCharts::attemptsText(f)};
        for (int i = 0; i < 2; ++i) {
            title.objects << textObject(0, 18 + i * (kChartHeight + 3), width, kChartHeight,
                                        texts[i] + QLatin1Char('\n') + why, 9);
            title.objects.last().wrap = true;
        }
    }
    t.bands << title;

    // The first two columns are 40 and 110 wide and the third takes the rest, so together they
    // fill the content width.
    const double columns[] = {40, 110, width - 150};
    // Breaks on seccion.001: a new header, with the section title and its captions, is printed
    // each time the section changes.
    Band header{BandKind::GroupHeader, 15, {}, QStringLiteral("seccion.001"), {}};
    header.objects << fill(1, width, 6.5, QColor(0xdc, 0xe4, 0xef));
    header.objects << textObject(1, 1, width - 2, 6.5, field("seccion", 1), 10, true);
    header.objects.last().color = kInk;
    double x = 0;
    for (int i = 0; i < 3; ++i) {
        header.objects << textObject(x, 8.5, columns[i], 6, field("encabezado", 5 + i), 8.5, true);
        x += columns[i];
    }
    header.objects << line(14.5, width, kInk, 0.4);
    t.bands << header;

    Band data{BandKind::MasterData, 5, {}, {}, QColor(0xf4, 0xf6, 0xf9)};
    x = 0;
    const char* names[] = {"clave", "nombre", "detalle"};
    for (int i = 0; i < 3; ++i) {
        // The three values sit at the same x and width as the captions in the group header, so
        // each value falls under its caption.
        data.objects << textObject(x, 0, columns[i], 5, field(names[i], 2 + i), 8.5);
        x += columns[i];
    }
    t.bands << data;

    Band footer{BandKind::GroupFooter, 5, {}, {}, {}};
    footer.objects << line(0.5, width, QColor(0xb0, 0xb8, 0xc4), 0.2);
    t.bands << footer;

    Band pageFooter{BandKind::PageFooter, 7, {}, {}, {}};
    pageFooter.objects << line(1, width, QColor(0x80, 0x80, 0x80), 0.2);
    pageFooter.objects << textObject(0, 2, width / 2, 5, QStringLiteral("ZEVIroveraze"), 7.5);
    pageFooter.objects.last().color = QColor(0x70, 0x70, 0x70);
    pageFooter.objects << textObject(width / 2, 2, width / 2, 5,
                                     QStringLiteral("Página [Page#] de [TotalPages#]"), 8, false,
                                     Qt::AlignRight);
    t.bands << pageFooter;
    return t;
}

} // namespace

Report make(const SecurityFigures& f, const QDate& today)
{
    Sections s;
    // A figure puts its number in the clave column and what it counts in nombre; detalle stays
    // empty.
    const auto figure = [](int n, const QString& what) {
        return QVariantList{qlonglong(n), what, QString()};
    };
    s.add(QStringLiteral("Cifras"), {QStringLiteral("Cantidad"), QStringLiteral("Concepto"), QString()},
          {figure(f.active, QStringLiteral("Usuarios activos")),
           figure(f.deactivated, QStringLiteral("Usuarios desactivados")),
           figure(f.expired, QStringLiteral("Usuarios con la contraseña expirada")),
           figure(f.locked, QStringLiteral("Usuarios bloqueados")),
           figure(f.total(), QStringLiteral("Total de usuarios")),
           figure(f.attemptTotal(), QStringLiteral("Intentos fallidos en los últimos %1 días")
                                        .arg(SecurityOverview::attemptWindow)),
           figure(f.expiringWeek.size(), QStringLiteral("Contraseñas que expiran en 7 días")),
           figure(f.expiringMonth.size(), QStringLiteral("Contraseñas que expiran en 30 días")),
           figure(f.dormant.size(),
                  QStringLiteral("Usuarios sin entrar en %1 días").arg(SecurityOverview::dormantDays)),
           figure(f.unusedProfiles.size(), QStringLiteral("Perfiles sin usuarios"))},
          false);
    s.people(QStringLiteral("Bloqueados"), QStringLiteral("Bloqueado"), f.lockedUsers);
    s.people(QStringLiteral("Expiran en 7 días"), QStringLiteral("Expira"), f.expiringWeek);
    s.people(QStringLiteral("Expiran en 30 días"), QStringLiteral("Expira"), f.expiringMonth);
    // Dormant users who never logged in have no valid date, so they show "Nunca" instead of a
    // blank.
    s.people(QStringLiteral("Sin entrar en %1 días").arg(SecurityOverview::dormantDays),
             QStringLiteral("Última entrada"), f.dormant, QStringLiteral("Nunca"));
    QList<QVariantList> profiles;
    for (const auto& p : f.unusedProfiles)
        profiles << QVariantList{p.idPerfil, p.descripcion, p.sistema};
    s.add(QStringLiteral("Perfiles sin usuarios"),
          {QStringLiteral("Perfil"), QStringLiteral("Descripción"), QStringLiteral("Sistema")}, profiles);

    // Shared, so that every copy of the returned data set's callbacks reads the same rows and
    // keeps them alive. The moved-from Sections is not used again.
    auto rows = std::make_shared<Rows>();
    rows->rows = std::move(s.rows);
    return Report{layout(f, today), dataSet(rows)};
}

} // namespace OverviewReport
