#include "SuiteDb.h"

#include "data/embedded/EmbeddedEngine.h"

#include <sqlite3.h>

namespace {

// The tables in the suite's own dialect; the engine gives text columns the suite collation, turns the
// identity into the row key and keeps DATE/DATETIME values in their canonical forms.
const char* const tables[] = {
    // Users of the suite. activo 0: deactivated; expiry is judged from expiracion.
    "CREATE TABLE usuarios (usuario VARCHAR(30) NOT NULL PRIMARY KEY, descripcion VARCHAR(100) NULL,"
    " password VARCHAR(50) NULL, expiracion DATE NULL, email VARCHAR(100) NULL, fechaAlta DATETIME NULL,"
    " fechaCambio DATE NULL, motivoCambio VARCHAR(100) NULL, bloqueadoPorIntentos VARCHAR(1) NULL DEFAULT "
    "'0',"
    " horaDeBloqueo VARCHAR(20) NULL DEFAULT '19000101', activo INT NOT NULL DEFAULT 1)",

    "CREATE TABLE ctrl_usuarios (dias_vigencia INT NULL, longitud_password INT NULL, rotacion_password INT "
    "NULL,"
    " requiere_numeros INT NULL, dias_aviso INT NULL, especiales INT NULL, mayusculas INT NULL,"
    " minusculas INT NULL, intentos INT NULL, tiempoDeBloqueo INT NULL, bloqueaAdmin INT NULL,"
    " AutenDosPasos INT NULL, ServidorDosPasos VARCHAR(200) NULL, VigenciaEnlace INT NULL)",

    "CREATE TABLE hpwd (usuario VARCHAR(30) NOT NULL, fch_modifico DATETIME NULL, password VARCHAR(50) NULL)",

    // Failed log-in attempts per user and system since the last successful one.
    "CREATE TABLE usuariosTemporal (usuario VARCHAR(30) NOT NULL, sistema VARCHAR(10) NOT NULL,"
    " intentos INT NOT NULL DEFAULT 0, ultimoIntento DATETIME NULL, PRIMARY KEY (usuario, sistema))",

    // Workstations the users logged in from, written by the modules of the suite.
    "CREATE TABLE registro_equipos (usuario VARCHAR(30) NOT NULL, sistema VARCHAR(10) NULL,"
    " equipo VARCHAR(60) NULL, direccionIP VARCHAR(45) NULL, fecha DATETIME NULL)",

    "CREATE TABLE bitacora (empresa NUMERIC(9,0) NULL, fecha DATETIME NULL, hora VARCHAR(8) NULL,"
    " funcion VARCHAR(10) NULL, codigo NUMERIC(9,0) NULL, descripcion VARCHAR(200) NULL,"
    " descripcion2 VARCHAR(200) NULL, descripcion3 VARCHAR(200) NULL, usuario VARCHAR(30) NULL,"
    " estacion VARCHAR(60) NULL, direccionIP VARCHAR(45) NULL, sistema VARCHAR(10) NULL)",

    "CREATE TABLE sistema (sistema VARCHAR(10) NOT NULL PRIMARY KEY, nombre VARCHAR(60) NULL)",

    "CREATE TABLE funciones (sistema VARCHAR(10) NOT NULL, funcion VARCHAR(10) NOT NULL,"
    " descripcion VARCHAR(100) NULL, PRIMARY KEY (sistema, funcion))",

    "CREATE TABLE opciones (sistema VARCHAR(10) NOT NULL, funcion VARCHAR(10) NOT NULL,"
    " opcion VARCHAR(10) NOT NULL, Descripcion VARCHAR(100) NULL, PRIMARY KEY (sistema, funcion, opcion))",

    "CREATE TABLE perfiles (idPerfil int IDENTITY(1,1), descripcion VARCHAR(100) NULL, sistema VARCHAR(10) "
    "NULL,"
    " empresas VARCHAR(500) NULL, nomina VARCHAR(200) NULL, actualizar CHAR(1) NULL, sueldo CHAR(1) NULL,"
    " portalTrabajador INT NULL)",

    "CREATE TABLE perfil_usuarios (idPerfil INT NOT NULL, usuario VARCHAR(30) NOT NULL)",

    "CREATE TABLE perfil_funcion (funcion VARCHAR(10) NOT NULL, opcion VARCHAR(10) NOT NULL, idPerfil INT "
    "NOT NULL)",

    "CREATE TABLE perfil_centro (centro VARCHAR(20) NOT NULL, idperfil INT NOT NULL, empresa INT NOT NULL)",

    "CREATE TABLE perfil_reporte (reporte VARCHAR(100) NOT NULL, idperfil INT NOT NULL, empresa INT NOT "
    "NULL)",

    // Employees of the employee portal held by a portal profile.
    "CREATE TABLE perfil_empleados (idPerfil INT NOT NULL, empresa INT NOT NULL, codigo INT NOT NULL)",

    "CREATE TABLE empresas (empresa INT NULL, nombre_empresa VARCHAR(150) NULL, registro_patronal "
    "VARCHAR(20) NULL,"
    " referencia VARCHAR(100) NULL, rfc VARCHAR(13) NULL)",

    "CREATE TABLE nominas (empresa INT NULL, tiponom INT NOT NULL, nomina VARCHAR(60) NULL)",

    // enUsoNomina "S": the payroll charges costs to the centre.
    "CREATE TABLE centros (empresa INT NOT NULL, centro VARCHAR(20) NOT NULL, nombre VARCHAR(100) NULL,"
    " enUsoNomina CHAR(1) NULL DEFAULT 'S', PRIMARY KEY (empresa, centro))",

    "CREATE TABLE clases (clase VARCHAR(10) NOT NULL PRIMARY KEY, nombre VARCHAR(60) NULL)",

    // estatus "A" active, "B" left the company.
    "CREATE TABLE empleados (empresa INT NOT NULL, codigo INT NOT NULL, nombre VARCHAR(120) NULL,"
    " puesto VARCHAR(60) NULL, centro VARCHAR(20) NULL, clase VARCHAR(10) NULL, estatus CHAR(1) NULL,"
    " email VARCHAR(100) NULL, tiponom INT NULL, fechaIngreso DATE NULL, fechaBaja DATE NULL,"
    " PRIMARY KEY (empresa, codigo))",

    // The reports each company's payroll and HR modules offer.
    "CREATE TABLE reportes (empresa INT NOT NULL, reporte VARCHAR(100) NOT NULL, descripcion VARCHAR(200) "
    "NULL,"
    " PRIMARY KEY (empresa, reporte))",

    // The mark that tells a database of the suite from any other.
    "CREATE TABLE capa_lugar (lugar INT NOT NULL, nombre VARCHAR(60) NULL)",
};

// Plain SQLite: indexes are no business of the statements the program sends.
const char* const indexes[] = {
    // The audit log is read by date range in the order of its date and time.
    "CREATE INDEX ix_bitacora_fecha_hora ON bitacora (fecha, hora)",
    "CREATE INDEX ix_bitacora_usuario ON bitacora (usuario, fecha)",
    "CREATE INDEX ix_hpwd_usuario ON hpwd (usuario, fch_modifico)",
    "CREATE INDEX ix_registro_equipos_usuario ON registro_equipos (usuario, fecha)",
    "CREATE UNIQUE INDEX ux_perfil_usuarios ON perfil_usuarios (idPerfil, usuario)",
    "CREATE INDEX ix_perfil_usuarios_usuario ON perfil_usuarios (usuario)",
    "CREATE INDEX ix_perfil_funcion ON perfil_funcion (idPerfil, funcion, opcion)",
    "CREATE INDEX ix_perfil_centro ON perfil_centro (idperfil, empresa)",
    "CREATE INDEX ix_perfil_reporte ON perfil_reporte (idperfil, empresa)",
    "CREATE UNIQUE INDEX ux_perfil_empleados ON perfil_empleados (idPerfil, empresa, codigo)",
    "CREATE INDEX ix_perfil_empleados_empleado ON perfil_empleados (empresa, codigo)",
    "CREATE UNIQUE INDEX ux_empresas ON empresas (empresa)",
    "CREATE INDEX ix_nominas_tiponom ON nominas (tiponom)",
    "CREATE INDEX ix_empleados_estatus ON empleados (estatus)",
};

// Indexes a database made by an earlier version lacks, by table and name; created once, at the first
// start of this version, they change no data.
const struct
{
    const char* table;
    const char* name;
    const char* create;
} laterIndexes[] = {
    {"bitacora", "ix_bitacora_fecha_hora",
     "CREATE INDEX IF NOT EXISTS ix_bitacora_fecha_hora ON bitacora (fecha, hora)"},
};

bool exists(sqlite3* db, const char* type, const char* name)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2 COLLATE NOCASE", -1,
                           &stmt, nullptr) != SQLITE_OK)
        return true; // unreadable: leave it alone
    sqlite3_bind_text(stmt, 1, type, -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, name, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

} // namespace

namespace suitedb {

void addLaterIndexes(sqlite3* db)
{
    // Only where the table is the suite's; a busy or read-only file is left as it is until next time.
    for (const auto& index : laterIndexes)
        if (exists(db, "table", index.table) && !exists(db, "index", index.name))
            sqlite3_exec(db, index.create, nullptr, nullptr, nullptr);
}

bool createSchema(EmbeddedEngine& engine, DbError* error)
{
    DbError local;
    DbError* err = error ? error : &local;
    for (const char* text : tables) {
        ResultSet ignored;
        if (!engine.run(QString::fromUtf8(text), &ignored, err))
            return false;
    }
    for (const char* text : indexes) {
        char* message = nullptr;
        if (sqlite3_exec(engine.handle(), text, nullptr, nullptr, &message) != SQLITE_OK) {
            err->message = QString::fromUtf8(message ? message : "index creation failed");
            err->nativeCode = 50000;
            sqlite3_free(message);
            return false;
        }
    }
    return true;
}

} // namespace suitedb
