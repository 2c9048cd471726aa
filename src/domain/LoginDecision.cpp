#include "LoginDecision.h"

#include "IniFile.h"
#include "clsUsuario.h"
#include "core/LoginCodes.h"
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/Query.h"

using LoginCodes::fromWire;

namespace {

// This module's code within the suite.
const QString kModule = QStringLiteral("'US'");

namespace msg {
const QString sinUsuario = QStringLiteral("Debe indicar un usuario.");
const QString sinClave = QStringLiteral("Debe indicar su clave.");
const QString desactivado = QStringLiteral(
    "El usuario se encuentra desactivado.  Revisar con el administrador del módulo de Usuarios.");
const QString bloqueadoAhora = QStringLiteral("El usuario ha sido bloqueado por exceder el número límite de "
                                              "intentos permitidos. Intentarlo mas tarde.");
const QString bloqueado = QStringLiteral("El usuario se encuentra bloqueado. Intentarlo mas tarde.");
const QString incorrecto = QStringLiteral("El usuario o la contraseña no son correctos.");
const QString sinPermiso = QStringLiteral("El usuario no tiene permiso de entrar al módulo de Usuarios");
const QString expirado = QStringLiteral(
    "La vigencia del usuario ha expirado.  Revisar con el administrador del módulo de Usuarios.");
const QString porExpirar =
    QStringLiteral("El usuario está por expirar.  Revisar con el administrador del módulo de Usuarios.");
} // namespace msg

Notice told(const QString& text)
{
    return Notice::information(text, QString());
}

// A code of the first row; an answer without rows reads as 0.
qlonglong code(const RowArray& rows, int column)
{
    return rows.isEmpty() ? 0 : rows.at(1, column).toLongLong();
}

} // namespace

LoginDecision::LoginDecision(SourceProvider source) : m_source(std::move(source)) {}

DataSource* LoginDecision::source() const
{
    return m_source ? m_source() : nullptr;
}

QString LoginDecision::encoded(const QString& password, Verdict& refusal) const
{
    Notice failure;
    const QString result = clsUsuario::encode(password, &failure);
    if (failure.isSet())
        refusal.notices << failure;
    return result;
}

Notice LoginDecision::checkEntries(const QString& user, const QString& password)
{
    if (user.isEmpty())
        return told(msg::sinUsuario);
    if (password.isEmpty())
        return told(msg::sinClave);
    // A password the suite cannot store cannot be the right one; say so instead of altering it.
    if (const QString refusal = clsUsuario::unencodableRefusal(password); !refusal.isEmpty())
        return told(refusal);
    // Nor is a name config.ini cannot remember (a pasted line break would write keys of its own).
    if (const QString why = IniFile::refusal(QStringLiteral("Usuario"), user); !why.isEmpty())
        return told(why);
    return {};
}

LoginDecision::Verdict LoginDecision::checkAttempts(const QString& user, const QString& password)
{
    using LoginCodes::Attempt;
    using LoginCodes::Lock;
    Verdict verdict;
    const QString pwd = encoded(password, verdict);
    // Asked with a password cut short, the server would count a failed attempt the user never made.
    if (!verdict.notices.isEmpty())
        return verdict;
    const RowArray rows =
        Query::rows(source(), QStringLiteral(" exec usuariosRevisaIntentos ") + Sql::quote(user) +
                                  QLatin1Char(',') + Sql::quote(pwd) + QLatin1Char(',') + kModule);
    const std::optional<Attempt> attempt = fromWire<Attempt>(code(rows, 1));
    const std::optional<Lock> lock = fromWire<Lock>(code(rows, 2));

    // Independent tests: a user can be told more than one thing.
    if (attempt == Attempt::Deactivated)
        verdict.notices << told(msg::desactivado);
    if (lock == Lock::LockedNow)
        verdict.notices << told(msg::bloqueadoAhora);
    if (lock == Lock::StillLocked)
        verdict.notices << told(msg::bloqueado);
    if (lock == Lock::Free && attempt == Attempt::Right) {
        // Clearing the failed attempts belongs to the log-in: when it fails (the data source has shown
        // why), nobody enters.
        if (DataSource* ds = source())
            verdict.passes = ds->Execute(QStringLiteral("exec usuariosEliminaTemporalUsuarios ") +
                                         Sql::quote(user.trimmed()) + QLatin1Char(',') + kModule);
    }
    if (lock == Lock::Free && attempt == Attempt::Wrong)
        verdict.notices << told(msg::incorrecto);
    return verdict;
}

LoginDecision::Access LoginDecision::accessToModule(const QString& user)
{
    Query query;
    query.oDataSource = source();
    query.cProcess = QStringLiteral(" GENERAL");
    query.cSelect = QStringLiteral(" usuariosPermisoModuloUsuario ") + Sql::quote(user);
    query.lOpen = true;
    // A check that could not be made lets nobody in; the data source has shown why.
    if (!query.Create())
        return Access::Failed;
    if (query.RecCount() > 0) {
        // Only a number reading as the refusal refuses; no row or any other answer lets the user in.
        const QVariant first = query.GetRows().at(1, 1);
        bool number = false;
        if (!first.isNull() &&
            first.toDouble(&number) == double(LoginCodes::wire(LoginCodes::Permission::Refused)) && number)
            return Access::Refused;
    }
    return Access::Granted;
}

LoginDecision::Verdict LoginDecision::checkEntry(const QString& user, const QString& password)
{
    using LoginCodes::Validity;
    Verdict verdict;
    const QString pwd = encoded(password, verdict);
    if (!verdict.notices.isEmpty())
        return verdict;
    const RowArray rows = Query::rows(source(), QStringLiteral(" exec usuariosValidaUsuario ") +
                                                    Sql::quote(user) + QLatin1Char(',') + Sql::quote(pwd));
    const std::optional<Validity> validity = fromWire<Validity>(code(rows, 1));

    switch (accessToModule(user)) {
    case Access::Refused:
        verdict.notices << told(msg::sinPermiso);
        return verdict;
    case Access::Failed:
        return verdict;
    case Access::Granted:
        break;
    }

    if (!validity)
        return verdict;
    switch (*validity) {
    case Validity::Valid:
        verdict.passes = true;
        break;
    case Validity::Expiring:
        verdict.notices << told(msg::porExpirar);
        verdict.passes = true;
        break;
    case Validity::Expired:
        verdict.notices << told(msg::expirado);
        break;
    case Validity::Wrong:
        verdict.notices << told(msg::incorrecto);
        break;
    }
    return verdict;
}

LoginDecision::Verdict LoginDecision::logIn(const QString& user, const QString& password)
{
    if (const Notice refusal = checkEntries(user, password); refusal.isSet())
        return {false, {refusal}};
    Verdict attempts = checkAttempts(user, password);
    if (!attempts.passes)
        return attempts;
    Verdict entry = checkEntry(user, password);
    entry.notices = attempts.notices + entry.notices;
    return entry;
}
