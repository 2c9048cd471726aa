#include "TranslationCache.h"

#include "SqliteSupport.h"

#include <QRegularExpression>

#include <algorithm>

namespace embedded {

namespace {

constexpr int kMaxShapes = 512;

bool plainLiteral(const Token& t)
{
    if (t.kind == Token::Number) {
        for (const QChar c : t.text)
            if (!c.isDigit() && c != QLatin1Char('.'))
                return false;
        return !t.text.isEmpty();
    }
    if (t.kind != Token::String)
        return false;
    // Texts that read as dates are rewritten when compared with a date column; a blank is a date too.
    return !t.value.trimmed().isEmpty() && !t.value.contains(QChar(0)) &&
           !sqlite::parseDateTime(t.value).isValid();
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

QString shapeKey(const QList<Token>& tokens, QList<int>* plain)
{
    QString key;
    qsizetype size = 0;
    for (const Token& t : tokens)
        size += t.text.size() + 3;
    key.reserve(size);
    for (int i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        key += QChar(u'0' + t.kind);
        if (plainLiteral(t)) {
            key += t.national ? QLatin1String("N?") : QLatin1String("?");
            plain->append(i);
        } else {
            key += t.text;
        }
        key += QChar(1);
    }
    return key;
}

// The literal put where each plain literal stood: unique, and itself plain.
Token sentinel(const Token& t, int n)
{
    Token s = t;
    if (t.kind == Token::Number) {
        s.text = QStringLiteral("918273645%1").arg(n, 4, 10, QLatin1Char('0'));
    } else {
        s.value = QStringLiteral("zv\u00a7%1\u00a7").arg(n);
        s.text = (t.national ? QLatin1String("N'") : QLatin1String("'")) + s.value + QLatin1Char('\'');
    }
    return s;
}

QString fill(const QStringList& pieces, const QList<int>& literals, const QStringList& values)
{
    QString out = pieces.first();
    for (int k = 0; k < literals.size(); ++k)
        out += values[literals[k]] + pieces[k + 1];
    return out;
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
bool bindValue(const Token& t, QVariant* out)
{
    if (t.kind != Token::Number) {
        *out = t.value;
        return true;
    }
    if (t.text.contains(QLatin1Char('.')))
        return false;
    bool ok = false;
    const qlonglong n = t.text.toLongLong(&ok);
    *out = n;
    return ok;
}

} // namespace

bool TranslationCache::translate(const QList<Token>& tokens, const TranslationHooks& hooks, Translation* out,
                                 DbError* error)
{
    QList<int> plain;
    const QString key = shapeKey(tokens, &plain);
    if (plain.isEmpty())
        return embedded::translate(tokens, hooks, out, error);
    QStringList values;
    values.reserve(plain.size());
    for (int i : plain)
        values.append(rendered(tokens[i]));

    const auto found = m_shapes.constFind(key);
    if (found != m_shapes.constEnd()) {
        if (!found->usable)
            return embedded::translate(tokens, hooks, out, error);
        *out = Translation{};
        out->sql = fill(found->pieces, found->literals, values);
        if (!found->bound.isEmpty()) {
            QVariantList binds;
            binds.reserve(found->literals.size());
            for (int k : found->literals) {
                QVariant v;
                if (!bindValue(tokens[plain[k]], &v))
                    return true;
                binds.append(std::move(v));
            }
            out->boundSql = found->bound;
            out->binds = std::move(binds);
            out->shape = key;
        }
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
    // The same statement with sentinels for its plain literals shows where each one lands.
    QList<Token> probe = tokens;
    QStringList marks;
    for (int k = 0; k < plain.size(); ++k) {
        probe[plain[k]] = sentinel(tokens[plain[k]], k);
        marks.append(rendered(probe[plain[k]]));
    }
    Translation shown;
    DbError ignored;
    if (!embedded::translate(probe, hooks, &shown, &ignored))
        return true;
    QList<QPair<qsizetype, int>> places; // where in the text, which literal
    for (int k = 0; k < marks.size(); ++k) {
        const qsizetype at = shown.sql.indexOf(marks[k]);
        if (at < 0 || shown.sql.indexOf(marks[k], at + 1) >= 0)
            return true; // dropped, changed or repeated: the translation looks at it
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
        from = at + marks[k].size();
    }
    pieces.append(shown.sql.mid(from));
    if (fill(pieces, literals, values) != out->sql)
        return true;
    shape.usable = true;
    shape.bound = boundText(tokens, plain, pieces);
    shape.pieces = std::move(pieces);
    shape.literals = std::move(literals);
    return true;
}

void TranslationCache::unbind(const QString& shape)
{
    if (const auto found = m_shapes.find(shape); found != m_shapes.end())
        found->bound.clear();
}

} // namespace embedded
