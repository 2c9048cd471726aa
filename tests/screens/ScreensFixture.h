/*
 * Builds the suite database named by kDatabase, with a settings text that names the logged-in
 * user, and adds helpers that write the rows the window tests rely on. These cover users with
 * encoded passwords, profiles with their assignments and option grants, the single password-policy
 * row, and a reader for the audit table. Each writing helper returns whether its statements
 * succeeded, so a test can wrap it in QVERIFY. grant builds on addProfile and assign, and setRules
 * builds on setPolicy.
 */
#pragma once

// The suite database with a logged-in administrator and the users, profiles, policy and audit rows the
// window tests need.

#include "data/Values.h"
#include "support/SuiteDatabase.h"
#include "users/PasswordCodec.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class ScreensFixture : public SuiteDatabase
{
public:
    // The base class gets the database name and an ini-style text whose [VARIABLES] section sets
    // Usuario to the given name, ADMINISTRADOR by default.
    explicit ScreensFixture(const QString& administrator = QStringLiteral("ADMINISTRADOR"))
        : SuiteDatabase(kDatabase, QStringLiteral("[VARIABLES]\nUsuario=%1\n").arg(administrator))
    {
        // A window's failure the tests provoke is a time-out.
        log.failure = DbError{QStringLiteral("Timeout expired (provoked by the test)"), -2};
    }

    struct User
    {
        QString name;
        // Stored through PasswordCodec::encode by addUser, never as typed.
        QString password = QStringLiteral("Clave#2025");
        // Sixty days ahead by default, so a new user's password is far from expiry unless a test
        // sets another date.
        QDate expires = QDate::currentDate().addDays(60);
        bool active = true;
        bool locked = false;
        QString motivo;
        QString descripcion;
        QString email;
    };
    bool addUser(const User& u)
    {
        // A locked user gets the current time as the lock time; an unlocked one gets 19000101 in
        // that column.
        const QString lockTime =
            u.locked ? QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                     : QStringLiteral("19000101");
        // Names, descriptions, passwords, e-mails and reasons go through Sql::quote, while dates
        // and the 0/1 flags are built here. An empty descripcion falls back to the name, and the
        // change date is always thirty days back.
        return exec(QStringLiteral("insert into usuarios (usuario, descripcion, password, expiracion, email, "
                                   "fechaCambio, motivoCambio, bloqueadoPorIntentos, horaDeBloqueo, activo) "
                                   "values (%1, %2, %3, '%4', %5, '%6', %7, '%8', '%9', %10)")
                        .arg(Sql::quote(u.name), Sql::quote(u.descripcion.isEmpty() ? u.name : u.descripcion),
                             Sql::quote(PasswordCodec::encode(u.password)), Values::dateYmd(u.expires),
                             Sql::quote(u.email), Values::dateYmd(QDate::currentDate().addDays(-30)),
                             Sql::quote(u.motivo), u.locked ? QStringLiteral("1") : QStringLiteral("0"),
                             lockTime, u.active ? QStringLiteral("1") : QStringLiteral("0")));
    }
    bool addUser(const QString& name)
    {
        User u;
        u.name = name;
        return addUser(u);
    }

    // A profile of `system`; returns its id (0 on failure).
    qlonglong addProfile(const QString& description, const QString& system = QStringLiteral("US"))
    {
        if (!exec(QStringLiteral("insert into perfiles values (%1, %2, '{}', '{}', 'N', 'N', NULL)")
                      .arg(Sql::quote(description), Sql::quote(system))))
            return 0;
        // The new id is read back as the largest idPerfil in the table.
        return scalar(QStringLiteral("select max(idPerfil) from perfiles")).toLongLong();
    }
    bool assign(qlonglong profile, const QString& user)
    {
        return exec(
            QStringLiteral("insert into perfil_usuarios values (%1, %2)").arg(profile).arg(Sql::quote(user)));
    }
    // One profile of system US granting each of `options` ("B1", "R1", ...), assigned to the user.
    bool grant(const QString& user, const QStringList& options)
    {
        const qlonglong id = addProfile(QStringLiteral("PERMISOS ") + user);
        // ok short-circuits, so once the profile or its assignment fails no option row is
        // inserted.
        bool ok = id > 0 && assign(id, user);
        // Each option's first letter is stored as its function, e.g. "R1" is inserted with
        // function "R" and option "R1".
        for (const QString& o : options)
            ok = ok && exec(QStringLiteral("insert into perfil_funcion values (%1, %2, %3)")
                                .arg(Sql::quote(o.left(1)), Sql::quote(o))
                                .arg(id));
        return ok;
    }
    static QStringList allOptions() { return {"B1", "B2", "B3", "B4", "R1", "C1"}; }

    // The fourteen policy columns in their order; NULL where a test leaves one out.
    bool setPolicy(const QStringList& values)
    {
        // The delete comes first so the table holds at most one policy row; the values are joined
        // unquoted, so a text value must carry its own quotes, as "'srv'" does.
        return exec(QStringLiteral("delete from ctrl_usuarios")) &&
               exec(QStringLiteral("insert into ctrl_usuarios values (") + values.join(QLatin1Char(',')) +
                    QLatin1Char(')'));
    }
    // Validity, length, rotation, digits, warning, specials, upper, lower; no lock-out.
    bool setRules(int vigencia, int longitud, int rotacion, int numeros, int especiales, int mayusculas,
                  int minusculas, int tiempoDeBloqueo = 15)
    {
        // setRules(90, 0, 0, 0, 0, 0, 0, 15) sends 90,0,0,0,5,0,0,0,0,15,0,0,NULL,NULL: warning
        // days are fixed at 5, attempts, bloqueaAdmin and AutenDosPasos at 0, and the server and
        // link validity are NULL.
        return setPolicy({QString::number(vigencia), QString::number(longitud), QString::number(rotacion),
                          QString::number(numeros), "5", QString::number(especiales),
                          QString::number(mayusculas), QString::number(minusculas), "0",
                          QString::number(tiempoDeBloqueo), "0", "0", "NULL", "NULL"});
    }

    // The audit rows: function, option, the user acted on, the actor.
    QList<QStringList> audit()
    {
        QList<QStringList> out;
        const RowArray r =
            rows(QStringLiteral("select funcion, descripcion, descripcion2, usuario, sistema from "
                                "bitacora order by rowid"));
        // The row array is read from index 1 in rows and columns, so the loop runs from 1 to count
        // and each row takes columns 1 to 5, the fifth being sistema.
        for (int i = 1; i <= r.count(); ++i)
            out << QStringList{r.at(i, 1).toString(), r.at(i, 2).toString(), r.at(i, 3).toString(),
                               r.at(i, 4).toString(), r.at(i, 5).toString()};
        return out;
    }

    // The database name the constructor passes to the base class.
    static inline const QString kDatabase = QStringLiteral("EMPRESA");
};
