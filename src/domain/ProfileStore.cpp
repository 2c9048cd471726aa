/*
 * Builds the profile editor's SQL and runs its reads for the profile row, functions and options,
 * companies, payroll types, reports and cost centres. Reads go through read(). When the store
 * holds an EscrituraPerfil, read() uses its transaction and records a failure in m_failed for
 * failed() to report. Otherwise it asks the data source. Write helpers either return statements
 * for the caller to run in order or run them through a given EscrituraPerfil, stopping at the
 * first failure. Tab saves replace rights: the profile's rows are deleted first, then one row is
 * inserted per marked grid row.
 */
#include "ProfileStore.h"

#include "ProfileMarks.h"

#include "EscrituraPerfil.h"
#include "core/ServerName.h"
#include "core/StoredSet.h"
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/Query.h"

namespace {

QString p8(qlonglong n)
{
    return Values::picture8(n);
}

QString p9(qlonglong n)
{
    return Values::picture9(n);
}

QString q(const QString& text)
{
    // Text put between the statements' single quotes is passed through Sql::escape here.
    return Sql::escape(text);
}

QString sn(bool yes)
{
    // Yes/no flags are stored as "S" or "N".
    return yes ? QStringLiteral("S") : QStringLiteral("N");
}

QString borraFuncion(const QString& funcion, qlonglong id)
{
    // Removes every option row of the function for this profile.
    return QStringLiteral(" delete from perfil_funcion where   funcion = '") + q(funcion) +
           QStringLiteral("' and idperfil= '") + QString::number(id) + QLatin1Char('\'');
}

QString insertaOpcion(const QString& funcion, const QString& opcion, qlonglong id)
{
    // Values are positional: function, option, profile number, in the column order of
    // perfil_funcion.
    return QStringLiteral(" insert into perfil_funcion Values ( '") + q(funcion) + QStringLiteral("','") +
           q(opcion) + QStringLiteral("',") + QString::number(id) + QLatin1Char(')');
}

QString existePF(const QString& funcion, const QString& opcion, qlonglong id)
{
    // setOptions uses this to decide whether an option row must be inserted or deleted.
    return QStringLiteral("Select * from perfil_funcion  where idPerfil=") + QString::number(id) +
           QStringLiteral(" and opcion='") + q(opcion) + QStringLiteral("' and funcion='") + q(funcion) +
           QLatin1Char('\'');
}

QString borraOpcion(const QString& funcion, const QString& opcion, qlonglong id)
{
    return QStringLiteral(" delete from perfil_funcion where   funcion = '") + q(funcion) +
           QStringLiteral("' and opcion= '") + q(opcion) + QStringLiteral("' and idPerfil=") +
           QString::number(id);
}

QString opcionesDe(const QString& clave, const QString& funcion)
{
    return QStringLiteral(" SELECT opcion, Descripcion  from opciones where Sistema = '") + q(clave) +
           QStringLiteral("' and funcion = '") + q(funcion.trimmed()) + QLatin1Char('\'');
}

// The function's rows replaced by one per option read by `opciones`.
bool concedeFuncion(EscrituraPerfil& w, const QString& funcion, const QString& opciones, qlonglong id)
{
    // The delete comes first, so granting again does not duplicate rows. If the options read is
    // empty, the function is left with no rows.
    RowArray rows;
    if (!w.exec(borraFuncion(funcion, id)) || !w.rows(opciones, &rows))
        return false;
    for (const QVariantList& o : rows.rows())
        if (!w.exec(insertaOpcion(funcion, o.value(0).toString(), id)))
            return false;
    return true;
}

QString insertaDerecho(const QString& tabla, const QVariant& code, qlonglong id, qlonglong empresa)
{
    // The table name goes in as given. The code is quoted, and the profile and company are
    // nine-place pictures.
    return QStringLiteral(" insert into ") + tabla + QStringLiteral(" Values ( '") + q(code.toString()) +
           QStringLiteral("',") + p9(id) + QLatin1Char(',') + p9(empresa) + QLatin1Char(')');
}

// Delete the profile's rows of the tab (one company with "Por empresa"), then one insert per marked row.
QStringList reemplazo(const QString& tabla, const QString& borra, const RowArray& rows, int codeColumn,
                      int companyColumn, qlonglong id)
{
    // The delete is the first statement, so running the list in order clears the old rights before
    // any insert.
    QStringList statements{borra};
    for (const QVariantList& r : rows.rows()) {
        const auto empresa = ProfileMarks::number(r.value(companyColumn - 1));
        // Rows [" ","R1","2"] and ["","R2","2"] with code column 2 and company column 3 give the
        // delete plus one insert of R1 for company 2. Unmarked rows and non-numeric companies are
        // skipped.
        if (!ProfileMarks::isMarked(r.value(0)) || !empresa)
            continue;
        statements << insertaDerecho(tabla, r.value(codeColumn - 1), id, *empresa);
    }
    return statements;
}

// [3,5] gives "3,5"; existing() calls this only with a non-empty list.
QString listaSql(const QList<qlonglong>& numbers)
{
    QStringList parts;
    for (qlonglong n : numbers)
        parts << QString::number(n);
    return parts.join(QLatin1Char(','));
}

} // namespace

RowArray ProfileStore::read(const QString& statement) const
{
    // Without a transaction the data source answers, and m_failed is left untouched.
    if (!m_write)
        return Query::rows(m_source, statement);
    RowArray rows;
    // Failure only sets m_failed and returns empty rows. An empty result alone cannot tell "none"
    // from an error, so callers check failed().
    if (!m_write->rows(statement, &rows))
        m_failed = true;
    return rows;
}

// ---- The profile row

RowArray ProfileStore::companyEntries() const
{
    return read(QStringLiteral(" exec usuariosComboEmpresas "));
}

QString ProfileStore::systemCode(const QString& name) const
{
    const RowArray r =
        read(QStringLiteral("Select sistema from sistema where nombre='") + q(name) + QLatin1Char('\''));
    // No matching system gives "US", whereas systemKey below gives an empty string, which
    // ProfileCopy treats as missing.
    return r.isEmpty() ? QStringLiteral("US") : r.at(1, 1).toString();
}

QString ProfileStore::systemKey(const QString& name) const
{
    const RowArray r =
        read(QStringLiteral(" Select sistema from sistema where nombre='") + q(name) + QLatin1Char('\''));
    return r.isEmpty() ? QString() : r.at(1, 1).toString();
}

bool ProfileStore::descriptionExists(const QString& description) const
{
    // Exact comparison on the description as passed; ProfileCopy trims it before calling.
    return !read(QStringLiteral(" Select idPerfil from perfiles where descripcion = '") + q(description) +
                 QLatin1Char('\''))
                .isEmpty();
}

RowArray ProfileStore::detail(qlonglong id) const
{
    return read(QStringLiteral(" usuariosPerfilCargaDetalle ") + p8(id));
}

QVariantList ProfileStore::newest(const QString& description, const QString& systemName) const
{
    const RowArray r = read(
        QStringLiteral(" Select p.idPerfil, p.Descripcion, s.nombre, p.actualizar, p.sueldo, s.sistema   "
                       "from perfiles p, sistema s where p.sistema=s.sistema  and p.descripcion = '") +
        q(description) + QStringLiteral("' and s.nombre='") + q(systemName) + QLatin1Char('\''));
    QVariantList newest;
    qlonglong id = 0;
    // Keeps the row with the highest numeric idPerfil and skips rows whose first cell is not a
    // number. No match returns an empty list.
    for (const QVariantList& row : r.rows()) {
        const auto n = ProfileMarks::number(row.value(0));
        if (n && *n > id) {
            id = *n;
            newest = row;
        }
    }
    return newest;
}

QString ProfileStore::insertStatement(const QString& description, const QString& systemCode, bool actualizar,
                                      bool sueldo, bool portal)
{
    // The empresas and nomina sets start empty as "{}". portal puts 1 in the last column,
    // otherwise null.
    return QStringLiteral(" Insert into perfiles values  ('") + q(description) + QStringLiteral("','") +
           q(systemCode) + QStringLiteral("','{}','{}','") + sn(actualizar) + QStringLiteral("','") +
           sn(sueldo) + (portal ? QStringLiteral("',1)") : QStringLiteral("',null)"));
}

bool ProfileStore::insert(const QString& description, const QString& systemCode, bool actualizar, bool sueldo,
                          bool portal) const
{
    // Without a data source nothing runs and the result is false.
    return m_source &&
           m_source->Execute(insertStatement(description, systemCode, actualizar, sueldo, portal));
}

QString ProfileStore::updateStatement(qlonglong id, const QString& description, const QString& systemCode,
                                      bool actualizar, bool sueldo)
{
    return QStringLiteral(" Update perfiles set  descripcion='") + q(description) +
           QStringLiteral("', sistema='") + q(systemCode) + QStringLiteral("', actualizar='") +
           sn(actualizar) + QStringLiteral("', sueldo='") + sn(sueldo) + QStringLiteral("' where idperfil=") +
           p8(id);
}

std::optional<bool> ProfileStore::assigned(qlonglong id) const
{
    ResultSet usuarios;
    // Runs on the data source directly, outside any transaction. nullopt separates a failed query
    // from a profile no user has.
    if (!m_source ||
        !m_source->run(QStringLiteral(" Select * from perfil_usuarios where idPerfil=") + p8(id), &usuarios))
        return std::nullopt;
    return !usuarios.rows.isEmpty();
}

bool ProfileStore::remove(qlonglong id) const
{
    ResultSet ignored;
    DbError error;
    // The failure detail in error stays local, so the caller sees only false.
    return m_source &&
           m_source->runQuietly(QStringLiteral("exec eliminarPerfil ") + p8(id), &ignored, &error);
}

QString ProfileStore::companiesReport(qlonglong id, const QString& companies)
{
    // The companies list is placed between the quotes as given.
    return QStringLiteral(" exec usuariosEmpresasPorPerfil ") + p8(id) + QStringLiteral(",'") + companies +
           QLatin1Char('\'');
}

// ---- Functions and options

RowArray ProfileStore::functions(const QString& systemCode) const
{
    // The leading '' column becomes the grid's blank mark column.
    return read(QStringLiteral(" SELECT '', funcion, descripcion FROM funciones where sistema='") +
                q(systemCode) + QLatin1Char('\''));
}

RowArray ProfileStore::firstOptions(const QString& systemCode) const
{
    // Only the options of function 'A' are listed.
    return read(QStringLiteral(" SELECT '',opcion, descripcion FROM opciones where sistema='") +
                q(systemCode) + QStringLiteral("'  AND Funcion = 'A'"));
}

QSet<QString> ProfileStore::heldFunctions(qlonglong id) const
{
    // Codes come from the procedure's first column and are keyed with ServerName::key so they can
    // be compared with functions() codes.
    const RowArray held = read(QStringLiteral(" usuariosFuncionesLlenar ") + p8(id));
    QSet<QString> codes;
    for (const QVariantList& r : held.rows())
        codes.insert(ServerName::key(r.value(0).toString()));
    return codes;
}

RowArray ProfileStore::heldOptions(const QString& systemCode, const QString& function, qlonglong id) const
{
    // The join keeps only held options that still exist for this system and function, ordered by
    // option.
    return read(QStringLiteral(" SELECT  pf.funcion, pf.opcion  from opciones o, "
                               "perfil_funcion pf  where o.Sistema = '") +
                q(systemCode) + QStringLiteral("' and o.Funcion = '") + q(function.trimmed()) +
                QStringLiteral("' and pf.idPerfil = ") + p9(id) +
                QStringLiteral(" and o.funcion=pf.funcion  and o.opcion=pf.opcion  "
                               "order by pf.Opcion "));
}

RowArray ProfileStore::optionsOf(const QString& systemCode, const QString& function) const
{
    return read(opcionesDe(systemCode, function));
}

// An option is marked only when its function is marked and the option is among the held ones
// (column 2 of heldOptions). With functionMarked false every row is blank.
RowArray ProfileStore::optionRows(const RowArray& options, const RowArray& held, bool functionMarked)
{
    QSet<QString> pairs;
    for (const QVariantList& r : held.rows())
        pairs.insert(ServerName::key(r.value(1).toString()));
    QList<QVariantList> rows;
    rows.reserve(options.count());
    for (const QVariantList& o : options.rows()) {
        const bool marca = functionMarked && pairs.contains(ServerName::key(o.value(0).toString()));
        rows.append({marca ? ProfileMarks::granted : QString(), o.value(0), o.value(1)});
    }
    return RowArray(std::move(rows));
}

bool ProfileStore::setFunction(EscrituraPerfil& w, const QString& systemName, const QString& function,
                               qlonglong id, bool grant)
{
    // Revoking deletes all the function's rows. Granting replaces them with every option the
    // function has in the system named here, found by system name.
    if (!grant)
        return w.exec(QStringLiteral(" delete from perfil_funcion where   funcion = '") + q(function) +
                      QStringLiteral("' and idPerfil=") + QString::number(id));
    return concedeFuncion(w, function,
                          QStringLiteral(" Select o.OPCION from opciones o, sistema s where s.nombre='") +
                              q(systemName) + QStringLiteral("' and o.funcion='") + q(function) +
                              QStringLiteral("' and s.sistema=o.sistema"),
                          id);
}

bool ProfileStore::setFunctions(EscrituraPerfil& w, const QString& systemCode, const QStringList& functions,
                                qlonglong id, bool grant)
{
    for (const QString& funcion : functions) {
        // Unlike setFunction, options are found by system code, and the revoke trims the function
        // name.
        const bool hecho = grant ? concedeFuncion(w, funcion, opcionesDe(systemCode, funcion), id)
                                 : w.exec(QStringLiteral(" delete from perfil_funcion   where Funcion = '") +
                                          q(funcion.trimmed()) + QStringLiteral("' and idperfil=") + p8(id));
        if (!hecho)
            return false;
    }
    return true;
}

bool ProfileStore::setOptions(EscrituraPerfil& w, const QString& function, const QStringList& options,
                              qlonglong id, bool grant)
{
    for (const QString& opcion : options) {
        RowArray existe;
        // Each option is looked up first and inserted only if absent or deleted only if present,
        // so repeated grants or revokes neither duplicate nor fail on missing rows.
        if (!w.rows(existePF(function, opcion, id), &existe))
            return false;
        if (existe.isEmpty() && grant && !w.exec(insertaOpcion(function, opcion, id)))
            return false;
        if (!existe.isEmpty() && !grant && !w.exec(borraOpcion(function, opcion, id)))
            return false;
    }
    return true;
}

// ---- Scopes

RowArray ProfileStore::companies() const
{
    // unmarked puts the blank mark column in front of company number, name and registro_patronal.
    return ProfileMarks::unmarked(
        read(QStringLiteral(" SELECT empresa,nombre_empresa,registro_patronal FROM empresas")));
}

RowArray ProfileStore::payrollTypes() const
{
    // Payroll type 0 is left out; the '' second column is empty.
    return ProfileMarks::unmarked(
        read(QStringLiteral(" SELECT distinct(tiponom),'' FROM nominas where tiponom<>0")));
}

RowArray ProfileStore::centres(qlonglong company, bool all) const
{
    // all picks usuariosCentrosLlenar, otherwise the active-profiles listing; the company goes in
    // as a plain number.
    return read((all ? QStringLiteral(" exec usuariosCentrosLlenar ")
                     : QStringLiteral(" exec usuariosCentroCostosListadoPerfilesActivos ")) +
                QString::number(company));
}

RowArray ProfileStore::reports(qlonglong company) const
{
    return ProfileMarks::unmarked(
        read(QStringLiteral(" exec usuariosReportesTabla @empresa=") + QString::number(company)));
}

std::optional<QSet<qlonglong>> ProfileStore::existing(const QString& setStatement,
                                                      const QString& lookUp) const
{
    QSet<qlonglong> held;
    const RowArray stored = read(setStatement);
    // nullopt when no row comes back or the stored set in its first cell parses to no numbers.
    if (stored.isEmpty())
        return std::nullopt;
    const QList<qlonglong> numeros = StoredSet::parse(stored.at(1, 1).toString());
    if (numeros.isEmpty())
        return std::nullopt;
    // The stored numbers are checked against the current table, so a stored set {1,4,9} gives
    // {1,4} once 9 is gone.
    const RowArray rows = read(lookUp + listaSql(numeros) + QLatin1Char(')'));
    for (const QVariantList& r : rows.rows())
        if (const auto n = ProfileMarks::number(r.value(0)))
            held.insert(*n);
    return held;
}

std::optional<QSet<qlonglong>> ProfileStore::heldCompanies(qlonglong id) const
{
    return existing(QStringLiteral(" select empresas from perfiles where idperfil=") + p8(id).trimmed(),
                    QStringLiteral(" Select empresa from empresas where empresa in ("));
}

std::optional<QSet<qlonglong>> ProfileStore::heldPayrollTypes(qlonglong id) const
{
    return existing(QStringLiteral(" Select nomina from perfiles where idPerfil=") + p8(id).trimmed(),
                    QStringLiteral(" Select distinct(tiponom), nomina from nominas  where tiponom in ("));
}

RowArray ProfileStore::heldReports(qlonglong id, qlonglong company) const
{
    return read(QStringLiteral(" exec usuariosReportesListadoAnt ") + p8(id).trimmed() +
                QStringLiteral(" , ") + QString::number(company));
}

QString ProfileStore::centresOf(qlonglong id, qlonglong company)
{
    return QStringLiteral(" exec usuariosCentrosLlenarPerfil ") + QString::number(company) +
           QLatin1Char(',') + p8(id).trimmed();
}

RowArray ProfileStore::heldCentres(qlonglong id, qlonglong company) const
{
    return read(centresOf(id, company));
}

QString ProfileStore::saveCompanies(qlonglong id, const RowArray& rows)
{
    // Marked companies 1 and 4 give empresas='{1,4}'; none marked gives '{}'.
    return QStringLiteral(" Update perfiles set  empresas='{") +
           ProfileMarks::markedNumbers(rows, 2, QStringLiteral("999999999")) +
           QStringLiteral("}' where idperfil=") + p9(id);
}

QString ProfileStore::savePayrollTypes(qlonglong id, const RowArray& rows)
{
    return QStringLiteral(" Update perfiles set  nomina='{") +
           ProfileMarks::markedNumbers(rows, 2, QStringLiteral("999999999")) +
           QStringLiteral("}' where idperfil=") + p9(id);
}

QStringList ProfileStore::saveReports(qlonglong id, const RowArray& rows, bool byCompany, qlonglong company)
{
    // byCompany limits the delete to one company; otherwise all the profile's reports are
    // replaced.
    QString borra = QStringLiteral(" Delete from perfil_reporte  where idperfil=") + p9(id);
    if (byCompany)
        borra += QStringLiteral(" and empresa= ") + QString::number(company);
    return reemplazo(QStringLiteral("perfil_reporte"), borra, rows, 2, 3, id);
}

bool ProfileStore::saveCentres(EscrituraPerfil& w, qlonglong id, const RowArray& rows, bool byCompany,
                               qlonglong company, bool all, QStringList* statements)
{
    QString borra = QStringLiteral(" Delete from perfil_centro where idperfil=") + p9(id);
    if (byCompany)
        borra += QStringLiteral(" and empresa=") + QString::number(company);
    *statements = reemplazo(QStringLiteral("perfil_centro"), borra, rows, 2, 4, id);
    if (all)
        return true;
    // Only centres in use were shown: the rights to the others, read in this transaction, are written
    // back as they are, so the save replaces exactly what the grid was loaded with.
    RowArray stored;
    // The stored rights are read through w, inside the same transaction as the delete that will
    // run.
    if (!w.rows(centresOf(id, company), &stored))
        return false;
    QSet<QString> vistos;
    vistos.reserve(rows.count());
    for (const QVariantList& r : rows.rows())
        vistos.insert(ProfileMarks::pairKey(r.value(1), r.value(3)));
    for (const QVariantList& r : stored.rows()) {
        const auto suya = ProfileMarks::number(r.value(1));
        // A stored right (C9, company 2) that is not among the shown rows is inserted again after
        // the delete, so a right hidden from the grid survives the save.
        if (suya && !vistos.contains(ProfileMarks::pairKey(r.value(0), r.value(1))))
            *statements << insertaDerecho(QStringLiteral("perfil_centro"), r.value(0), id, *suya);
    }
    return true;
}
