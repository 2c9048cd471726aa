#include "BulkInserter.h"

#include <sqlite3.h>

namespace suitedb {

BulkInserter::BulkInserter(sqlite3* db, const QString& sql) : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    // A failed prepare leaves m_stmt null and fills m_error, so ok() is false and every insert()
    // returns false at once.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        m_error = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(db)), sql);
}

BulkInserter::~BulkInserter()
{
    sqlite3_finalize(m_stmt);
}

bool BulkInserter::insert(const QVariantList& values)
{
    if (!ok())
        return false;
    // Reset rewinds the statement after the previous row. It leaves earlier bindings in place, so
    // positions beyond values.size() keep what the last row bound.
    sqlite3_reset(m_stmt);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        // SQLite numbers its parameters from 1.
        const int index = i + 1;
        if (v.isNull()) {
            sqlite3_bind_null(m_stmt, index);
            continue;
        }
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            // A bool binds as 0 or 1.
            sqlite3_bind_int64(m_stmt, index, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(m_stmt, index, v.toDouble());
            break;
        default: {
            const QByteArray utf8 = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, which it needs because utf8 is
            // destroyed at the end of this block.
            sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (sqlite3_step(m_stmt) != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

bool execRaw(sqlite3* db, const QString& sql, QString* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(message ? message : "error");
    sqlite3_free(message);
    return false;
}

SuspendedSchemaObjects::SuspendedSchemaObjects(sqlite3* db) : m_db(db) {}

bool SuspendedSchemaObjects::suspend(QString* error)
{
    sqlite3_stmt* stmt = nullptr;
    const char* sql =
        "SELECT type, name, sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND sql IS NOT NULL";
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    QStringList drops;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
        (type == QLatin1String("index") ? m_indexes : m_triggers).append(text);
        // The name is quoted with its double quotes doubled: an index a"b gives DROP INDEX "a""b".
        drops << QStringLiteral("DROP %1 \"%2\"")
                     .arg(type.toUpper(), QString(name).replace(u'"', QLatin1String("\"\"")));
    }
    sqlite3_finalize(stmt);
    // The drops run only after the statement reading sqlite_master is finalized, so the schema
    // never changes under an open read of it.
    for (const QString& drop : drops)
        if (!execRaw(m_db, drop, error))
            return false;
    return true;
}

bool SuspendedSchemaObjects::restore(QString* error)
{
    // Indexes are recreated before triggers. The lists are cleared only when every statement has
    // succeeded.
    for (const QString& sql : m_indexes + m_triggers)
        if (!execRaw(m_db, sql, error))
            return false;
    m_indexes.clear();
    m_triggers.clear();
    return true;
}

QString queryText(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    QString value;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return value;
}

} // namespace suitedb
