/*
 * Connects to the configured database and refuses to go on while the current folder holds update
 * scripts still pending for it. It then runs the suite's log-in and, when that passes, sets the
 * user on the actor that signs the verbs' changes.
 */
#include "AdminSession.h"

#include "domain/Conecta.h"
#include "domain/DatabaseUpdate.h"
#include "domain/LoginDecision.h"

#include <QDir>
#include <QTextStream>

// The actor gets a function that returns the session's own source, so it always reaches m_source
// for the session's life.
AdminSession::AdminSession() : m_actor(std::make_unique<clsUsuario>([this] { return &m_source; })) {}

AdminSession::~AdminSession() = default;

bool AdminSession::open(const QString& user, const QString& password, QTextStream& err)
{
    // A failure to connect has been written by the data layer's error display.
    Conecta(&m_source);
    if (!m_source.isConnected())
        return false;
    const QStringList pending = DatabaseUpdate(&m_source).pendingScripts(QDir::current());
    if (!pending.isEmpty()) {
        err << "zeviroveraze: "
            << QStringLiteral("la base de datos necesita actualizarse (%1); inicie el programa una vez con "
                              "su ventana para que la actualice, luego repita la orden.")
                   .arg(pending.join(QStringLiteral(", ")))
            << "\n";
        return false;
    }
    const LoginDecision::Verdict verdict = LoginDecision([this] { return &m_source; }).logIn(user, password);
    // Each notice of the verdict is written, including the warnings on a log-in that passes,
    // before the verdict decides.
    for (const Notice& notice : verdict.notices)
        err << "zeviroveraze: " << notice.text << "\n";
    err.flush();
    if (!verdict.passes)
        return false;
    m_actor->SetUsuario(user);
    return true;
}
