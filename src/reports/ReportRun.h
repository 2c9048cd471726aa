#pragma once

#include "reports/engine/ReportDataSet.h"
#include "reports/engine/ReportTemplate.h"

// What every report run shares, the window's and the command line's: where templates live, the
// variables each report gets, and the template a missing file starts from.
namespace ReportRun {
// "FReports/<name>" relative to the working folder.
QString templatePath(const QString& name);
// The caller's variables after the program's own: [Empresa] prints the company the session works for.
QList<report::Variable> variables(const QList<report::Variable>& caller);
// A tabular report of every field, titled after the template's name.
report::Template newTemplate(const QString& name, const report::DataSet& data);
} // namespace ReportRun
