#pragma once

// A suite database of the embedded engine holding only the rows a test puts in it, a config.ini that
// points at it with a logged-in administrator, and an engine wrapper that records the statements a
// window sends (and fails the ones a test picks).

#include "app/AppData.h"
#include "data/DataSource.h"
#include "data/Engine.h"
#include "data/Query.h"
#include "data/Values.h"
#include "data/embedded/EmbeddedEngine.h"
#include "suitedb/SuiteDb.h"
#include "support/EmbeddedFixture.h"
#include "users/PasswordCodec.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

struct StatementLog
{
    QStringList statements;
    // A statement for which this answers true fails as a server error would.
    std::function<bool(const QString&)> failWhen;

    QStringList take() { return std::exchange(statements, {}); }
    // The statements seen that begin with `start` (after leading blanks).
    QStringList starting(const QString& start) const
    {
        QStringList found;
        for (const QString& s : statements)
            if (s.trimmed().startsWith(start, Qt::CaseInsensitive))
                found << s;
        return found;
    }
};

class ObservedEngine : public Engine
{
public:
    ObservedEngine(std::unique_ptr<Engine> inner, StatementLog* log) : m_inner(std::move(inner)), m_log(log)
    {
    }

    bool open(DbError* error) override { return m_inner->open(error); }
    void close() override { m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    bool run(const QString& statement, ResultSet* result, DbError* error) override
    {
        m_log->statements.append(statement);
        if (m_log->failWhen && m_log->failWhen(statement)) {
            error->message = QStringLiteral("Timeout expired (provoked by the test)");
            error->nativeCode = -2;
            return false;
        }
        return m_inner->run(statement, result, error);
    }

private:
    std::unique_ptr<Engine> m_inner;
    StatementLog* m_log;
};

class ScreensFixture
{
public:
    explicit ScreensFixture(const QString& administrator = QStringLiteral("ADMINISTRADOR"))
    {
        suitedb::registerProcedures();
        ready = fx.createDatabase(kDatabase);
        DbError error;
        {
            EmbeddedEngine engine(fx.folder(), kDatabase);
            ready = ready && engine.open(&error) && suitedb::createSchema(engine, &error);
        }
        fx.writeConfig(kDatabase, QStringLiteral("[VARIABLES]\nUsuario=%1\n").arg(administrator));
        setup = fx.connect(kDatabase);
    }

    // A data source published as the program's shared one, whose statements `log` sees.
    DataSource* publish()
    {
        if (!m_published) {
            m_published = std::make_unique<DataSource>();
            observe(m_published.get());
            AppData::setObject(QStringLiteral("oAdo"), m_published.get());
        }
        return m_published.get();
    }
    // Puts the observer in front of a data source of the program (a window's own, once connected).
    void observe(DataSource* source)
    {
        source->useEngine(
            std::make_unique<ObservedEngine>(std::make_unique<EmbeddedEngine>(fx.folder(), kDatabase), &log));
        source->setConnected(true);
    }

    // Setting up and reading back, out of the log's sight.
    bool exec(const QString& statement) { return setup->Execute(statement); }
    RowArray rows(const QString& statement) { return Query::rows(setup.get(), statement); }
    QVariant scalar(const QString& statement) { return rows(statement).at(1, 1); }
    int count(const QString& table)
    {
        return scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }

    struct User
    {
        QString name;
        QString password = QStringLiteral("Clave#2025");
        QDate expires = QDate::currentDate().addDays(60);
        bool active = true;
        bool locked = false;
        QString motivo;
        QString descripcion;
        QString email;
    };
    bool addUser(const User& u)
    {
        const QString lockTime =
            u.locked ? QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                     : QStringLiteral("19000101");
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
        bool ok = id > 0 && assign(id, user);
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
        return exec(QStringLiteral("delete from ctrl_usuarios")) &&
               exec(QStringLiteral("insert into ctrl_usuarios values (") + values.join(QLatin1Char(',')) +
                    QLatin1Char(')'));
    }
    // Validity, length, rotation, digits, warning, specials, upper, lower; no lock-out.
    bool setRules(int vigencia, int longitud, int rotacion, int numeros, int especiales, int mayusculas,
                  int minusculas, int tiempoDeBloqueo = 15)
    {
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
        for (int i = 1; i <= r.count(); ++i)
            out << QStringList{r.at(i, 1).toString(), r.at(i, 2).toString(), r.at(i, 3).toString(),
                               r.at(i, 4).toString(), r.at(i, 5).toString()};
        return out;
    }

    EmbeddedFixture fx;
    bool ready = false;
    std::unique_ptr<DataSource> setup;
    StatementLog log;

    static inline const QString kDatabase = QStringLiteral("EMPRESA");

private:
    std::unique_ptr<DataSource> m_published;
};
