#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed part of the demo: Grupo Altamira, a Mexican group of four companies, with the modules of the
// suite, its profiles and its dozen users.
namespace suitedb::demo {

struct Option
{
    QString opcion;
    QString descripcion;
};

struct Function
{
    QString funcion;
    QString descripcion;
    QList<Option> opciones; // may be empty: a function nothing can be granted of
};

struct System
{
    QString sistema;
    QString nombre;
    QList<Function> funciones;
};

struct CostCentre
{
    QString centro;
    QString nombre;
    bool enUso;
    QString clase;       // the usual class of its people
    QStringList puestos; // positions found there
};

struct Company
{
    int empresa;
    QString nombre;
    QString registroPatronal;
    QString referencia;
    QString rfc;
    QString dominio;        // of the e-mail addresses
    int peso;               // share of the employees, in percent
    QList<int> tiposNomina; // payroll types it runs (0, the special payroll, is always there)
    QList<CostCentre> centros;
};

struct Profile
{
    int idPerfil;
    QString descripcion;
    QString sistema;
    QString empresas; // "{1,2}"
    QString nomina;
    QString actualizar;
    QString sueldo;
    // Functions granted whole, and single "funcion/opcion" pairs.
    QStringList funciones;
    QStringList opciones;
};

enum class UserState { Active, AboutToExpire, Expired, Deactivated, Locked };

struct User
{
    QString usuario;
    QString descripcion;
    QString email;
    QString password; // clear text; stored encoded
    int expiresInDays;
    UserState state;
    QList<int> perfiles;
    int createdDaysAgo;
    QString equipo; // the workstation it logs in from
};

const QList<System>& systems();
const QList<Company>& companies();
const QList<Profile>& profiles();
const QList<User>& users();

QStringList classes(); // "SIN|Sindicalizado"
QList<QPair<int, QString>> payrollTypes();
QStringList reports(); // "CODE|description": the report catalogue every company has
QStringList maleNames();
QStringList femaleNames();
QStringList surnames();

// The policy row: 90 days, 8 characters, 3 remembered, 1 digit, 5 days of warning, 1 special, 1 upper,
// 1 lower, lock after 3 attempts for 15 minutes, administrator exempt.
struct PolicyRow
{
    int diasVigencia = 90, longitud = 8, rotacion = 3, numeros = 1, diasAviso = 5, especiales = 1,
        mayusculas = 1, minusculas = 1, intentos = 3, tiempoDeBloqueo = 15, bloqueaAdmin = 0,
        autenDosPasos = 0;
    QString servidorDosPasos = QStringLiteral("https://acceso.grupoaltamira.com.mx/verifica");
    int vigenciaEnlace = 10;
};

} // namespace suitedb::demo
