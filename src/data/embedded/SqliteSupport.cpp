/*
 * Gives SQLite connections the suite's SQL Server behaviour and runs single statements on them.
 * Each connection gets a SUITE collation, its own getdate, len, upper, lower, object_id and
 * objectproperty, and two date-normalising functions. run prepares one statement or takes it from
 * a StatementCache. runPrepared binds values, reads each column's declared type once, and steps
 * rows into the ResultSet or out to a RowSink, one by one or in batches of 512. Date texts are
 * read by a fixed-width fast path before a regular-expression path, and SQLite error messages are
 * rewritten into SQL Server's wording and error numbers.
 */
#include "SqliteSupport.h"

#include "EmbeddedEngine.h"
#include "ProcedureRegistry.h"
#include "core/StoredDateTime.h"

#include "core/ServerName.h"

#include <QRegularExpression>
#include <sqlite3.h>

#include <algorithm>

namespace embedded::sqlite {

namespace {

// Primary weight of one character: letters without accents and case; ñ sorts as its own letter
// after n, as the suite's Spanish collation has it.
void appendPrimary(QChar c, QString* out)
{
    // ñ and Ñ both weigh as 'n' followed by 0x7F, which is above every ASCII letter, so "año"
    // weighs as a, n, 0x7F, o: after "anz" (0x7F > 'z') and before "ao".
    if (c == QChar(0x00F1) || c == QChar(0x00D1)) {
        out->append(QLatin1Char('n'));
        out->append(QChar(0x7F));
        return;
    }
    // A non-ASCII letter with a canonical decomposition keeps only its first character, the base
    // letter, so é weighs as e; compatibility decompositions such as ligatures are left whole.
    if (c.unicode() >= 0x80) {
        const QString d = c.decomposition();
        if (!d.isEmpty() && c.decompositionTag() == QChar::Canonical)
            c = d.front();
    }
    out->append(c.toCaseFolded());
}

// Compares at two levels. Primary weights ignore accents and case, with ñ kept apart. Only on a
// tie are the case-folded texts themselves compared. So "e" and "é" differ, while "E" and "e" give
// 0.
int slowCompare(const QString& a, const QString& b)
{
    QString pa, pb;
    pa.reserve(a.size() + 2);
    pb.reserve(b.size() + 2);
    for (QChar c : a)
        appendPrimary(c, &pa);
    for (QChar c : b)
        appendPrimary(c, &pb);
    // Only the sign of QString::compare is kept, as -1 or 1.
    if (const int r = pa.compare(pb))
        return r < 0 ? -1 : 1;
    const int r = a.toCaseFolded().compare(b.toCaseFolded());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The SUITE collation. Both texts are cut to ServerName::significantLength, then compared byte by
// byte with ASCII letters lower-cased. The first byte with its high bit set, in either text, sends
// both whole texts to slowCompare. Example: "Abc" against "abd" stays on the fast path and gives
// -1 at the third byte.
int collate(void*, int n1, const void* v1, int n2, const void* v2)
{
    const char* p1 = static_cast<const char*>(v1);
    const char* p2 = static_cast<const char*>(v2);
    n1 = ServerName::significantLength(p1, n1);
    n2 = ServerName::significantLength(p2, n2);
    // Only the common prefix is scanned here; the tails are checked below.
    const int n = std::min(n1, n2);
    for (int i = 0; i < n; ++i) {
        const unsigned char a = p1[i], b = p2[i];
        if ((a | b) & 0x80)
            return slowCompare(QString::fromUtf8(p1, n1), QString::fromUtf8(p2, n2));
        const int la = (a >= 'A' && a <= 'Z') ? a + 32 : a;
        const int lb = (b >= 'A' && b <= 'Z') ? b + 32 : b;
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    // A longer text with non-ASCII left may still fold to something shorter.
    for (int i = n; i < n1; ++i)
        if (static_cast<unsigned char>(p1[i]) & 0x80)
            return slowCompare(QString::fromUtf8(p1, n1), QString::fromUtf8(p2, n2));
    for (int i = n; i < n2; ++i)
        if (static_cast<unsigned char>(p2[i]) & 0x80)
            return slowCompare(QString::fromUtf8(p1, n1), QString::fromUtf8(p2, n2));
    // Equal prefixes and pure-ASCII tails: the shorter text sorts first, so "ab" gives -1 against
    // "abc".
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

QString textArg(sqlite3_value* v)
{
    // The text is read before its byte count so the count is that of the UTF-8 form; a NULL value
    // gives a null QString.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because u is destroyed when this
    // returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void fnGetdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    // Registered without the deterministic flag, so each call reads EmbeddedEngine::now(), the
    // clock tests may fix.
    resultText(ctx, canonicalDateTime(EmbeddedEngine::now()));
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The result is ServerName::significantLength of the text, not its character count; NULL stays
    // NULL.
    sqlite3_result_int(ctx, int(ServerName::significantLength(textArg(argv[0]))));
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // QString::toUpper also changes non-ASCII letters (é to É), which SQLite's built-in upper
    // leaves as they are.
    resultText(ctx, textArg(argv[0]).toUpper());
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toLower());
}

QString valueAsDateText(sqlite3_value* v)
{
    // An integer value keeps its digits as text, so an integer in yyyyMMdd form is read by
    // readDateTime's compact form.
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return QString::number(sqlite3_value_int64(v));
    return textArg(v);
}

void resultStoredDate(sqlite3_context* ctx, sqlite3_value* v, bool withTime)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Any form readDateTime accepts is rewritten to the canonical stored text; text it cannot read
    // gives NULL rather than an error.
    const QString stored = storedDateText(valueAsDateText(v), withTime);
    if (stored.isNull())
        return sqlite3_result_null(ctx);
    resultText(ctx, stored);
}

void fnDateTime(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    resultStoredDate(ctx, argv[0], true);
}

void fnDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Same reading as zv_datetime, kept to the day: a time part is still read and checked, then
    // dropped.
    resultStoredDate(ctx, argv[0], false);
}

QString bareObjectName(QString name)
{
    // Keeps the part after the last dot and strips one pair of brackets: " dbo.[Clientes] " gives
    // "Clientes".
    name = name.trimmed();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot >= 0)
        name = name.mid(dot + 1);
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    return name;
}

void fnObjectId(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Only the first argument is read, so the two-argument object_id registered below does not use
    // its second. Names match under the SUITE collation, so case does not matter.
    const QString name = bareObjectName(textArg(argv[0]));
    const auto* registry = static_cast<const ProcedureRegistry*>(sqlite3_user_data(ctx));
    // The object list is rebuilt on each call from sqlite_master and the registry; the
    // deterministic flag at registration limits how often that happens.
    for (const CatalogueObject& o : catalogueObjects(sqlite3_context_db_handle(ctx), registry))
        if (suiteCompare(o.name, name) == 0)
            return sqlite3_result_int64(ctx, o.id);
    sqlite3_result_null(ctx);
}

void fnObjectProperty(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Ids are those catalogueObjects gives: rowids for tables and views, 1000000 and up for
    // procedures.
    const qlonglong id = sqlite3_value_int64(argv[0]);
    const QString property = textArg(argv[1]).toLower();
    const auto* registry = static_cast<const ProcedureRegistry*>(sqlite3_user_data(ctx));
    for (const CatalogueObject& o : catalogueObjects(sqlite3_context_db_handle(ctx), registry)) {
        if (o.id != id)
            continue;
        // isusertable and istable both answer for type U. An unknown property of a known object
        // gives NULL, and so does an unknown id.
        if (property == QLatin1String("isusertable") || property == QLatin1String("istable"))
            return sqlite3_result_int(ctx, o.type == QLatin1String("U"));
        if (property == QLatin1String("isview"))
            return sqlite3_result_int(ctx, o.type == QLatin1String("V"));
        if (property == QLatin1String("isprocedure"))
            return sqlite3_result_int(ctx, o.type == QLatin1String("P"));
        return sqlite3_result_null(ctx);
    }
    sqlite3_result_null(ctx);
}

// How a column's values are typed, read once per statement from its declared type.
enum class ColumnKind { Plain, Date, DateTime, Decimal, Whole };

// Decided from the declared type's upper-cased text, first match wins. The order is: anything
// containing DATETIME; exactly DATE, or DATE followed by a blank; MONEY, FLOAT or REAL; NUMERIC or
// DECIMAL by scale; then anything containing INT. Expressions have no declared type and stay
// Plain. Examples: "DECIMAL(10,2)" is Decimal, "NUMERIC(10,0)" and bare "NUMERIC" are Whole,
// "SMALLDATETIME" is DateTime, "BIGINT" is Whole, "VARCHAR" is Plain.
ColumnKind columnKind(sqlite3_stmt* st, int i)
{
    const char* decl = sqlite3_column_decltype(st, i);
    if (!decl)
        return ColumnKind::Plain;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("DATETIME"))
        return ColumnKind::DateTime;
    if (d == "DATE" || d.startsWith("DATE "))
        return ColumnKind::Date;
    if (d.startsWith("MONEY") || d.startsWith("FLOAT") || d.startsWith("REAL"))
        return ColumnKind::Decimal;
    if (d.startsWith("NUMERIC") || d.startsWith("DECIMAL")) {
        // Captures the scale of "(precision, scale)"; only a scale above zero makes the column
        // Decimal.
        static const QRegularExpression scale(QStringLiteral("\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)"));
        const auto m = scale.match(QString::fromLatin1(d));
        return m.hasMatch() && m.captured(1).toInt() > 0 ? ColumnKind::Decimal : ColumnKind::Whole;
    }
    if (d.contains("INT"))
        return ColumnKind::Whole;
    return ColumnKind::Plain;
}

// The general per-cell reader, used for rows handed over one by one and wherever appendValue has
// no fast case. Date columns parse their text, or an integer's digits, with parseDateTime. Decimal
// columns turn integers into doubles. Whole columns turn floats without a fraction into integers,
// so 3.0 in an INT column comes back as 3.
QVariant typedValue(sqlite3_stmt* st, int i, ColumnKind kind)
{
    const int type = sqlite3_column_type(st, i);
    if (type == SQLITE_NULL)
        return {};
    if (type == SQLITE_BLOB)
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    const auto text = [&] {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    };
    if (kind == ColumnKind::Date || kind == ColumnKind::DateTime) {
        const QString s = type == SQLITE_INTEGER ? QString::number(sqlite3_column_int64(st, i)) : text();
        const QDateTime dt = parseDateTime(s);
        // Text that is no date is returned as it stands rather than as NULL, so a date column
        // holding other text loses nothing.
        if (!dt.isValid())
            return s;
        if (kind == ColumnKind::DateTime)
            return dt;
        return dt.date();
    }
    if (type == SQLITE_INTEGER)
        return kind == ColumnKind::Decimal ? QVariant(double(sqlite3_column_int64(st, i)))
                                           : QVariant(qlonglong(sqlite3_column_int64(st, i)));
    if (type == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(st, i);
        // The round trip through qlonglong holds only for whole values: 2.5 fails it and stays a
        // double.
        if (kind == ColumnKind::Whole && v == double(qlonglong(v)))
            return qlonglong(v);
        return v;
    }
    return text();
}

namespace {
// Reads count ASCII digits of s, starting at from, as a number, or -1 when any is not a digit; the
// caller must have checked that the bytes exist.
int digitsAt(const char* s, int from, int count)
{
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        n = n * 10 + (s[i] - '0');
    }
    return n;
}

// Whether a local date-time of that day is just its fields: no change of the clock that day or the
// next, so no time of it is skipped or repeated.
bool plainLocalDay(const QDate& day)
{
    // Per thread: statements of two connections may be read at once, each on its own worker.
    thread_local QHash<qint64, bool> known;
    const qint64 jd = day.toJulianDay();
    const auto it = known.constFind(jd);
    if (it != known.constEnd())
        return *it;
    // A day is plain when local midnight exists on it and on the next day, both have the same UTC
    // offset, and they lie 86400 s apart. A day with a clock change fails, and its date-times are
    // built by QDateTime instead.
    const QDateTime start = day.startOfDay(), next = day.addDays(1).startOfDay();
    const bool plain = start.isValid() && next.isValid() && start.time() == QTime(0, 0) &&
                       start.offsetFromUtc() == next.offsetFromUtc() && start.secsTo(next) == 86400;
    // The memo stops growing at 100000 days; later days are still computed, just not stored.
    if (known.size() < 100000)
        known.insert(jd, plain);
    return plain;
}

// A stored date text ("yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss.zzz") read from its bytes as the
// canonical form of parseDateTime reads it; false for anything else (read the slow way).
bool appendCanonicalDate(RowStore& rows, const char* s, int n, bool withTime)
{
    // Only the 10- and 23-byte forms are taken; the 19-byte form without milliseconds, which
    // parseCanonical accepts, goes the slow way.
    if ((n != 10 && n != 23) || s[4] != '-' || s[7] != '-')
        return false;
    const int y = digitsAt(s, 0, 4), m = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    // The -1 that digitsAt gives for a non-digit is caught here, and a year below 1 is refused.
    if (y < 1 || m < 0 || d < 0 || !QDate::isValid(y, m, d))
        return false;
    const QDate date(y, m, d);
    // A Date column keeps only the day, but a 23-byte text must still hold a valid time, so only
    // texts the slow reading would also accept take this path.
    if (!withTime) {
        if (n == 23 && (s[10] != ' ' || s[13] != ':' || s[16] != ':' || s[19] != '.'))
            return false;
        if (n == 23 &&
            !QTime::isValid(digitsAt(s, 11, 2), digitsAt(s, 14, 2), digitsAt(s, 17, 2), digitsAt(s, 20, 3)))
            return false;
        rows.addDate(date.toJulianDay());
        return true;
    }
    int ms = 0;
    if (n == 23) {
        if (s[10] != ' ' || s[13] != ':' || s[16] != ':' || s[19] != '.')
            return false;
        const int h = digitsAt(s, 11, 2), mi = digitsAt(s, 14, 2), se = digitsAt(s, 17, 2),
                  z = digitsAt(s, 20, 3);
        if (!QTime::isValid(h, mi, se, z))
            return false;
        // Milliseconds since midnight: 13:45:30.250 gives ((13*60+45)*60+30)*1000+250 = 49530250.
        ms = ((h * 60 + mi) * 60 + se) * 1000 + z;
    }
    // Only on a day without a clock change may date and milliseconds stand for the local
    // date-time; other days go through typedValue.
    if (!plainLocalDay(date))
        return false;
    rows.addDateTime(date.toJulianDay(), ms);
    return true;
}

void appendValue(RowStore& rows, sqlite3_stmt* st, int i, ColumnKind kind)
{
    // One call into the statement per cell, the rest read from its value: each column call costs a
    // check of the connection's state (tens of millions of them in a long listing). The connection is
    // used by one thread at a time, so the value needs no lock of its own.
    sqlite3_value* v = sqlite3_column_value(st, i);
    const int type = sqlite3_value_type(v);
    switch (type) {
    case SQLITE_NULL:
        return rows.addNull();
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        // Date text first tries the byte-level fast path; anything else goes to typedValue.
        if (kind == ColumnKind::Date || kind == ColumnKind::DateTime) {
            if (!appendCanonicalDate(rows, text, n, kind == ColumnKind::DateTime))
                rows.addValue(typedValue(st, i, kind));
            return;
        }
        // Text of other columns is passed on as its raw UTF-8 bytes and their length.
        return rows.addUtf8(text, n);
    }
    case SQLITE_INTEGER:
        if (kind == ColumnKind::Decimal)
            return rows.addDouble(double(sqlite3_value_int64(v)));
        if (kind == ColumnKind::Plain || kind == ColumnKind::Whole)
            return rows.addInteger(sqlite3_value_int64(v));
        // Integers in date columns fall through to typedValue, which reads their digits as a date.
        break;
    case SQLITE_FLOAT:
        if (kind == ColumnKind::Plain || kind == ColumnKind::Decimal)
            return rows.addDouble(sqlite3_value_double(v));
        // A float in a Whole or date column falls through to typedValue, which decides whether it
        // is whole or a date.
        break;
    default:
        break;
    }
    rows.addValue(typedValue(st, i, kind));
}
} // namespace

// An expression column (one with no origin table column) keeps SQLite's name only when it looks
// like a plain alias. A name holding parentheses, quotes, operators, commas or blanks, or starting
// with a digit, becomes empty: "count(*)" and "1" give an empty name, while "total" stays.
QString columnName(sqlite3_stmt* st, int i)
{
    const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
    // SQL Server leaves an expression without an alias unnamed.
    if (!sqlite3_column_origin_name(st, i)) {
        static const QRegularExpression expression(QStringLiteral("[()'+*/|<>=, -]"));
        if (name.contains(expression) || (!name.isEmpty() && name[0].isDigit()))
            return QString();
    }
    return name;
}

// Binds by position, the first value to ?1. Null or invalid values bind NULL. Integers and bools
// bind as 64-bit integers, dates and date-times as their canonical text (the form stored dates
// take), byte arrays as blobs, and anything else as its string. The first failed bind returns
// false, and runPrepared then reads the error from the connection.
bool bindAll(sqlite3_stmt* st, const QVariantList& binds)
{
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds[i];
        const int k = i + 1;
        int rc;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(st, k);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(st, k, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st, k, v.toDouble());
                break;
            case QMetaType::QDate: {
                const QByteArray u = canonicalDate(v.toDate()).toUtf8();
                rc = sqlite3_bind_text(st, k, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime: {
                const QByteArray u = canonicalDateTime(v.toDateTime()).toUtf8();
                rc = sqlite3_bind_text(st, k, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, k, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray u = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, k, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace

// The SUITE collation applied to QStrings through their UTF-8 bytes, so object_id's name match
// orders names as the database does.
int suiteCompare(const QString& a, const QString& b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return collate(nullptr, int(ua.size()), ua.constData(), int(ub.size()), ub.constData());
}

namespace {
int digits(const QString& s, int from, int count)
{
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The stored forms, read without a regular expression: they are most of what is read.
DateTimeParts parseCanonical(const QString& s)
{
    // 'YYYY-MM-DD', and with ' HH:MM:SS' or ' HH:MM:SS.zzz' (how programs usually write a time)
    if ((s.size() != 10 && s.size() != 19 && s.size() != 23) || s[4] != QLatin1Char('-') ||
        s[7] != QLatin1Char('-'))
        return {};
    // A non-digit makes digits return -1, which gives an invalid QDate rather than an error.
    const QDate date(digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2));
    if (s.size() == 10)
        return {date, QTime(0, 0)};
    if (s[10] != QLatin1Char(' ') || s[13] != QLatin1Char(':') || s[16] != QLatin1Char(':') ||
        (s.size() == 23 && s[19] != QLatin1Char('.')))
        return {};
    const QTime time(digits(s, 11, 2), digits(s, 14, 2), digits(s, 17, 2),
                     s.size() == 23 ? digits(s, 20, 3) : 0);
    if (!time.isValid())
        return {}; // QDateTime would take midnight for it; the full reading refuses it
    return {date, time};
}
} // namespace

// Tries parseCanonical first, then works on the trimmed text; blank text reads as 1900-01-01
// 00:00. Next come a compact yyyyMMdd form and an ISO form whose month and day may have one or two
// digits, each with an optional time after a blank or T. A fraction keeps its first three digits,
// padded with zeros: ".5" is 500 ms and ".1234567" is 123 ms.
DateTimeParts readDateTime(const QString& raw)
{
    if (const DateTimeParts fast = parseCanonical(raw); fast.isValid())
        return fast;
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return {QDate(1900, 1, 1), QTime(0, 0)};
    // Every form begins with a year of four digits and ends with a digit: most texts that are no date
    // (names, times of day) go without a regular expression.
    if (text.size() < 8 || !text.back().isDigit())
        return {};
    for (int i = 0; i < 4; ++i)
        if (!text[i].isDigit())
            return {};
    static const QRegularExpression compact(QStringLiteral(
        "^(\\d{4})(\\d{2})(\\d{2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?)?$"));
    QRegularExpressionMatch m = compact.match(text);
    if (!m.hasMatch())
        m = iso.match(text);
    if (!m.hasMatch())
        return {};
    // An impossible day, such as month 13 or day 31 of a short month, is refused here rather than
    // rolled over.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    // The hour may have one digit: "9:05" after the date reads as 09:05:00.
    if (m.capturedLength(4) > 0) {
        const QString ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0'));
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     m.capturedLength(7) > 0 ? ms.toInt() : 0);
        if (!time.isValid())
            return {};
    }
    return {date, time};
}

QDateTime parseDateTime(const QString& text)
{
    const DateTimeParts parts = readDateTime(text);
    // Date and time are joined as local time; an unreadable text gives an invalid QDateTime.
    return parts.isValid() ? QDateTime(parts.date, parts.time) : QDateTime();
}

QString storedDateText(const QString& text, bool withTime)
{
    const DateTimeParts when = readDateTime(text);
    if (!when.isValid())
        return {};
    return withTime ? canonicalDateTime(when.date, when.time) : canonicalDate(when.date);
}

QString canonicalDateTime(const QDate& d, const QTime& t)
{
    return StoredDateTime::dateTimeText(d, t);
}

QString canonicalDateTime(const QDateTime& value)
{
    return StoredDateTime::dateTimeText(value);
}

QString canonicalDate(const QDate& value)
{
    return StoredDateTime::dateText(value);
}

void configureLibrary()
{
    // Inside a transaction each statement that may still fail after writing (our date and width
    // triggers can) keeps the pages it changes in a statement journal. SQLite writes that journal to a
    // temporary file once one statement changed more than 64 KiB, and then goes on writing every later
    // statement's pages there: a tab save of thousands of rows made a system call for each. It stays in
    // memory up to 32 MiB a statement. Refused (harmlessly) when the library was already started.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 4 << 20);
        // Nobody asks SQLite how much memory it holds; counting it took a lock for every allocation.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    // The static only makes the lambda run once per process; its value is not used.
    Q_UNUSED(configured);
}

// Everything is registered per connection, and on that connection these functions take the place
// of SQLite's own upper, lower and the rest. The registry must outlive the connection, because
// object_id and objectproperty read it through the user-data pointer on every call. getdate is the
// only function not marked deterministic.
void registerCollationAndFunctions(sqlite3* db, const ProcedureRegistry* registry)
{
    sqlite3_create_collation_v2(db, "SUITE", SQLITE_UTF8, nullptr, collate, nullptr);
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8, nullptr, fnGetdate, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "len", 1, det, nullptr, fnLen, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "upper", 1, det, nullptr, fnUpper, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "lower", 1, det, nullptr, fnLower, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "zv_datetime", 1, det, nullptr, fnDateTime, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "zv_date", 1, det, nullptr, fnDate, nullptr, nullptr, nullptr);
    // const is cast away only because SQLite's user data is void*; the functions cast it back to
    // const.
    void* reg = const_cast<ProcedureRegistry*>(registry);
    // The catalogue does not change while one statement runs: marked deterministic, object_id('x') in
    // "where id = object_id('x')" is read once per run instead of once per row of sysobjects.
    sqlite3_create_function_v2(db, "object_id", 1, det, reg, fnObjectId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "object_id", 2, det, reg, fnObjectId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "objectproperty", 2, det, reg, fnObjectProperty, nullptr, nullptr,
                               nullptr);
}

QList<CatalogueObject> catalogueObjects(sqlite3* db, const ProcedureRegistry* registry)
{
    // Lists the main schema's tables and views in rowid order, each with its rowid as id and type
    // U or V. The registry's procedures follow, sorted by name without case and numbered from
    // 1000000 by position, so adding a procedure renumbers every procedure sorted after it. A
    // failed query leaves out the tables, and a null registry leaves out the procedures.
    QList<CatalogueObject> out;
    ResultSet rs;
    DbError err;
    if (run(db,
            QStringLiteral("SELECT name, rowid, type FROM main.sqlite_master WHERE type IN ('table','view') "
                           "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"),
            {}, &rs, &err)) {
        for (const QVariantList& r : rs.rows)
            out.append(
                {r[0].toString(), r[1].toLongLong(),
                 r[2].toString() == QLatin1String("view") ? QStringLiteral("V") : QStringLiteral("U")});
    }
    if (registry) {
        QStringList names = registry->names();
        names.sort(Qt::CaseInsensitive);
        for (int i = 0; i < names.size(); ++i)
            out.append({names[i], 1000000 + i, QStringLiteral("P")});
    }
    return out;
}

bool run(sqlite3* db, const QString& sql, const QVariantList& binds, ResultSet* result, DbError* error)
{
    return run(db, sql, binds, result, error, nullptr);
}

// Prepares only the first statement of sql; any text after it is not run. Text of nothing but
// blanks or comments prepares to no statement and succeeds with 0 rows affected. With a cache the
// statement is taken from it and given back; without one it is finalised here, whether the run
// succeeded or not.
bool run(sqlite3* db, const QString& sql, const QVariantList& binds, ResultSet* result, DbError* error,
         const RowSink* sink, StatementCache* cache, const BatchShape* shape)
{
    *result = ResultSet{};
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (cache) {
        if (!cache->take(db, utf8, &st, error))
            return false;
    } else if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK) {
        *error = lastError(db);
        return false;
    }
    if (!st) {
        result->rowsAffected = 0;
        return true; // nothing but blanks
    }
    const bool ok = runPrepared(db, st, binds, result, error, sink, shape);
    if (cache)
        cache->give(utf8, st);
    else
        sqlite3_finalize(st);
    return ok;
}

// Binds the values, names each column and reads its kind once, then steps. With no sink, rows go
// into result->rows. A sink with only a per-row callback gets each row built with typedValue. A
// batch sink gets rows gathered 512 at a time and shaped first.
bool runPrepared(sqlite3* db, sqlite3_stmt* st, const QVariantList& binds, ResultSet* result, DbError* error,
                 const RowSink* sink, const BatchShape* shape)
{
    *result = ResultSet{};
    if (!bindAll(st, binds)) {
        *error = lastError(db);
        return false;
    }
    const int columns = sqlite3_column_count(st);
    QList<ColumnKind> kinds;
    for (int i = 0; i < columns; ++i) {
        result->columns.append(columnName(st, i));
        kinds.append(columnKind(st, i));
    }
    // A statement without result columns, such as an INSERT, tells the sink nothing, not even its
    // columns.
    if (columns == 0)
        sink = nullptr;
    if (sink)
        sink->columns(result->columns);
    // A statement that changed no row (a CREATE or ALTER) leaves the count of the last INSERT, UPDATE
    // or DELETE standing; it counts none.
    const qint64 changesBefore = sqlite3_total_changes64(db);
    int rc;
    qint64 handed = 0;
    QVariantList row;
    // Rows in batches for a sink that takes them so; kept rows go straight into the result.
    const bool batches = sink && sink->rows;
    RowStore batch;
    batch.setRepeatsShared(false);
    // With a sink the rows gather in batch, and result->rows stays empty.
    RowStore& target = sink ? batch : result->rows;
    // Shapes the batch in place before it is counted and passed on; an empty batch adds 0 and is
    // not passed.
    const auto handOver = [&] {
        if (shape && *shape)
            (*shape)(batch);
        handed += batch.size();
        if (!batch.isEmpty())
            sink->rows(batch);
    };
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sink && !batches) {
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row.append(typedValue(st, i, kinds[i]));
            // The sink gets row by reference and must copy what it keeps, because row is cleared
            // right after.
            sink->row(row);
            row.clear();
            ++handed;
            continue;
        }
        target.beginRow();
        for (int i = 0; i < columns; ++i)
            appendValue(target, st, i, kinds[i]);
        target.endRow();
        // Every full batch of 512 is handed over during the loop, and the remainder after it.
        if (batches && batch.size() >= 512) {
            handOver();
            batch.clearKeepingRoom();
        }
    }
    // Rows stepped before a failure are still handed over, as one by one they would have been.
    if (batches && !batch.isEmpty())
        handOver();
    // On a failed step the error is read from the connection and the result emptied, though a sink
    // has already received the rows stepped before the failure.
    if (rc != SQLITE_DONE) {
        *error = lastError(db);
        *result = ResultSet{};
        return false;
    }
    // For a statement with columns, the rows kept plus those handed to a sink. Otherwise SQLite's
    // change count for this statement, or 0 when the total did not move. Example: an UPDATE of 3
    // rows moves the total by 3 and gives 3; a CREATE TABLE run after it gives 0, not the UPDATE's
    // 3.
    result->rowsAffected = columns > 0 ? qint64(result->rows.size()) + handed
                           : sqlite3_total_changes64(db) == changesBefore ? 0
                                                                          : sqlite3_changes64(db);
    result->rows.squeeze();
    return true;
}

// A kept statement leaves the cache while it is in use, so a nested run of the same text prepares
// its own. A new statement is prepared with SQLITE_PREPARE_PERSISTENT, SQLite's flag for
// statements kept for reuse. On failure st is null and error holds the mapped message.
bool StatementCache::take(sqlite3* db, const QByteArray& sql, sqlite3_stmt** st, DbError* error)
{
    if (const auto kept = m_kept.constFind(sql); kept != m_kept.constEnd()) {
        *st = kept->st;
        m_kept.erase(kept);
        return true;
    }
    *st = nullptr;
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, st, nullptr) ==
        SQLITE_OK)
        return true;
    *error = lastError(db);
    return false;
}

// Resets the statement and clears its bindings, so the next take starts clean; if the same text is
// already kept, the returned statement is finalised. At 64 kept statements, the one with the
// lowest use stamp (given back longest ago) is finalised to make room, and each statement given
// back gets a new, higher stamp.
void StatementCache::give(const QByteArray& sql, sqlite3_stmt* st)
{
    constexpr int kKept = 64;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (m_kept.contains(sql)) {
        sqlite3_finalize(st); // a nested use of the same text; one is enough
        return;
    }
    if (m_kept.size() >= kKept) {
        auto oldest = m_kept.begin();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        sqlite3_finalize(oldest->st);
        m_kept.erase(oldest);
    }
    m_kept.insert(sql, {st, ++m_clock});
}

// Finalises every kept statement; statements taken and not yet given back are not held here, and
// sqlite3_close refuses a connection while statements remain.
void StatementCache::clear()
{
    for (const Kept& k : std::as_const(m_kept))
        sqlite3_finalize(k.st);
    m_kept.clear();
}

DbError lastError(sqlite3* db)
{
    // Only the message text is mapped; SQLite's numeric error code is not used.
    return mapMessage(QString::fromUtf8(sqlite3_errmsg(db)));
}

// Rewrites a SQLite message into SQL Server's wording and error number. The INSERT value-count
// message is checked first, then the rules in order, first match wins. Any other message passes
// through unchanged with 50000. Example: "no such table: main.Foo" gives 208, "Invalid object name
// 'Foo'."
DbError mapMessage(const QString& msg)
{
    struct Rule
    {
        const char* pattern;
        int code;
        const char* text;
    };
    static const Rule rules[] = {
        {"^no such table: (?:\\w+\\.)?(.+)$", 208, "Invalid object name '%1'."},
        {"^no such column: (.+)$", 207, "Invalid column name '%1'."},
        {"^near \"(.*)\": syntax error$", 102, "Incorrect syntax near '%1'."},
        {"^incomplete input$", 102, "Incorrect syntax near the end of the statement."},
        {"^UNIQUE constraint failed: (\\w+)\\..*$", 2627,
         "Violation of UNIQUE KEY constraint. Cannot insert duplicate key in object 'dbo.%1'."},
        {"^NOT NULL constraint failed: (\\w+)\\.(\\w+)$", 515,
         "Cannot insert the value NULL into column '%2', table '%1'; column does not allow nulls."},
        {"^table \"?(\\w+)\"? already exists$", 2714,
         "There is already an object named '%1' in the database."},
        {"^table \\w+ has \\d+ columns but \\d+ values were supplied$", 213,
         "Column name or number of supplied values does not match table definition."},
        {"^no such function: (\\w+)$", 195, "'%1' is not a recognized built-in function name."},
        {"^String or binary data would be truncated\\.$", 8152, "String or binary data would be truncated."},
        {"^Conversion failed.*$", 241,
         "Conversion failed when converting date and/or time from character string."},
        // SQLite's own bounds on nesting, reached before ours (about 95 parentheses deep).
        {"^(parser stack overflow|Expression tree is too large.*)$", 191,
         "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into "
         "smaller queries."},
    };
    static const QRegularExpression counts(QStringLiteral("^(\\d+) values for (\\d+) columns$"));
    if (const auto m = counts.match(msg); m.hasMatch()) {
        const QString must =
            QStringLiteral(" The number of values in the VALUES clause must match the number of "
                           "columns specified in the INSERT statement.");
        // Fewer values than columns gives 109, more values gives 110. Example: "2 values for 3
        // columns" gives 109.
        if (m.captured(1).toLongLong() < m.captured(2).toLongLong())
            return {
                QStringLiteral("There are more columns in the INSERT statement than values specified in the "
                               "VALUES clause.") +
                    must,
                109};
        return {QStringLiteral("There are fewer columns in the INSERT statement than values specified in the "
                               "VALUES clause.") +
                    must,
                110};
    }
    for (const Rule& r : rules) {
        // Each rule's pattern is compiled anew on every call that reaches it.
        const QRegularExpression re(QString::fromLatin1(r.pattern));
        const auto m = re.match(msg);
        if (!m.hasMatch())
            continue;
        // One pass: a captured name that holds "%1" is not filled in again.
        const QString pattern = QString::fromLatin1(r.text);
        QString text;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            // A '%' followed by a digit from 1 up to the last captured group is replaced by that
            // group; any other '%' is copied as it is.
            const int n = i + 1 < pattern.size() ? pattern[i + 1].digitValue() : -1;
            if (pattern[i] == QLatin1Char('%') && n >= 1 && n <= m.lastCapturedIndex()) {
                text += m.captured(n);
                ++i;
            } else {
                text += pattern[i];
            }
        }
        return {text, r.code};
    }
    return {msg, 50000};
}

QString quoteName(const QString& name)
{
    QString n = name;
    // Identifier quoting: inner double quotes are doubled, so a"b becomes "a""b".
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString quoteText(const QString& text)
{
    QString v = text;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    // A text holding NUL characters is split at each one into quoted pieces joined by char(0) and
    // wrapped in parentheses: a, NUL, b gives ('a' || char(0) || 'b').
    if (v.contains(QChar(0))) {
        v.replace(QChar(0), QLatin1String("' || char(0) || '"));
        return QLatin1String("('") + v + QLatin1String("')");
    }
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace embedded::sqlite
