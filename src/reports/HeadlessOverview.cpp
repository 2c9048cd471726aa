/*
 * Writes the security overview as a PDF with no window. It connects as configured and reads the
 * figures as of `today`. It then builds the same report the window previews, paginates it and
 * exports it to `path`. Any failure prints one line on `err` and returns 1.
 */
#include "HeadlessOverview.h"

#include "OverviewReport.h"
#include "ReportRun.h"
#include "data/DataSource.h"
#include "data/ErrorDisplay.h"
#include "domain/Conecta.h"
#include "reports/engine/ReportExport.h"
#include "reports/engine/ReportRenderer.h"

#include <QTextStream>

namespace HeadlessOverview {

int run(const QString& path, QTextStream& err, const QDate& today)
{
    const auto failed = [&err](const QString& message) {
        err << "zeviroveraze: " << message << "\n";
        err.flush();
        return 1;
    };
    const ErrorDisplay::FirstError capture;
    DbError failure;
    DataSource source;
    Conecta(&source);
    SecurityFigures figures;
    const bool read =
        !capture.isSet() && source.isConnected() && SecurityOverview(&source, today).read(&figures, &failure);
    // An error returned by the reading itself is kept over one captured meanwhile; when there is
    // neither, the message says there was no connection.
    if (!failure.isSet() && capture.isSet())
        failure = capture.error();
    if (!read)
        return failed(
            QStringLiteral("no se pudo leer el panorama de seguridad: %1")
                .arg(failure.isSet() ? failure.message : QStringLiteral("sin conexión a la base de datos")));

    const OverviewReport::Report overview = OverviewReport::make(figures, today);
    report::Renderer renderer(overview.layout, overview.data, ReportRun::variables({}));
    renderer.paginate();
    QString error;
    if (!report::Export::pdf(renderer, path, &error))
        return failed(error);
    return 0;
}

} // namespace HeadlessOverview
