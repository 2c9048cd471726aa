/*
 * Makes a SQLite database answer as SQL Server would about its columns and enforce SQL Server's
 * text widths. Declared SQLite types are read into SQL Server's metadata, which fills a temp table
 * shaped like INFORMATION_SCHEMA.COLUMNS. Temp triggers on each table call the registered zv_width
 * function after inserts and updates: it fails the statement with SQL Server's truncation message
 * when non-blank text passes a width, and notes rows where only trailing blanks do. The caller
 * runs ensure() before a statement and finish() after it, and finish() then cuts those blanks.
 */
#include "ColumnCatalogue.h"

#include "SqliteSupport.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace embedded::catalogue {

namespace {

// SQL Server's own wording, raised by check() when non-blank text passes a column's width.
const char* const kTruncated = "String or binary data would be truncated.";

// One prepared statement, finalized on every path.
class Prepared
{
public:
    // A failed prepare leaves m_st null, which ok() reports; finalizing a null statement does
    // nothing, so the destructor needs no check.
    Prepared(sqlite3* db, const QString& sql)
    {
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_st, nullptr);
    }
    ~Prepared() { sqlite3_finalize(m_st); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    bool ok() const { return m_st != nullptr; }
    sqlite3_stmt* get() const { return m_st; }
    // Strings bind as UTF-8 that SQLite copies (SQLITE_TRANSIENT), because the QByteArray dies at
    // the end of the call; every other non-null value binds as a 64-bit integer.
    void bind(int i, const QVariant& v)
    {
        if (!v.isValid() || v.isNull())
            sqlite3_bind_null(m_st, i);
        else if (v.typeId() == QMetaType::QString)
            sqlite3_bind_text(m_st, i, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(m_st, i, v.toLongLong());
    }
    QString text(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_st, i)));
    }

private:
    sqlite3_stmt* m_st = nullptr;
};

// Runs a script of one or more statements and stops at the first error, whose message becomes
// *error.
bool exec(sqlite3* db, const QString& sql, DbError* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    *error = sqlite::mapMessage(QString::fromUtf8(message));
    sqlite3_free(message);
    return false;
}

struct Column
{
    QString name;
    QString type;
    bool notNull;
    QVariant defaultValue;
    bool key;
};

// The columns of a table or view of the main database; false when SQLite cannot tell them.
bool columnsOf(sqlite3* db, const QString& object, QList<Column>* out)
{
    // pk is the column's place in the primary key, 0 when it is outside it; an unknown object
    // gives no rows, so the result is true with an empty list.
    Prepared st(db, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                   "pragma_table_info(?, 'main') ORDER BY cid"));
    if (!st.ok())
        return false;
    st.bind(1, object);
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        out->append({st.text(0), st.text(1), sqlite3_column_int(st.get(), 2) != 0,
                     sqlite3_column_type(st.get(), 3) == SQLITE_NULL ? QVariant() : QVariant(st.text(3)),
                     sqlite3_column_int(st.get(), 4) > 0});
    return rc == SQLITE_DONE;
}

// Tables (and views) of the main database, in name order; `only` narrows to one name, in any case.
bool objectsOf(sqlite3* db, bool withViews, const QString& only, QStringList* out, DbError* error)
{
    // The second type is bound to 'view', or to 'table' again; names starting with sqlite_ are
    // SQLite's own, and ESCAPE makes the underscore literal instead of a wildcard.
    Prepared st(db, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type IN ('table', ?) AND "
                                   "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND (? IS NULL OR name = ? "
                                   "COLLATE NOCASE) ORDER BY name"));
    if (!st.ok()) {
        *error = sqlite::lastError(db);
        return false;
    }
    st.bind(1, withViews ? QStringLiteral("view") : QStringLiteral("table"));
    // A null binding makes '? IS NULL' true, so an empty `only` keeps every name.
    st.bind(2, only.isEmpty() ? QVariant() : QVariant(only));
    st.bind(3, only.isEmpty() ? QVariant() : QVariant(only));
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        out->append(st.text(0));
    if (rc != SQLITE_DONE) {
        *error = sqlite::lastError(db);
        return false;
    }
    return true;
}

// SQL Server shows a default as its definition in parentheses: numbers twice.
QVariant defaultDefinition(const QVariant& value)
{
    // Example: 0 becomes ((0)), -1.5 becomes ((-1.5)), 'abc' becomes ('abc'); no default stays
    // null.
    if (value.isNull())
        return QVariant();
    const QString text = value.toString();
    static const QRegularExpression number(QStringLiteral("^[-+]?\\d+(\\.\\d+)?$"));
    return number.match(text).hasMatch() ? QStringLiteral("((%1))").arg(text)
                                         : QStringLiteral("(%1)").arg(text);
}

} // namespace

// Reads a declared type as SQL Server's INFORMATION_SCHEMA reports it: the first word, lowercased,
// is the type and the parenthesised list holds its arguments. Examples: nvarchar(10) gives length
// 10 and 20 octets; varchar(max) and bare varchar give -1; decimal gives precision 18 and scale 0;
// float(10) gives precision 24.
DeclaredType declaredType(const QString& sqliteType)
{
    static const QRegularExpression shape(QStringLiteral("^\\s*(\\w+)\\s*(?:\\(([^)]*)\\))?"));
    const auto m = shape.match(sqliteType);
    DeclaredType t;
    // Text that does not start with a word leaves every field at DeclaredType's defaults.
    if (!m.hasMatch())
        return t;
    QString name = m.captured(1).toLower();
    QStringList args;
    for (const QString& a : m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
        args.append(a.trimmed());
    // Argument i as a number, or `fallback` when it is absent or not numeric.
    auto arg = [&](int i, int fallback) {
        bool ok = false;
        const int n = i < args.size() ? args[i].toInt(&ok) : 0;
        return ok ? n : fallback;
    };
    if (name == QLatin1String("integer"))
        name = QStringLiteral("int");
    t.dataType = name;
    static const QStringList sized = {QStringLiteral("char"),   QStringLiteral("varchar"),
                                      QStringLiteral("nchar"),  QStringLiteral("nvarchar"),
                                      QStringLiteral("binary"), QStringLiteral("varbinary")};
    if (sized.contains(name)) {
        // nchar is not varying, so bare nchar, like bare char, gets length 1 (2 octets).
        const bool varying = name.startsWith(QLatin1String("var")) || name == QLatin1String("nvarchar");
        const bool maxed =
            args.size() == 1 && args[0].compare(QLatin1String("max"), Qt::CaseInsensitive) == 0;
        // The engine keeps (max) as the bare type name; SQL Server's bare char is char(1).
        const int n = maxed || (args.isEmpty() && varying) ? -1 : arg(0, 1);
        t.maxLength = n;
        t.octetLength = n < 0 ? -1 : (name.startsWith(QLatin1Char('n')) ? 2 * n : n);
        return t;
    }
    struct Fixed
    {
        const char* name;
        int maxLength, octetLength, precision, radix, scale, datetime;
    };
    // -2: null.
    static const Fixed fixed[] = {
        {"text", 2147483647, 2147483647, -2, -2, -2, -2},
        {"ntext", 1073741823, 2147483646, -2, -2, -2, -2},
        {"image", 2147483647, 2147483647, -2, -2, -2, -2},
        {"xml", -1, -1, -2, -2, -2, -2},
        {"sysname", 128, 256, -2, -2, -2, -2},
        {"bigint", -2, -2, 19, 10, 0, -2},
        {"int", -2, -2, 10, 10, 0, -2},
        {"smallint", -2, -2, 5, 10, 0, -2},
        {"tinyint", -2, -2, 3, 10, 0, -2},
        {"money", -2, -2, 19, 10, 4, -2},
        {"smallmoney", -2, -2, 10, 10, 4, -2},
        {"real", -2, -2, 24, 2, -2, -2},
        {"datetime", -2, -2, -2, -2, -2, 3},
        {"smalldatetime", -2, -2, -2, -2, -2, 0},
        {"date", -2, -2, -2, -2, -2, 0},
    };
    // -2 in the table becomes null, not a number.
    auto value = [](int n) { return n == -2 ? QVariant() : QVariant(n); };
    for (const Fixed& f : fixed)
        if (name == QLatin1String(f.name)) {
            if (name == QLatin1String("sysname"))
                t.dataType = QStringLiteral("nvarchar");
            t.maxLength = value(f.maxLength);
            t.octetLength = value(f.octetLength);
            t.precision = value(f.precision);
            t.precisionRadix = value(f.radix);
            t.scale = value(f.scale);
            t.datetimePrecision = value(f.datetime);
            return t;
        }
    if (name == QLatin1String("decimal") || name == QLatin1String("numeric")) {
        t.precision = arg(0, 18);
        t.precisionRadix = 10;
        t.scale = arg(1, 0);
    } else if (name == QLatin1String("float")) {
        // Any float precision up to 24 is single (24); anything above it is double (53).
        t.precision = arg(0, 53) <= 24 ? 24 : 53;
        t.precisionRadix = 2;
    } else if (name == QLatin1String("datetime2") || name == QLatin1String("time") ||
               name == QLatin1String("datetimeoffset")) {
        t.datetimePrecision = arg(0, 7);
    }
    return t;
}

// The character width a trigger enforces. Only the four text types with a length have one; max or
// bare varchar/nvarchar (-1) and every other type give 0, meaning unchecked. sysname counts as
// nvarchar(128).
int enforcedWidth(const QString& sqliteType)
{
    const DeclaredType t = declaredType(sqliteType);
    static const QStringList text = {QStringLiteral("char"), QStringLiteral("varchar"),
                                     QStringLiteral("nchar"), QStringLiteral("nvarchar")};
    if (!text.contains(t.dataType))
        return 0;
    return qMax(0, t.maxLength.toInt());
}

// Fills a temp table shaped like INFORMATION_SCHEMA.COLUMNS with every column of every table and
// view of main, and returns its name, or an empty string with *error set. The table stays on the
// connection and is emptied and refilled inside a savepoint on each call, so a failure rolls back
// to its previous contents.
QString columnsView(sqlite3* db, const QString& catalog, DbError* error)
{
    const QString table = QStringLiteral("temp.zv_columns");
    if (!exec(db,
              QStringLiteral(
                  "CREATE TEMP TABLE IF NOT EXISTS zv_columns (TABLE_CATALOG TEXT COLLATE SUITE, "
                  "TABLE_SCHEMA TEXT COLLATE SUITE, TABLE_NAME TEXT COLLATE SUITE, COLUMN_NAME TEXT COLLATE "
                  "SUITE, ORDINAL_POSITION INTEGER, COLUMN_DEFAULT TEXT COLLATE SUITE, IS_NULLABLE TEXT "
                  "COLLATE SUITE, DATA_TYPE TEXT COLLATE SUITE, CHARACTER_MAXIMUM_LENGTH INTEGER, "
                  "CHARACTER_OCTET_LENGTH INTEGER, NUMERIC_PRECISION INTEGER, NUMERIC_PRECISION_RADIX "
                  "INTEGER, NUMERIC_SCALE INTEGER, DATETIME_PRECISION INTEGER); "
                  "SAVEPOINT zv_columns; DELETE FROM temp.zv_columns"),
              error))
        return QString();
    // Rolls back to the savepoint and releases it, so no transaction is left open; the rollback's
    // own error is dropped in favour of e.
    auto fail = [&](const DbError& e) {
        DbError ignored;
        exec(db, QStringLiteral("ROLLBACK TO zv_columns; RELEASE zv_columns"), &ignored);
        *error = e;
        return QString();
    };
    QStringList objects;
    DbError listError;
    if (!objectsOf(db, true, QString(), &objects, &listError))
        return fail(listError);
    Prepared insert(db,
                    QStringLiteral("INSERT INTO temp.zv_columns VALUES (?, 'dbo', ?, ?, ?, ?, ?, ?, ?, ?, "
                                   "?, ?, ?, ?)"));
    if (!insert.ok())
        return fail(sqlite::lastError(db));
    for (const QString& object : objects) {
        QList<Column> columns;
        // A view that no longer compiles has no columns to show; SQL Server lists none either.
        if (!columnsOf(db, object, &columns))
            continue;
        for (int i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            const DeclaredType t = declaredType(c.type);
            // A key column reports NO for IS_NULLABLE even without NOT NULL; the ordinal is the
            // column's place in cid order, counted from 1.
            const QVariantList values = {catalog,
                                         object,
                                         c.name,
                                         i + 1,
                                         defaultDefinition(c.defaultValue),
                                         c.notNull || c.key ? QStringLiteral("NO") : QStringLiteral("YES"),
                                         t.dataType,
                                         t.maxLength,
                                         t.octetLength,
                                         t.precision,
                                         t.precisionRadix,
                                         t.scale,
                                         t.datetimePrecision};
            for (int k = 0; k < values.size(); ++k)
                insert.bind(k + 1, values[k]);
            if (sqlite3_step(insert.get()) != SQLITE_DONE)
                return fail(sqlite::lastError(db));
            // The reset lets the one prepared insert run again for the next column, whose values
            // overwrite every binding.
            sqlite3_reset(insert.get());
        }
    }
    if (!exec(db, QStringLiteral("RELEASE zv_columns"), error))
        return QString();
    return table;
}

namespace {

// Characters as SQL Server counts them (UTF-16 units) of a UTF-8 text, and of it without trailing blanks.
void measure(const unsigned char* p, int bytes, qint64* all, qint64* trimmed)
{
    // A byte that is not a continuation (10xxxxxx) starts a character; a 4-byte lead (0xF0 and up)
    // stands for a surrogate pair, two units. Example: the bytes of "é " give all 2 and trimmed 1.
    qint64 n = 0;
    qint64 beforeBlanks = 0;
    for (int i = 0; i < bytes; ++i) {
        const unsigned char b = p[i];
        if ((b & 0xC0) != 0x80)
            n += b >= 0xF0 ? 2 : 1;
        // beforeBlanks keeps the count up to the last byte that is not a space, so trailing spaces
        // are left out of trimmed.
        if (b != ' ')
            beforeBlanks = n;
    }
    *all = n;
    *trimmed = beforeBlanks;
}

} // namespace

// zv_width(table, rowid, width1, value1, width2, value2, ...): fails the statement with SQL Server's
// message when a value is longer than its width; notes the row when only blanks are beyond it.
void WidthChecks::check(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // The WidthChecks that ensure() registered as the function's user data.
    auto* self = static_cast<WidthChecks*>(sqlite3_user_data(ctx));
    bool cut = false;
    // Arguments 0 and 1 are the table and the rowid; the width/value pairs start at 2.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (sqlite3_value_type(argv[i + 1]) == SQLITE_NULL)
            continue;
        const qint64 width = sqlite3_value_int64(argv[i]);
        // A byte count at most the width cannot be more characters than it: most texts stop here.
        const auto* text = sqlite3_value_text(argv[i + 1]);
        const int bytes = sqlite3_value_bytes(argv[i + 1]);
        if (bytes <= width)
            continue;
        qint64 all = 0;
        qint64 trimmed = 0;
        measure(text, bytes, &all, &trimmed);
        // Example, width 5: 'abcdefg' fails the statement; 'abc    ' (7 units, 3 before the
        // blanks) passes and marks the row for finish().
        if (trimmed > width)
            return sqlite3_result_error(ctx, kTruncated, -1);
        cut = cut || all > width;
    }
    if (cut)
        self->m_cuts[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])))].append(
            sqlite3_value_int64(argv[1]));
    // 0 keeps the WHEN false, so the trigger body never runs.
    sqlite3_result_int(ctx, 0);
}

// Rebuilds the temp triggers that call zv_width in one script. It drops every earlier zv_width_
// trigger, then for each table of main with checked columns (views excluded) creates one trigger
// after insert and one after an update of those columns. m_widths is refilled with the same widths
// for finish().
bool WidthChecks::install(sqlite3* db, DbError* error)
{
    QStringList tables;
    if (!objectsOf(db, false, QString(), &tables, error))
        return false;
    QStringList stale;
    {
        Prepared st(db, QStringLiteral("SELECT name FROM temp.sqlite_master WHERE type = 'trigger' AND name "
                                       "LIKE 'zv\\_width\\_%' ESCAPE '\\'"));
        while (st.ok() && sqlite3_step(st.get()) == SQLITE_ROW)
            stale.append(st.text(0));
    }
    QString sql;
    // The drops are in the same script as the creations, so a table renamed or dropped leaves no
    // trigger behind.
    for (const QString& name : stale)
        sql += QStringLiteral("DROP TRIGGER temp.%1; ").arg(sqlite::quoteName(name));
    m_widths.clear();
    for (const QString& t : tables) {
        QList<Column> columns;
        if (!columnsOf(db, t, &columns)) {
            *error = sqlite::lastError(db);
            return false;
        }
        QStringList names;
        QStringList arguments;
        for (const Column& c : columns) {
            const int width = enforcedWidth(c.type);
            if (width == 0)
                continue;
            names.append(sqlite::quoteName(c.name));
            arguments.append(
                QStringLiteral("%1, new.%2").arg(QString::number(width), sqlite::quoteName(c.name)));
            m_widths[t].append({c.name, width});
        }
        if (names.isEmpty())
            continue;
        // One call per row, no statement in the body: a trigger's body is compiled into every statement
        // on its table, and the program prepares each statement anew.
        const QString when = QStringLiteral(" WHEN zv_width(%1, new.rowid, %2) BEGIN SELECT 1; END; ")
                                 .arg(sqlite::quoteText(t), arguments.join(QLatin1String(", ")));
        // The names are zv_width_<table>_i and _u, the pattern the stale-trigger query above
        // finds.
        const QString base = QStringLiteral("zv_width_") + t;
        sql += QStringLiteral("CREATE TEMP TRIGGER %1 AFTER INSERT ON main.%2")
                   .arg(sqlite::quoteName(base + QLatin1String("_i")), sqlite::quoteName(t)) +
               when;
        sql += QStringLiteral("CREATE TEMP TRIGGER %1 AFTER UPDATE OF %2 ON main.%3")
                   .arg(sqlite::quoteName(base + QLatin1String("_u")), names.join(QLatin1String(", ")),
                        sqlite::quoteName(t)) +
               when;
    }
    // An empty script means there were no stale triggers and no checked column, so there is
    // nothing to run.
    return sql.isEmpty() || exec(db, sql, error);
}

WidthChecks::~WidthChecks()
{
    release();
}

// Returns to the state before ensure(): the cached statement is finalized and m_installed is set
// to -1, so the next ensure() reinstalls.
void WidthChecks::release()
{
    sqlite3_finalize(m_version);
    m_version = nullptr;
    m_db = nullptr;
    m_installed = -1;
    m_cuts.clear();
    m_widths.clear();
}

// Called before a statement runs. On a new connection it registers zv_width (any argument count,
// with this object as user data) and prepares the schema-version query once. It reinstalls the
// triggers only when main's schema version differs from the one they were built for; temp triggers
// live in temp, so creating them leaves main's version unchanged.
bool WidthChecks::ensure(sqlite3* db, DbError* error)
{
    if (db != m_db) {
        release();
        if (sqlite3_create_function_v2(db, "zv_width", -1, SQLITE_UTF8, this, &WidthChecks::check, nullptr,
                                       nullptr, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v3(db, "PRAGMA main.schema_version", -1, SQLITE_PREPARE_PERSISTENT, &m_version,
                               nullptr) != SQLITE_OK) {
            *error = sqlite::lastError(db);
            release();
            return false;
        }
        m_db = db;
    }
    qint64 version = -1;
    if (sqlite3_step(m_version) == SQLITE_ROW)
        version = sqlite3_column_int64(m_version, 0);
    // The reset returns the step's error, if any, so one check covers both.
    const int rc = sqlite3_reset(m_version);
    if (rc != SQLITE_OK) {
        *error = sqlite::lastError(db);
        return false;
    }
    if (version == m_installed)
        return true;
    if (!install(db, error))
        return false;
    m_installed = version;
    return true;
}

// Called after the statement to trim the rows check() noted. The notes are taken away first, so
// after a failed statement, or on another connection, they are discarded instead of carried into
// the next statement.
void WidthChecks::finish(sqlite3* db, bool succeeded)
{
    if (m_cuts.isEmpty())
        return;
    const QHash<QString, QList<qint64>> cuts = std::exchange(m_cuts, {});
    if (!succeeded || db != m_db)
        return;
    for (auto it = cuts.begin(); it != cuts.end(); ++it) {
        QStringList sets;
        // Each checked column longer than its width is cut to it; since check() allowed only
        // blanks past the width, only blanks go. Example: width 5 turns 'abc    ' into 'abc  '.
        for (const auto& [column, width] : m_widths.value(it.key()))
            sets.append(QStringLiteral("%1 = CASE WHEN length(%1) > %2 THEN substr(%1, 1, %2) ELSE %1 END")
                            .arg(sqlite::quoteName(column))
                            .arg(width));
        QStringList rows;
        for (qint64 id : it.value())
            rows.append(QString::number(id));
        // Only blanks go: whatever row holds these row ids now, what is cut is blanks beyond a width.
        DbError ignored;
        // Errors of the trim are ignored, because the statement itself has already succeeded.
        if (!sets.isEmpty())
            exec(db,
                 QStringLiteral("UPDATE main.%1 SET %2 WHERE rowid IN (%3)")
                     .arg(sqlite::quoteName(it.key()), sets.join(QLatin1String(", ")),
                          rows.join(QLatin1Char(','))),
                 &ignored);
    }
}

} // namespace embedded::catalogue
