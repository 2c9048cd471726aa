#include "Startup.h"
#include "StatementRunner.h"
#include "WorkFolder.h"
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

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* const kUsage =
    "Usage: zeviroveraze [--workdir DIR | --workdir-default] [OPTION]\n"
    "Administration of the users of the suite. Without options, starts the program in the current\n"
    "folder, which holds its config.ini.\n"
    "\n"
    "  --workdir DIR       work in DIR instead of the current folder (created when missing)\n"
    "  --workdir-default   work in ~/.local/share/zeviroveraze, as the desktop entry does\n"
    "  --sql STATEMENT     run one statement over the database that ./config.ini names and print its\n"
    "                      rows, tab-separated, under a header line of column names\n"
    "  --report TEMPLATE --sql STATEMENT (--pdf|--csv|--xlsx) OUT\n"
    "                      run the report FReports/TEMPLATE over the rows of STATEMENT and write it\n"
    "                      to OUT as PDF, or its rows as CSV or Excel; no rows is an error\n"
    "  --overview --pdf OUT\n"
    "                      write the security overview of ./config.ini's database (charts, figures\n"
    "                      and lists) to OUT as PDF\n"
    "  --demo DIR          create DIR with a demo company database and a config.ini for it\n"
    "      --users N       with --demo: N users instead of the demo's dozen\n"
    "      --employees N   with --demo: N employees\n"
    "      --audit N       with --demo: N audit-log rows\n"
    "  --help              show this help\n"
    "  --version           show the version\n";

bool isOption(const char* arg, const char* name)
{
    return std::strcmp(arg, name) == 0;
}

int usageError(const QString& message)
{
    QTextStream err(stderr);
    err << "zeviroveraze: " << message << "\n"
        << "Try 'zeviroveraze --help'.\n";
    return 2;
}

// --report speaks the program's language: its messages are read by the administrators whose scripts
// print reports.
int reportUsageError(const QString& message)
{
    QTextStream err(stderr);
    err << "zeviroveraze: " << message << "\n"
        << "Consulte 'zeviroveraze --help'.\n";
    return 2;
}

int demo(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString dir;
    suitedb::DemoSizes sizes;
    for (int i = 1; i < argc; ++i) {
        const auto value = [&](int* target) {
            if (i + 1 >= argc)
                return false;
            bool ok = false;
            *target = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
            return ok && *target >= 0;
        };
        if (isOption(argv[i], "--demo")) {
            if (i + 1 >= argc)
                return usageError(QStringLiteral("--demo needs a folder"));
            dir = QString::fromLocal8Bit(argv[++i]);
        } else if (isOption(argv[i], "--users")) {
            if (!value(&sizes.users))
                return usageError(QStringLiteral("--users needs a whole number"));
        } else if (isOption(argv[i], "--employees")) {
            if (!value(&sizes.employees))
                return usageError(QStringLiteral("--employees needs a whole number"));
        } else if (isOption(argv[i], "--audit")) {
            if (!value(&sizes.audit))
                return usageError(QStringLiteral("--audit needs a whole number"));
        } else {
            return usageError(QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argv[i])));
        }
    }
    suitedb::registerProcedures();
    QString message;
    bool ok = suitedb::createDemo(dir, sizes, &message);
    if (ok && !report::installShippedTemplates(dir, &message))
        ok = false;
    QTextStream(ok ? stdout : stderr) << message << "\n";
    return ok ? 0 : 1;
}

int headlessReport(int argc, char** argv)
{
    QString name, statement, out;
    HeadlessReport::Output output = HeadlessReport::Output::Pdf;
    int outputs = 0;
    for (int i = 1; i < argc; ++i) {
        const auto value = [&](QString* target) {
            if (i + 1 >= argc)
                return false;
            *target = QString::fromLocal8Bit(argv[++i]);
            return true;
        };
        bool ok = true;
        if (isOption(argv[i], "--report"))
            ok = value(&name);
        else if (isOption(argv[i], "--sql"))
            ok = value(&statement);
        else if (isOption(argv[i], "--pdf") || isOption(argv[i], "--csv") || isOption(argv[i], "--xlsx")) {
            output = isOption(argv[i], "--pdf")   ? HeadlessReport::Output::Pdf
                     : isOption(argv[i], "--csv") ? HeadlessReport::Output::Csv
                                                  : HeadlessReport::Output::Xlsx;
            ++outputs;
            ok = value(&out);
        } else
            return reportUsageError(
                QStringLiteral("opción desconocida %1").arg(QString::fromLocal8Bit(argv[i])));
        if (!ok)
            return reportUsageError(
                QStringLiteral("a %1 le falta su valor").arg(QString::fromLocal8Bit(argv[i])));
    }
    if (name.isEmpty() || statement.trimmed().isEmpty() || outputs != 1 || out.isEmpty())
        return reportUsageError(
            QStringLiteral("--report necesita una plantilla, --sql y una de --pdf, --csv, --xlsx"));
    // Laying out text needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    suitedb::registerProcedures();
    QTextStream err(stderr);
    return HeadlessReport::run(name, statement, output, out, err);
}

int headlessOverview(int argc, char** argv)
{
    if (argc != 4 || !isOption(argv[2], "--pdf") || argv[3][0] == '\0')
        return usageError(QStringLiteral("--overview needs --pdf OUT"));
    // The charts are drawn by widgets of their own; they need fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    suitedb::registerProcedures();
    QTextStream err(stderr);
    return HeadlessOverview::run(QString::fromLocal8Bit(argv[3]), err);
}

} // namespace

int main(int argc, char** argv)
{
    // Without TZ, the C library looks at /etc/localtime again for every local date-time it converts;
    // a report of a million audit rows would spend seconds on it.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    const WorkFolder::Choice workdir = WorkFolder::takeOptions(&argc, argv);
    if (!workdir.error.isEmpty())
        return usageError(workdir.error);
    for (int i = 1; i < argc; ++i) {
        if (isOption(argv[i], "--help") || isOption(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (isOption(argv[i], "--version")) {
            std::printf("zeviroveraze %s\n", ZV_VERSION);
            return 0;
        }
    }
    if (QString problem; !WorkFolder::apply(workdir, &problem)) {
        QTextStream(stderr) << "zeviroveraze: " << problem << "\n";
        // Started from the menu nobody reads stderr: the window program says it in a box.
        if (argc == 1) {
            QApplication app(argc, argv);
            Startup::prepareApplication();
            MessageBox::stop(QStringLiteral("No se puede usar la carpeta de trabajo.\n") + problem);
        }
        return 1;
    }
    if (argc > 1 && isOption(argv[1], "--report"))
        return headlessReport(argc, argv);
    if (argc > 1 && isOption(argv[1], "--overview"))
        return headlessOverview(argc, argv);
    if (argc > 1 && isOption(argv[1], "--sql")) {
        if (argc != 3)
            return usageError(QStringLiteral("--sql needs exactly one statement (quote it)"));
        QCoreApplication app(argc, argv);
        suitedb::registerProcedures();
        QTextStream out(stdout);
        QTextStream err(stderr);
        return StatementRunner::run(QString::fromLocal8Bit(argv[2]), out, err);
    }
    for (int i = 1; i < argc; ++i)
        if (isOption(argv[i], "--demo"))
            return demo(argc, argv);
    if (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-')
        return usageError(QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argv[1])));

    QApplication app(argc, argv);
    suitedb::registerProcedures();
    Startup::prepareApplication();
    Startup::repairConfig();
    Startup::setMainWindow(&TUsuarios::afterLogin);
    Startup::showFirstWindow();
    return app.exec();
}
