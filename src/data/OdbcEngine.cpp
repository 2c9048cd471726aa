/*
 * Implements the Engine interface over unixODBC, whose functions are loaded on first use into a
 * table that every call reaches through odbc(). open() takes a given connection string or builds
 * one from the target, connects, and records whether the server is SQL Server and whether the
 * driver is FreeTDS. run() reconnects when needed, rewrites U+0000 literals for FreeTDS, executes
 * the batch, reads every result while keeping the rows of the first one with columns, and sorts
 * the diagnostics into a timeout, a lost connection or a plain error. cancel() may come from
 * another thread and reaches the running statement only through m_runningMutex.
 */
#include "OdbcEngine.h"

#include "NulLiterals.h"
#include "core/Cp1252.h"
#include "core/LateLibrary.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <mutex>
#include <optional>

namespace {

// Text is handed over by reading QString's UTF-16 storage as SQLWCHAR, which holds only when both
// units are two bytes.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use 2-byte SQLWCHAR");

// unixODBC is opened when the first ODBC connection is made or its drivers are listed, not at start:
// most sessions work on the embedded engine. Its types and constants come from its headers as before.
#define ZV_ODBC_FUNCTIONS(F)                                                                                 \
    F(SQLAllocHandle)                                                                                        \
    F(SQLCancel)                                                                                             \
    F(SQLDescribeColW)                                                                                       \
    F(SQLDisconnect)                                                                                         \
    F(SQLDriverConnectW)                                                                                     \
    F(SQLDrivers)                                                                                            \
    F(SQLExecDirectW)                                                                                        \
    F(SQLFetch)                                                                                              \
    F(SQLFreeHandle)                                                                                         \
    F(SQLGetConnectAttr)                                                                                     \
    F(SQLGetData)                                                                                            \
    F(SQLGetDiagRecW)                                                                                        \
    F(SQLGetInfoW)                                                                                           \
    F(SQLMoreResults)                                                                                        \
    F(SQLNumResultCols)                                                                                      \
    F(SQLRowCount)                                                                                           \
    F(SQLSetConnectAttr)                                                                                     \
    F(SQLSetEnvAttr)                                                                                         \
    F(SQLSetStmtAttr)

// One pointer per listed call, typed as the header declares that function; open() and
// installedDrivers() look at problem before using any of them.
struct OdbcApi
{
#define ZV_MEMBER(name) decltype(&::name) name = nullptr;
    ZV_ODBC_FUNCTIONS(ZV_MEMBER)
#undef ZV_MEMBER
    QString problem; // why unixODBC cannot be used; empty when it can
};

// The file loadOdbc opens; a change through useDriverManager counts only before the first odbc()
// call, since the table is loaded once.
QString g_driverManager = QString::fromLatin1(OdbcEngine::driverManagerFile);

OdbcApi loadOdbc(const QString& fileName)
{
    OdbcApi api;
    LateLibrary library(fileName);
    bool all = true;
// `all` stands last in the &&, so take runs for every symbol even after one has failed.
#define ZV_TAKE(name) all = library.take(api.name, #name) && all;
    ZV_ODBC_FUNCTIONS(ZV_TAKE)
#undef ZV_TAKE
    if (!all)
        api.problem =
            QStringLiteral(
                "Connecting to SQL Server needs the ODBC driver manager unixODBC (%1), which cannot "
                "be loaded: %2. Install unixODBC (the package libodbc2); the embedded engine works "
                "without it.")
                .arg(fileName, library.problem());
    return api;
}
#undef ZV_ODBC_FUNCTIONS

// Every call goes through here, so once loaded it is one initialised static.
const OdbcApi& odbc()
{
    // Loaded on the first call and kept for the process, a failed load included, so nothing is
    // retried.
    static const OdbcApi loaded = loadOdbc(g_driverManager);
    return loaded;
}

// SQL Server's "The statement has been terminated.", which follows the error that explains it.
constexpr int kStatementTerminated = 3621;
constexpr int kCannotOpenDatabase = 4060;
constexpr int kDatabaseDoesNotExist = 911;

// The pointer is into text's own buffer and stays valid only while text lives unchanged.
SQLWCHAR* wide(const QString& text)
{
    return reinterpret_cast<SQLWCHAR*>(
        const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16())));
}

QString fromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

struct Diagnostic
{
    QString state;
    int native = 0;
    QString text;
};

QList<Diagnostic> diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QList<Diagnostic> out;
    // Records are numbered from 1; the loop stops at the first index SQLGetDiagRecW does not
    // answer with success, so an empty list means the driver gave no record.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[2048];
        SQLSMALLINT length = 0;
        const SQLRETURN r = odbc().SQLGetDiagRecW(type, handle, i, state, &native, text,
                                                  SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(r))
            break;
        // length is the whole message length, which can exceed the buffer; the clamp keeps the
        // read within the 2047 characters before the terminator.
        QString message = fromWide(text, std::min<qsizetype>(length, std::size(text) - 1)).trimmed();
        // "[vendor][driver][SQL Server]text": the user reads the text, as the suite's other modules show it.
        static const QRegularExpression prefixes(QStringLiteral("^(\\[[^\\]]*\\])+\\s*"));
        // "[unixODBC][FreeTDS][SQL Server]Invalid object name" becomes "Invalid object name".
        message.remove(prefixes);
        out.append({fromWide(state, 5), int(native), message});
    }
    return out;
}

// The installed drivers with their odbcinst.ini attributes.
QList<std::pair<QString, QHash<QString, QString>>> installedDrivers()
{
    QList<std::pair<QString, QHash<QString, QString>>> out;
    if (!odbc().problem.isEmpty())
        return out;
    SQLHENV env = SQL_NULL_HENV;
    if (odbc().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS)
        return out;
    // ODBC 3 behaviour is declared on the environment before anything else uses it.
    odbc().SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[512];
    SQLCHAR attributes[4096];
    SQLSMALLINT nameLength = 0, attributesLength = 0;
    // The first call starts the list from the top and later ones continue it, until SQLDrivers
    // stops succeeding.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(odbc().SQLDrivers(env, direction, name, sizeof name, &nameLength, attributes,
                                           sizeof attributes, &attributesLength))) {
        QHash<QString, QString> values;
        // "key=value\0key=value\0\0"
        for (const char* p = reinterpret_cast<const char*>(attributes); *p; p += qstrlen(p) + 1) {
            const QString pair = QString::fromUtf8(p);
            // Keys are lowercased, so lookups use "driver"; a pair with several '=' keeps
            // everything after the first in its value.
            values.insert(pair.section(QLatin1Char('='), 0, 0).trimmed().toLower(),
                          pair.section(QLatin1Char('='), 1).trimmed());
        }
        out.append({QString::fromUtf8(reinterpret_cast<const char*>(name)), values});
        direction = SQL_FETCH_NEXT;
    }
    odbc().SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}

bool isFreeTds(const QString& driver)
{
    // Only a driver registered under the name FreeTDS, in any case, counts here.
    return driver.compare(QLatin1String("FreeTDS"), Qt::CaseInsensitive) == 0;
}

// The file of a driver whose odbcinst.ini entry names it without a folder: unixODBC looks beside itself.
QString driverFile(const QString& library)
{
    // An empty or absolute path is returned as it is.
    if (library.isEmpty() || QFileInfo(library).isAbsolute())
        return library;
    Dl_info info{};
    // dladdr on one of the loaded functions gives the driver manager's own file; dir/odbc/library
    // is tried before dir/library.
    if (dladdr(reinterpret_cast<void*>(odbc().SQLAllocHandle), &info) && info.dli_fname) {
        const QString dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        for (const QString& candidate :
             {dir + QStringLiteral("/odbc/") + library, dir + QLatin1Char('/') + library})
            if (QFileInfo::exists(candidate))
                return candidate;
    }
    // Neither exists: the bare name goes back, and QFile then resolves it against the working
    // directory.
    return library;
}

// Reads a cell of the current row; nullopt when the driver fails (its diagnostics are on the statement).
std::optional<QByteArray> cellBytes(SQLHSTMT st, SQLUSMALLINT column, SQLSMALLINT cType, bool* isNull)
{
    // Character types end each chunk with a terminator, so the usable room is the buffer less 2
    // bytes for SQL_C_WCHAR, 1 for SQL_C_CHAR, 0 for binary.
    const qsizetype terminator = cType == SQL_C_WCHAR ? 2 : cType == SQL_C_CHAR ? 1 : 0;
    char buffer[8192];
    const qsizetype room = qsizetype(sizeof buffer) - terminator;
    QByteArray out;
    *isNull = false;
    for (;;) {
        SQLLEN indicator = 0;
        // Each call on the same column continues where the last stopped; SQL_NO_DATA means
        // everything has already been read.
        const SQLRETURN r = odbc().SQLGetData(st, column, cType, buffer, sizeof buffer, &indicator);
        if (r == SQL_NO_DATA)
            return out;
        if (!SQL_SUCCEEDED(r))
            return std::nullopt;
        if (indicator == SQL_NULL_DATA) {
            *isNull = true;
            return out;
        }
        // indicator is what remained before this call, or unknown; above room the buffer is full,
        // so a 20000-byte binary value comes as 8192, 8192, then 3616 bytes.
        if (indicator == SQL_NO_TOTAL || indicator > room) {
            out.append(buffer, room); // more follows
            continue;
        }
        out.append(buffer, indicator);
        return out;
    }
}

enum class Kind { Whole, Decimal, Real, CodePageText, WideText, Date, Time, DateTime, Binary, Other };

// Chooses how cell() reads a column from its described type; `sqlServer` decides whether narrow
// character columns are taken as raw bytes and decoded here or fetched as UTF-16.
Kind kindOf(SQLSMALLINT sqlType, SQLSMALLINT scale, bool sqlServer)
{
    switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_BIT:
        return Kind::Whole;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        // DECIMAL(10,0) reads as a whole number, DECIMAL(10,2) as a double.
        return scale == 0 ? Kind::Whole : Kind::Decimal;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return Kind::Real;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
        return sqlServer ? Kind::CodePageText : Kind::WideText;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return Kind::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return Kind::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return Kind::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return Kind::Binary;
    default:
        return Kind::Other; // nvarchar, uniqueidentifier, datetimeoffset, xml...: as text
    }
}

// One cell, typed as the embedded engine types it: whole numbers (also NUMERIC with no decimals) as
// qlonglong, other numbers as double, texts, dates.
std::optional<QVariant> cell(SQLHSTMT st, SQLUSMALLINT column, Kind kind)
{
    bool isNull = false;
    switch (kind) {
    case Kind::Whole:
    case Kind::Decimal:
    case Kind::Real: {
        // As text, exact as the server sent it; a double only at the end.
        const auto bytes = cellBytes(st, column, SQL_C_CHAR, &isNull);
        if (!bytes)
            return std::nullopt;
        if (isNull)
            return QVariant();
        const QByteArray text = bytes->trimmed();
        bool ok = false;
        // A whole number too large for qlonglong falls back to double, and text that parses as
        // neither stays a string.
        if (kind == Kind::Whole) {
            const qlonglong whole = text.toLongLong(&ok);
            if (ok)
                return QVariant(whole);
        }
        const double real = text.toDouble(&ok);
        return ok ? QVariant(real) : QVariant(QString::fromLatin1(text));
    }
    case Kind::CodePageText: {
        // The bytes are taken unconverted and decoded here as Windows-1252, the code page
        // NulLiterals also encodes with.
        const auto bytes = cellBytes(st, column, SQL_C_BINARY, &isNull);
        if (!bytes)
            return std::nullopt;
        return isNull ? QVariant() : QVariant(Cp1252::decode(*bytes));
    }
    case Kind::Binary: {
        const auto bytes = cellBytes(st, column, SQL_C_BINARY, &isNull);
        if (!bytes)
            return std::nullopt;
        return isNull ? QVariant() : QVariant(*bytes);
    }
    case Kind::Date: {
        SQL_DATE_STRUCT d{};
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(odbc().SQLGetData(st, column, SQL_C_TYPE_DATE, &d, sizeof d, &indicator)))
            return std::nullopt;
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant(QDate(d.year, d.month, d.day));
    }
    case Kind::Time: {
        SQL_TIME_STRUCT t{};
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(odbc().SQLGetData(st, column, SQL_C_TYPE_TIME, &t, sizeof t, &indicator)))
            return std::nullopt;
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant(QTime(t.hour, t.minute, t.second));
    }
    case Kind::DateTime: {
        SQL_TIMESTAMP_STRUCT t{};
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(odbc().SQLGetData(st, column, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &indicator)))
            return std::nullopt;
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        // fraction counts nanoseconds, so 123456789 gives 123 milliseconds; the rest is dropped.
        return QVariant(QDateTime(QDate(t.year, t.month, t.day),
                                  QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000))));
    }
    case Kind::WideText:
    case Kind::Other: {
        const auto bytes = cellBytes(st, column, SQL_C_WCHAR, &isNull);
        if (!bytes)
            return std::nullopt;
        if (isNull)
            return QVariant();
        // Two bytes per UTF-16 unit; an odd last byte would be dropped by the halving.
        return QVariant(
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes->constData()), bytes->size() / 2));
    }
    }
    // Reached only for a Kind outside the listed values.
    return QVariant();
}

// Windows authentication from Linux is Kerberos: without a ticket no driver can log in.
bool hasKerberosTicket()
{
    // With no klist program the answer is no credential; klist -s prints nothing and signals
    // through its exit code, and a wait over 5 seconds also counts as none.
    if (QStandardPaths::findExecutable(QStringLiteral("klist")).isEmpty())
        return false;
    QProcess klist;
    klist.start(QStringLiteral("klist"), {QStringLiteral("-s")});
    return klist.waitForFinished(5000) && klist.exitStatus() == QProcess::NormalExit && klist.exitCode() == 0;
}

} // namespace

// The connection string is built from target at each open().
OdbcEngine::OdbcEngine(const ConnectionTarget& target) : m_target(target) {}

std::unique_ptr<OdbcEngine> OdbcEngine::fromConnectionString(const QString& odbcConnectionString)
{
    // The target stays empty; open() uses this string as it is, skipping driver choice and the
    // FreeTDS value checks.
    std::unique_ptr<OdbcEngine> e(new OdbcEngine());
    e->m_connectionString = odbcConnectionString;
    return e;
}

OdbcEngine::~OdbcEngine()
{
    close();
}

QStringList OdbcEngine::sqlServerDrivers()
{
    const auto installed = installedDrivers();
    QStringList out;
    // The result follows the preference order, not the installed order: Driver 18, then 17, then
    // FreeTDS; drivers named otherwise are left out.
    for (const char* preferred :
         {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"})
        for (const auto& [name, attributes] : installed)
            if (name.compare(QLatin1String(preferred), Qt::CaseInsensitive) == 0)
                out.append(name);
    return out;
}

int OdbcEngine::installedFreeTdsVersion()
{
    // Worked out once per process; a driver installed later is not seen.
    static const int version = [] {
        // Only the first FreeTDS entry is examined: an unreadable file or one without the tag
        // yields 0 with no look at later entries.
        for (const auto& [name, attributes] : installedDrivers()) {
            if (!isFreeTds(name))
                continue;
            QFile library(driverFile(attributes.value(QStringLiteral("driver"))));
            if (!library.open(QIODevice::ReadOnly))
                return 0;
            // The library carries its version as "freetds v1.3.17".
            const QByteArray content = library.readAll();
            static const QRegularExpression tag(QStringLiteral("freetds v(\\d+)\\.(\\d+)"));
            // The raw bytes are searched first and only 32 bytes from the hit go to the
            // expression, so the library is never converted whole to text.
            const qsizetype at = content.indexOf("freetds v");
            if (at < 0)
                return 0;
            const auto m = tag.match(QString::fromLatin1(content.mid(at, 32)));
            // major*100 + minor: "freetds v1.3.17" gives 103, version 1.4 gives 104; the patch
            // number is ignored.
            return m.hasMatch() ? m.captured(1).toInt() * 100 + m.captured(2).toInt() : 0;
        }
        return 0;
    }();
    return version;
}

QString OdbcEngine::braced(const QString& value)
{
    QString v = value;
    // A closing brace is doubled inside the braces: "a}b" becomes "{a}}b}".
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

QString OdbcEngine::bracedForOldFreeTds(const QString& value)
{
    // Nothing is doubled, so a value holding "};" would end the attribute early; open() refuses
    // such values for these versions before building the string.
    return QLatin1Char('{') + value + QLatin1Char('}');
}

QString OdbcEngine::odbcConnectionString(const ConnectionTarget& target, const QString& driver,
                                         int freeTdsVersion)
{
    const bool freetds = isFreeTds(driver);
    // 0 means the version is looked up; any other value passed in is used as it is.
    if (freetds && freeTdsVersion == 0)
        freeTdsVersion = installedFreeTdsVersion();
    // An unknown FreeTDS is taken for the one Debian 12 ships.
    const bool oldFreeTds = freetds && (freeTdsVersion == 0 || freeTdsVersion < 104);
    const auto value = [&](const QString& v) { return oldFreeTds ? bracedForOldFreeTds(v) : braced(v); };

    QString server = target.server.trimmed();
    // "(local)" and "." become localhost, and an instance part is kept: ".\SQLEXPRESS" becomes
    // "localhost\SQLEXPRESS".
    if (server.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0 || server == QLatin1String("."))
        server = QStringLiteral("localhost");
    else if (server.startsWith(QLatin1String("(local)\\"), Qt::CaseInsensitive) ||
             server.startsWith(QLatin1String(".\\")))
        server = QStringLiteral("localhost") + server.mid(server.indexOf(QLatin1Char('\\')));
    QString port;
    // For FreeTDS only, "host,1433" is split into SERVER host and Port 1433; other drivers get the
    // comma form in SERVER unchanged.
    if (freetds && server.contains(QLatin1Char(','))) {
        port = server.section(QLatin1Char(','), 1).trimmed();
        server = server.section(QLatin1Char(','), 0, 0).trimmed();
    }
    // The driver name is always braced with doubling, old FreeTDS or not.
    QString s = QStringLiteral("DRIVER=") + braced(driver) + QStringLiteral(";SERVER=") + value(server);
    if (!port.isEmpty())
        s += QStringLiteral(";Port=") + value(port);
    if (!target.database.trimmed().isEmpty())
        s += QStringLiteral(";DATABASE=") + value(target.database.trimmed());
    // A trusted login sends neither UID nor PWD.
    if (target.trusted)
        s += QStringLiteral(";Trusted_Connection=yes");
    else
        s += QStringLiteral(";UID=") + value(target.user) + QStringLiteral(";PWD=") + value(target.password);

    const OdbcSettings& site = target.odbc;
    const QString encrypt = site.encrypt.trimmed().toLower();
    if (freetds) {
        // FreeTDS encrypts when the server offers it ("request"), as SQLOLEDB at least protects the login.
        QString level = target.encrypt ? QStringLiteral("require") : QStringLiteral("request");
        // The site's own setting overrides the target: yes, true, mandatory or strict give
        // require; no, false or optional give off; any other word keeps the default.
        if (encrypt == QLatin1String("yes") || encrypt == QLatin1String("true") ||
            encrypt == QLatin1String("mandatory") || encrypt == QLatin1String("strict"))
            level = QStringLiteral("require");
        else if (encrypt == QLatin1String("no") || encrypt == QLatin1String("false") ||
                 encrypt == QLatin1String("optional"))
            level = QStringLiteral("off");
        // FreeTDS would send "us_english" unless told otherwise; empty leaves the login's own language.
        s += QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8;Encryption=") + level +
             QStringLiteral(";Language=") + value(site.language.trimmed());
    } else {
        // Other drivers get the site's word as written, lowercased; only when it is empty does
        // target.encrypt choose yes or no.
        s += QStringLiteral(";Encrypt=") +
             (encrypt.isEmpty() ? (target.encrypt ? QStringLiteral("yes") : QStringLiteral("no")) : encrypt);
        if (!site.trustServerCertificate.trimmed().isEmpty())
            s += QStringLiteral(";TrustServerCertificate=") + site.trustServerCertificate.trimmed().toLower();
        if (!site.language.trimmed().isEmpty())
            s += QStringLiteral(";Language=") + value(site.language.trimmed());
    }
    return s + QLatin1Char(';');
}

bool OdbcEngine::isOpen() const
{
    // m_dbc is set only after a successful connect and cleared by close().
    return m_dbc != nullptr;
}

void OdbcEngine::close()
{
    // The connection is disconnected and freed before the environment it came from; with nothing
    // open this does nothing, so repeated calls are harmless.
    if (m_dbc) {
        odbc().SQLDisconnect(m_dbc);
        odbc().SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
    }
    if (m_env) {
        odbc().SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_env = nullptr;
    }
}

void OdbcEngine::useDriverManager(const QString& fileName)
{
    // Has an effect only before the first odbc() call.
    g_driverManager = fileName;
}

QString OdbcEngine::driverManagerProblem()
{
    return odbc().problem;
}

bool OdbcEngine::open(DbError* error)
{
    // An earlier connection is dropped first, so a failed open leaves the engine closed.
    close();
    if (!odbc().problem.isEmpty()) {
        *error = {odbc().problem, 0};
        return false;
    }
    QString connectionString = m_connectionString;
    if (connectionString.isEmpty()) {
        QString driver = m_target.odbc.driver.trimmed();
        if (driver.isEmpty()) {
            const QStringList drivers = sqlServerDrivers();
            if (drivers.isEmpty()) {
                *error = {
                    QStringLiteral("No ODBC driver for SQL Server is installed (ODBC Driver 18 or 17 for "
                                   "SQL Server, or FreeTDS)."),
                    0};
                return false;
            }
            // With no driver configured, the first of the preferred installed drivers is taken.
            driver = drivers.first();
        }
        // An unknown version also counts as before 1.4, matching odbcConnectionString; the values
        // are checked untrimmed.
        if (isFreeTds(driver) && installedFreeTdsVersion() < 104) {
            for (const QString& v : {m_target.server, m_target.database, m_target.user, m_target.password})
                if (v.contains(QLatin1String("};"))) {
                    *error = {QStringLiteral(
                                  "The installed FreeTDS (before 1.4) cannot pass a server, database, "
                                  "user or password that holds \"};\". Install FreeTDS 1.4 or Microsoft's "
                                  "ODBC driver, or choose another password."),
                              0};
                    return false;
                }
        }
        connectionString = odbcConnectionString(m_target, driver);
    }

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (odbc().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) {
        *error = {QStringLiteral("The ODBC driver manager (unixODBC) cannot start."), 0};
        return false;
    }
    odbc().SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    odbc().SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // The login timeout bounds the login itself; the connection timeout, set to the same value,
    // bounds the other requests made on the connection.
    odbc().SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                             reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeoutSeconds)), 0);
    odbc().SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                             reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeoutSeconds)), 0);
    SQLWCHAR out[2048];
    SQLSMALLINT outLength = 0;
    // With SQL_DRIVER_NOPROMPT no dialog is shown; an incomplete string makes the connect fail
    // instead.
    const SQLRETURN r =
        odbc().SQLDriverConnectW(dbc, nullptr, wide(connectionString), SQL_NTS, out,
                                 SQLSMALLINT(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) {
        // The first record is reported unless a later one has a native number other than 0 and
        // 3621; a 4060 or 911 record then takes precedence over both.
        const auto records = diagnostics(SQL_HANDLE_DBC, dbc);
        *error = records.isEmpty() ? DbError{QStringLiteral("The connection to the server failed."), 0}
                                   : DbError{records.first().text, records.first().native};
        for (const auto& d : records)
            if (d.native != 0 && d.native != kStatementTerminated) {
                *error = {d.text, d.native};
                break;
            }
        // FreeTDS reports a missing database as "Login failed" (18456) first and "Cannot open database"
        // (4060, or 911) after it; the password is not what is wrong then.
        for (const auto& d : records)
            if (d.native == kCannotOpenDatabase || d.native == kDatabaseDoesNotExist) {
                *error = {d.text, d.native};
                break;
            }
        // The hint is added only for a trusted login built from the target, and only when klist
        // finds no credential.
        if (m_target.trusted && m_connectionString.isEmpty() && !hasKerberosTicket())
            error->message += QStringLiteral(
                "\nWindows authentication (AUTOWIN=.T.) on Linux is Kerberos, and this session holds no "
                "Kerberos ticket (klist shows none): run kinit with a domain user first, or set AUTOWIN=.F. "
                "and use a SQL Server login.");
        // On failure the handles are freed here and the members stay null, so isOpen() stays
        // false.
        odbc().SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        odbc().SQLFreeHandle(SQL_HANDLE_ENV, env);
        return false;
    }
    m_env = env;
    m_dbc = dbc;
    SQLWCHAR dbms[128] = {};
    SQLSMALLINT dbmsLength = 0;
    odbc().SQLGetInfoW(dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &dbmsLength);
    // The length comes in bytes and is halved into UTF-16 units; m_sqlServer decides in kindOf
    // whether character columns are decoded as Windows-1252.
    m_sqlServer = fromWide(dbms, dbmsLength / 2).contains(QLatin1String("SQL Server"), Qt::CaseInsensitive);
    SQLWCHAR file[256] = {};
    SQLSMALLINT fileLength = 0;
    odbc().SQLGetInfoW(dbc, SQL_DRIVER_NAME, file, sizeof file, &fileLength);
    // Found from the driver's file name rather than its registered name, so this also covers
    // engines made from a connection string; it turns on the U+0000 rewrite in run().
    m_freeTds = fromWide(file, fileLength / 2).contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
    return true;
}

bool OdbcEngine::connectionLost(const QString& state, int native, const QString& text) const
{
    // FreeTDS: 20004 read failed, 20006 write failed, 20017 unexpected end of file.
    return state.startsWith(QLatin1String("08S")) || state == QLatin1String("08003") || native == 20004 ||
           native == 20006 || native == 20017 ||
           text.contains(QLatin1String("Write to the server failed"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("Read from the server failed"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("Communication link failure"), Qt::CaseInsensitive);
}

bool OdbcEngine::connectionDead() const
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    // Asks the driver; a driver that cannot answer counts as alive.
    return m_dbc &&
           SQL_SUCCEEDED(odbc().SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

void OdbcEngine::cancel()
{
    // run() clears m_running under this lock before freeing the handle, so SQLCancel never gets a
    // freed one.
    const std::lock_guard lock(m_runningMutex);
    if (m_running)
        odbc().SQLCancel(m_running);
}

bool OdbcEngine::run(const QString& statement, ResultSet* result, DbError* error)
{
    *result = ResultSet{};
    // A statement that timed out was cancelled; when the server never answered the cancel either,
    // the driver gave up on the connection and the next statement needs a new one.
    if (m_checkBeforeNext) {
        m_checkBeforeNext = false;
        if (connectionDead())
            close();
    }
    // Connects on demand, after a close() or before the first statement, so this can fail with a
    // connection error.
    if (!isOpen() && !open(error))
        return false;
    QString text = statement;
    // Only FreeTDS gets the rewrite; other drivers receive the text unchanged, any U+0000
    // included, since the length is passed with it.
    if (m_freeTds) {
        const auto sendable = NulLiterals::asBinaryConstants(statement);
        if (!sendable) {
            *error = {QStringLiteral("The statement holds the character U+0000 outside a quoted text; "
                                     "FreeTDS cannot send it."),
                      0};
            return false;
        }
        text = *sendable;
    }
    SQLHSTMT st = SQL_NULL_HSTMT;
    // A failure here also closes the connection, so the next run() connects again.
    if (!SQL_SUCCEEDED(odbc().SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &st))) {
        const auto records = diagnostics(SQL_HANDLE_DBC, m_dbc);
        *error = {records.isEmpty() ? QStringLiteral("The server cannot take a statement now.")
                                    : records[0].text,
                  records.isEmpty() ? 0 : records[0].native};
        close();
        return false;
    }
    // The driver bounds each wait for the server: the first reply and every later read of it. A
    // driver that cannot set it says so in a diagnostic nobody needs: the statement runs all the same.
    const int timeout = queryTimeout();
    odbc().SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeout)), 0);
    {
        const std::lock_guard lock(m_runningMutex);
        // From here until m_running is cleared, a cancel() from another thread stops this batch.
        m_running = st;
    }

    QList<Diagnostic> errors; // of the whole batch, in the order the server sent them
    bool failedAtAll = false; // some call answered SQL_ERROR, with or without a diagnostic
    bool lost = false;
    bool timedOut = false;
    bool kept = false;
    bool stuck = false; // the driver can say no more about this batch
    // Reads the diagnostics after a SQL_ERROR. HY010 and 24000 mean the driver can say no more;
    // HYT00 is the timeout; every other record is kept in order and checked for a lost connection.
    // A SQL_ERROR with no record at all also counts as stuck.
    const auto failed = [&] {
        failedAtAll = true;
        const auto records = diagnostics(SQL_HANDLE_STMT, st);
        stuck = records.isEmpty();
        for (const auto& d : records) {
            if (d.state == QLatin1String("HY010") || d.state == QLatin1String("24000")) {
                stuck = true;
                continue;
            }
            if (d.state == QLatin1String("HYT00")) { // the query time-out: the driver cancelled it
                timedOut = stuck = true;
                continue;
            }
            lost = lost || connectionLost(d.state, d.native, d.text);
            errors.append(d);
        }
    };

    // With its length: a text may hold U+0000 (an encoded password can), which must not end it.
    SQLRETURN r = odbc().SQLExecDirectW(st, wide(text), SQLINTEGER(text.size()));
    // Every result of the batch is read, so that an error after the first one is seen and the batch
    // runs to its end (the driver would cancel what is left when the statement is freed).
    for (int guard = 0; guard < 100000 && !lost; ++guard) {
        if (r == SQL_ERROR) {
            failed();
        } else if (SQL_SUCCEEDED(r)) {
            SQLSMALLINT columns = 0;
            odbc().SQLNumResultCols(st, &columns);
            // Only the first result with columns is kept; later result sets are not fetched, and
            // SQLMoreResults discards their rows.
            if (columns > 0 && !kept) {
                kept = true;
                QList<Kind> kinds;
                for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(columns); ++i) {
                    SQLWCHAR name[256] = {};
                    SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
                    SQLULEN size = 0;
                    odbc().SQLDescribeColW(st, i, name, SQLSMALLINT(std::size(name)), &nameLength, &type,
                                           &size, &scale, &nullable);
                    result->columns.append(
                        fromWide(name, std::min<qsizetype>(nameLength, std::size(name) - 1)));
                    // Each column's kind is decided once from its description and then used for
                    // every row.
                    kinds.append(kindOf(type, scale, m_sqlServer));
                }
                SQLRETURN f;
                while (SQL_SUCCEEDED(f = odbc().SQLFetch(st))) {
                    QVariantList row;
                    row.reserve(columns);
                    bool ok = true;
                    // Reading stops at the first cell that fails; the row is dropped and treated
                    // as a fetch error, so failed() reads its diagnostics.
                    for (SQLUSMALLINT i = 1; ok && i <= SQLUSMALLINT(columns); ++i) {
                        const auto value = cell(st, i, kinds[i - 1]);
                        ok = value.has_value();
                        row.append(value.value_or(QVariant()));
                    }
                    if (!ok) {
                        f = SQL_ERROR;
                        break;
                    }
                    result->rows.append(std::move(row));
                }
                // The normal end of the rows is SQL_NO_DATA; only SQL_ERROR is treated as a
                // failure.
                if (f == SQL_ERROR)
                    failed();
                result->rowsAffected = result->rows.size();
            } else if (columns == 0 && !kept) {
                SQLLEN count = -1;
                if (SQL_SUCCEEDED(odbc().SQLRowCount(st, &count)))
                    result->rowsAffected = count;
            }
        } else if (r == SQL_NO_DATA && !kept) {
            result->rowsAffected = 0; // a searched UPDATE or DELETE that matched nothing
        }
        if (lost || stuck)
            break;
        r = odbc().SQLMoreResults(st);
        // SQL_NO_DATA is the normal end of the batch; SQL_INVALID_HANDLE leaves nothing to read
        // from.
        if (r == SQL_NO_DATA || r == SQL_INVALID_HANDLE)
            break;
    }
    {
        // Cleared before the handle is freed, so a concurrent cancel() finds nothing to stop.
        const std::lock_guard lock(m_runningMutex);
        m_running = nullptr;
    }
    odbc().SQLFreeHandle(SQL_HANDLE_STMT, st);

    // The timeout outranks every other error collected. When the connection does not yet look
    // dead, the check waits for the next run(), by which time the driver may have given up on it.
    if (timedOut) {
        *error = {QStringLiteral("El servidor no respondió en %1 segundos.").arg(timeout), 0};
        *result = ResultSet{};
        if (lost || connectionDead())
            close();
        else
            m_checkBeforeNext = true;
        return false;
    }
    // A driver that finds its socket gone on writing may say no more than "Unknown error"; it still
    // knows the connection is dead.
    if (failedAtAll && !lost)
        lost = connectionDead();
    if (lost) {
        // The first collected error's text and number go into the message; with none, the text is
        // empty and the number 0.
        const Diagnostic& d = errors.isEmpty() ? Diagnostic{} : errors.first();
        *error = {
            QStringLiteral("The connection to the server was lost (%1). The statement may not have run; "
                           "the next statement connects again.")
                .arg(d.text),
            d.native};
        // Closing makes the next run() connect again, as the message tells the user.
        close();
        *result = ResultSet{};
        return false;
    }
    if (failedAtAll && errors.isEmpty()) {
        // FreeTDS, for one, answers a batch that ends with the error flag and no error token so. It
        // failed all the same: what it returned may be cut short, and a COMMIT may not have happened.
        *error = {QStringLiteral("The ODBC driver reported a failure without a message."), 0};
        *result = ResultSet{};
        return false;
    }
    // As in open(), 3621 never hides the cause: for errors A then 3621, A is reported; 3621 alone
    // is reported as it is.
    if (!errors.isEmpty()) {
        *error = {errors.first().text, errors.first().native};
        for (const auto& d : errors)
            if (d.native != kStatementTerminated) {
                *error = {d.text, d.native};
                break;
            }
        *result = ResultSet{};
        return false;
    }
    // Success means no call answered SQL_ERROR; informational records of successful calls are not
    // read.
    return true;
}
