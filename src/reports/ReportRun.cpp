#include "ReportRun.h"

#include "app/AppData.h"

#include <QDir>
#include <QFileInfo>

namespace ReportRun {

QString templatePath(const QString& name)
{
    return QStringLiteral("FReports/") + name;
}

QList<report::Variable> variables(const QList<report::Variable>& caller)
{
    QString company;
    if (AppData::exists(QStringLiteral("cNombre.Empresa")))
        company = AppData::value(QStringLiteral("cNombre.Empresa")).toString().trimmed();
    QList<report::Variable> all{{QStringLiteral("Sistema"), QStringLiteral("Empresa"),
                                 company.isEmpty() ? QStringLiteral("ZEVIroveraze") : company}};
    all << caller;
    return all;
}

report::Template newTemplate(const QString& name, const report::DataSet& data)
{
    return report::tabular(report::designOfFields(data.fields(), QFileInfo(name).completeBaseName()), false);
}

} // namespace ReportRun
