/*
 * Parses the arguments after "admin", matches their first words against a table of verb shapes,
 * and checks operand counts, numeric profiles and which options belong to which verb before any
 * password is asked for or the database is touched. It then reads the password, opens an
 * AdminSession, and fills a Verb with the session's source and actor, the operands and the output
 * form. Finally it dispatches to AuditVerb, ProfileVerbs, BulkVerbs or UserVerbs. Every usage
 * mistake returns 2 through usage().
 */
#include "AdminCommand.h"

#include "AdminSession.h"
#include "AuditVerb.h"
#include "BulkVerbs.h"
#include "Password.h"
#include "ProfileVerbs.h"
#include "UserVerbs.h"
#include "data/ErrorDisplay.h"

#include <QCommandLineParser>
#include <QDate>
#include <QTextStream>

#include <optional>

namespace {

// A verb: its noun and name, how many operands it takes (max -1: any number from min on), whether it
// changes something (and so takes --dry-run), and its operands as the help names them.
struct VerbShape
{
    const char* noun;
    const char* name;
    int min;
    int max;
    bool changes;
    const char* operands;
};

// Looked up by exact noun and name. audit is the only entry with an empty name because it takes no
// verb word, and its 0,0 range means nothing may follow the noun.
const VerbShape kVerbs[] = {
    {"users", "list", 0, 0, false, ""},
    {"users", "show", 1, 1, false, "USER"},
    {"users", "unlock", 1, -1, true, "USER..."},
    {"users", "deactivate", 1, -1, true, "USER..."},
    {"users", "activate", 1, -1, true, "USER..."},
    {"users", "grant", 2, 2, true, "USER PROFILE"},
    {"users", "revoke", 2, 2, true, "USER PROFILE"},
    {"users", "mirror", 1, 1, true, "USER --like COLLEAGUE"},
    {"users", "import", 1, 1, true, "FILE"},
    {"profiles", "list", 0, 0, false, ""},
    {"profiles", "show", 1, 1, false, "PROFILE"},
    {"profiles", "copy", 2, 2, true, "PROFILE \"DESCRIPTION\""},
    {"audit", "", 0, 0, false, ""},
};

// Flushes so the message is out before the caller returns. The 2 is the usage-mistake status.
int usage(QTextStream& err, const QString& message)
{
    err << "zeviroveraze: " << message << "\n"
        << "Consulte 'zeviroveraze --help'.\n";
    err.flush();
    return 2;
}

// Only an existing day written exactly as yyyy-MM-dd is accepted; a thirtieth of February gives an
// invalid QDate and so nullopt.
std::optional<QDate> day(const QString& text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// True only for a whole number above zero: "0" and "-3" fail the comparison, and "12a" fails
// because toLongLong sets ok to false and returns 0.
bool isNumber(const QString& text)
{
    bool ok = false;
    return text.toLongLong(&ok) > 0 && ok;
}

} // namespace

int AdminCommand::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    // In this mode a single-dash word such as -user is read as the long option --user, not as the
    // letters u, s, e, r.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption csv(QStringLiteral("csv"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption by(QStringLiteral("by"), QString(), QStringLiteral("USER"));
    const QCommandLineOption system(QStringLiteral("system"), QString(), QStringLiteral("SYSTEM"));
    const QCommandLineOption like(QStringLiteral("like"), QString(), QStringLiteral("USER"));
    const QCommandLineOption updateExisting(QStringLiteral("update-existing"));
    parser.addOptions({user, passwordFile, json, csv, dryRun, from, to, by, system, like, updateExisting});
    // The parser treats the first entry as the program name, so one is put in front of the
    // arguments.
    if (!parser.parse(QStringList{QStringLiteral("zeviroveraze")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // An unknown name longer than one character is shown with two dashes and a single letter
        // with one, so "-x" and "--xyz" come back as the user typed them.
        return usage(err, unknown.isEmpty() ? parser.errorText()
                                            : QStringLiteral("opción desconocida %1%2")
                                                  .arg(unknown.first().size() > 1 ? QStringLiteral("--")
                                                                                  : QStringLiteral("-"),
                                                       unknown.first()));
    }

    const QStringList words = parser.positionalArguments();
    const QString noun = words.value(0);
    const bool audit = noun == QLatin1String("audit");
    // For audit the verb name stays empty to match the table's audit entry, and the operands start
    // right after the noun.
    const QString name = audit ? QString() : words.value(1);
    const VerbShape* shape = nullptr;
    for (const VerbShape& v : kVerbs)
        if (noun == QLatin1String(v.noun) && name == QLatin1String(v.name))
            shape = &v;
    if (!shape)
        return usage(err, words.isEmpty()
                              ? QStringLiteral("falta qué hacer: users, profiles o audit")
                              : QStringLiteral("orden desconocida: admin %1").arg(words.mid(0, 2).join(' ')));
    const QStringList operands = words.mid(audit ? 1 : 2);
    const QString verbName = QStringLiteral("admin %1 %2").arg(noun, name).trimmed();
    // With max -1 only the minimum applies: "unlock" with three users passes and with none fails.
    if (operands.size() < shape->min || (shape->max >= 0 && operands.size() > shape->max))
        return usage(err, QStringLiteral("%1 espera %2")
                              .arg(verbName, shape->operands[0] ? QString::fromLatin1(shape->operands)
                                                                : QStringLiteral("ningún argumento")));
    // grant and revoke take the profile as their second operand; profiles show and copy take it as
    // their first. Both go through isNumber.
    if ((name == QLatin1String("grant") || name == QLatin1String("revoke")) && !isNumber(operands.value(1)))
        return usage(err, QStringLiteral("%1: el perfil es un número").arg(verbName));
    if (noun == QLatin1String("profiles") &&
        (name == QLatin1String("show") || name == QLatin1String("copy")) && !isNumber(operands.value(0)))
        return usage(err, QStringLiteral("%1: el perfil es un número").arg(verbName));
    // --dry-run is accepted only by shapes marked as changing something.
    if (parser.isSet(dryRun) && !shape->changes)
        return usage(err, QStringLiteral("%1 no cambia nada: --dry-run no aplica").arg(verbName));
    if (parser.isSet(json) && parser.isSet(csv))
        return usage(err, QStringLiteral("elija una salida: --json o --csv"));
    std::optional<QDate> fromDay, toDay;
    if (audit) {
        if (!parser.isSet(from) || !parser.isSet(to))
            return usage(err, QStringLiteral("admin audit necesita --from AAAA-MM-DD y --to AAAA-MM-DD"));
        fromDay = day(parser.value(from));
        toDay = day(parser.value(to));
        if (!fromDay || !toDay)
            return usage(err, QStringLiteral("una fecha se escribe AAAA-MM-DD"));
        if (*fromDay > *toDay)
            return usage(err, QStringLiteral("--from es posterior a --to"));
    } else {
        // Outside audit, each of the four audit filters is refused. The message builds the option
        // from its first name.
        for (const QCommandLineOption* o : {&from, &to, &by, &system})
            if (parser.isSet(*o))
                return usage(err, QStringLiteral("--%1 es de admin audit").arg(o->names().first()));
    }
    const bool mirror = name == QLatin1String("mirror");
    // An empty --like value is refused just like a missing one.
    if (mirror && parser.value(like).isEmpty())
        return usage(err, QStringLiteral("admin users mirror necesita --like COMPAÑERO"));
    if (!mirror && parser.isSet(like))
        return usage(err, QStringLiteral("--like es de admin users mirror"));
    if (name != QLatin1String("import") && parser.isSet(updateExisting))
        return usage(err, QStringLiteral("--update-existing es de admin users import"));
    // --user is checked last among the usage rules but still before the password, so a missing
    // user costs no prompt.
    if (!parser.isSet(user) || parser.value(user).isEmpty())
        return usage(err, QStringLiteral("falta --user NOMBRE: quién entra"));

    // The password last: a usage mistake is told before anybody is asked for it.
    QString why;
    const std::optional<QString> password =
        parser.isSet(passwordFile)
            ? Password::fromFile(parser.value(passwordFile), &why)
            : Password::fromTerminal(QStringLiteral("Contraseña de %1: ").arg(parser.value(user)), &why);
    if (!password) {
        err << "zeviroveraze: " << why << "\n";
        err.flush();
        // An unreadable password file counts as a failure (1); a failed terminal prompt counts as
        // a usage mistake (2).
        return parser.isSet(passwordFile) ? 1 : 2;
    }

    // Provider errors are written as they happen; the verb's status says the rest.
    ErrorDisplay::setHandler([](const DbError& e) {
        QTextStream(stderr) << "zeviroveraze: " << ErrorDisplay::describe(e) << "\n";
    });
    AdminSession session;
    // open has already written its reason to err; the arguments were valid, so the status is 1.
    if (!session.open(parser.value(user), *password, err))
        return 1;

    Verb verb;
    verb.source = session.source();
    verb.actor = &session.actor();
    verb.operands = operands;
    verb.dryRun = parser.isSet(dryRun);
    // --json and --csv were made exclusive above; with neither, the output is aligned columns.
    verb.form = parser.isSet(json)  ? OutputTable::Form::Json
                : parser.isSet(csv) ? OutputTable::Form::Csv
                                    : OutputTable::Form::Aligned;
    verb.out = &out;
    verb.err = &err;
    if (audit)
        return AuditVerb(verb, *fromDay, *toDay, parser.value(by), parser.value(system)).run();
    if (noun == QLatin1String("profiles")) {
        ProfileVerbs profiles(verb);
        if (name == QLatin1String("list"))
            return profiles.list();
        if (name == QLatin1String("show"))
            return profiles.show();
        // After list and show, the only profiles verb left in the table is copy.
        return profiles.copy();
    }
    if (mirror)
        return BulkVerbs(verb).mirror(parser.value(like));
    if (name == QLatin1String("import"))
        return BulkVerbs(verb).import(parser.isSet(updateExisting));
    UserVerbs users(verb);
    if (name == QLatin1String("list"))
        return users.list();
    if (name == QLatin1String("show"))
        return users.show();
    if (name == QLatin1String("grant"))
        return users.grant();
    if (name == QLatin1String("revoke"))
        return users.revoke();
    // Only unlock, deactivate and activate are left of the users verbs in the table, and the verb
    // name tells changeState which one.
    return users.changeState(name);
}
