/*
 * Keeps the pieces that windowed and command-line runs both use. Each function is stateless;
 * variables reads the application's data on every call, so a change of company shows in the next
 * report.
 */
#include "ReportRun.h"

#include "domain/AppData.h"
#include "reports/engine/ReportRenderer.h"

#include <QDir>
#include <QFileInfo>

namespace ReportRun {

QString templatePath(const QString& name)
{
    return QStringLiteral("FReports/") + name;
}

QList<report::Variable> variables(const QList<report::Variable>& caller)
{
    // A slot missing from the application's data reads the same as one that holds only blanks:
    // empty.
    const auto slot = [](const QString& name) {
        return AppData::exists(name) ? AppData::value(name).toString().trimmed() : QString();
    };
    // One database holds the suite's companies: without a company chosen, the database says which.
    QString company = slot(QStringLiteral("cNombre.Empresa"));
    if (company.isEmpty())
        company = slot(QStringLiteral("cDataBase"));
    // The program's name stands in when neither slot has a value. [Filtros] starts empty and is
    // followed by the caller's variables.
    QList<report::Variable> all{{QStringLiteral("Sistema"), QStringLiteral("Empresa"),
                                 company.isEmpty() ? QStringLiteral("ZEVIroveraze") : company},
                                {QStringLiteral("Sistema"), QStringLiteral("Filtros"), QString()}};
    all << caller;
    return all;
}

QString unboundMessage(const QString& name, const report::Template& layout, const report::DataSet& data)
{
    const QStringList missing = report::unboundFields(layout, data);
    if (missing.isEmpty())
        return {};
    QStringList quoted;
    for (const QString& f : missing)
        quoted << QLatin1Char('"') + f + QLatin1Char('"');
    // Only the file name is shown, not the folder: "ventas/mes.xml" is named "mes.xml". One
    // missing field takes the singular wording, several are joined with commas.
    return missing.size() == 1
               ? QStringLiteral("El reporte %1 no se puede imprimir: usa el campo %2, que los datos del "
                                "reporte no tienen.")
                     .arg(QFileInfo(name).fileName(), quoted.first())
               : QStringLiteral("El reporte %1 no se puede imprimir: usa los campos %2, que los datos del "
                                "reporte no tienen.")
                     .arg(QFileInfo(name).fileName(), quoted.join(QStringLiteral(", ")));
}

report::Template newTemplate(const QString& name, const report::DataSet& data)
{
    // completeBaseName drops only the last suffix: "ventas.mes.xml" gives the title "ventas.mes".
    return report::tabular(report::designOfFields(data.fields(), QFileInfo(name).completeBaseName()), false);
}

} // namespace ReportRun
