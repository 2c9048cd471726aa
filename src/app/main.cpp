/*
 * Takes the work-folder options out of the arguments and hands CommandLine one callback per mode:
 * a single SQL statement, a headless report, a headless overview PDF, a demo database, or the
 * window program. Each callback builds the kind of Qt application its mode needs (core, GUI or
 * widgets) and registers the database procedures before running. A mistake in the work-folder
 * options ends the run with status 2 before any mode is chosen.
 */
#include "Startup.h"
#include "StatementRunner.h"
#include "WorkFolder.h"
#include "cli/CommandLine.h"
#include "reports/HeadlessOverview.h"
#include "reports/HeadlessReport.h"
#include "reports/engine/ReportTemplate.h"
#include "screens/users/frmUsuarios.h"
#include "suitedb/SuiteDb.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <utility>

namespace {

int demo(int argc, char** argv, const CommandLine::Demo& request)
{
    QCoreApplication app(argc, argv);
    suitedb::DemoSizes sizes;
    // A negative count in the request means the size was not given, so only sizes given on the
    // command line replace the DemoSizes defaults.
    for (auto [given, size] :
         {std::pair{request.users, &sizes.users}, std::pair{request.employees, &sizes.employees},
          std::pair{request.audit, &sizes.audit}})
        if (given >= 0)
            *size = given;
    suitedb::registerProcedures();
    QString message;
    bool ok = suitedb::createDemo(request.folder, sizes, &message);
    // Templates are installed only into a database that was created. Either failure makes the
    // status 1 and sends the message to stderr instead of stdout.
    if (ok && !report::installShippedTemplates(request.folder, &message))
        ok = false;
    QTextStream(ok ? stdout : stderr) << message << "\n";
    return ok ? 0 : 1;
}

int headlessReport(int argc, char** argv, const CommandLine::Report& request)
{
    using Output = CommandLine::Report::Output;
    // Maps the command line's output kind onto the report engine's; anything that is neither Pdf
    // nor Csv becomes Xlsx.
    const HeadlessReport::Output output = request.output == Output::Pdf   ? HeadlessReport::Output::Pdf
                                          : request.output == Output::Csv ? HeadlessReport::Output::Csv
                                                                          : HeadlessReport::Output::Xlsx;
    // Laying out text needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    suitedb::registerProcedures();
    QTextStream err(stderr);
    return HeadlessReport::run(request.templateName, request.statement, output, request.file, err);
}

int headlessOverview(int argc, char** argv, const QString& pdf)
{
    // The charts are drawn by widgets of their own; they need fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    suitedb::registerProcedures();
    QTextStream err(stderr);
    return HeadlessOverview::run(pdf, err);
}

} // namespace

int main(int argc, char** argv)
{
    // Without TZ, the C library looks at /etc/localtime again for every local date-time it converts;
    // a report of a million audit rows would spend seconds on it.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // argc is passed by address with argv, so the work-folder options can be taken out before
    // CommandLine sees the rest.
    const WorkFolder::Choice workdir = WorkFolder::takeOptions(&argc, argv);
    if (!workdir.error.isEmpty()) {
        QTextStream(stderr) << "zeviroveraze: " << workdir.error << "\n"
                            << "Try 'zeviroveraze --help'.\n";
        return 2;
    }

    CommandLine::Modes modes;
    // CommandLine calls this before every mode except help and version; false ends the run with
    // status 1.
    modes.enterFolder = [&](QString* problem) {
        if (WorkFolder::apply(workdir, problem))
            return true;
        QTextStream(stderr) << "zeviroveraze: " << *problem << "\n";
        // Started from the menu nobody reads stderr: the window program says it in a box.
        if (argc == 1) {
            QApplication app(argc, argv);
            Startup::prepareApplication();
            MessageBox::stop(QStringLiteral("No se puede usar la carpeta de trabajo.\n") + *problem);
        }
        return false;
    };
    modes.registerEngine = [] { suitedb::registerProcedures(); };
    modes.sql = [&](const QString& statement) {
        QCoreApplication app(argc, argv);
        suitedb::registerProcedures();
        QTextStream out(stdout);
        QTextStream err(stderr);
        return StatementRunner::run(statement, out, err);
    };
    modes.report = [&](const CommandLine::Report& request) { return headlessReport(argc, argv, request); };
    modes.overview = [&](const QString& pdf) { return headlessOverview(argc, argv, pdf); };
    modes.demo = [&](const CommandLine::Demo& request) { return demo(argc, argv, request); };
    // Only the window mode runs an event loop, and its exit code becomes the program's. The main
    // window is named before the first window is shown.
    modes.window = [&] {
        QApplication app(argc, argv);
        suitedb::registerProcedures();
        Startup::prepareApplication();
        Startup::repairConfig();
        Startup::setMainWindow(&TUsuarios::afterLogin);
        Startup::showFirstWindow();
        return app.exec();
    };
    return CommandLine::run(argc, argv, modes);
}
