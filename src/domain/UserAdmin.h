#pragma once

#include <QSet>
#include <QString>

#include <functional>

class DataSource;
class clsUsuario;
struct ResultSet;

// The administration of one user's account and profiles without a window: deactivate, activate,
// unlock, and a profile assigned or taken away. The users window and the profile picker run these
// statements; the bulk and command-line administration run the same ones. Each runs quietly: a
// failure is answered, never shown, and the caller says it its own way.
class UserAdmin
{
public:
    using SourceProvider = std::function<DataSource*()>;
    explicit UserAdmin(SourceProvider source);

    enum class Change { Deactivate, Activate, Unlock };
    // The suite's procedure for the change, on the user as named; false when it could not be made.
    bool change(Change change, const QString& user);

    enum class Holding { None, Held, Unknown };
    // Whether the user holds the profile, or another one of the same system (the suite lets a user hold
    // one profile per system). Unknown when it could not be asked: the caller refuses rather than risk a
    // second profile.
    Holding holding(const QString& user, qlonglong idPerfil, const QString& system);
    // The users holding a profile of `system` (so holding() answers Held for any profile of it), as
    // ServerName keys; false when it could not be asked. One statement for a dry run over many users.
    bool holdersOfSystem(const QString& system, QSet<QString>* users);
    // The assignment and its audit row, signed by `actor`, stored together or not at all.
    bool assign(const QString& user, qlonglong idPerfil, clsUsuario& actor);
    bool remove(const QString& user, qlonglong idPerfil);
    // The removal and its audit row, signed by `actor`, stored together or not at all.
    bool remove(const QString& user, qlonglong idPerfil, clsUsuario& actor);

    // The statements themselves, for a caller that runs several changes inside one transaction of its
    // own (the bulk administration): the same texts the methods above send.
    static QString changeStatement(Change change, const QString& user);
    static QString assignStatement(const QString& user, qlonglong idPerfil);
    static QString removeStatement(const QString& user, qlonglong idPerfil);
    // The audit row a profile assigned or taken away writes ("B4", the user acted on), signed by `actor`.
    static QString profileAuditStatement(clsUsuario& actor, const QString& user);

    // The users list's rules for a row, as the window shows its buttons: inactive by the reason column
    // ("Desactivado", "Expirado"), locked by its lock column ("Si"); ADMINISTRADOR (and any name
    // beginning so) is never activated or deactivated.
    static bool isInactive(const QString& motivo);
    static bool isLocked(const QString& bloqueado);
    static bool isAdministrator(const QString& user);

private:
    // One change of a user's profiles and its B4 row in one transaction.
    bool signedChange(const QString& statement, const QString& user, clsUsuario& actor);
    bool run(const QString& statement, ResultSet* rows = nullptr) const;

    SourceProvider m_source;
};
