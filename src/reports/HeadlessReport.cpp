/*
 * Writes one report to a file with no window. It loads the named template, runs the statement over
 * the configured database, and exports the rows as PDF, CSV or XLSX. The template is checked
 * before connecting, and an empty result stops the run before any file is created. Each failure
 * prints one line on `err` and returns 1; success returns 0.
 */
#include "HeadlessReport.h"

#include "QueryDataSet.h"
#include "ReportRun.h"
#include "data/DataSource.h"
#include "data/ErrorDisplay.h"
#include "data/Query.h"
#include "domain/Conecta.h"
#include "reports/engine/ReportExport.h"
#include "reports/engine/ReportRenderer.h"
#include "reports/engine/TemplateXml.h"

#include <QTextStream>

namespace HeadlessReport {

int run(const QString& templateName, const QString& statement, Output output, const QString& path,
        QTextStream& err)
{
    const auto failed = [&err](const QString& message) {
        err << "zeviroveraze: " << message << "\n";
        err.flush();
        return 1;
    };
    report::Template layout;
    QString error;
    // The template first: a typing mistake in its name costs no query.
    if (!report::TemplateXml::load(ReportRun::templatePath(templateName), &layout, &error))
        return failed(error);

    const ErrorDisplay::FirstError failure;
    DataSource source;
    Conecta(&source);
    Query query;
    query.oDataSource = &source;
    query.cProcess = QStringLiteral(" REPORTE");
    query.cSelect = statement;
    query.lOpen = true;
    const bool ok = !failure.isSet() && query.Create();
    // Checked again after Create, because an error may have been captured even when Create
    // returned true. The captured message is preferred to the generic one.
    if (!ok || failure.isSet())
        return failed(failure.isSet() ? failure.error().message
                                      : QStringLiteral("la sentencia no se pudo ejecutar."));
    // Zero or fewer rows ends the run here, so no empty file is ever written.
    if (query.RecCount() <= 0)
        return failed(QStringLiteral("la sentencia no devolvió filas; no se escribió %1.").arg(path));

    const report::DataSet data = QueryDataSet::make(&query);
    bool written = false;
    switch (output) {
    case Output::Pdf: {
        // Only PDF checks the fields: CSV and XLSX write the data set's own columns and take just
        // the captions from the template.
        const QString unbound = ReportRun::unboundMessage(templateName, layout, data);
        if (!unbound.isEmpty())
            return failed(unbound);
        report::Renderer renderer(layout, data, ReportRun::variables({}));
        renderer.paginate();
        written = report::Export::pdf(renderer, path, &error);
        break;
    }
    case Output::Csv:
        written = report::Export::csv(data, path, &error, {}, report::Export::captionsOf(layout));
        break;
    case Output::Xlsx:
        written = report::Export::xlsx(data, path, &error, {}, report::Export::captionsOf(layout));
        break;
    }
    return written ? 0 : failed(error);
}

} // namespace HeadlessReport
