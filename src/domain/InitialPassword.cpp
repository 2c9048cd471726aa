/*
 * Builds a new user's first password from the policy row of ctrl_usuarios and the narrower of the
 * two password columns. read turns the row's values into minimum counts and a length cap. make
 * places one random lower-case letter first, then fills the remaining places with the required
 * digits, specials and letters, tops them up from all the alphabets and shuffles them. It draws
 * again while the result equals the user name.
 */
#include "InitialPassword.h"

#include "clsUsuario.h"

#include "data/ColumnWidths.h"
#include "data/DataSource.h"
#include "data/ResultSet.h"

#include <QRandomGenerator>

namespace {

// These alphabets leave out I, O, l, 0 and 1.
const QString kUpper = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ");
const QString kLower = QStringLiteral("abcdefghijkmnopqrstuvwxyz");
const QString kDigits = QStringLiteral("23456789");

// The policy's special characters that every keyboard has (not "¿").
QString specials()
{
    QString out;
    for (QChar c : clsUsuario::especiales())
        if (c.unicode() < 0x80)
            out += c;
    return out;
}

QChar pick(const QString& from, QRandomGenerator& random)
{
    return from.at(int(random.bounded(quint32(from.size()))));
}

int nonNegative(const QVariant& v)
{
    // A null value counts as 0, a negative one becomes 0 and anything above 1000 becomes 1000; for
    // example, -5 gives 0 and 5000 gives 1000.
    return v.isNull() ? 0 : qMax(0, int(qMin<qlonglong>(v.toLongLong(), 1000)));
}

int tighter(int a, int b)
{
    // 0 means the width is unknown, so the other value wins; for example, tighter(0, 20) is 20 and
    // tighter(30, 20) is 20.
    return a == 0 ? b : (b == 0 ? a : qMin(a, b));
}

} // namespace

InitialPassword::Rules InitialPassword::read(DataSource* source)
{
    Rules rules;
    ResultSet rows;
    DbError error;
    if (source &&
        source->runQuietly(
            QStringLiteral(" Select longitud_password, requiere_numeros, especiales, mayusculas, "
                           "minusculas from ctrl_usuarios "),
            &rows, &error) &&
        !rows.rows.isEmpty()) {
        const QVariantList r = rows.rows.row(0);
        rules.length = nonNegative(r.value(0));
        rules.digits = nonNegative(r.value(1));
        rules.specials = nonNegative(r.value(2));
        rules.upper = nonNegative(r.value(3));
        rules.lower = nonNegative(r.value(4));
    }
    rules.maxLength =
        tighter(ColumnWidths::of(source, QStringLiteral("usuarios")).limit(QStringLiteral("password")),
                ColumnWidths::of(source, QStringLiteral("hpwd")).limit(QStringLiteral("password")));
    return rules;
}

QString InitialPassword::make(const Rules& rules, const QString& user, QRandomGenerator& random)
{
    // One lower-case letter more than asked leads the password.
    const int lower = rules.lower + 1;
    const int required = rules.digits + rules.specials + rules.upper + lower;
    // For length 8, digits 2, specials 1, upper 1 and lower 0: lower is 1, required is 5 and
    // length is max(8, 5, 16) = 16. A maxLength of 10 cuts it to 10, which still fits; a maxLength
    // of 4 gives the empty answer.
    int length = qMax(qMax(rules.length, required), kShortest);
    if (rules.maxLength > 0)
        length = qMin(length, rules.maxLength);
    if (length < required || length < rules.length)
        return QString();
    const QString all = kUpper + kLower + kDigits + specials();
    for (;;) {
        QString tail;
        for (int i = 0; i < rules.digits; ++i)
            tail += pick(kDigits, random);
        for (int i = 0; i < rules.specials; ++i)
            tail += pick(specials(), random);
        for (int i = 0; i < rules.upper; ++i)
            tail += pick(kUpper, random);
        for (int i = 0; i < lower - 1; ++i)
            tail += pick(kLower, random);
        // This stops one short of the length because the leading letter is added after the
        // shuffle.
        while (tail.size() < length - 1)
            tail += pick(all, random);
        // A Fisher–Yates shuffle scatters the required characters, which were appended in groups.
        for (int i = int(tail.size()) - 1; i > 0; --i)
            std::swap(tail[i], tail[int(random.bounded(quint32(i + 1)))]);
        const QString password = pick(kLower, random) + tail;
        if (password.trimmed() != user.trimmed())
            return password;
    }
}

QString InitialPassword::make(const Rules& rules, const QString& user)
{
    return make(rules, user, *QRandomGenerator::system());
}
