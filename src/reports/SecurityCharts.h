#pragma once

#include "domain/SecurityOverview.h"

#include <QImage>
#include <QSizeF>
#include <QString>

class QFont;
class QWidget;

// The overview's two charts, drawn the same on screen and on paper: users by state as bars, wrong
// log-in attempts per day as a line. They are drawn by a module of their own (reports/charts), opened
// with Qt Charts the first time a chart is shown or printed, so that no start pays for them.
class SecurityChartsModule
{
public:
    virtual ~SecurityChartsModule() = default;
    // An empty chart view for a window.
    virtual QWidget* newView(QWidget* parent) = 0;
    // Replaces the view's chart with the figures', its texts in the window's `font`.
    virtual void showStates(QWidget* view, const SecurityFigures& f, const QFont& font) = 0;
    virtual void showAttempts(QWidget* view, const SecurityFigures& f, const QFont& font) = 0;
    // The chart laid out for a sheet of `millimetres` and drawn at `dpi`: its fonts keep their point
    // sizes on paper, so a printed chart reads like a printed text.
    virtual QImage statesImage(const SecurityFigures& f, const QSizeF& millimetres, double dpi) = 0;
    virtual QImage attemptsImage(const SecurityFigures& f, const QSizeF& millimetres, double dpi) = 0;
};

namespace SecurityCharts {
// The module's file, found beside the program or where it is installed (the program's RUNPATH).
inline constexpr const char* moduleFile = "libzeviroveraze-charts.so";
// The function the module hands itself out by.
inline constexpr const char* entryPoint = "zv_security_charts";
// Raised whenever SecurityChartsModule changes, so that a module of another version is refused.
inline constexpr int interfaceVersion = 1;

// The module, opened on the first call; nullptr when it cannot be, with `problem` saying why.
SecurityChartsModule* module(QString* problem = nullptr);
// Tests: the file to open instead, set before the first call to module().
void useModuleFile(const QString& fileName);

// The charts' titles with their figures, for where the charts cannot be drawn.
QString statesText(const SecurityFigures& f);
QString attemptsText(const SecurityFigures& f);
} // namespace SecurityCharts
