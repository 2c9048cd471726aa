/*
 * Decides what a run of the program does from its raw arguments. Help and version are answered
 * before anything else, then the work folder is entered. The first argument picks admin, --report,
 * --overview or --sql; --demo is found anywhere, and everything else goes to the window program.
 * Each mode first walks the arguments with firstMistake, so messages quote what was typed, then
 * reads them with a QCommandLineParser and calls its Modes callback. Usage mistakes print a
 * message and return 2; the admin and --report messages are in Spanish and the rest in English.
 */
#include "CommandLine.h"

#include "AdminCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// Printed as it stands by --help and returned by usage(). It describes the options the functions
// below accept, so it has to follow them when they change.
const char* const kUsage =
    "Usage: zeviroveraze [--workdir DIR | --workdir-default] [OPTION]\n"
    "       zeviroveraze [--workdir DIR] admin NOUN VERB [ARGUMENT...] --user NAME [OPTION...]\n"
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
    "  --version           show the version\n"
    "\n"
    "Administration for scripts, over ./config.ini's database, as the windows do it:\n"
    "  admin users list                      the users, their state and lock\n"
    "  admin users show USER                 one user and its profiles\n"
    "  admin users unlock USER...            end the lock after failed log-ins\n"
    "  admin users deactivate USER...        deactivate (not ADMINISTRADOR, not an expired user)\n"
    "  admin users activate USER...          reactivate a deactivated or expired user\n"
    "  admin users grant USER PROFILE        assign a profile (one per system); needs US B4\n"
    "  admin users revoke USER PROFILE       take a profile away; needs US B4\n"
    "  admin users mirror USER --like COLLEAGUE\n"
    "                                        give USER the colleague's profile in each of the\n"
    "                                        colleague's systems (others kept); needs US B4\n"
    "  admin users import FILE [--update-existing]\n"
    "                                        create the users of a CSV file (user, name, e-mail,\n"
    "                                        profiles); their passwords go to FILE-contraseñas.csv\n"
    "  admin profiles list                   the profiles\n"
    "  admin profiles show PROFILE           one profile: its users and its functions:options\n"
    "  admin profiles copy PROFILE \"DESC\"    a new profile with every right of PROFILE\n"
    "  admin audit --from YYYY-MM-DD --to YYYY-MM-DD [--by USER] [--system SYSTEM]\n"
    "                                        the audit log of those days (both included)\n"
    "  --user NAME           log in as NAME, as the log-in window does (failed attempts count toward\n"
    "                        the lock-out; deactivated, expired and locked users are refused)\n"
    "  --password-file FILE  read the password from the first line of FILE, which only its owner may\n"
    "                        read (mode 0600 or 0400); without it, it is asked on the terminal\n"
    "  --json                one JSON object per line instead of aligned columns\n"
    "  --csv                 CSV with a header line instead of aligned columns\n"
    "  --dry-run             with a verb that changes something: say what would be done, change nothing\n"
    "  --update-existing     with import: update the name and e-mail of users that exist (else skipped)\n"
    "  Exit status: 0 done, 1 refused or failed (for any user named), 2 a usage mistake.\n";

// Exact, case-sensitive comparison, so "--Help" is not help.
bool is(const QString& arg, const char* name)
{
    return arg == QLatin1String(name);
}

// The English usage message for modes other than admin and --report. The 2 matches the admin
// command's usage status.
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

// The first argument the parser would not take, as it was written: an option it does not know, a
// word where only options go, or a valued option with nothing after it. The parser's own text names
// the option without its dashes; the messages show what the user typed.
struct Mistake
{
    QString unknown;
    QString missing;
};

// Starts at 1 to skip the program name. A valued option may be written "--sql=x" or "--sql x"; the
// second form takes the next argument whatever it is, even one beginning with a dash. Any other
// argument that is not a listed flag, a bare word included, is the unknown one. With valued
// {--pdf}, "prog --overview --pdf" gives missing "--pdf".
Mistake firstMistake(const QStringList& args, const QStringList& valued, const QStringList& flags)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Cuts off "=value", so "--sql=select 1" is looked up as "--sql".
        const QString name = a.section(QLatin1Char('='), 0, 0);
        if (valued.contains(name)) {
            if (!a.contains(QLatin1Char('=')) && ++i >= args.size())
                return {QString(), a};
            continue;
        }
        if (!flags.contains(a))
            return {a, QString()};
    }
    return {};
}

// Turns {"pdf", "csv"} into {"--pdf", "--csv"} for comparison with the raw arguments.
QStringList dashed(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QStringLiteral("--") + QLatin1String(n);
    return out;
}

// Registers each valued option under the value name VALUE and each flag without a value, then
// returns the parser it was given.
QCommandLineParser* parserFor(QCommandLineParser& parser, std::initializer_list<const char*> valued,
                              std::initializer_list<const char*> flags)
{
    for (const char* n : valued)
        parser.addOption(QCommandLineOption(QString::fromLatin1(n), QString(), QStringLiteral("VALUE")));
    for (const char* n : flags)
        parser.addOption(QCommandLineOption(QString::fromLatin1(n)));
    return &parser;
}

int report(const QStringList& args, const CommandLine::Modes& modes)
{
    // The report mode takes only these five valued options, in any order, and no flags.
    const Mistake m = firstMistake(args, dashed({"report", "sql", "pdf", "csv", "xlsx"}), {});
    if (!m.missing.isEmpty())
        return reportUsageError(QStringLiteral("a %1 le falta su valor").arg(m.missing));
    if (!m.unknown.isEmpty())
        return reportUsageError(QStringLiteral("opción desconocida %1").arg(m.unknown));
    QCommandLineParser parser;
    parserFor(parser, {"report", "sql", "pdf", "csv", "xlsx"}, {});
    // firstMistake has already refused unknown options and missing values, so the result of parse
    // is not checked.
    parser.parse(args);
    CommandLine::Report r;
    r.templateName = parser.value(QStringLiteral("report"));
    r.statement = parser.value(QStringLiteral("sql"));
    int outputs = 0;
    const struct
    {
        const char* name;
        CommandLine::Report::Output output;
    } forms[] = {{"pdf", CommandLine::Report::Output::Pdf},
                 {"csv", CommandLine::Report::Output::Csv},
                 {"xlsx", CommandLine::Report::Output::Xlsx}};
    // Counts every value of every output option, so "--pdf a --pdf b", or --pdf with --csv, gives
    // 2 and is refused below; the last value of a form is the one recorded as the file.
    for (const auto& f : forms) {
        const QStringList values = parser.values(QString::fromLatin1(f.name));
        outputs += int(values.size());
        if (!values.isEmpty()) {
            r.output = f.output;
            r.file = values.last();
        }
    }
    // A statement made only of blanks counts as missing.
    if (r.templateName.isEmpty() || r.statement.trimmed().isEmpty() || outputs != 1 || r.file.isEmpty())
        return reportUsageError(
            QStringLiteral("--report necesita una plantilla, --sql y una de --pdf, --csv, --xlsx"));
    return modes.report(r);
}

int demo(const QStringList& args, const CommandLine::Modes& modes)
{
    // Unknown options are reported first; a missing --demo value has its own message, and a
    // missing size value is reported in the loop below.
    const Mistake m = firstMistake(args, dashed({"demo", "users", "employees", "audit"}), {});
    if (!m.unknown.isEmpty())
        return usageError(QStringLiteral("unknown option %1").arg(m.unknown));
    if (m.missing == QLatin1String("--demo"))
        return usageError(QStringLiteral("--demo needs a folder"));
    QCommandLineParser parser;
    parserFor(parser, {"demo", "users", "employees", "audit"}, {});
    parser.parse(args);
    CommandLine::Demo d;
    d.folder = parser.value(QStringLiteral("demo"));
    const struct
    {
        const char* name;
        int* target;
    } sizes[] = {{"users", &d.users}, {"employees", &d.employees}, {"audit", &d.audit}};
    // Each size that is given must be a whole number of 0 or more; sizes not given keep the Demo
    // defaults.
    for (const auto& s : sizes) {
        const QString name = QString::fromLatin1(s.name);
        if (m.missing == QStringLiteral("--") + name)
            return usageError(QStringLiteral("--%1 needs a whole number").arg(name));
        if (!parser.isSet(name))
            continue;
        bool ok = false;
        *s.target = parser.value(name).toInt(&ok);
        // "--users 50" sets 50, while "--users -1" or "--users ten" is a usage mistake.
        if (!ok || *s.target < 0)
            return usageError(QStringLiteral("--%1 needs a whole number").arg(name));
    }
    return modes.demo(d);
}

} // namespace

QString CommandLine::usage()
{
    return QString::fromUtf8(kUsage);
}

int CommandLine::run(int argc, char** argv, const Modes& modes)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Help and version are looked for among all the arguments, so "--sql x --help" still prints
    // the help and returns 0 without touching the work folder.
    for (const QString& a : args.mid(1)) {
        if (is(a, "--help") || is(a, "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (is(a, "--version")) {
            std::printf("zeviroveraze %s\n", ZV_VERSION);
            return 0;
        }
    }
    // The folder is entered before any mode, so each mode reads the config.ini of the folder
    // chosen.
    if (QString problem; !modes.enterFolder(&problem))
        return 1;
    const QString first = args.value(1);
    if (is(first, "admin")) {
        // The admin command needs only a core application and receives the arguments after
        // "admin".
        QCoreApplication app(argc, argv);
        modes.registerEngine();
        QTextStream out(stdout);
        QTextStream err(stderr);
        return AdminCommand::run(args.mid(2), out, err);
    }
    if (is(first, "--report"))
        return report(args, modes);
    if (is(first, "--overview")) {
        QCommandLineParser parser;
        parserFor(parser, {"pdf"}, {"overview"});
        const Mistake m = firstMistake(args, dashed({"pdf"}), dashed({"overview"}));
        // Only "--overview --pdf OUT" passes: exactly four arguments, no unknown word, no missing
        // value and a non-empty file.
        if (args.size() != 4 || !m.unknown.isEmpty() || !m.missing.isEmpty() || !parser.parse(args) ||
            parser.value(QStringLiteral("pdf")).isEmpty())
            return usageError(QStringLiteral("--overview needs --pdf OUT"));
        return modes.overview(parser.value(QStringLiteral("pdf")));
    }
    if (is(first, "--sql")) {
        QCommandLineParser parser;
        parserFor(parser, {"sql"}, {});
        // The statement is whatever follows, even when it begins with a dash (a comment).
        if (args.size() != 3 || !parser.parse(args))
            return usageError(QStringLiteral("--sql needs exactly one statement (quote it)"));
        return modes.sql(parser.value(QStringLiteral("sql")));
    }
    // --demo may follow its size options, as in "--users 5 --demo DIR", so every position is
    // searched, and "--demo=DIR" counts too.
    for (const QString& a : args.mid(1))
        if (is(a, "--demo") || a.startsWith(QLatin1String("--demo=")))
            return demo(args, modes);
    // Reached only when no earlier mode matched. An unknown first word with two dashes is refused
    // here, while single-dash words such as -platform go on to the window.
    if (first.startsWith(QLatin1String("--")))
        return usageError(QStringLiteral("unknown option %1").arg(first));
    // Anything else belongs to the window program (Qt's own options, such as -platform).
    return modes.window();
}
