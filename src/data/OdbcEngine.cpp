#include "OdbcEngine.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sql.h>
#include <sqlext.h>

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("zv_odbc_%1").arg(counter.fetchAndAddRelaxed(1));
}

DbError fromSqlError(const QSqlError& e)
{
    static const QRegularExpression number(QStringLiteral("-?\\d+"));
    const auto m = number.match(e.nativeErrorCode());
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return {text, m.hasMatch() ? m.captured().toInt() : 0};
}

// Values as the rest of the program expects them: whole numbers as qlonglong, decimals as double.
QVariant normalized(const QVariant& v, const QSqlField& field)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (field.precision() == 0 && d == double(qlonglong(d)) && field.metaType().id() != QMetaType::Double)
            return qlonglong(d);
        return d;
    }
    default:
        return v;
    }
}

} // namespace

OdbcEngine::OdbcEngine(const ConnectionTarget& target)
    : m_target(target), m_connectionName(nextConnectionName())
{
}

std::unique_ptr<OdbcEngine> OdbcEngine::fromConnectionString(const QString& odbcConnectionString)
{
    std::unique_ptr<OdbcEngine> e(new OdbcEngine());
    e->m_connectionString = odbcConnectionString;
    e->m_connectionName = nextConnectionName();
    return e;
}

OdbcEngine::~OdbcEngine()
{
    close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

QStringList OdbcEngine::sqlServerDrivers()
{
    QStringList installed;
    SQLHENV env = SQL_NULL_HENV;
    if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) == SQL_SUCCESS) {
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLCHAR name[512];
        SQLCHAR attributes[2048];
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        while (SQL_SUCCEEDED(SQLDrivers(env, direction, name, sizeof name, &nameLength, attributes,
                                        sizeof attributes, &attributesLength))) {
            installed.append(QString::fromUtf8(reinterpret_cast<const char*>(name)));
            direction = SQL_FETCH_NEXT;
        }
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    QStringList out;
    for (const char* preferred :
         {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"})
        for (const QString& d : installed)
            if (d.compare(QLatin1String(preferred), Qt::CaseInsensitive) == 0)
                out.append(d);
    return out;
}

QString OdbcEngine::braced(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

QString OdbcEngine::odbcConnectionString(const ConnectionTarget& target, const QString& driver)
{
    const bool freetds = driver.compare(QLatin1String("FreeTDS"), Qt::CaseInsensitive) == 0;
    QString server = target.server.trimmed();
    if (server.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0 || server == QLatin1String("."))
        server = QStringLiteral("localhost");
    else if (server.startsWith(QLatin1String("(local)\\"), Qt::CaseInsensitive) ||
             server.startsWith(QLatin1String(".\\")))
        server = QStringLiteral("localhost") + server.mid(server.indexOf(QLatin1Char('\\')));
    QString port;
    if (freetds && server.contains(QLatin1Char(','))) {
        port = server.section(QLatin1Char(','), 1).trimmed();
        server = server.section(QLatin1Char(','), 0, 0).trimmed();
    }
    QString s = QStringLiteral("DRIVER=") + braced(driver) + QStringLiteral(";SERVER=") + braced(server);
    if (!port.isEmpty())
        s += QStringLiteral(";Port=") + braced(port);
    if (!target.database.trimmed().isEmpty())
        s += QStringLiteral(";DATABASE=") + braced(target.database.trimmed());
    if (target.trusted)
        s += QStringLiteral(";Trusted_Connection=yes");
    else
        s +=
            QStringLiteral(";UID=") + braced(target.user) + QStringLiteral(";PWD=") + braced(target.password);
    if (freetds)
        s += QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
    else if (!target.encrypt)
        s += QStringLiteral(";Encrypt=no");
    return s;
}

bool OdbcEngine::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

void OdbcEngine::close()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
}

bool OdbcEngine::open(DbError* error)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        *error = {QStringLiteral("The ODBC driver of Qt (QODBC) is not installed."), 0};
        return false;
    }
    QString connectionString = m_connectionString;
    if (connectionString.isEmpty()) {
        const QStringList drivers = sqlServerDrivers();
        if (drivers.isEmpty()) {
            *error = {
                QStringLiteral("No ODBC driver for SQL Server is installed (ODBC Driver 18 or 17 for SQL "
                               "Server, or FreeTDS)."),
                0};
            return false;
        }
        connectionString = odbcConnectionString(m_target, drivers.first());
    }
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
    db.setDatabaseName(connectionString);
    db.setConnectOptions(
        QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(loginTimeoutSeconds));
    if (!db.open()) {
        *error = fromSqlError(db.lastError());
        return false;
    }
    return true;
}

bool OdbcEngine::run(const QString& statement, ResultSet* result, DbError* error)
{
    *result = ResultSet{};
    if (!isOpen() && !open(error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q.exec(statement)) {
        *error = fromSqlError(q.lastError());
        // A lost connection is opened again by the next statement.
        if (q.lastError().nativeErrorCode().contains(QLatin1String("08S01")) ||
            q.lastError().text().contains(QLatin1String("Communication link failure"), Qt::CaseInsensitive))
            close();
        return false;
    }
    do {
        const QSqlRecord record = q.record();
        if (record.count() > 0) {
            for (int i = 0; i < record.count(); ++i)
                result->columns.append(record.fieldName(i));
            while (q.next()) {
                QVariantList row;
                row.reserve(record.count());
                for (int i = 0; i < record.count(); ++i)
                    row.append(q.isNull(i) ? QVariant() : normalized(q.value(i), record.field(i)));
                result->rows.append(std::move(row));
            }
            if (q.lastError().isValid()) {
                *error = fromSqlError(q.lastError());
                *result = ResultSet{};
                return false;
            }
            result->rowsAffected = result->rows.size();
            return true;
        }
        result->rowsAffected = q.numRowsAffected();
    } while (q.nextResult());
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError) {
        *error = fromSqlError(q.lastError());
        return false;
    }
    return true;
}
