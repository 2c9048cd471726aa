#pragma once

#include "core/RowArray.h"
#include "data/ResultSet.h"

#include <QObject>

#include <memory>

class Query;

// Ready-made operations on the shared data source: the list of systems, the employee-portal
// assignments and the report data sets. Holds no state; one instance lives in slot "oOperacion".
class mdlOperacion : public QObject
{
    Q_OBJECT
public:
    explicit mdlOperacion(QObject* parent = nullptr);

    // Systems
    RowArray CargarSistemas() const;

    // Employee portal. Numbers are formatted here, never pasted from what a user typed.
    RowArray usuarioCargaEmpleadosTodos(const QString& estatus, qlonglong idEmpresa) const;
    // The same rows handed to `sink` as they come, as BitacoraPorFecha below does.
    bool usuarioCargaEmpleadosTodos(const QString& estatus, qlonglong idEmpresa, const RowSink& sink,
                                    bool* cancelado) const;
    RowArray usuariosCargaEmpleadosPerfil(qlonglong perfil, qlonglong idEmpresa) const;
    // The same, telling in *ok whether the statement ran (its failure is shown as every query's is).
    RowArray usuariosCargaEmpleadosPerfil(qlonglong perfil, qlonglong idEmpresa, bool* ok) const;
    bool AsignarPerfilEmpleado(qlonglong perfil, qlonglong empresa, qlonglong codigo) const;
    bool EliminarEmpleadoPerfil(qlonglong perfil, qlonglong empresa, qlonglong codigo) const;
    bool EliminarTodosEmpleadoPerfil(qlonglong perfil) const;
    bool InsertarEmpleadoTodos(qlonglong perfil) const;

    // Report data sets: the open query, or none when it has no row. Dates as YYYYMMDD; "TODOS" and
    // company 0 do not filter.
    std::unique_ptr<Query> BitacoraPorUsuario(const QString& usuario, const QString& sistema,
                                              const QString& funcion, const QString& fechaDe,
                                              const QString& fechaA) const;
    std::unique_ptr<Query> BitacoraPorFecha(qlonglong empresa, const QString& fechaDe,
                                            const QString& fechaA) const;
    // The same rows handed to `sink` as they come (a grid that fills while they arrive). False when
    // the statement failed: the failure is shown, unless it was cancelled (*cancelado then true).
    bool BitacoraPorFecha(qlonglong empresa, const QString& fechaDe, const QString& fechaA,
                          const RowSink& sink, bool* cancelado) const;
    bool BitacoraPorUsuario(const QString& usuario, const QString& sistema, const QString& funcion,
                            const QString& fechaDe, const QString& fechaA, const RowSink& sink,
                            bool* cancelado) const;
    std::unique_ptr<Query> reportePerfilesDeUsuario(const QString& usuario) const;
    std::unique_ptr<Query> reporteHistoricoDeUsuario(const QString& usuario) const;
    std::unique_ptr<Query> reporteUsuarioExpiracion() const;
    std::unique_ptr<Query> reporteFuncionesOpcionesPorSistema(const QString& sistema) const;

    // The instance of slot "oOperacion".
    static mdlOperacion* instance();
    // Asks the statement that hands its rows to a sink just now to stop (callable while it runs).
    static void detenerConsulta();

private:
    RowArray rows(const QString& statement) const;
    static QString sentenciaEmpleadosTodos(const QString& estatus, qlonglong idEmpresa);
    std::unique_ptr<Query> report(const QString& statement, const QString& process) const;
    bool flag(const QString& statement) const;
    static QString sentenciaEmpleadosPerfil(qlonglong perfil, qlonglong idEmpresa);
    static QString sentenciaBitacoraPorFecha(qlonglong empresa, const QString& fechaDe,
                                             const QString& fechaA);
    static QString sentenciaBitacoraPorUsuario(const QString& usuario, const QString& sistema,
                                               const QString& funcion, const QString& fechaDe,
                                               const QString& fechaA);
    // Runs `statement` handing its rows to `sink` as they come; see BitacoraPorFecha.
    static bool stream(const QString& statement, const RowSink& sink, bool* cancelado);
};
