#pragma once

// A suite database of the embedded engine holding only the rows a test puts in it: config.ini pointing
// at it, a data source and an engine for setting up and reading back out of the program's sight, the
// statement log of the data sources the program uses, and the users, profiles, policy and audit rows
// the tests need. Every test that needs a suite database uses this one.

#include "core/PasswordCodec.h"
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/Query.h"
#include "data/embedded/EmbeddedEngine.h"
#include "domain/AppData.h"
#include "suitedb/SuiteDb.h"
#include "support/EmbeddedFixture.h"
#include "support/ObservedEngine.h"
#include "support/OverDriver.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <memory>

class SuiteFixture
{
public:
    explicit SuiteFixture(const QString& database = kDatabase, const QString& moreConfig = QString())
        : m_database(database)
    {
        suitedb::registerProcedures();
        ready = fx.createDatabase(database);
        DbError error;
        m_engine = std::make_unique<EmbeddedEngine>(fx.folder(), database);
        ready = ready && m_engine->open(&error) && suitedb::createSchema(*m_engine, &error);
        if (!ready)
            qWarning("fixture: %s", qPrintable(error.message));
        fx.writeConfig(database, moreConfig);
        setup = fx.connect(database);
    }
    ~SuiteFixture()
    {
        if (m_clock)
            EmbeddedEngine::setClock({});
    }
    // The database of a window test: config.ini remembers `administrator` as the logged-in user, and a
    // failure the test provokes is a time-out.
    static std::unique_ptr<SuiteFixture>
    forWindows(const QString& administrator = QStringLiteral("ADMINISTRADOR"))
    {
        auto s = std::make_unique<SuiteFixture>(
            kDatabase, QStringLiteral("[VARIABLES]\nUsuario=%1\n").arg(administrator));
        s->log.failure = DbError{QStringLiteral("Timeout expired (provoked by the test)"), -2};
        return s;
    }
    SuiteFixture(const SuiteFixture&) = delete;
    SuiteFixture& operator=(const SuiteFixture&) = delete;

    // A data source whose statements `log` sees, published as the program's shared one.
    DataSource* publish()
    {
        if (!m_published) {
            m_published = std::make_unique<DataSource>();
            observe(m_published.get());
            AppData::setObject(QStringLiteral("oAdo"), m_published.get());
        }
        return m_published.get();
    }
    // A data source of the program's own, observed and not published (over the driver, through FreeTDS).
    DataSource* program()
    {
        if (!m_program) {
            m_program = std::make_unique<DataSource>();
            observe(m_program.get());
        }
        return m_program.get();
    }
    // Puts the observer in front of a data source of the program (a window's own); over the driver,
    // the data source goes through FreeTDS to the front-end.
    void observe(DataSource* source)
    {
        std::unique_ptr<Engine> engine;
        if (OverDriver::active())
            engine = OverDriver::engine(m_database);
        else
            engine = std::make_unique<EmbeddedEngine>(fx.folder(), m_database);
        source->useEngine(std::make_unique<ObservedEngine>(std::move(engine), &log));
        source->setConnected(true);
    }

    // Setting up and reading back through a data source, out of the log's sight.
    bool exec(const QString& statement) { return setup->Execute(statement); }
    RowArray rows(const QString& statement) { return Query::rows(setup.get(), statement); }
    QVariant scalar(const QString& statement) { return rows(statement).at(1, 1); }
    QList<QVariantList> table(const QString& statement) { return rows(statement).rows(); }
    int count(const QString& table)
    {
        return scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }

    // The engine itself, for tests of the server procedures: no message, the error comes back.
    bool run(const QString& statement, ResultSet* result = nullptr, DbError* error = nullptr)
    {
        ResultSet localResult;
        DbError localError;
        const bool ok = m_engine->run(statement, result ? result : &localResult, error ? error : &localError);
        if (!ok && !error)
            qWarning("%s -> %s", qPrintable(statement), qPrintable(localError.message));
        return ok;
    }
    ResultSet result(const QString& statement)
    {
        ResultSet rs;
        run(statement, &rs);
        return rs;
    }
    EmbeddedEngine& engine() { return *m_engine; }

    // A clock for the engine's getdate() that only the test moves, until the fixture ends.
    void useClock(const QDateTime& start = QDateTime(QDate(2025, 3, 14), QTime(10, 0)))
    {
        m_clock = true;
        s_now = start;
        EmbeddedEngine::setClock([] { return s_now; });
    }
    static QDateTime now() { return s_now; }
    static QDate today() { return s_now.date(); }
    static void advanceMinutes(int minutes) { s_now = s_now.addSecs(qint64(minutes) * 60); }

    // Users. Unset texts are stored empty; a null `created` leaves fechaAlta to the table.
    struct User
    {
        QString name;
        QString password = QStringLiteral("Clave#2025");
        QDate expires = QDate::currentDate().addDays(60);
        bool active = true;
        bool locked = false;
        QString motivo;
        QString descripcion; // the name when empty
        QString email;
        QDate changed = QDate::currentDate().addDays(-30);
        QDateTime created;
    };
    bool addUser(const User& u)
    {
        QStringList columns{"usuario",       "descripcion", "password",     "expiracion",
                            "email",         "fechaCambio", "motivoCambio", "bloqueadoPorIntentos",
                            "horaDeBloqueo", "activo"};
        QStringList values{
            Sql::quote(u.name),
            Sql::quote(u.descripcion.isEmpty() ? u.name : u.descripcion),
            Sql::quote(PasswordCodec::encode(u.password)),
            Sql::quote(Values::dateYmd(u.expires)),
            Sql::quote(u.email),
            Sql::quote(Values::dateYmd(u.changed)),
            Sql::quote(u.motivo),
            Sql::quote(u.locked ? QStringLiteral("1") : QStringLiteral("0")),
            Sql::quote(u.locked ? QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                : QStringLiteral("19000101")),
            u.active ? QStringLiteral("1") : QStringLiteral("0")};
        if (u.created.isValid()) {
            columns << QStringLiteral("fechaAlta");
            values << Sql::quote(u.created.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        }
        return exec(QStringLiteral("insert into usuarios (%1) values (%2)")
                        .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
    }
    bool addUser(const QString& name, const QString& password = QStringLiteral("Clave#2025"),
                 const QDate& expires = QDate(2099, 12, 31), bool active = true)
    {
        User u;
        u.name = name;
        u.password = password;
        u.expires = expires;
        u.active = active;
        return addUser(u);
    }

    // Profiles: options are written as "B1", their function being the first letter.
    qlonglong addProfile(const QString& description, const QString& system = QStringLiteral("US"),
                         const QString& empresas = QStringLiteral("{}"))
    {
        if (!exec(QStringLiteral("insert into perfiles values (%1, %2, %3, '{}', 'N', 'N', NULL)")
                      .arg(Sql::quote(description), Sql::quote(system), Sql::quote(empresas))))
            return 0;
        return scalar(QStringLiteral("select max(idPerfil) from perfiles")).toLongLong();
    }
    bool allow(qlonglong profile, const QStringList& options)
    {
        bool ok = true;
        for (const QString& o : options)
            ok = ok && exec(QStringLiteral("insert into perfil_funcion values (%1, %2, %3)")
                                .arg(Sql::quote(o.left(1)), Sql::quote(o))
                                .arg(profile));
        return ok;
    }
    bool assign(qlonglong profile, const QString& user)
    {
        return exec(
            QStringLiteral("insert into perfil_usuarios values (%1, %2)").arg(profile).arg(Sql::quote(user)));
    }
    // One profile of `system` granting each of `options`, assigned to the user.
    bool grant(const QString& user, const QStringList& options = {QStringLiteral("B1")},
               const QString& system = QStringLiteral("US"))
    {
        const qlonglong id = addProfile(QStringLiteral("PERMISOS ") + user, system);
        return id > 0 && assign(id, user) && allow(id, options);
    }
    static QStringList allOptions() { return {"B1", "B2", "B3", "B4", "R1", "C1"}; }

    // The policy record, its fourteen columns in their order.
    struct Policy
    {
        int diasVigencia = 90;
        int longitud = 0;
        int rotacion = 0;
        int numeros = 0;
        int diasAviso = 5;
        int especiales = 0;
        int mayusculas = 0;
        int minusculas = 0;
        int intentos = 0;
        int tiempoDeBloqueo = 0;
        int bloqueaAdmin = 0;
        int autenDosPasos = 0;
        QString servidorDosPasos = QStringLiteral("NULL"); // as written in the statement
        QString vigenciaEnlace = QStringLiteral("NULL");
    };
    bool setPolicy(const Policy& p)
    {
        QStringList values;
        for (int v :
             {p.diasVigencia, p.longitud, p.rotacion, p.numeros, p.diasAviso, p.especiales, p.mayusculas,
              p.minusculas, p.intentos, p.tiempoDeBloqueo, p.bloqueaAdmin, p.autenDosPasos})
            values << QString::number(v);
        return setPolicy(values << p.servidorDosPasos << p.vigenciaEnlace);
    }
    // The fourteen columns as written; NULL where a test leaves one out.
    bool setPolicy(const QStringList& values)
    {
        return exec(QStringLiteral("delete from ctrl_usuarios")) &&
               exec(QStringLiteral("insert into ctrl_usuarios values (") + values.join(QLatin1Char(',')) +
                    QLatin1Char(')'));
    }
    // Validity, length, rotation, digits, specials, upper, lower and lock time; no lock-out.
    bool setRules(int vigencia, int longitud, int rotacion, int numeros, int especiales, int mayusculas,
                  int minusculas, int tiempoDeBloqueo = 15)
    {
        Policy p;
        p.diasVigencia = vigencia;
        p.longitud = longitud;
        p.rotacion = rotacion;
        p.numeros = numeros;
        p.especiales = especiales;
        p.mayusculas = mayusculas;
        p.minusculas = minusculas;
        p.tiempoDeBloqueo = tiempoDeBloqueo;
        return setPolicy(p);
    }

    // The audit rows: function, option, the user acted on, the actor, the system.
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

    static inline const QString kDatabase = QStringLiteral("EMPRESA");

    EmbeddedFixture fx;
    bool ready = false;
    std::unique_ptr<DataSource> setup;
    StatementLog log;

private:
    QString m_database;
    std::unique_ptr<EmbeddedEngine> m_engine;
    std::unique_ptr<DataSource> m_published;
    std::unique_ptr<DataSource> m_program;
    bool m_clock = false;
    inline static QDateTime s_now;
};
