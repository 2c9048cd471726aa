/*
 * Builds a temporary suite database on the embedded engine and fills it with SQL statements of the
 * kind the suite itself sends, under a clock the test controls. The constructor registers the
 * suite's procedures, points the engine's clock at the static s_now, then creates, opens and lays
 * the schema on a database named Suite in a temporary folder, recording in ok() whether every step
 * worked. s_now is shared by every fixture and read each time the engine asks for the time, so
 * advanceMinutes moves the engine's "now" at once. The destructor unhooks the clock. run, rows and
 * scalar wrap the engine, and policy, user, profile and assign insert rows.
 */
#pragma once

#include "data/Values.h"
#include "data/embedded/EmbeddedEngine.h"
#include "suitedb/SuiteDb.h"
#include "users/PasswordCodec.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// An empty suite database with a clock the test moves; rows are added with the statements the suite
// itself would use.
class SuiteFixture
{
public:
    SuiteFixture()
    {
        suitedb::registerProcedures();
        // Every construction resets the clock to 2025-03-14 10:00, whatever an earlier fixture
        // advanced it to.
        s_now = QDateTime(QDate(2025, 3, 14), QTime(10, 0));
        EmbeddedEngine::setClock([] { return s_now; });
        const QString folder = m_dir.path() + QStringLiteral("/data");
        DbError error;
        m_ok = EmbeddedEngine::createDatabase(folder, QStringLiteral("Suite"), &error);
        m_engine = std::make_unique<EmbeddedEngine>(folder, QStringLiteral("Suite"));
        // Short-circuits: a failed creation skips the open and a failed open skips the schema, so
        // error holds the first failure's message.
        m_ok = m_ok && m_engine->open(&error) && suitedb::createSchema(*m_engine, &error);
        if (!m_ok)
            qWarning("fixture: %s", qPrintable(error.message));
    }
    ~SuiteFixture() { EmbeddedEngine::setClock({}); }

    bool ok() const { return m_ok; }
    static QDateTime now() { return s_now; }
    static QDate today() { return s_now.date(); }
    static void advanceMinutes(int minutes) { s_now = s_now.addSecs(qint64(minutes) * 60); }

    // Runs a statement; on failure `error` tells why.
    bool run(const QString& sql, ResultSet* rs = nullptr, DbError* error = nullptr)
    {
        ResultSet local;
        DbError localError;
        // The engine always gets somewhere to write rows and errors, even when the caller wants
        // neither.
        const bool ok = m_engine->run(sql, rs ? rs : &local, error ? error : &localError);
        // Failures are logged only when the caller did not ask for the error itself.
        if (!ok && !error)
            qWarning("%s -> %s", qPrintable(sql), qPrintable(localError.message));
        return ok;
    }
    ResultSet rows(const QString& sql)
    {
        ResultSet rs;
        run(sql, &rs);
        return rs;
    }
    QVariant scalar(const QString& sql)
    {
        const ResultSet rs = rows(sql);
        // A query with no rows, or a failed one, gives a null QVariant.
        return rs.rows.isEmpty() ? QVariant() : rs.rows.first().value(0);
    }

    // Only these five values vary; the remaining columns get the literals in the statement. For
    // example, policy(3, 15, 1) stores intentos 3, tiempoDeBloqueo 15, bloqueaAdmin 1, dias_aviso
    // 5 and dias_vigencia 90.
    void policy(int intentos, int tiempoDeBloqueo, int bloqueaAdmin, int diasAviso = 5, int diasVigencia = 90)
    {
        run(QStringLiteral(
                " insert into ctrl_usuarios (dias_vigencia,longitud_password,  rotacion_password,"
                "requiere_numeros,dias_aviso, especiales, mayusculas, minusculas,  intentos, tiempoDeBloqueo,"
                " bloqueaAdmin,AutenDosPasos,ServidorDosPasos,VigenciaEnlace)  values ( %1,8,3,1,%2,1,1,1,%3,"
                "%4,%5,0,'',10)")
                .arg(diasVigencia)
                .arg(diasAviso)
                .arg(intentos)
                .arg(tiempoDeBloqueo)
                .arg(bloqueaAdmin));
    }

    // A user as the new-user window stores it; `expiresInDays` from today.
    void user(const QString& name, const QString& password, int expiresInDays = 60)
    {
        // With the clock at its start, user("ANA", "x") expires on 2025-05-13, is stamped
        // 2025-03-14 as its change date, and starts with '0' and '19000101' in the two lock
        // columns.
        run(QStringLiteral(
                " Insert into usuarios (usuario,descripcion,password,   expiracion,email,fechaAlta,"
                "fechaCambio,motivoCambio,   bloqueadoPorIntentos, horaDeBloqueo) values (%1,%2,%3,'%4',"
                "'x@y.mx' , getdate(),'%5','Alta','0','19000101')")
                .arg(Sql::quote(name), Sql::quote(QStringLiteral("Usuario ") + name),
                     Sql::quote(PasswordCodec::encode(password)),
                     Values::dateYmd(today().addDays(expiresInDays)), Values::dateYmd(today())));
    }

    // Profile `id` of `system` granting the "funcion/opcion" pairs given.
    void profile(int id, const QString& system, const QStringList& options = {},
                 const QString& empresas = "{}")
    {
        run(QStringLiteral(
                "INSERT INTO perfiles (idPerfil, descripcion, sistema, empresas, nomina, actualizar, sueldo)"
                " VALUES (%1, 'PERFIL %1', %2, %3, '{}', 'N', 'N')")
                .arg(id)
                .arg(Sql::quote(system), Sql::quote(empresas)));
        // "B/B1" inserts funcion B and opcion B1 with the profile id; the id lands in %3 because
        // the first arg call fills %1 and %2. A pair without a slash gives an empty opcion.
        for (const QString& pair : options)
            run(QStringLiteral(" insert into perfil_funcion Values ( %1,%2,%3)")
                    .arg(Sql::quote(pair.section(QLatin1Char('/'), 0, 0)),
                         Sql::quote(pair.section(QLatin1Char('/'), 1)))
                    .arg(id));
    }
    void assign(int idPerfil, const QString& user)
    {
        run(QStringLiteral(" insert into perfil_usuarios values (%1, %2)")
                .arg(idPerfil)
                .arg(Sql::quote(user)));
    }

    EmbeddedEngine& engine() { return *m_engine; }

private:
    // One clock for all instances, so the clock lambda can read it without capturing a fixture.
    inline static QDateTime s_now;
    // Declared before m_engine, so the engine is destroyed before the temporary folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<EmbeddedEngine> m_engine;
    bool m_ok = false;
};
