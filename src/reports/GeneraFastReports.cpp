/*
 * Runs one report over the caller's query. The template is read from the report folder. When the
 * file is missing and the user agrees, a new tabular template is built from the query's fields and
 * opened in the designer. Rows come from a data set that moves the query itself, and the variables
 * are the program's own followed by the caller's. Before a preview, every field the template reads
 * must bind to a query column; otherwise a stop box names the missing fields and the run returns
 * false.
 */
#include "reports/GeneraFastReports.h"

#include "QueryDataSet.h"
#include "ReportRun.h"
#include "reports/engine/TemplateXml.h"
#include "reports/engine/frmReportDesigner.h"
#include "reports/engine/frmReportPreview.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include <QFileInfo>

namespace {

// Everything one run uses, made when it starts and gone when it returns: nothing of a run survives it.
struct ReportSession
{
    report::DataSet data;
    report::Template layout;
    QList<report::Variable> variables;
};

} // namespace

bool GeneraFastReports(const QString& cFileReport, const QVariant& aData, Query* oDataRecordset,
                       bool lActivaDesign, const QList<ReportVariable>& aVariables)
{
    Q_UNUSED(aData)
    const QString path = ReportRun::templatePath(cFileReport);
    // Checked once: the same answer decides whether to ask the user and whether to load or build
    // the layout.
    const bool exists = QFileInfo(path).isFile();
    bool design = lActivaDesign;
    if (!exists) {
        if (!MessageBox::yesNo(QStringLiteral("¿ No Existe el reporte, desea crear uno nuevo ?"),
                               QStringLiteral("Seleccione"))) {
            MessageBox::stop(QStringLiteral("Proceso Cancelado"), QStringLiteral("Atencion"));
            return false;
        }
        // A new template has nothing to preview yet, so the run opens the designer whatever the
        // caller asked.
        design = true;
    }

    ReportSession session;
    if (!oDataRecordset) {
        MessageBox::stop(QStringLiteral("No paso datos a imprimir"), QStringLiteral("Proceso cancelado"));
        return false;
    }
    session.data = QueryDataSet::make(oDataRecordset);
    if (exists) {
        QString error;
        if (!report::TemplateXml::load(path, &session.layout, &error)) {
            MessageBox::stop(error, QStringLiteral("Atencion"));
            return false;
        }
    } else {
        // Built from the query's own fields and titled after the file's base name; the designer is
        // given `path` along with it.
        session.layout = ReportRun::newTemplate(cFileReport, session.data);
    }
    QList<report::Variable> callerVariables;
    for (const ReportVariable& v : aVariables)
        callerVariables.append({v.category, v.name, v.value});
    session.variables = ReportRun::variables(callerVariables);

    if (design) {
        // No field check on this path: the designer opens even over a template whose fields the
        // data lack.
        TReportDesigner designer(path, session.layout, session.data, session.variables);
        WindowOpener::openModal(designer);
    } else {
        // A field that finds no column would print blank cells as if the rows were empty.
        const QString unbound = ReportRun::unboundMessage(cFileReport, session.layout, session.data);
        if (!unbound.isEmpty()) {
            MessageBox::stop(unbound, QStringLiteral("Atencion"));
            return false;
        }
        TReportPreview preview(session.layout, session.data, session.variables);
        preview.setTemplatePath(path);
        WindowOpener::openModal(preview);
    }
    return true;
}
