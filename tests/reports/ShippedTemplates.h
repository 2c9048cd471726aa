/*
 * Declares the two QString columns of a QTest data table and then adds one row per shipped
 * template. Each row is keyed by the template's base name, and its statement cell holds the
 * literal text to run. Because QTest::addColumn and newRow act on the current data table, call
 * this from a test's _data function.
 */
#pragma once

// Every template the program ships, with a statement of its procedure over the demo database: the rows
// of a data-driven test whose columns are "name" and "statement".

#include <QTest>

inline void addShippedTemplateRows()
{
    // Both columns must exist before the first newRow, and every row then streams exactly two
    // values in this order.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("statement");
    QTest::newRow("EmpresasPorPerfil") << "EmpresasPorPerfil.fr3"
                                       << " exec usuariosEmpresasPorPerfil 1,'1,2'";
    QTest::newRow("reporteEquipos") << "reporteEquipos.fr3"
                                    << " exec usuariosReporteEquipos ";
    QTest::newRow("EmpresasPorUsuario") << "EmpresasPorUsuario.fr3"
                                        << " exec usuariosEmpresasPorUsuarioReporte @usuario=''";
    // The span from '20000101' to '20991231' is written as eight-digit dates, so any entry dated
    // in that century range falls inside it.
    QTest::newRow("bitacoraPorFecha") << "bitacoraPorFecha.fr3"
                                      << " exec reporteBitacoraPorFecha      0,'20000101','20991231'";
    QTest::newRow("bitacoraPorUsuarios")
        << "bitacoraPorUsuarios.fr3"
        << " exec reporteBitacoraPorUsuario 'TODOS','TODOS','TODOS','20000101','20991231'";
    QTest::newRow("funcionesOpcionesPorSistema") << "funcionesOpcionesPorSistema.fr3"
                                                 << "exec reporteFuncionesOpcionesPorSistema ''";
    QTest::newRow("permisosPorUsuario") << "permisosPorUsuario.fr3"
                                        << "exec reportePerfilesDeUsuario '0'";
    QTest::newRow("historicoDeUsuario") << "historicoDeUsuario.fr3"
                                        << "exec reporteHistoricoDeUsuarios '0'";
    QTest::newRow("usuarioExpiracion") << "usuarioExpiracion.fr3"
                                       << "exec reporteUsuarioExpiracion ";
}
