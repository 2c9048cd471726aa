#pragma once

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
    // The assignment and its audit row, signed by `actor`, stored together or not at all.
    bool assign(const QString& user, qlonglong idPerfil, clsUsuario& actor);
    bool remove(const QString& user, qlonglong idPerfil);
    // The assignment's statement, for a caller that runs it inside its own transaction (with its B4 row).
    static QString assignStatement(const QString& user, qlonglong idPerfil);

private:
    bool run(const QString& statement, ResultSet* rows = nullptr) const;

    SourceProvider m_source;
};
