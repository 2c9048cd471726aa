#include "TranslationCache.h"

#include "SqliteSupport.h"

#include <QRegularExpression>

#include <algorithm>

namespace embedded {

namespace {

constexpr int kMaxShapes = 512;
// How a literal lands in the translation: as written, or a date text rewritten as a date or date-time.
constexpr char kAsWritten = 0;
constexpr char kAsDate = 1;
constexpr char kAsDateTime = 2;
// Sentinel dates are years 1800 on, one per date literal.
constexpr int kMaxDateLiterals = 8000;

enum LiteralClass { NotPlain, Plain, DateText };

LiteralClass literalClass(const Token& t)
{
    if (t.kind == Token::Number) {
        for (const QChar c : t.text)
            if (!c.isDigit() && c != QLatin1Char('.'))
                return NotPlain;
        return t.text.isEmpty() ? NotPlain : Plain;
    }
    if (t.kind != Token::String)
        return NotPlain;
    // A blank reads as a date too (1900-01-01), and the translation treats it apart.
    if (t.value.trimmed().isEmpty() || t.value.contains(QChar(0)))
        return NotPlain;
    // Texts that read as dates may be rewritten in the stored form (compared with or put into a date
    // column): the shape learns, for each, whether it is written as it stands or as a date or date-time.
    return sqlite::readDateTime(t.value).isValid() ? DateText : Plain;
}

// How the translation writes a plain literal.
QString rendered(const Token& t)
{
    if (t.kind == Token::Number)
        return t.text;
    QString v = t.value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// A literal's text as the translation puts it: as it stands, or (a date text) in the stored form of a
// date or a date-time.
QString writtenValue(const Token& t, char form)
{
    return form == kAsWritten ? t.value : sqlite::storedDateText(t.value, form == kAsDateTime);
}

QString renderedAs(const Token& t, char form)
{
    return form == kAsWritten ? rendered(t) : sqlite::quoteText(writtenValue(t, form));
}

QString shapeKey(const QList<Token>& tokens, QList<int>* plain)
{
    // Written through a pointer into a text sized once: appending a character at a time was a good
    // part of every cached statement's cost.
    qsizetype size = 0;
    for (const Token& t : tokens)
        size += t.text.size() + 4;
    QString key(size, Qt::Uninitialized);
    QChar* out = key.data();
    for (int i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        *out++ = QChar(char16_t(u'0' + t.kind));
        if (const LiteralClass c = literalClass(t); c != NotPlain) {
            if (t.national)
                *out++ = QLatin1Char('N');
            if (c == DateText)
                *out++ = QLatin1Char('D');
            *out++ = QLatin1Char('?');
            plain->append(i);
        } else {
            std::copy(t.text.cbegin(), t.text.cend(), out);
            out += t.text.size();
        }
        *out++ = QChar(1);
    }
    key.truncate(out - key.constData());
    return key;
}

// The literal put where each plain literal stood: unique, and of the same class. A date text's
// stand-in differs from every other in each of the forms it can be written in.
Token sentinel(const Token& t, int n)
{
    Token s = t;
    if (t.kind == Token::Number) {
        s.text = QStringLiteral("918273645%1").arg(n, 4, 10, QLatin1Char('0'));
        return s;
    }
    if (literalClass(t) == DateText)
        s.value = QStringLiteral("%1-02-03 04:05:06").arg(1800 + n);
    else
        s.value = QStringLiteral("zv\u00a7%1\u00a7").arg(n);
    s.text = (t.national ? QLatin1String("N'") : QLatin1String("'")) + s.value + QLatin1Char('\'');
    return s;
}

// Only statements that return no rows take parameters: a result column's name would be "?" instead of
// the value, and a number after ORDER BY or GROUP BY names a column where a parameter is a constant.
QString boundText(const QList<Token>& tokens, const QList<int>& plain, const QStringList& pieces)
{
    const Token& first = tokens.first();
    if (!first.isWord("insert") && !first.isWord("update") && !first.isWord("delete"))
        return {};
    const bool numbers =
        std::any_of(plain.begin(), plain.end(), [&](int i) { return tokens[i].kind == Token::Number; });
    static const QRegularExpression ordinal(QStringLiteral("\\b(?:order|group)\\s+by\\b|\\blimit\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString joined = pieces.join(QLatin1String("?"));
    if (numbers && ordinal.match(joined).hasMatch())
        return {};
    return joined;
}

// A literal as SQLite would read it written out: texts as they are, whole numbers in 64 bits. Numbers
// with a fraction or beyond 64 bits are left written (SQLite reads those its own way).
bool bindValue(const Token& t, char form, QVariant* out)
{
    if (t.kind != Token::Number) {
        *out = writtenValue(t, form);
        return true;
    }
    if (t.text.contains(QLatin1Char('.')))
        return false;
    bool ok = false;
    const qlonglong n = t.text.toLongLong(&ok);
    *out = n;
    return ok;
}

QString fill(const QStringList& pieces, const QList<int>& literals, const QList<char>& forms,
             const QList<Token>& tokens, const QList<int>& plain)
{
    QString out = pieces.first();
    for (int k = 0; k < literals.size(); ++k)
        out += renderedAs(tokens[plain[literals[k]]], forms[literals[k]]) + pieces[k + 1];
    return out;
}

} // namespace

bool TranslationCache::translate(const QList<Token>& tokens, const TranslationHooks& hooks, Translation* out,
                                 DbError* error)
{
    QList<int> plain;
    const QString key = shapeKey(tokens, &plain);
    if (plain.isEmpty())
        return embedded::translate(tokens, hooks, out, error);

    const auto found = m_shapes.constFind(key);
    if (found != m_shapes.constEnd()) {
        if (!found->usable)
            return embedded::translate(tokens, hooks, out, error);
        *out = Translation{};
        if (!found->bound.isEmpty()) {
            QVariantList binds;
            binds.reserve(found->literals.size());
            bool all = true;
            for (int k : found->literals) {
                QVariant v;
                if (!bindValue(tokens[plain[k]], found->forms[k], &v)) {
                    all = false;
                    break;
                }
                binds.append(std::move(v));
            }
            // The text with the values written in is made only when it is to run: see unbind().
            if (all) {
                out->boundSql = found->bound;
                out->binds = std::move(binds);
                out->shape = key;
                return true;
            }
        }
        out->sql = fill(found->pieces, found->literals, found->forms, tokens, plain);
        return true;
    }

    if (!embedded::translate(tokens, hooks, out, error))
        return false;
    if (m_shapes.size() >= kMaxShapes)
        m_shapes.clear();
    Shape& shape = m_shapes[key];
    if (!out->createdTable.isEmpty())
        return true; // DDL: nothing to repeat
    // The stand-ins of the catalogue views (temp.zv_*) are filled while translating: each use refills.
    if (out->sql.contains(QLatin1String("temp.zv_")))
        return true;
    if (plain.size() > kMaxDateLiterals)
        return true;
    // The same statement with sentinels for its plain literals shows where each one lands, and how a
    // date text is written there.
    QList<Token> probe = tokens;
    for (int k = 0; k < plain.size(); ++k)
        probe[plain[k]] = sentinel(tokens[plain[k]], k);
    Translation shown;
    DbError ignored;
    if (!embedded::translate(probe, hooks, &shown, &ignored))
        return true;
    QList<QPair<qsizetype, int>> places; // where in the text, which literal
    QList<char> forms(plain.size(), kAsWritten);
    QList<qsizetype> lengths(plain.size(), 0);
    for (int k = 0; k < plain.size(); ++k) {
        const Token& mark = probe[plain[k]];
        const bool date = literalClass(mark) == DateText;
        qsizetype at = -1;
        for (const char form : {kAsWritten, kAsDate, kAsDateTime}) {
            if (form != kAsWritten && !date)
                break;
            const QString written = renderedAs(mark, form);
            const qsizetype here = shown.sql.indexOf(written);
            if (here < 0)
                continue;
            if (at >= 0 || shown.sql.indexOf(written, here + 1) >= 0)
                return true; // repeated: the translation looks at it
            at = here;
            forms[k] = form;
            lengths[k] = written.size();
        }
        if (at < 0)
            return true; // dropped or changed: the translation looks at it
        places.append({at, k});
    }
    std::sort(places.begin(), places.end());
    QStringList pieces;
    QList<int> literals;
    qsizetype from = 0;
    for (const auto& [at, k] : places) {
        if (at < from)
            return true;
        pieces.append(shown.sql.mid(from, at - from));
        literals.append(k);
        from = at + lengths[k];
    }
    pieces.append(shown.sql.mid(from));
    if (fill(pieces, literals, forms, tokens, plain) != out->sql)
        return true;
    shape.usable = true;
    shape.bound = boundText(tokens, plain, pieces);
    shape.pieces = std::move(pieces);
    shape.literals = std::move(literals);
    shape.forms = std::move(forms);
    return true;
}

void TranslationCache::unbind(const QString& shape)
{
    if (const auto found = m_shapes.find(shape); found != m_shapes.end())
        found->bound.clear();
}

} // namespace embedded
