#pragma once

#include "domain/SecurityOverview.h"

#include <QImage>
#include <QSizeF>

class QChart;

// The overview's two charts, drawn the same on screen and on paper: users by state as bars, wrong
// log-in attempts per day as a line.
namespace SecurityCharts {
// Replaces the chart's series and axes with the figures'.
void fillStates(QChart* chart, const SecurityFigures& f);
void fillAttempts(QChart* chart, const SecurityFigures& f);
// The chart laid out for a sheet of `millimetres` and drawn at `dpi`: its fonts keep their point sizes
// on paper, so a printed chart reads like a printed text.
QImage render(QChart* chart, const QSizeF& millimetres, double dpi);
// Both charts of the figures as pictures for a report.
QImage statesImage(const SecurityFigures& f, const QSizeF& millimetres, double dpi);
QImage attemptsImage(const SecurityFigures& f, const QSizeF& millimetres, double dpi);
} // namespace SecurityCharts
