/*
 * Reads a token list into the statements of a batch and turns plain statements into SQLite text.
 * Parser walks the tokens once, recursing into IF and BEGIN...END, and cuts a plain statement at a
 * semicolon or at a word that opens the next statement. Translator maps a statement's tokens to
 * Items, resolving dotted names and moving TOP to a LIMIT, then rewrites the whole list (+ on
 * texts to ||, date texts into their stored form) and joins it with spaces. CREATE TABLE, INSERT
 * without a column list and TRUNCATE get their own paths. Schema knowledge comes only from the
 * TranslationHooks callbacks, and parseCall reads the arguments of a procedure call as values.
 */
#include "TsqlTranslator.h"

#include "SqliteSupport.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace embedded {

namespace {

// Words that can open a statement: used to cut statements, to find where an IF condition ends, to
// stop a transaction name, and to tell a bare procedure call from a statement.
const QSet<QString>& statementWords()
{
    static const QSet<QString> words = {
        QStringLiteral("select"),   QStringLiteral("insert"),    QStringLiteral("update"),
        QStringLiteral("delete"),   QStringLiteral("create"),    QStringLiteral("drop"),
        QStringLiteral("alter"),    QStringLiteral("if"),        QStringLiteral("exec"),
        QStringLiteral("execute"),  QStringLiteral("begin"),     QStringLiteral("commit"),
        QStringLiteral("rollback"), QStringLiteral("declare"),   QStringLiteral("print"),
        QStringLiteral("use"),      QStringLiteral("truncate"),  QStringLiteral("while"),
        QStringLiteral("return"),   QStringLiteral("grant"),     QStringLiteral("else"),
        QStringLiteral("end"),      QStringLiteral("merge"),     QStringLiteral("with"),
        QStringLiteral("set"),      QStringLiteral("raiserror"), QStringLiteral("go")};
    return words;
}

// Words that may not begin a statement of their own and are not procedure names.
const QSet<QString>& reservedWords()
{
    // items() passes these words through as keywords instead of reading them as names, and a first
    // word found here keeps a statement from being taken as a bare procedure call.
    static const QSet<QString> words = {
        QStringLiteral("select"),     QStringLiteral("from"),    QStringLiteral("where"),
        QStringLiteral("and"),        QStringLiteral("or"),      QStringLiteral("not"),
        QStringLiteral("in"),         QStringLiteral("is"),      QStringLiteral("null"),
        QStringLiteral("like"),       QStringLiteral("between"), QStringLiteral("case"),
        QStringLiteral("when"),       QStringLiteral("then"),    QStringLiteral("else"),
        QStringLiteral("end"),        QStringLiteral("as"),      QStringLiteral("on"),
        QStringLiteral("join"),       QStringLiteral("inner"),   QStringLiteral("left"),
        QStringLiteral("right"),      QStringLiteral("outer"),   QStringLiteral("cross"),
        QStringLiteral("group"),      QStringLiteral("by"),      QStringLiteral("order"),
        QStringLiteral("having"),     QStringLiteral("union"),   QStringLiteral("all"),
        QStringLiteral("distinct"),   QStringLiteral("top"),     QStringLiteral("into"),
        QStringLiteral("values"),     QStringLiteral("insert"),  QStringLiteral("update"),
        QStringLiteral("delete"),     QStringLiteral("set"),     QStringLiteral("exists"),
        QStringLiteral("asc"),        QStringLiteral("desc"),    QStringLiteral("create"),
        QStringLiteral("table"),      QStringLiteral("drop"),    QStringLiteral("alter"),
        QStringLiteral("add"),        QStringLiteral("primary"), QStringLiteral("key"),
        QStringLiteral("references"), QStringLiteral("default"), QStringLiteral("collate"),
        QStringLiteral("with"),       QStringLiteral("except"),  QStringLiteral("intersect"),
        QStringLiteral("escape"),     QStringLiteral("unique"),  QStringLiteral("constraint"),
        QStringLiteral("index"),      QStringLiteral("view"),    QStringLiteral("if")};
    return words;
}

QString lower(const Token& t)
{
    // Lowers the written text, so a bracketed [select] lowers to "[select]" and never matches a
    // keyword.
    return t.text.toLower();
}

// Decides whether the word at i opens a new statement inside the one that began at stmtStart; only
// words of statementWords qualify, and never the statement's own first token.
bool isStatementStart(const QList<Token>& tokens, int i, int stmtStart)
{
    const Token& t = tokens[i];
    if (t.kind != Token::Word)
        return false;
    const QString w = lower(t);
    if (!statementWords().contains(w) || i == stmtStart)
        return false;
    const QString prev = i > 0 ? lower(tokens[i - 1]) : QString();
    const QString first = lower(tokens[stmtStart]);
    // SELECT after UNION, ALL, EXCEPT, INTERSECT or AS stays in the statement. Inside an INSERT it
    // splits only after VALUES or a SELECT was seen: INSERT t SELECT a FROM b stays whole, while
    // INSERT t VALUES (1) SELECT 2 becomes two statements.
    if (w == QLatin1String("select")) {
        if (prev == QLatin1String("union") || prev == QLatin1String("all") ||
            prev == QLatin1String("except") || prev == QLatin1String("intersect") ||
            prev == QLatin1String("as"))
            return false;
        if (first == QLatin1String("insert")) {
            for (int k = stmtStart; k < i; ++k)
                if (tokens[k].isWord("values") || tokens[k].isWord("select"))
                    return true;
            return false;
        }
        return true;
    }
    // SET opens a statement unless the current one began with UPDATE or SET, or ON comes just
    // before it.
    if (w == QLatin1String("set"))
        return first != QLatin1String("update") && prev != QLatin1String("on") &&
               first != QLatin1String("set");
    // UPDATE or DELETE right after ON stays with the statement, as in ON DELETE CASCADE.
    if (w == QLatin1String("update") || w == QLatin1String("delete"))
        return prev != QLatin1String("on");
    if (w == QLatin1String("with"))
        return false; // table hints and common table expressions stay with their statement
    if (w == QLatin1String("end"))
        return true;
    return true;
}

// Fills in error 191 and returns false, so callers can write return nestedTooDeeply(error).
bool nestedTooDeeply(DbError* error)
{
    *error = {
        QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query or break "
                       "it up into smaller queries."),
        191};
    return false;
}

// Holds only a reference to the token list, which must outlive the parser.
class Parser
{
public:
    explicit Parser(const QList<Token>& t) : tokens(t) {}

    // IF and BEGIN read the statements inside them by recursion (and the batch runs them the same way):
    // the nesting is bounded well inside the stack, with the error SQL Server gives.
    struct Level
    {
        // Counts one level while in scope; the destructor undoes it on every return path,
        // including the early error returns.
        explicit Level(int* n) : nesting(n) { ++*nesting; }
        ~Level() { --*nesting; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        int* nesting;
    };
    int nesting = 0;

    // Reads one statement at *pos and leaves *pos on the first token after it. Only when first is
    // true may a statement with no keyword be a procedure call.
    bool statement(int* pos, Statement* out, bool first, DbError* error)
    {
        const int start = *pos;
        const Token& t = tokens[start];
        const QString w = lower(t);
        if (t.kind == Token::Word && w == QLatin1String("if"))
            return ifStatement(pos, out, error);
        if (t.kind == Token::Word && w == QLatin1String("begin")) {
            // BEGIN TRAN and BEGIN TRANSACTION control a transaction; any other BEGIN opens a
            // block.
            const QString next = start + 1 < tokens.size() ? lower(tokens[start + 1]) : QString();
            if (next == QLatin1String("tran") || next == QLatin1String("transaction")) {
                out->kind = Statement::BeginTran;
                *pos = skipTranTail(start + 2);
                return true;
            }
            return block(pos, out, error);
        }
        if (t.kind == Token::Word && (w == QLatin1String("commit") || w == QLatin1String("rollback"))) {
            out->kind = w == QLatin1String("commit") ? Statement::CommitTran : Statement::RollbackTran;
            *pos = skipTranTail(start + 1);
            return true;
        }
        // An ELSE or END reached here has no IF or BEGIN to belong to; block() checks for its END
        // before calling this.
        if (t.kind == Token::Word && (w == QLatin1String("else") || w == QLatin1String("end"))) {
            *error = {QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(w.toUpper()), 156};
            return false;
        }
        // Scans to the end of the statement. A cut needs parenthesis depth 0 and no open CASE, so
        // in SELECT CASE WHEN a = 1 THEN 2 ELSE 3 END FROM t the ELSE and END stay in the
        // statement, and so does a SELECT inside parentheses.
        int i = start + 1;
        // The loop starts after the first token, so an opening parenthesis there is counted here.
        int depth = t.isSymbol("(") ? 1 : 0;
        int cases = 0; // ELSE and END of a CASE expression belong to the statement
        for (; i < tokens.size(); ++i) {
            const Token& c = tokens[i];
            if (c.isSymbol("("))
                ++depth;
            else if (c.isSymbol(")"))
                --depth;
            else if (c.isWord("case"))
                ++cases;
            else if (cases > 0 && c.isWord("end"))
                --cases;
            else if (depth == 0 && cases == 0 && (c.isSymbol(";") || isStatementStart(tokens, i, start)))
                break;
        }
        // Neither the semicolon nor the next statement's word is included; *pos stays on it, and
        // the batch loop or block skips semicolons.
        out->tokens = tokens.mid(start, i - start);
        const bool exec = t.isWord("exec") || t.isWord("execute");
        // A first statement that begins with a name that is no keyword, such as myproc 1, 2, is
        // taken as a procedure call, as SQL Server does for the first statement of a batch.
        const bool bare = first && t.kind != Token::Symbol &&
                          !(t.kind == Token::Word && statementWords().contains(w)) &&
                          !(t.kind == Token::Word && reservedWords().contains(w));
        out->kind = (exec || bare) ? Statement::Exec : Statement::Sql;
        *pos = i;
        return true;
    }

    // The condition runs from after IF to the first statement word at depth 0 other than SET. In
    // IF EXISTS (SELECT 1 FROM t) DROP TABLE t the SELECT is at depth 1, so the condition ends at
    // DROP.
    bool ifStatement(int* pos, Statement* out, DbError* error)
    {
        const Level level(&nesting);
        // The check comes after Level has counted this IF, so kMaxNesting nested IFs and BEGINs
        // are allowed and one more fails.
        if (nesting > kMaxNesting)
            return nestedTooDeeply(error);
        int i = *pos + 1;
        const int condStart = i;
        int depth = 0;
        for (; i < tokens.size(); ++i) {
            const Token& c = tokens[i];
            if (c.isSymbol("("))
                ++depth;
            else if (c.isSymbol(")"))
                --depth;
            else if (depth == 0 && c.kind == Token::Word && statementWords().contains(lower(c)) &&
                     !c.isWord("set"))
                break;
        }
        // Fails when no statement follows the condition or when the condition is empty.
        if (i >= tokens.size() || i == condStart) {
            *error = {QStringLiteral("Incorrect syntax near the end of the IF statement."), 102};
            return false;
        }
        out->kind = Statement::If;
        out->tokens = tokens.mid(condStart, i - condStart);
        Statement then;
        // The branches are read with first false, so a bare name there is not a procedure call.
        if (!statement(&i, &then, false, error))
            return false;
        out->children.append(then);
        // Semicolons after the THEN branch are skipped, so IF c SELECT 1; ELSE SELECT 2 still
        // pairs the ELSE with this IF.
        while (i < tokens.size() && tokens[i].isSymbol(";"))
            ++i;
        if (i < tokens.size() && tokens[i].isWord("else")) {
            ++i;
            Statement otherwise;
            // An ELSE at the end of the text, or a branch that failed, gives this message unless
            // the branch's parse already set an error.
            if (i >= tokens.size() || !statement(&i, &otherwise, false, error)) {
                if (!error->isSet())
                    *error = {QStringLiteral("Incorrect syntax near 'ELSE'."), 102};
                return false;
            }
            out->children.append(otherwise);
        }
        *pos = i;
        return true;
    }

    // Reads child statements up to the matching END, which it consumes; END is tested before each
    // child is read, so it never reaches statement().
    bool block(int* pos, Statement* out, DbError* error)
    {
        const Level level(&nesting);
        if (nesting > kMaxNesting)
            return nestedTooDeeply(error);
        int i = *pos + 1;
        out->kind = Statement::Block;
        while (true) {
            while (i < tokens.size() && tokens[i].isSymbol(";"))
                ++i;
            if (i >= tokens.size()) {
                *error = {QStringLiteral("Incorrect syntax: BEGIN without END."), 102};
                return false;
            }
            if (tokens[i].isWord("end")) {
                *pos = i + 1;
                return true;
            }
            Statement child;
            if (!statement(&i, &child, false, error))
                return false;
            out->children.append(child);
        }
    }

    // Skips an optional TRAN, TRANSACTION or WORK and then a transaction name, unless that name is
    // a statement word: COMMIT TRAN t1 SELECT 1 stops before SELECT.
    int skipTranTail(int i) const
    {
        if (i < tokens.size() &&
            (tokens[i].isWord("tran") || tokens[i].isWord("transaction") || tokens[i].isWord("work")))
            ++i;
        // An optional transaction name.
        if (i < tokens.size() && tokens[i].isName() && !statementWords().contains(lower(tokens[i])))
            ++i;
        return i;
    }

    const QList<Token>& tokens;
};

// ---- translation -------------------------------------------------------------------------------

struct Item
{
    // Operand for literals, Name for names and function names, Plus for +, Open and Close for
    // parentheses, Other for keywords and operators.
    enum Kind { Operand, Name, Plus, Open, Close, Other };
    Item(Kind k, QString t, bool string = false, QString b = QString())
        : kind(k), text(std::move(t)), isString(string), bare(std::move(b))
    {
    }

    Kind kind = Other;
    QString text;
    bool isString = false;
    QString bare; // a text literal's value; a name's last part
};

QString identText(const Token& t)
{
    // A bracketed or double-quoted name is quoted again for SQLite from its value; a plain word is
    // kept as written.
    return t.kind == Token::Identifier ? sqlite::quoteName(t.value) : t.text;
}

// Expects items[open] to be an Open. Returns the index of the Close that balances it, or the last
// index when none does.
int matchingClose(const QList<Item>& items, int open)
{
    int depth = 0;
    for (int i = open; i < items.size(); ++i) {
        if (items[i].kind == Item::Open)
            ++depth;
        else if (items[i].kind == Item::Close && --depth == 0)
            return i;
    }
    return int(items.size()) - 1;
}

// Returns the index just past the operand at i: a parenthesized group, a function name with its
// argument list, or a single item. For f ( a ) + 'x' it returns 4 from index 0.
int operandEnd(const QList<Item>& items, int i)
{
    if (items[i].kind == Item::Open)
        return matchingClose(items, i) + 1;
    if (items[i].kind == Item::Name && i + 1 < items.size() && items[i + 1].kind == Item::Open)
        return matchingClose(items, i + 1) + 1;
    return i + 1;
}

bool startsOperand(const Item& it)
{
    return it.kind == Item::Operand || it.kind == Item::Name || it.kind == Item::Open;
}

// SQL Server's "+" joins texts: a chain of "+" with a text literal among its operands concatenates.
void rewriteConcatenation(QList<Item>* items)
{
    // From each operand start, follows the chain operand + operand + ...; when any operand of the
    // chain is a text literal, every + of the chain becomes ||. So a + 'x' + b becomes a || 'x' ||
    // b, while a + b keeps + even when both are text columns, since only literals carry isString.
    for (int i = 0; i < items->size(); ++i) {
        if (!startsOperand((*items)[i]))
            continue;
        QList<int> pluses;
        bool text = (*items)[i].isString;
        // A parenthesized group counts as one operand here; its inner items are visited later as
        // chains of their own.
        int j = operandEnd(*items, i);
        while (j + 1 < items->size() && (*items)[j].kind == Item::Plus && startsOperand((*items)[j + 1])) {
            pluses.append(j);
            text = text || (*items)[j + 1].isString;
            j = operandEnd(*items, j + 1);
        }
        if (text)
            for (int p : pluses)
                (*items)[p].text = QStringLiteral("||");
    }
}

bool isComparison(const Item& it)
{
    // Only these six forms are needed, because items() already writes != as <>.
    static const QStringList ops = {QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral(">"),
                                    QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>")};
    return it.kind == Item::Other && ops.contains(it.text);
}

bool isWordItem(const Item& it, const char* word)
{
    // Keywords reach the item list as Other items, which is what this matches.
    return it.kind == Item::Other && it.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// SQL Server converts a text compared with a date column to a date: '20261212' means that day. Dates are
// stored in one text form here, so such a literal is rewritten to that form.
// A text literal that reads as a date, written in the stored form of a date (kind 1) or date-time (2).
void convert(Item& literal, int kind)
{
    // Blank texts stay as they are. A null result from storedDateText means the text is not read
    // as a date, and the literal is left unchanged too. Only the written text changes; bare keeps
    // the value.
    if (!literal.isString || literal.bare.trimmed().isEmpty())
        return;
    if (const QString stored = sqlite::storedDateText(literal.bare, kind == 2); !stored.isNull())
        literal.text = sqlite::quoteText(stored);
}

// Looks for three patterns: name op 'text', 'text' op name, and name BETWEEN 'a' AND 'b'.
// dateColumnKind is asked with the name's last part only, so for t.d it is asked about d; 0 leaves
// the literals alone.
void rewriteDateLiterals(QList<Item>* items, const TranslationHooks& hooks)
{
    if (!hooks.dateColumnKind)
        return;
    QList<Item>& it = *items;
    for (int i = 0; i + 2 < it.size(); ++i) {
        if (it[i].kind == Item::Name && isComparison(it[i + 1]) && it[i + 2].isString) {
            if (const int kind = hooks.dateColumnKind(it[i].bare))
                convert(it[i + 2], kind);
        } else if (it[i].isString && isComparison(it[i + 1]) && it[i + 2].kind == Item::Name) {
            if (const int kind = hooks.dateColumnKind(it[i + 2].bare))
                convert(it[i], kind);
        } else if (it[i].kind == Item::Name && isWordItem(it[i + 1], "between") && i + 4 < it.size() &&
                   isWordItem(it[i + 3], "and")) {
            if (const int kind = hooks.dateColumnKind(it[i].bare)) {
                convert(it[i + 2], kind);
                convert(it[i + 4], kind);
            }
        }
    }
}

// INSERT ... (columns) VALUES (values)[, (values)]: a text for a date column is written in the stored
// form at once, as the date trigger would store it; the trigger then has no row to rewrite.
void rewriteInsertedDates(QList<Item>* items, const TranslationHooks& hooks)
{
    QList<Item>& it = *items;
    // Only the first VALUES counts, and a ) must come right before it; values < 2 leaves no room
    // for a column list.
    int values = -1;
    for (int i = 0; i < it.size() && values < 0; ++i)
        if (isWordItem(it[i], "values"))
            values = i;
    if (values < 2 || it[values - 1].kind != Item::Close)
        return;
    int open = values - 1;
    // Walks back to the nearest ( before VALUES; the check at 651 then accepts only names
    // separated by commas between it and the ).
    while (open >= 0 && it[open].kind != Item::Open)
        --open;
    QList<int> kinds; // per column: 0 not a date, 1 date, 2 date-time
    for (int k = open + 1; k < values - 1; k += 2) {
        if (it[k].kind != Item::Name || (k + 1 < values - 1 && it[k + 1].text != QLatin1String(",")))
            return; // not a plain list of names
        kinds.append(hooks.dateColumnKind(it[k].bare));
    }
    // Nothing changes when no ( was found or when none of the columns is a date.
    if (open < 0 || !std::any_of(kinds.cbegin(), kinds.cend(), [](int k) { return k != 0; }))
        return;
    // Each row begins with a ( right after VALUES or after the comma that follows the last row;
    // anything else, such as a SELECT, ends the walk.
    for (int row = values + 1; row < it.size() && it[row].kind == Item::Open;) {
        const int close = matchingClose(it, row);
        int column = 0;
        int from = row + 1;
        // k runs up to close itself so the last value of the row is handled there; nested
        // parentheses are jumped over, so their commas do not split values.
        for (int k = row + 1; k <= close; ++k) {
            if (k < close && it[k].kind == Item::Open) {
                k = matchingClose(it, k);
                continue;
            }
            if (k < close && it[k].text != QLatin1String(","))
                continue;
            // Only a value made of a single item is converted. For INSERT t (a, d) VALUES (1,
            // 'x'), (2, 'y') with d a date, the kinds are [0, 1] and 'x' and 'y' are rewritten,
            // while a function call in that place is left alone.
            if (k == from + 1 && column < kinds.size() && kinds[column] != 0)
                convert(it[from], kinds[column]);
            ++column;
            from = k + 1;
        }
        row = close + 1;
        if (row < it.size() && it[row].text == QLatin1String(","))
            ++row;
    }
}

QString join(const QList<Item>& items)
{
    // Items are joined with one space each, so the output text has its own spacing, such as f ( a
    // ), and not the spacing of the input.
    QString out;
    for (const Item& it : items) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += it.text;
    }
    return out;
}

// Keeps references to the tokens and hooks: items() maps a token range to Items, name() resolves
// dotted names, finish() runs the whole-list rewrites and joins the text.
class Translator
{
public:
    Translator(const QList<Token>& t, const TranslationHooks& h) : tokens(t), hooks(h) {}

    // Generic statements: names, literals, functions, TOP, hints.
    bool items(int from, int to, QList<Item>* out, DbError* error)
    {
        // TOP n is taken out of its place and written as LIMIT n just before the ) that closes the
        // parenthesis level where it stood, or at the end for level 0: SELECT TOP 5 a FROM t gives
        // SELECT a FROM t LIMIT 5.
        QList<QPair<int, QString>> limits; // depth at which a TOP was read, and its count
        int depth = 0;
        for (int i = from; i < to; ++i) {
            const Token& t = tokens[i];
            switch (t.kind) {
            case Token::String:
                // The literal is quoted for SQLite, and its value is kept in bare for the date
                // rewrites.
                out->append({Item::Operand, sqlite::quoteText(t.value), true, t.value});
                break;
            case Token::Number:
                out->append({Item::Operand, t.text, false});
                break;
            // Variables have no meaning in a translated statement, so any of them fails with error
            // 137.
            case Token::Variable:
                *error = {QStringLiteral("Must declare the scalar variable \"%1\".").arg(t.text), 137};
                return false;
            case Token::Symbol:
                if (t.isSymbol("(")) {
                    ++depth;
                    out->append({Item::Open, t.text, false});
                } else if (t.isSymbol(")")) {
                    for (int k = int(limits.size()) - 1; k >= 0; --k)
                        if (limits[k].first == depth) {
                            out->append({Item::Other, QStringLiteral("LIMIT ") + limits[k].second, false});
                            limits.removeAt(k);
                        }
                    --depth;
                    out->append({Item::Close, t.text, false});
                } else if (t.isSymbol("+")) {
                    out->append({Item::Plus, t.text, false});
                } else if (t.isSymbol("!=") || t.isSymbol("<>")) {
                    out->append({Item::Other, QStringLiteral("<>"), false});
                } else {
                    out->append({Item::Other, t.text, false});
                }
                break;
            case Token::Word:
            case Token::Identifier: {
                // w stays empty for a bracketed name, so [top] or [with] is read as a name and not
                // as a keyword.
                const QString w = t.kind == Token::Word ? lower(t) : QString();
                // The count is TOP n or TOP (n) and must read as a whole number; TOP (@n) or an
                // expression fails with 102.
                if (w == QLatin1String("top") && i + 1 < to) {
                    QString count;
                    int k = i + 1;
                    if (tokens[k].isSymbol("(") && k + 2 < to && tokens[k + 2].isSymbol(")")) {
                        count = tokens[k + 1].text;
                        k += 3;
                    } else {
                        count = tokens[k].text;
                        ++k;
                    }
                    bool ok = false;
                    count.toLongLong(&ok);
                    if (!ok) {
                        *error = {QStringLiteral("Incorrect syntax near 'TOP'."), 102};
                        return false;
                    }
                    if (k < to && tokens[k].isWord("percent")) {
                        *error = {QStringLiteral("TOP ... PERCENT is not supported by the embedded engine."),
                                  50010};
                        return false;
                    }
                    limits.append({depth, count});
                    // Leaves i on the count's last token, so the loop's ++i continues after it.
                    i = k - 1;
                    break;
                }
                // WITH followed by parentheses holding only words and commas, such as WITH
                // (NOLOCK), is dropped. Any other WITH goes on as a reserved word.
                if (w == QLatin1String("with") && i + 1 < to && tokens[i + 1].isSymbol("(")) {
                    int k = i + 2; // table hints such as WITH (NOLOCK) mean nothing here
                    bool hints = true;
                    for (; k < to && !tokens[k].isSymbol(")"); ++k)
                        if (!(tokens[k].kind == Token::Word || tokens[k].isSymbol(",")))
                            hints = false;
                    if (hints) {
                        i = k;
                        break;
                    }
                }
                // A collation whose name holds _CS becomes BINARY, any other SUITE:
                // Latin1_General_CS_AS gives BINARY, Latin1_General_CI_AS gives SUITE.
                if (w == QLatin1String("collate") && i + 1 < to) {
                    const QString name = tokens[i + 1].name();
                    out->append({Item::Other, QStringLiteral("COLLATE"), false});
                    out->append({Item::Other,
                                 name.contains(QLatin1String("_CS"), Qt::CaseInsensitive)
                                     ? QStringLiteral("BINARY")
                                     : QStringLiteral("SUITE"),
                                 false});
                    ++i;
                    break;
                }
                if (t.kind == Token::Word && reservedWords().contains(w)) {
                    out->append({Item::Other, t.text, false});
                    break;
                }
                // ISNULL is mapped only when a ( follows it; it becomes a Name item so operandEnd
                // sees a function call.
                if (w == QLatin1String("isnull") && i + 1 < to && tokens[i + 1].isSymbol("(")) {
                    out->append({Item::Name, QStringLiteral("ifnull"), false});
                    break;
                }
                // Gathers name.name... and a final .*, so t.* gives the parts t and *, and end
                // ends on the last part's token.
                int end = i;
                QStringList parts{t.name()};
                QList<const Token*> partTokens{&t};
                while (end + 2 < to && tokens[end + 1].isSymbol(".") &&
                       (tokens[end + 2].isName() || tokens[end + 2].isSymbol("*"))) {
                    parts.append(tokens[end + 2].kind == Token::Symbol ? QStringLiteral("*")
                                                                       : tokens[end + 2].name());
                    partTokens.append(&tokens[end + 2]);
                    end += 2;
                }
                QString text;
                if (!name(parts, partTokens, &text, error))
                    return false;
                // bare holds the last part, the name the date hooks ask about.
                out->append({Item::Name, text, false, parts.last()});
                i = end;
                break;
            }
            }
        }
        for (const auto& l : limits)
            if (l.first == 0)
                out->append({Item::Other, QStringLiteral("LIMIT ") + l.second, false});
        return true;
    }

    // Three parts are database, schema and object; two parts only when the first is dbo, sys or
    // information_schema; four are refused; sysobjects alone is a special table. Any other name,
    // such as alias.column, is written part by part.
    bool name(const QStringList& parts, const QList<const Token*>& partTokens, QString* text, DbError* error)
    {
        auto is = [](const QString& s, const char* w) {
            return s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
        };
        const int n = int(parts.size());
        QString database;
        QString schema;
        QString object;
        if (n == 3) {
            database = parts[0];
            schema = parts[1];
            object = parts[2];
        } else if (n == 2 &&
                   (is(parts[0], "dbo") || is(parts[0], "sys") || is(parts[0], "information_schema"))) {
            schema = parts[0];
            object = parts[1];
        } else if (n == 4) {
            *error = {QStringLiteral("Linked servers are not supported by the embedded engine: '%1'.")
                          .arg(parts.join(QLatin1Char('.'))),
                      7202};
            return false;
        } else if (n == 1 && is(parts[0], "sysobjects")) {
            object = parts[0];
        } else {
            QStringList out;
            for (const Token* t : partTokens)
                out.append(t->kind == Token::Symbol ? QStringLiteral("*") : identText(*t));
            *text = out.join(QLatin1Char('.'));
            return true;
        }
        // sys.databases and a bare databases come from a hook; an empty text from the hook fails
        // the translation.
        if (is(object, "databases") && (is(schema, "sys") || schema.isEmpty())) {
            *text = hooks.databasesTable(error);
            return !text->isEmpty();
        }
        if (is(object, "sysobjects") || (is(schema, "sys") && is(object, "objects"))) {
            *text = hooks.sysobjectsTable(database, error);
            return !text->isEmpty();
        }
        // A database part other than the current database fails; a matching one is dropped.
        if (!database.isEmpty() && database.compare(hooks.currentDatabase, Qt::CaseInsensitive) != 0) {
            *error = {QStringLiteral("Cross-database reference '%1' is not supported by the embedded engine.")
                          .arg(parts.join(QLatin1Char('.'))),
                      50010};
            return false;
        }
        // When columnsView is not set, the name falls through to the plain object name.
        if (is(schema, "information_schema") && is(object, "columns") && hooks.columnsView) {
            *text = hooks.columnsView(error);
            return !text->isEmpty();
        }
        *text = identText(*partTokens.last());
        return true;
    }

    bool generic(Translation* out, DbError* error)
    {
        QList<Item> list;
        return items(0, int(tokens.size()), &list, error) && finish(&list, out);
    }

    // The rewrites that need a whole statement, then its text.
    bool finish(QList<Item>* list, Translation* out)
    {
        // Runs the rewrites over the whole item list; the insert rewrite applies only when there
        // is a date hook and the statement begins with INSERT.
        rewriteConcatenation(list);
        rewriteDateLiterals(list, hooks);
        if (hooks.dateColumnKind && !tokens.isEmpty() && tokens.first().isWord("insert"))
            rewriteInsertedDates(list, hooks);
        out->sql = join(*list);
        return true;
    }

    // The last token of a dotted name that starts at `from`.
    int nameEnd(int from) const
    {
        // Steps over each ". name" pair, so for dbo.t starting at dbo it returns the index of t.
        int end = from;
        while (end + 2 < tokens.size() && tokens[end + 1].isSymbol(".") && tokens[end + 2].isName())
            end += 2;
        return end;
    }

    // INSERT into a table with an identity column, without a column list: the identity is skipped.
    bool insert(Translation* out, DbError* error)
    {
        // Takes INSERT [INTO] name with no ( after the name. Any other form, a missing hook or a
        // table without an identity goes the generic way.
        int i = 1;
        if (i < tokens.size() && tokens[i].isWord("into"))
            ++i;
        const int nameAt = i;
        const int end = nameEnd(i);
        if (nameAt >= tokens.size() || end + 1 >= tokens.size() || tokens[end + 1].isSymbol("("))
            return generic(out, error);
        QStringList columns;
        QString identity;
        const QString table = tokens[end].name();
        // The hook is asked with the last part of the table name and gives the columns and the
        // identity column.
        if (!hooks.tableColumns || !hooks.tableColumns(table, &columns, &identity) || identity.isEmpty())
            return generic(out, error);
        QList<Item> list;
        if (!items(0, end + 1, &list, error))
            return false;
        QStringList kept;
        // For a table t with identity id and columns a and b, INSERT t VALUES (1, 2) gets the
        // column list (a,b) after the table name.
        for (const QString& c : columns)
            if (c.compare(identity, Qt::CaseInsensitive) != 0)
                kept.append(sqlite::quoteName(c));
        // The list goes in as one Other item, so rewriteInsertedDates, which wants Open, names and
        // Close before VALUES, does not read it.
        list.append({Item::Other, QLatin1Char('(') + kept.join(QLatin1Char(',')) + QLatin1Char(')'), false});
        return items(end + 1, int(tokens.size()), &list, error) && finish(&list, out);
    }

    // Translates CREATE TABLE name ( definitions ): the name goes through name(), so database and
    // schema are checked and dropped, and createdTable records the last part.
    bool createTable(Translation* out, DbError* error)
    {
        // CREATE TABLE name ( definitions ) [ON filegroup] [TEXTIMAGE_ON filegroup]
        const int i = 2;
        const int end = nameEnd(i);
        if (end >= tokens.size() || !tokens[end].isName() || end + 1 >= tokens.size() ||
            !tokens[end + 1].isSymbol("(")) {
            *error = {QStringLiteral("Incorrect syntax near 'TABLE'."), 102};
            return false;
        }
        QStringList nameParts;
        QList<const Token*> nameTokens;
        for (int k = i; k <= end; k += 2) {
            nameParts.append(tokens[k].name());
            nameTokens.append(&tokens[k]);
        }
        QString tableText;
        if (!name(nameParts, nameTokens, &tableText, error))
            return false;
        out->createdTable = tokens[end].name();
        const int open = end + 1;
        int depth = 0;
        int close = -1;
        // Finds the ) that closes the definition list; without one the statement fails.
        for (int k = open; k < tokens.size(); ++k) {
            if (tokens[k].isSymbol("("))
                ++depth;
            else if (tokens[k].isSymbol(")") && --depth == 0) {
                close = k;
                break;
            }
        }
        if (close < 0) {
            *error = {QStringLiteral("Incorrect syntax near '('."), 102};
            return false;
        }
        // After the list, only ON, TEXTIMAGE_ON and names, the filegroup clauses, may follow, and
        // they are dropped.
        for (int k = close + 1; k < tokens.size(); ++k) {
            const QString w = lower(tokens[k]);
            if (!(w == QLatin1String("on") || w == QLatin1String("textimage_on") || tokens[k].isName())) {
                *error = {QStringLiteral("Incorrect syntax near '%1'.").arg(tokens[k].text), 102};
                return false;
            }
        }
        QStringList definitions;
        int from = open + 1;
        depth = 0;
        // Cuts at commas at depth 0, and at the closing ) itself, so (a INT, b DECIMAL(10,2))
        // gives two definitions.
        for (int k = open + 1; k <= close; ++k) {
            if (tokens[k].isSymbol("("))
                ++depth;
            else if (tokens[k].isSymbol(")"))
                --depth;
            if ((depth == 0 && tokens[k].isSymbol(",")) || k == close) {
                QString def;
                if (!definition(from, k, out, &def, error))
                    return false;
                definitions.append(def);
                from = k + 1;
            }
        }
        out->sql = QStringLiteral("CREATE TABLE ") + tableText + QStringLiteral(" (") +
                   definitions.join(QStringLiteral(", ")) + QLatin1Char(')');
        return true;
    }

    // One column definition or table constraint of a CREATE TABLE.
    bool definition(int from, int to, Translation* out, QString* def, DbError* error)
    {
        // An empty definition, as in a trailing comma (a INT,), fails with 102.
        if (from >= to) {
            *error = {QStringLiteral("Incorrect syntax near ')'."), 102};
            return false;
        }
        const QString first = lower(tokens[from]);
        // A table constraint passes through token by token, without CLUSTERED and NONCLUSTERED.
        const bool constraint = tokens[from].kind == Token::Word &&
                                (first == QLatin1String("constraint") || first == QLatin1String("primary") ||
                                 first == QLatin1String("unique") || first == QLatin1String("foreign") ||
                                 first == QLatin1String("check"));
        QStringList parts;
        if (constraint) {
            for (int k = from; k < to; ++k)
                if (!tokens[k].isWord("clustered") && !tokens[k].isWord("nonclustered"))
                    parts.append(tokens[k].kind == Token::String ? sqlite::quoteText(tokens[k].value)
                                                                 : identText(tokens[k]));
            *def = parts.join(QLatin1Char(' '));
            return true;
        }
        const QString column = tokens[from].name();
        if (from + 1 >= to) {
            *error = {QStringLiteral("Column '%1' has no data type.").arg(column), 173};
            return false;
        }
        // The type is uppercased, and a bracketed type is read by its value.
        const QString type = tokens[from + 1].name().toUpper();
        int k = from + 2;
        QString typeText = type;
        // The type's arguments are the tokens between its parentheses without commas:
        // DECIMAL(10,2) stays DECIMAL(10,2), while (max) is dropped, so VARCHAR(MAX) becomes
        // VARCHAR.
        if (k < to && tokens[k].isSymbol("(")) {
            QStringList args;
            for (++k; k < to && !tokens[k].isSymbol(")"); ++k)
                if (!tokens[k].isSymbol(","))
                    args.append(tokens[k].text);
            ++k;
            if (!(args.size() == 1 && args[0].compare(QLatin1String("max"), Qt::CaseInsensitive) == 0))
                typeText += QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
        } else if (type.endsWith(QLatin1String("CHAR"))) {
            // A bare VARCHAR is kept for (max); SQL Server's bare char types hold one character.
            typeText += QStringLiteral("(1)");
        }
        bool identity = false;
        bool hasCollate = false;
        QStringList rest;
        for (; k < to; ++k) {
            const Token& t = tokens[k];
            if (t.isWord("identity")) {
                identity = true;
                // IDENTITY(seed, step) skips its arguments: the loop stops on the ), and the for
                // loop's ++k passes it.
                if (k + 1 < to && tokens[k + 1].isSymbol("("))
                    while (k < to && !tokens[k].isSymbol(")"))
                        ++k;
                continue;
            }
            if (t.isWord("clustered") || t.isWord("nonclustered"))
                continue;
            if (t.isWord("collate") && k + 1 < to) {
                hasCollate = true;
                rest.append(QStringLiteral("COLLATE"));
                rest.append(tokens[k + 1].name().contains(QLatin1String("_CS"), Qt::CaseInsensitive)
                                ? QStringLiteral("BINARY")
                                : QStringLiteral("SUITE"));
                ++k;
                continue;
            }
            // Once IDENTITY was read, PRIMARY and KEY are dropped, since the head already says
            // INTEGER PRIMARY KEY AUTOINCREMENT.
            if (identity && (t.isWord("primary") || t.isWord("key")))
                continue;
            // Other tokens pass through, such as NOT NULL DEFAULT 0: texts are quoted again, names
            // quoted as by identText, and variables give an empty text.
            rest.append(t.kind == Token::String     ? sqlite::quoteText(t.value)
                        : t.kind == Token::Variable ? QString()
                                                    : identText(t));
        }
        // These types get COLLATE SUITE unless the definition names a collation.
        static const QStringList textTypes = {QStringLiteral("VARCHAR"), QStringLiteral("NVARCHAR"),
                                              QStringLiteral("CHAR"),    QStringLiteral("NCHAR"),
                                              QStringLiteral("TEXT"),    QStringLiteral("NTEXT"),
                                              QStringLiteral("SYSNAME")};
        QString head = sqlite::quoteName(column) + QLatin1Char(' ');
        // An identity column becomes INTEGER PRIMARY KEY AUTOINCREMENT whatever type it was
        // declared with.
        if (identity) {
            head += QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        } else {
            head += typeText;
            if (textTypes.contains(type) && !hasCollate)
                head += QStringLiteral(" COLLATE SUITE");
        }
        // Date columns are reported in out->dateColumns with a flag: true for the date-time types,
        // false for DATE.
        if (type == QLatin1String("DATETIME") || type == QLatin1String("SMALLDATETIME") ||
            type == QLatin1String("DATETIME2"))
            out->dateColumns.append({column, true});
        else if (type == QLatin1String("DATE"))
            out->dateColumns.append({column, false});
        *def = rest.isEmpty() ? head : head + QLatin1Char(' ') + rest.join(QLatin1Char(' '));
        return true;
    }

    const QList<Token>& tokens;
    const TranslationHooks& hooks;
};

// A whole number within qlonglong stays an integer, and anything else becomes a double: 12 gives
// 12, 1.5 gives 1.5, and with negative set 3 gives -3. A text that reads as neither gives 0.
QVariant numberValue(const QString& text, bool negative)
{
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (ok)
        return negative ? -n : n;
    const double d = text.toDouble(&ok);
    return negative ? -d : d;
}

} // namespace

// A first pass counts parentheses over the whole batch and fails with 191 beyond kMaxNesting,
// before any statement is read; then statements are read in order, with first true only for the
// first.
bool parseBatch(const QList<Token>& tokens, QList<Statement>* statements, DbError* error)
{
    // Parentheses: SQLite reads expressions by recursion too, and SQL Server refuses the same depth.
    int depth = 0;
    for (const Token& t : tokens) {
        if (t.isSymbol("(") && ++depth > kMaxNesting)
            return nestedTooDeeply(error);
        if (t.isSymbol(")"))
            --depth;
    }
    Parser parser(tokens);
    int pos = 0;
    bool first = true;
    while (pos < tokens.size()) {
        if (tokens[pos].isSymbol(";")) {
            ++pos;
            continue;
        }
        Statement s;
        if (!parser.statement(&pos, &s, first, error))
            return false;
        statements->append(s);
        first = false;
    }
    return true;
}

// Reads [EXEC] name followed by arguments: EXEC dbo.p 1, @x = 'a' gives procedure p with a
// positional 1 and x set to 'a'.
bool parseCall(const QList<Token>& tokens, QString* procedure, QList<ProcArgument>* args, DbError* error)
{
    int i = 0;
    if (!tokens.isEmpty() && (tokens[0].isWord("exec") || tokens[0].isWord("execute")))
        ++i;
    if (i >= tokens.size() || !tokens[i].isName()) {
        *error = {QStringLiteral("Incorrect syntax near 'exec'."), 102};
        return false;
    }
    if (i + 1 < tokens.size() && tokens[i].kind == Token::Variable) {
        *error = {QStringLiteral("Return values of procedures are not supported by the embedded engine."),
                  50010};
        return false;
    }
    // [db.][dbo.]name
    while (i + 2 < tokens.size() && tokens[i + 1].isSymbol(".") && tokens[i + 2].isName())
        i += 2;
    *procedure = tokens[i].name();
    ++i;
    bool named = false;
    while (i < tokens.size()) {
        ProcArgument arg;
        // A named argument keeps the @ in its name; once one is named, every later one must be
        // too, or the call fails with 119.
        if (tokens[i].kind == Token::Variable && i + 1 < tokens.size() && tokens[i + 1].isSymbol("=")) {
            arg.name = tokens[i].text;
            named = true;
            i += 2;
        } else if (named) {
            *error = {
                QStringLiteral("Must pass parameter number %1 and subsequent parameters as '@name = value'. "
                               "After the form '@name = value' has been used, all subsequent parameters "
                               "must be passed in the form '@name = value'.")
                    .arg(args->size() + 1),
                119};
            return false;
        }
        // Catches @x = at the end of the call, with no value after it.
        if (i >= tokens.size()) {
            *error = {QStringLiteral("Incorrect syntax near '='."), 102};
            return false;
        }
        const Token& t = tokens[i];
        bool negative = false;
        int k = i;
        // A sign is read only before a number; -'a' falls to the syntax error below.
        if ((t.isSymbol("-") || t.isSymbol("+")) && k + 1 < tokens.size() &&
            tokens[k + 1].kind == Token::Number) {
            negative = t.isSymbol("-");
            ++k;
        }
        const Token& v = tokens[k];
        if (v.kind == Token::Number) {
            arg.value = numberValue(v.text, negative);
        } else if (v.kind == Token::String) {
            arg.value = v.value;
        } else if (v.isWord("null")) {
            arg.value = QVariant();
        } else if (v.isWord("default")) {
            arg.isDefault = true;
        } else if (v.kind == Token::Word || v.kind == Token::Identifier) {
            arg.value = v.name(); // a bare word is a text, as SQL Server takes it
        } else if (v.kind == Token::Variable) {
            *error = {QStringLiteral("Must declare the scalar variable \"%1\".").arg(v.text), 137};
            return false;
        } else {
            *error = {QStringLiteral("Incorrect syntax near '%1'.").arg(v.text), 102};
            return false;
        }
        args->append(arg);
        // After each value only a comma or the end may follow, and a comma at the end fails.
        i = k + 1;
        if (i < tokens.size()) {
            if (!tokens[i].isSymbol(",")) {
                *error = {QStringLiteral("Incorrect syntax near '%1'.").arg(tokens[i].text), 102};
                return false;
            }
            ++i;
            if (i >= tokens.size()) {
                *error = {QStringLiteral("Incorrect syntax near ','."), 102};
                return false;
            }
        }
    }
    return true;
}

bool translate(const QList<Token>& tokens, const TranslationHooks& hooks, Translation* out, DbError* error,
               bool condition)
{
    Translator t(tokens, hooks);
    // An IF condition is wrapped as SELECT CASE WHEN condition THEN 1 ELSE 0 END, so it gives one
    // row holding 0 or 1.
    if (condition) {
        QList<Item> list;
        if (!t.items(0, int(tokens.size()), &list, error) || !t.finish(&list, out))
            return false;
        out->sql = QStringLiteral("SELECT CASE WHEN ") + out->sql + QStringLiteral(" THEN 1 ELSE 0 END");
        return true;
    }
    // No tokens gives an empty text and success.
    if (tokens.isEmpty()) {
        out->sql.clear();
        return true;
    }
    const QString first = lower(tokens[0]);
    // Only CREATE TABLE takes its own path; other CREATE statements are translated the generic
    // way.
    if (first == QLatin1String("create") && tokens.size() > 2 && tokens[1].isWord("table"))
        return t.createTable(out, error);
    if (first == QLatin1String("insert"))
        return t.insert(out, error);
    static const QSet<QString> supported = {QStringLiteral("select"), QStringLiteral("insert"),
                                            QStringLiteral("update"), QStringLiteral("delete"),
                                            QStringLiteral("create"), QStringLiteral("drop"),
                                            QStringLiteral("alter"),  QStringLiteral("truncate")};
    // Any other first word, or a first token that is not a plain word, fails with 50010.
    if (tokens[0].kind != Token::Word || !supported.contains(first)) {
        *error = {
            QStringLiteral("The statement '%1' is not supported by the embedded engine.").arg(tokens[0].text),
            50010};
        return false;
    }
    if (first == QLatin1String("truncate")) {
        // TRUNCATE TABLE x -> DELETE FROM x
        if (tokens.size() < 3 || !tokens[1].isWord("table")) {
            *error = {QStringLiteral("Incorrect syntax near 'TRUNCATE'."), 102};
            return false;
        }
        QList<Token> rewritten = tokens.mid(2);
        Token del;
        del.kind = Token::Word;
        del.text = QStringLiteral("DELETE");
        Token from;
        from.kind = Token::Word;
        from.text = QStringLiteral("FROM");
        rewritten.prepend(from);
        rewritten.prepend(del);
        // A new Translator is needed because it keeps a reference to its token list; rewritten
        // lives until this return.
        Translator tt(rewritten, hooks);
        return tt.generic(out, error);
    }
    return t.generic(out, error);
}

} // namespace embedded
