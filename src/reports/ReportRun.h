#pragma once

#include "reports/engine/ReportDataSet.h"
#include "reports/engine/ReportTemplate.h"

// What every report run shares, the window's and the command line's: where templates live, the
// variables each report gets, and the template a missing file starts from.
namespace ReportRun {
// "FReports/<name>" relative to the working folder.
QString templatePath(const QString& name);
// The caller's variables after the program's own: [Empresa] prints the company the session works for
// (the company's name when one is set, else the session's database) and [Filtros] nothing unless the
// caller describes its filters.
QList<report::Variable> variables(const QList<report::Variable>& caller);
// Why a template is not printed over rows that lack fields it reads; empty when it lacks none.
QString unboundMessage(const QString& name, const report::Template& layout, const report::DataSet& data);
// A tabular report of every field, titled after the template's name.
report::Template newTemplate(const QString& name, const report::DataSet& data);
} // namespace ReportRun
