#pragma once

// Reading a report back as its reader would: the preview the program opened, exported to PDF, its text
// extracted with pdftotext.

#include "reports/engine/frmReportPreview.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace ReportCheck {

// The shipped templates, in the working folder's FReports as an installation has them.
inline void installTemplates()
{
    const QDir from(QStringLiteral(ZV_SOURCE_DIR "/FReports"));
    QDir().mkpath(QStringLiteral("FReports"));
    for (const QString& name : from.entryList({QStringLiteral("*.fr3")}, QDir::Files)) {
        QFile::remove(QStringLiteral("FReports/") + name);
        QFile::copy(from.filePath(name), QStringLiteral("FReports/") + name);
    }
}

// The text of the previewed report; a note in its place when the window is no preview.
inline QString pdfText(Form& window)
{
    auto* preview = qobject_cast<TReportPreview*>(&window);
    if (!preview)
        return QStringLiteral("(no preview: %1)").arg(window.metaObject()->className());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    if (!preview->exportPdf(pdf, &error))
        return QStringLiteral("(no PDF: %1)").arg(error);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace ReportCheck
