#pragma once

// Reading a report back as its reader would: the preview the program opened, exported to PDF, its text
// extracted.

#include "reports/ReportTestSupport.h"
#include "reports/engine/ReportTemplate.h"
#include "reports/engine/frmReportPreview.h"

#include <QDir>
#include <QTemporaryDir>

namespace ReportCheck {

// The shipped templates in the working folder, as an installation has them.
inline bool installTemplates()
{
    QString error;
    return report::installShippedTemplates(QDir::currentPath(), &error);
}

// The text of the previewed report; a note in its place when the window is no preview.
inline QString pdfText(Form& window)
{
    auto* preview = qobject_cast<TReportPreview*>(&window);
    if (!preview)
        return QStringLiteral("(no preview: %1)").arg(QLatin1String(window.metaObject()->className()));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    if (!preview->exportPdf(pdf, &error))
        return QStringLiteral("(no PDF: %1)").arg(error);
    return pdfPages(pdf).join(QLatin1Char('\n'));
}

} // namespace ReportCheck
