#pragma once

#include "domain/SecurityOverview.h"
#include "reports/engine/ReportDataSet.h"
#include "reports/engine/ReportTemplate.h"

// The security overview as a report: its two charts as pictures, then its figures and every list as
// tables, one section each. The same report is previewed from the window and written by --overview.
namespace OverviewReport {

struct Report
{
    report::Template layout;
    report::DataSet data; // owns its rows: "seccion", "clave", "nombre", "detalle" and the section's captions
};

// Resolution the charts are drawn at: a laser printer's.
constexpr double kChartDpi = 300;

Report make(const SecurityFigures& figures, const QDate& today);

} // namespace OverviewReport
