#pragma once

#include <QList>
#include <QString>

#include <functional>

class clsUsuario;
class DataSource;

// "The same access as a colleague": for each system the colleague holds a profile in, the user gets that
// profile. Add where the user has none in that system; Replace where the user holds another (each
// profile taken away, then the colleague's assigned, each with the B4 audit row its window writes);
// Keep where the user already holds it, and for the user's profiles in systems the colleague has none
// in. plan() is the dry run and writes nothing; apply() writes the plan for that user in one
// transaction, after checking that nothing changed since the plan was made. The permission is the
// window's for profiles (US B B4), checked here so every caller is held to it; the actor signs the
// audit rows.
//
// Use (the users window and the command line alike):
//     AccessMirror mirror(provider, actor);
//     const auto plan = mirror.plan(user, colleague);   // show plan.refusal or plan.changes
//     const auto outcome = mirror.apply(plan);          // outcome.done, else outcome.reason
class AccessMirror
{
public:
    using SourceProvider = std::function<DataSource*()>;
    enum class Kind { Add, Replace, Keep };

    struct Profile
    {
        qlonglong id = 0;
        QString description;
        bool operator==(const Profile& o) const { return id == o.id; }
    };
    // One system of the plan; for Keep `to` is the profile kept.
    struct Change
    {
        QString system;     // its code
        QString systemName; // as shown
        Kind kind = Kind::Keep;
        Profile to;
        QList<Profile> removed; // Replace: the user's profiles of that system taken away first
        bool operator==(const Change& o) const;
    };
    struct Plan
    {
        QString user;
        QString colleague;
        QString refusal; // set: nothing can be done, and why
        QList<Change> changes;
        bool refused() const { return !refusal.isEmpty(); }
        int writes() const; // Add and Replace entries
    };
    struct Outcome
    {
        bool done = false;
        QString reason; // why not, when not done
    };

    AccessMirror(SourceProvider source, clsUsuario& actor);

    Plan plan(const QString& user, const QString& colleague);
    Outcome apply(const Plan& plan);

    static QString kindText(Kind kind); // "Agregar", "Reemplazar", "Conservar"

    static inline const QString kSinPermiso =
        QStringLiteral("Sin permiso para asignar o quitar perfiles (US B4)");
    static inline const QString kNoSePudoComprobar = QStringLiteral("No se pudo comprobar el permiso");
    static inline const QString kMismoUsuario = QStringLiteral("Elija un compañero distinto del usuario");
    static inline const QString kNoExisteUsuario = QStringLiteral("No existe el usuario");
    static inline const QString kNoExisteCompanero = QStringLiteral("No existe el compañero");
    static inline const QString kNoConsultado = QStringLiteral("No se pudieron consultar los perfiles");
    static inline const QString kSinCambios = QStringLiteral("No hay nada que cambiar");
    static inline const QString kCambiaron = QStringLiteral(
        "Los perfiles cambiaron desde la vista previa; vuelva a revisarla. No se guardó nada.");

private:
    SourceProvider m_source;
    clsUsuario& m_actor;
};
