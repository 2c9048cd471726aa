#pragma once

// A suite database of the embedded engine with only the rows a test puts in it, and an engine wrapper
// that records (and, when told, fails) the statements the program sends.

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
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

// What an ObservedEngine saw, and what it is to refuse.
struct StatementLog
{
    QStringList statements;
    // A statement for which this answers true fails as a server error would.
    std::function<bool(const QString&)> failWhen;
    // Called before each statement runs.
    std::function<void(const QString&)> onRun;

    QStringList take() { return std::exchange(statements, {}); }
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
        if (m_log->onRun)
            m_log->onRun(statement);
        if (m_log->failWhen && m_log->failWhen(statement)) {
            error->message = QStringLiteral("Could not find stored procedure (provoked by the test)");
            error->nativeCode = 2812;
            return false;
        }
        return m_inner->run(statement, result, error);
    }

private:
    std::unique_ptr<Engine> m_inner;
    StatementLog* m_log;
};

class SuiteFixture
{
public:
    explicit SuiteFixture(const QString& database = QStringLiteral("EMPRESA")) : m_database(database)
    {
        suitedb::registerProcedures();
        ready = fx.createDatabase(database);
        DbError error;
        {
            EmbeddedEngine engine(fx.folder(), database);
            ready = ready && engine.open(&error) && suitedb::createSchema(engine, &error);
        }
        fx.writeConfig(database);
        setup = fx.connect(database);
    }

    // A data source whose statements `log` sees, published as the program's shared one.
    DataSource* observedSource()
    {
        if (!m_observed) {
            m_observed = std::make_unique<DataSource>();
            observe(m_observed.get());
            AppData::setObject(QStringLiteral("oAdo"), m_observed.get());
        }
        return m_observed.get();
    }
    // Puts the observer in front of a data source of the program (a window's own).
    void observe(DataSource* source)
    {
        source->useEngine(std::make_unique<ObservedEngine>(
            std::make_unique<EmbeddedEngine>(fx.folder(), m_database), &log));
        source->setConnected(true);
    }

    // Setting up and reading back, out of the log's sight.
    bool exec(const QString& statement) { return setup->Execute(statement); }
    RowArray rows(const QString& statement) { return Query::rows(setup.get(), statement); }
    QVariant scalar(const QString& statement) { return rows(statement).at(1, 1); }
    QList<QVariantList> table(const QString& statement) { return rows(statement).rows(); }
    int count(const QString& table)
    {
        return scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }

    bool addUser(const QString& user, const QString& clearPassword,
                 const QDate& expires = QDate(2099, 12, 31), bool active = true)
    {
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
        if (!exec(QStringLiteral("insert into perfiles values (%1, %2, '{}', '{}', 'N', 'N', NULL)")
                      .arg(Sql::quote(QStringLiteral("PERFIL ") + function + option), Sql::quote(system))))
            return false;
        const qlonglong id = scalar(QStringLiteral("select max(idPerfil) from perfiles")).toLongLong();
        return exec(QStringLiteral("insert into perfil_usuarios values (%1, %2)")
                        .arg(id)
                        .arg(Sql::quote(user))) &&
               exec(QStringLiteral("insert into perfil_funcion values (%1, %2, %3)")
                        .arg(Sql::quote(function), Sql::quote(option))
                        .arg(id));
    }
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

    EmbeddedFixture fx;
    bool ready = false;
    std::unique_ptr<DataSource> setup;
    StatementLog log;

private:
    QString m_database;
    std::unique_ptr<DataSource> m_observed;
};
