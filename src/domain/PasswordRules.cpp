// The password rules of clsUsuario: length, digits and reuse, judged against the policy row.
#include "clsUsuario.h"

#include "core/Values.h"
#include "data/Query.h"

// Only a one-character string holding an ASCII digit counts; "" and "12" give false.
bool clsUsuario::esNumero(const QString& caracter)
{
    return caracter.size() == 1 && caracter[0] >= QLatin1Char('0') && caracter[0] <= QLatin1Char('9');
}

const QString& clsUsuario::especiales()
{
    // Built once on first use; esEspecial searches this list.
    static const QString kEspeciales = QStringLiteral("!*#+$-%:&;),.=/><¿?@[]\\{}|_");
    return kEspeciales;
}

bool clsUsuario::esEspecial(QChar c)
{
    return especiales().contains(c);
}

bool clsUsuario::esMayuscula(QChar c)
{
    // ASCII A–Z plus Ñ only; other accented capitals are not counted.
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QChar(0x00D1); // Ñ
}

bool clsUsuario::esMinuscula(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QChar(0x00F1); // ñ
}

bool clsUsuario::ValidaLongPWD()
{
    const QVariant minimum = firstValue(QStringLiteral(" Select longitud_password from ctrl_usuarios "));
    // No valid policy value means no minimum, so any length passes.
    if (!minimum.isValid())
        return true;
    // size() counts UTF-16 units; with minimum 8, "abc12345" passes.
    return GetPwd().size() >= minimum.toLongLong();
}

bool clsUsuario::ValidaNumPWD()
{
    const QString pwd = GetPwd();
    qlonglong digits = 0;
    // Digits are counted one character at a time, so "a1b22" gives 3.
    for (int i = 0; i < pwd.size(); ++i)
        if (esNumero(pwd.mid(i, 1)))
            ++digits;
    const QVariant required = firstValue(QStringLiteral(" Select requiere_numeros from ctrl_usuarios "));
    if (!required.isValid())
        return true;
    // The suite compares the two counts as eight-place pictures, which order like the numbers.
    return !(Values::picture8(digits) < Values::picture8(required.toLongLong()));
}

bool clsUsuario::ValidaRotacionPWD()
{
    const qlonglong depth =
        firstValue(QStringLiteral(" Select rotacion_password from ctrl_usuarios ")).toLongLong();
    const RowArray history =
        Query::rows(source(), QStringLiteral(" Select password from hpwd  where usuario=") +
                                  Sql::quote(GetUsuario()) + QStringLiteral(" order by fch_modifico"));
    // No rotation depth or no history means no earlier password can match, so the result is false.
    if (depth <= 0 || history.isEmpty())
        return false;
    const QString encoded = EncriptaPWD(GetPwd());
    // The window is the newest depth rows by fch_modifico. 5 rows with depth 3 give first = 3, so
    // rows 3–5 are checked; depth 10 is clamped to row 1.
    const int first = int(qMax<qlonglong>(1, history.count() - depth + 1));
    for (int r = first; r <= history.count(); ++r)
        if (history.at(r, 1).toString() == encoded)
            return true;
    return false;
}
