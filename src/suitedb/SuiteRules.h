#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace embedded {
class ProcContext;
}

// Conventions of the suite's data that several procedures and the demo share.
namespace suitedb::rules {

// The administrator's login: never deleted or deactivated, locked only when the policy says so.
inline constexpr const char* administrator = "ADMINISTRADOR";
bool isAdministrator(const QString& user);

// This module's system code and the employee portal's.
inline constexpr const char* moduleSystem = "US";
inline constexpr const char* portalSystem = "TP";

// Lock marks of usuarios: bloqueadoPorIntentos "1"/"0"; horaDeBloqueo the lock's start, or "19000101"
// (what the edit window writes) when there is none.
inline constexpr const char* lockedMark = "1";
inline constexpr const char* unlockedMark = "0";
inline constexpr const char* noLockTime = "19000101";
QString lockTimeText(const QDateTime& when);
// The lock's start as an instant; invalid for "19000101", empty or foreign forms. The text is the
// local clock's: a time the clock shows twice (the hour repeated when summer time ends) is read as the
// later of its two instants, so a lock lasts at least its time.
QDateTime parseLockTime(const QString& text);

// The canonical stored forms of DATE and DATETIME columns.
QString dateText(const QDate& date);
QString dateTimeText(const QDateTime& when);

// A YYYYMMDD argument; nullopt when it is not a real date.
std::optional<QDate> parseYmd(const QString& text);

// "1,4,7" (blanks allowed) -> 1, 4, 7; nullopt when a member is not a whole number.
std::optional<QList<qlonglong>> parseList(const QString& listText);

// The first row of ctrl_usuarios, NULLs read as 0; `present` false when the table is empty.
struct Policy
{
    bool present = false;
    int diasVigencia = 0;
    int longitudPassword = 0;
    int rotacionPassword = 0;
    int requiereNumeros = 0;
    int diasAviso = 0;
    int especiales = 0;
    int mayusculas = 0;
    int minusculas = 0;
    int intentos = 0;
    int tiempoDeBloqueo = 0;
    bool bloqueaAdmin = false;

    static Policy read(embedded::ProcContext& ctx);
    // Validity given to a password set or renewed today.
    int validityDays() const { return diasVigencia > 0 ? diasVigencia : 90; }
};

} // namespace suitedb::rules
