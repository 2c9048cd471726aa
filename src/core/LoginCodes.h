#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

// The numbers the suite's log-in procedures answer with. SQL Server's procedures and the embedded ones
// write them, the log-in reads them: both sides name them here, and the numbers never change.
namespace LoginCodes {

// usuariosRevisaIntentos, first column: the typed password against the stored one. A deactivated user
// is told so whatever the password.
enum class Attempt : int { Wrong = 0, Right = 1, Deactivated = 2 };

// usuariosRevisaIntentos, second column: the lock-out after too many failed attempts.
enum class Lock : int { Free = 1, LockedNow = 5, StillLocked = 9 };

// usuariosValidaUsuario: the password and the user's expiry date.
enum class Validity : int { Wrong = 0, Valid = 1, Expired = 2, Expiring = 3 };

// usuariosPermisoModuloUsuario: whether a profile of this module with a function is assigned.
enum class Permission : int { Refused = 0, Granted = 1 };

constexpr std::array<Attempt, 3> all(Attempt)
{
    return {Attempt::Wrong, Attempt::Right, Attempt::Deactivated};
}
constexpr std::array<Lock, 3> all(Lock)
{
    return {Lock::Free, Lock::LockedNow, Lock::StillLocked};
}
constexpr std::array<Validity, 4> all(Validity)
{
    return {Validity::Wrong, Validity::Valid, Validity::Expired, Validity::Expiring};
}
constexpr std::array<Permission, 2> all(Permission)
{
    return {Permission::Refused, Permission::Granted};
}

// The number a code travels as.
template <typename Code> constexpr qlonglong wire(Code code)
{
    return qlonglong(code);
}

// The code a number stands for; none for a number the procedure never answers with.
template <typename Code> constexpr std::optional<Code> fromWire(qlonglong number)
{
    for (Code code : all(Code{}))
        if (wire(code) == number)
            return code;
    return std::nullopt;
}

} // namespace LoginCodes
