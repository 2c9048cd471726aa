/*
 * Creates users and changes their name and e-mail, each inside one transaction run by a local
 * Transaction helper. The helper sends every statement quietly to the same source and keeps the
 * error. On any failure it rolls back, and the error survives the rollback. The bodies passed to
 * within() mark a refusal in the Outcome (exists or missing) and return false. That rolls the
 * transaction back, and the caller's outcome then carries no error.
 */
#include "UserAccounts.h"

#include "UserAdmin.h"
#include "clsUsuario.h"

#include "core/PasswordCodec.h"
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/ResultSet.h"

#include <functional>

namespace {

// Statements run quietly inside one transaction; the first failure is kept and everything rolled back.
class Transaction
{
public:
    explicit Transaction(DataSource* source) : m_source(source) {}

    // A null source fails. Rows are optional; without them, results go into a local set and are
    // thrown away. Every call writes m_error, so a later failure replaces an earlier one.
    bool run(const QString& statement, ResultSet* rows = nullptr)
    {
        ResultSet ignored;
        return m_source && m_source->runQuietly(statement, rows ? rows : &ignored, &m_error);
    }

    // If BEGIN TRAN fails, the body never runs. COMMIT is sent only after the body returns true.
    bool within(const std::function<bool(Transaction&)>& body)
    {
        if (!run(QStringLiteral("BEGIN TRAN")))
            return false;
        if (body(*this) && run(QStringLiteral("COMMIT")))
            return true;
        // The ROLLBACK can fail and overwrite m_error, so the failure that caused it is saved
        // before and restored after.
        DbError kept = m_error;
        run(QStringLiteral("ROLLBACK"));
        m_error = kept;
        return false;
    }

    const DbError& error() const { return m_error; }

private:
    DataSource* m_source;
    DbError m_error;
};

} // namespace

UserAccounts::Outcome UserAccounts::create(clsUsuario& user, const QList<qlonglong>& profiles)
{
    Outcome out;
    // A password that PasswordCodec cannot encode is refused before any statement. EncriptaPWD is
    // run on it, and the failure it leaves on the user becomes the notice. done stays false.
    if (!PasswordCodec::canEncode(user.GetPwd())) {
        user.EncriptaPWD(user.GetPwd());
        out.notice = user.takeFailure();
        return out;
    }
    const QString name = user.GetUsuario();
    Transaction t(m_source);
    out.done = t.within([&](Transaction& t) {
        ResultSet there;
        // The look-up is the first statement of the transaction, so a refusal rolls back before
        // anything has been written.
        if (!t.run(clsUsuario::existeStatement(name), &there))
            return false;
        if (!there.rows.isEmpty()) {
            out.exists = true;
            return false;
        }
        if (!t.run(user.insertStatement()) || !t.run(user.historyStatement()))
            return false;
        if (m_actor &&
            !t.run(m_actor->bitacoraStatement(QStringLiteral("B"), QStringLiteral("B1"), name.trimmed())))
            return false;
        // Each profile adds its assignment and its own B4 audit row. One failing profile rolls
        // back the user as well.
        for (qlonglong profile : profiles)
            if (!t.run(UserAdmin::assignStatement(name, profile)) ||
                (m_actor && !t.run(m_actor->bitacoraStatement(QStringLiteral("B"), QStringLiteral("B4"),
                                                              name.trimmed()))))
                return false;
        return true;
    });
    // A refusal because the user exists carries no error. The transaction's error is copied only
    // for a statement failure.
    if (!out.done && !out.exists)
        out.error = t.error();
    return out;
}

UserAccounts::Outcome UserAccounts::updateNameAndMail(const QString& user, const QString& descripcion,
                                                      const QString& email)
{
    Outcome out;
    Transaction t(m_source);
    out.done = t.within([&](Transaction& t) {
        ResultSet there;
        if (!t.run(clsUsuario::existeStatement(user), &there))
            return false;
        if (there.rows.isEmpty()) {
            out.missing = true;
            return false;
        }
        // The update and its B2 audit row stand or fall together. Without an actor, only the
        // update runs.
        return t.run(QStringLiteral(" Update usuarios set descripcion=") + Sql::quote(descripcion) +
                     QStringLiteral(", email=") + Sql::quote(email) + QStringLiteral(" where usuario=") +
                     Sql::quote(user)) &&
               (!m_actor ||
                t.run(m_actor->bitacoraStatement(QStringLiteral("B"), QStringLiteral("B2"), user.trimmed())));
    });
    if (!out.done && !out.missing)
        out.error = t.error();
    return out;
}

// An invalid QVariant, meaning no policy row, gives today. A value of 30 gives today plus 30 days,
// and a null but valid variant converts to 0.
QDate UserAccounts::expiry(const QVariant& diasVigencia, const QDate& today)
{
    return today.addDays(diasVigencia.isValid() ? diasVigencia.toLongLong() : 0);
}
