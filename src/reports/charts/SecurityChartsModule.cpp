/*
 * Builds the module the program loads by name. Charts fills a QChart with either the states bar
 * chart or the attempts line chart. It then either places the chart in a window's view, using the
 * window's font, or lays it out in points and renders it to a white image at the requested
 * resolution. The exported entry point hands out one static instance, and only to a caller asking
 * for this interface version.
 */
#include "reports/SecurityCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <cmath>
#include <memory>
#include <numeric>

// Qt Charts is used here alone: this file is the module the program opens when it first shows or prints
// a chart (see SecurityCharts.h).
namespace {

// Whole-number ticks (1, 2, 5, 10, 20, 50 ...) with room above the highest value for its label.
QValueAxis* countAxis(int highest)
{
    int step = 1;
    // The step goes through 1, 2, 5, 10, 20, 50 ... until the highest value spans at most five
    // steps. Highest 37: 37/5 = 7 is still more than 5, and 37/10 = 3, so the step is 10.
    for (int base = 1; highest / step > 5; base *= 10) {
        for (int m : {1, 2, 5}) {
            step = m * base;
            if (highest / step <= 5)
                break;
        }
    }
    // Room above the highest bar for its value.
    const int top = qMax(step, int(std::ceil(highest * 1.15 / step)) * step);
    auto* axis = new QValueAxis;
    axis->setRange(0, top == highest ? top + step : top);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setLabelFormat(QStringLiteral("%d"));
    return axis;
}

// Removed axes are deleted here and series by removeAllSeries, so a view's chart can be refilled
// without stacking old series and axes.
void clear(QChart* chart)
{
    chart->removeAllSeries();
    for (QAbstractAxis* a : chart->axes()) {
        chart->removeAxis(a);
        delete a;
    }
    chart->legend()->hide();
}

QImage render(QChart* chart, const QSizeF& mm, double dpi);

QImage draw(void (*fill)(QChart*, const SecurityFigures&), const SecurityFigures& f, const QSizeF& mm,
            double dpi)
{
    // The scene is created first so that render finds the chart in a scene. Scene and chart exist
    // only for this call, the scene owning the chart.
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    fill(chart, f);
    return render(chart, mm, dpi);
}

void fillStates(QChart* chart, const SecurityFigures& f)
{
    clear(chart);
    auto* set = new QBarSet(QStringLiteral("Usuarios"));
    *set << f.active << f.deactivated << f.expired << f.locked;
    set->setColor(QColor(0x3b, 0x6e, 0xa8));
    set->setLabelColor(Qt::black);
    auto* bars = new QBarSeries;
    bars->append(set);
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->setTitle(QStringLiteral("Usuarios por estado (%1)").arg(f.total()));
    chart->addSeries(bars);
    auto* categories = new QBarCategoryAxis;
    categories->append({QStringLiteral("Activos"), QStringLiteral("Desactivados"),
                        QStringLiteral("Expirados"), QStringLiteral("Bloqueados")});
    // The largest of the four counts sizes the axis.
    auto* counts = countAxis(qMax(qMax(f.active, f.deactivated), qMax(f.expired, f.locked)));
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(counts, Qt::AlignLeft);
    bars->attachAxis(categories);
    bars->attachAxis(counts);
}

void fillAttempts(QChart* chart, const SecurityFigures& f)
{
    clear(chart);
    auto* line = new QLineSeries;
    int most = 0;
    for (int i = 0; i < f.attempts.size(); ++i) {
        // Each day becomes a timestamp at midnight for the date-time axis. attemptDays is read at
        // the same index as attempts, so it must be at least as long.
        line->append(QDateTime(f.attemptDays[i], QTime(0, 0)).toMSecsSinceEpoch(), f.attempts[i]);
        most = qMax(most, f.attempts[i]);
    }
    line->setColor(QColor(0xb0, 0x30, 0x30));
    QPen pen = line->pen();
    pen.setWidthF(2);
    line->setPen(pen);
    chart->setTitle(QStringLiteral("Intentos fallidos por día, últimos %1 días (%2)")
                        .arg(SecurityOverview::attemptWindow)
                        .arg(std::accumulate(f.attempts.begin(), f.attempts.end(), 0)));
    chart->addSeries(line);
    auto* days = new QDateTimeAxis;
    days->setFormat(QStringLiteral("dd/MM"));
    days->setTickCount(7);
    auto* number = countAxis(most);
    chart->addAxis(days, Qt::AlignBottom);
    chart->addAxis(number, Qt::AlignLeft);
    line->attachAxis(days);
    line->attachAxis(number);
}

QImage render(QChart* chart, const QSizeF& mm, double dpi)
{
    // Laid out in points (72 to the inch) so its fonts measure what they will on paper, then drawn
    // scaled up to the sheet's dots.
    const QSizeF points(mm.width() * 72 / 25.4, mm.height() * 72 / 25.4);
    const double scale = dpi / 72;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // Fonts given in points would follow the screen's resolution: here a point is one unit.
    const auto sized = [](QFont font, double pointSize) {
        // Pixel size in a scene measured in points makes one unit one point, whatever the screen's
        // resolution.
        font.setPixelSize(qRound(pointSize));
        return font;
    };
    chart->setTitleFont(sized(chart->titleFont(), 10));
    // Bold is applied to the font that was already resized, since sized works on a copy.
    QFont bold = chart->titleFont();
    bold.setBold(true);
    chart->setTitleFont(bold);
    for (QAbstractAxis* a : chart->axes())
        a->setLabelsFont(sized(a->labelsFont(), 8));
    for (QAbstractSeries* s : chart->series())
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
            for (QBarSet* set : bars->barSets())
                set->setLabelFont(sized(set->labelFont(), 8));
    // Laid out now, with these fonts: the labels are measured (and cut when too long) at layout.
    chart->resize(points);
    chart->setPos(0, 0);
    if (QGraphicsLayout* layout = chart->layout()) {
        layout->invalidate();
        layout->activate();
    }
    QImage image(qRound(points.width() * scale), qRound(points.height() * scale), QImage::Format_RGB32);
    // The image records its resolution in dots per metre: 300 dpi / 0.0254 = 11811.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QGraphicsScene* scene = chart->scene();
    std::unique_ptr<QGraphicsScene> own;
    // A chart with no scene is lent to a temporary one and taken back out before that scene is
    // destroyed, so the chart survives this call.
    if (!scene) {
        own = std::make_unique<QGraphicsScene>();
        own->addItem(chart);
        scene = own.get();
    }
    scene->setSceneRect(QRectF(QPointF(0, 0), points));
    // Draws the whole scene rectangle, measured in points, into the whole image, which scales it
    // by dpi/72.
    scene->render(&painter, QRectF(0, 0, image.width(), image.height()), QRectF(QPointF(0, 0), points));
    painter.end();
    if (own)
        own->removeItem(chart);
    return image;
}

// The window's own small font on its charts: the chart's default is the desktop's, too wide for the
// category names under four bars.
void windowFonts(QChart* chart, const QFont& base)
{
    QFont title = base;
    // Titles are one point larger than the window's font, and bold.
    title.setPointSizeF(base.pointSizeF() + 1);
    title.setBold(true);
    chart->setTitleFont(title);
    for (QAbstractAxis* a : chart->axes())
        a->setLabelsFont(base);
    for (QAbstractSeries* s : chart->series())
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
            for (QBarSet* set : bars->barSets())
                set->setLabelFont(base);
}

class Charts final : public SecurityChartsModule
{
public:
    QWidget* newView(QWidget* parent) override
    {
        auto* view = new QChartView(new QChart, parent);
        view->setRenderHint(QPainter::Antialiasing);
        view->chart()->legend()->hide();
        return view;
    }
    void showStates(QWidget* view, const SecurityFigures& f, const QFont& font) override
    {
        show(view, &fillStates, f, font);
    }
    void showAttempts(QWidget* view, const SecurityFigures& f, const QFont& font) override
    {
        show(view, &fillAttempts, f, font);
    }
    QImage statesImage(const SecurityFigures& f, const QSizeF& mm, double dpi) override
    {
        return draw(&fillStates, f, mm, dpi);
    }
    QImage attemptsImage(const SecurityFigures& f, const QSizeF& mm, double dpi) override
    {
        return draw(&fillAttempts, f, mm, dpi);
    }

private:
    static void show(QWidget* view, void (*fill)(QChart*, const SecurityFigures&), const SecurityFigures& f,
                     const QFont& font)
    {
        // Any widget that is not a chart view is left unchanged.
        auto* chartView = qobject_cast<QChartView*>(view);
        if (!chartView)
            return;
        fill(chartView->chart(), f);
        // Fonts are set after filling, because fill replaces the axes and windowFonts only sets
        // fonts on the axes and bar sets already present.
        windowFonts(chartView->chart(), font);
    }
};

} // namespace

// The program asks with the interface it was built with; another one gets no module.
extern "C" Q_DECL_EXPORT SecurityChartsModule* zv_security_charts(int interfaceVersion)
{
    // One instance for the life of the program: every accepted call gets the same pointer.
    static Charts charts;
    return interfaceVersion == SecurityCharts::interfaceVersion ? &charts : nullptr;
}
