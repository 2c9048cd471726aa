/*
 * Extends the suite database with helpers that seed users, grants and the password policy before a
 * test runs. Each helper builds its SQL with quoted values and returns true only if every
 * statement it ran succeeded. `grant` works on the profile it has just inserted, and `setPolicy`
 * replaces the whole policy table.
 */
#pragma once

// The suite database with the users, grants and policy the user-record and login tests need.

#include "data/Values.h"
#include "support/SuiteDatabase.h"
#include "users/PasswordCodec.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class SuiteFixture : public SuiteDatabase
{
public:
    explicit SuiteFixture(const QString& database = QStringLiteral("EMPRESA")) : SuiteDatabase(database) {}

    bool addUser(const QString& user, const QString& clearPassword,
                 const QDate& expires = QDate(2099, 12, 31), bool active = true)
    {
        // The password is stored as `PasswordCodec::encode` output, never in clear. `active`
        // becomes 1 or 0.
        return exec(
            QStringLiteral("insert into usuarios (usuario, descripcion, password, expiracion, activo) "
                           "values (%1, %2, %3, '%4', %5)")
                .arg(Sql::quote(user), Sql::quote(user), Sql::quote(PasswordCodec::encode(clearPassword)),
                     Values::dateYmd(expires), active ? QStringLiteral("1") : QStringLiteral("0")));
    }
    // A profile of `system` granting function/option, assigned to the user.
    bool grant(const QString& user, const QString& system = QStringLiteral("US"),
               const QString& function = QStringLiteral("B"), const QString& option = QStringLiteral("B1"))
    {
        // The profile is named from its grant, so the defaults give "PERFIL BB1". The remaining
        // columns are fixed values.
        if (!exec(QStringLiteral("insert into perfiles values (%1, %2, '{}', '{}', 'N', 'N', NULL)")
                      .arg(Sql::quote(QStringLiteral("PERFIL ") + function + option), Sql::quote(system))))
            return false;
        // The new profile's id is taken as the largest one, so this relies on no other profile
        // being inserted in between.
        const qlonglong id = scalar(QStringLiteral("select max(idPerfil) from perfiles")).toLongLong();
        // Because of `&&`, the function row is skipped if linking the user fails. Rows already
        // inserted stay in place.
        return exec(QStringLiteral("insert into perfil_usuarios values (%1, %2)")
                        .arg(id)
                        .arg(Sql::quote(user))) &&
               exec(QStringLiteral("insert into perfil_funcion values (%1, %2, %3)")
                        .arg(Sql::quote(function), Sql::quote(option))
                        .arg(id));
    }
    // Fields fill the policy row in order. The defaults are a 90-day validity and a 5-day warning,
    // with every other rule off.
    struct Policy
    {
        int diasVigencia = 90;
        int longitud = 0;
        int rotacion = 0;
        int numeros = 0;
        int diasAviso = 5;
        int intentos = 0;
        int tiempoDeBloqueo = 0;
        int bloqueaAdmin = 0;
    };
    bool setPolicy(const Policy& p)
    {
        // Deleting first leaves exactly one policy row. If the delete fails, no insert is
        // attempted.
        return exec(QStringLiteral("delete from ctrl_usuarios")) &&
               exec(QStringLiteral(
                        "insert into ctrl_usuarios values (%1, %2, %3, %4, %5, 0, 0, 0, %6, %7, %8, 0, "
                        "NULL, NULL)")
                        .arg(p.diasVigencia)
                        .arg(p.longitud)
                        .arg(p.rotacion)
                        .arg(p.numeros)
                        .arg(p.diasAviso)
                        .arg(p.intentos)
                        .arg(p.tiempoDeBloqueo)
                        .arg(p.bloqueaAdmin));
    }
};
