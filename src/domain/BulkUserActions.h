#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class clsUsuario;
class DataSource;

// One action over many users: a profile assigned or taken away, a deactivation, a reactivation, an
// unlock. plan() is the dry run: for each user what will change, or why it is refused; nothing is
// written. apply() then works user by user, each in a transaction of its own, with the statements and
// audit rows of the single-user paths (UserAdmin) signed by `actor`, the administrator who logged in.
// A failure for one user rolls back that user only; a stop is honoured between users, so every user is
// either done or untouched. The permission is checked here, the window's own (US B B4 for profiles; none
// for the state changes), so every caller is held to it.
//
// Use (the users window and the command line alike):
//     BulkUserActions bulk(provider, actor);
//     const auto plan = bulk.plan(BulkUserActions::Action::AssignProfile, users, idPerfil);
//     // show plan.steps; then
//     const auto results = bulk.apply(plan, &stopFlag, [](int done, int total) { ... });
class BulkUserActions
{
public:
    using SourceProvider = std::function<DataSource*()>;
    enum class Action { AssignProfile, RemoveProfile, Deactivate, Activate, Unlock };
    enum class Outcome { Done, Refused, Failed, Stopped };

    // One user in the dry run: what will change (`text`), or why not (`refused`).
    struct Step
    {
        QString user;
        bool refused = false;
        QString text;
    };
    struct Plan
    {
        Action action = Action::Deactivate;
        qlonglong profile = 0; // the profile assigned or taken away
        QString profileText;   // "12 VENTAS", as shown
        QString profileSystem; // its system's code
        QList<Step> steps;     // in the order the users were given
        int changes() const;   // steps not refused
    };
    // One user after apply(): done, refused (by the plan or by a re-check), failed (rolled back) or
    // stopped (not reached).
    struct Result
    {
        QString user;
        Action action;
        Outcome outcome;
        QString reason;
    };
    // Called after each user with the users handled so far, from the caller's thread.
    using Progress = std::function<void(int done, int total)>;

    BulkUserActions(SourceProvider source, clsUsuario& actor);

    // `profile` is read for AssignProfile and RemoveProfile only. Users are named as the grid shows them.
    Plan plan(Action action, const QStringList& users, qlonglong profile = 0);
    // `stop` is read between users.
    QList<Result> apply(const Plan& plan, const std::atomic<bool>* stop = nullptr,
                        const Progress& progress = {});

    static bool needsProfile(Action action);
    static QString actionText(Action action);    // "Asignar perfil", ...
    static QString outcomeText(Outcome outcome); // "Hecho", "Rechazado", "Falló", "Detenido"

    // Why a user is refused.
    static inline const QString kSinPermiso =
        QStringLiteral("Sin permiso para asignar o quitar perfiles (US B4)");
    static inline const QString kNoSePudoComprobar = QStringLiteral("No se pudo comprobar el permiso");
    static inline const QString kNoExisteUsuario = QStringLiteral("No existe el usuario");
    static inline const QString kNoExistePerfil = QStringLiteral("No existe el perfil capturado.");
    static inline const QString kYaAsignado =
        QStringLiteral("Ese perfil ya lo tiene asignado o ya tiene un perfil para ese sistema");
    static inline const QString kNoLoTiene = QStringLiteral("No tiene asignado ese perfil");
    static inline const QString kYaInactivo = QStringLiteral("El usuario ya está inactivo");
    static inline const QString kYaActivo = QStringLiteral("El usuario ya está activo");
    static inline const QString kNoBloqueado = QStringLiteral("El usuario no está bloqueado");
    static inline const QString kAdministrador =
        QStringLiteral("El usuario ADMINISTRADOR no se activa ni se desactiva");
    static inline const QString kNoConsultado = QStringLiteral("No se pudo consultar el usuario");
    static inline const QString kDetenido = QStringLiteral("Detenido antes de llegar a este usuario");
    static inline const QString kRepetido = QStringLiteral("El usuario ya está en la lista");

private:
    Outcome write(const Plan& plan, const QString& user, QString* reason);

    SourceProvider m_source;
    clsUsuario& m_actor;
};
