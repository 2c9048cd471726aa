/*
 * Builds each statement as text from formatted numbers and quoted or escaped strings, and sends it
 * to the application's shared data source, fetched anew on every call. Statements take one of four
 * paths: rows() returns a whole result array, report() returns an open Query the caller keeps,
 * flag() runs a silent command that only answers whether it ran, and stream() hands rows to a sink
 * while they arrive. The sentencia* builders are shared by the array and sink forms of one
 * operation, so both forms send the same text. No call keeps state for the next.
 */
#include "mdlOperacion.h"

#include "core/Values.h"
#include "data/DataSource.h"
#include "data/ErrorDisplay.h"
#include "data/Query.h"
#include "domain/AppData.h"

namespace {
// Process name for arrays, flags and audit-log reports. It differs from kReports only by its
// leading space, and each call below passes one or the other as it stands.
const QString kGeneral = QStringLiteral(" GENERAL");
const QString kReports = QStringLiteral("GENERAL");
} // namespace

mdlOperacion::mdlOperacion(QObject* parent) : QObject(parent) {}

mdlOperacion* mdlOperacion::instance()
{
    // qobject_cast yields null when the slot holds no object or one of another class, so callers
    // must test the result, as FiltroDeLista does.
    return qobject_cast<mdlOperacion*>(AppData::object(QStringLiteral("oOperacion")));
}

RowArray mdlOperacion::rows(const QString& statement) const
{
    // Failure handling and the empty case belong to Query::rows; this method only fixes the source
    // and the process name.
    return Query::rows(AppData::dataSource(), statement, kGeneral);
}

std::unique_ptr<Query> mdlOperacion::report(const QString& statement, const QString& process) const
{
    // Built on the heap so the open result can outlive this call; ownership passes to the caller
    // through the unique_ptr.
    auto q = std::make_unique<Query>();
    q->oDataSource = AppData::dataSource();
    q->cProcess = process;
    q->cSelect = statement;
    q->lOpen = true;
    q->Create();
    // A query with no row is destroyed here and null is returned, so callers need only test for
    // null before printing.
    if (q->RecCount() <= 0)
        return nullptr;
    return q;
}

bool mdlOperacion::flag(const QString& statement) const
{
    // The callers show their own message; the provider's is not shown.
    DataSource* source = AppData::dataSource();
    // With no source nothing runs, and false is returned without any message.
    if (!source)
        return false;
    ResultSet ignored;
    DbError error;
    // Any rows are discarded; only whether the statement ran reaches the caller.
    return source->runQuietly(statement, &ignored, &error);
}

RowArray mdlOperacion::CargarSistemas() const
{
    return rows(QStringLiteral(" SELECT RTRIM(UPPER(NOMBRE)) FROM SISTEMA "));
}

QString mdlOperacion::sentenciaEmpleadosTodos(const QString& estatus, qlonglong idEmpresa)
{
    // Only the status is text, and it is trimmed, escaped and put in quotes; the company is
    // written as a plain number.
    return QStringLiteral(" exec usuariosCargaEmpleados '") + Sql::escape(estatus.trimmed()) +
           QStringLiteral("',") + QString::number(idEmpresa);
}

RowArray mdlOperacion::usuarioCargaEmpleadosTodos(const QString& estatus, qlonglong idEmpresa) const
{
    return rows(sentenciaEmpleadosTodos(estatus, idEmpresa));
}

bool mdlOperacion::usuarioCargaEmpleadosTodos(const QString& estatus, qlonglong idEmpresa,
                                              const RowSink& sink, bool* cancelado) const
{
    return stream(sentenciaEmpleadosTodos(estatus, idEmpresa), sink, cancelado);
}

namespace {
// The profile as the portal's field holds it (eight positions, right-aligned), and the company as its
// company field holds it: "0" for every company, else eight positions.
QString perfilTexto(qlonglong perfil)
{
    return Values::picture8(perfil);
}

QString empresaTexto(qlonglong empresa)
{
    return empresa == 0 ? QStringLiteral("0") : Values::picture8(empresa);
}
} // namespace

QString mdlOperacion::sentenciaEmpleadosPerfil(qlonglong perfil, qlonglong idEmpresa)
{
    // The company goes through empresaTexto here, so company 0 is sent as the bare "0". The
    // assignment commands below format the company with picture8 directly instead.
    return QStringLiteral(" exec usuariosEmpleadosAsignadosAPerfil ") + perfilTexto(perfil) +
           QLatin1Char(',') + empresaTexto(idEmpresa);
}

RowArray mdlOperacion::usuariosCargaEmpleadosPerfil(qlonglong perfil, qlonglong idEmpresa) const
{
    return rows(sentenciaEmpleadosPerfil(perfil, idEmpresa));
}

RowArray mdlOperacion::usuariosCargaEmpleadosPerfil(qlonglong perfil, qlonglong idEmpresa, bool* ok) const
{
    // Uses a local Query rather than rows(), so a failed Create can be told apart from an empty
    // result.
    Query q;
    q.oDataSource = AppData::dataSource();
    q.cProcess = kGeneral;
    q.cSelect = sentenciaEmpleadosPerfil(perfil, idEmpresa);
    q.lOpen = true;
    *ok = q.Create();
    // Rows come back only when the statement ran and returned at least one row; both other cases
    // give an empty array.
    return *ok && q.RecCount() > 0 ? q.GetRows() : RowArray();
}

bool mdlOperacion::AsignarPerfilEmpleado(qlonglong perfil, qlonglong empresa, qlonglong codigo) const
{
    // Profile, company and employee code are all numbers formatted here, so no typed text enters
    // the command. The company skips empresaTexto, so a company of 0 is also formatted with
    // picture8.
    return flag(QStringLiteral("exec AsignarPerfilEmpleado ") + perfilTexto(perfil) + QLatin1Char(',') +
                Values::picture8(empresa) + QLatin1Char(',') + Values::picture8(codigo));
}

bool mdlOperacion::EliminarEmpleadoPerfil(qlonglong perfil, qlonglong empresa, qlonglong codigo) const
{
    return flag(QStringLiteral("exec EliminaPerfilEmpleado ") + perfilTexto(perfil) + QLatin1Char(',') +
                Values::picture8(empresa) + QLatin1Char(',') + Values::picture8(codigo));
}

bool mdlOperacion::EliminarTodosEmpleadoPerfil(qlonglong perfil) const
{
    return flag(QStringLiteral("exec EliminaTodoPerfilEmpleado ") + perfilTexto(perfil));
}

bool mdlOperacion::InsertarEmpleadoTodos(qlonglong perfil) const
{
    return flag(QStringLiteral("exec InsertarEmpleadoTodos ") + perfilTexto(perfil));
}

QString mdlOperacion::sentenciaBitacoraPorUsuario(const QString& usuario, const QString& sistema,
                                                  const QString& funcion, const QString& fechaDe,
                                                  const QString& fechaA)
{
    // Every argument, the dates included, goes through Sql::quote; nothing is checked or trimmed
    // here.
    return QStringLiteral(" exec reporteBitacoraPorUsuario ") + Sql::quote(usuario) + QLatin1Char(',') +
           Sql::quote(sistema) + QLatin1Char(',') + Sql::quote(funcion) + QLatin1Char(',') +
           Sql::quote(fechaDe) + QLatin1Char(',') + Sql::quote(fechaA);
}

std::unique_ptr<Query> mdlOperacion::BitacoraPorUsuario(const QString& usuario, const QString& sistema,
                                                        const QString& funcion, const QString& fechaDe,
                                                        const QString& fechaA) const
{
    return report(sentenciaBitacoraPorUsuario(usuario, sistema, funcion, fechaDe, fechaA), kGeneral);
}

bool mdlOperacion::BitacoraPorUsuario(const QString& usuario, const QString& sistema, const QString& funcion,
                                      const QString& fechaDe, const QString& fechaA, const RowSink& sink,
                                      bool* cancelado) const
{
    return stream(sentenciaBitacoraPorUsuario(usuario, sistema, funcion, fechaDe, fechaA), sink, cancelado);
}

QString mdlOperacion::sentenciaBitacoraPorFecha(qlonglong empresa, const QString& fechaDe,
                                                const QString& fechaA)
{
    // The company uses a six-position picture, not the eight positions used by the employee-portal
    // commands.
    return QStringLiteral(" exec reporteBitacoraPorFecha ") +
           Values::picture(empresa, QStringLiteral("999999")) + QLatin1Char(',') + Sql::quote(fechaDe) +
           QLatin1Char(',') + Sql::quote(fechaA);
}

std::unique_ptr<Query> mdlOperacion::BitacoraPorFecha(qlonglong empresa, const QString& fechaDe,
                                                      const QString& fechaA) const
{
    return report(sentenciaBitacoraPorFecha(empresa, fechaDe, fechaA), kGeneral);
}

bool mdlOperacion::BitacoraPorFecha(qlonglong empresa, const QString& fechaDe, const QString& fechaA,
                                    const RowSink& sink, bool* cancelado) const
{
    return stream(sentenciaBitacoraPorFecha(empresa, fechaDe, fechaA), sink, cancelado);
}

bool mdlOperacion::stream(const QString& statement, const RowSink& sink, bool* cancelado)
{
    *cancelado = false;
    DataSource* source = AppData::dataSource();
    // With no source the result is false and no message is shown, unlike a failed statement.
    if (!source)
        return false;
    DbError error;
    if (source->streamQuietly(statement, sink, &error))
        return true;
    *cancelado = error.nativeCode == 0 && error.message == Connection::cancelledMessage();
    if (!*cancelado)
        ErrorDisplay::show(error);
    return false;
}

void mdlOperacion::detenerConsulta()
{
    // With no source there is nothing to stop, and the call returns quietly.
    if (DataSource* source = AppData::dataSource())
        source->cancelRunning();
}

std::unique_ptr<Query> mdlOperacion::reportePerfilesDeUsuario(const QString& usuario) const
{
    // The user reports pass kReports, the process name without the leading space.
    return report(QStringLiteral("exec reportePerfilesDeUsuario ") + Sql::quote(usuario), kReports);
}

std::unique_ptr<Query> mdlOperacion::reporteHistoricoDeUsuario(const QString& usuario) const
{
    return report(QStringLiteral("exec reporteHistoricoDeUsuarios ") + Sql::quote(usuario), kReports);
}

std::unique_ptr<Query> mdlOperacion::reporteUsuarioExpiracion() const
{
    // Takes no argument, so the statement is sent as it stands, trailing space included.
    return report(QStringLiteral("exec reporteUsuarioExpiracion "), kReports);
}

std::unique_ptr<Query> mdlOperacion::reporteFuncionesOpcionesPorSistema(const QString& sistema) const
{
    return report(QStringLiteral("exec reporteFuncionesOpcionesPorSistema ") + Sql::quote(sistema), kReports);
}
