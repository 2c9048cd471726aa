/*
 * Handles the four scope tabs of the profile editor: companies, payroll types, reports and cost
 * centres. Each "Cargar" button fills its grid from the store, then overlays the profile's marks,
 * and records in m_estado which profile was loaded (and, for reports and centres, which company).
 * Double-clicks and the "Marcar" boxes change marks only on screen and set that scope's cambios
 * flag. The "Guardar" buttons pass through puedeGuardar, which refuses until the scope was loaded
 * for the profile now open, then write inside one EscrituraPerfil. Changing a report or centre
 * filter empties that grid, so rows loaded under the old filter do not stay on screen.
 */
#include "frmPerfiles.h"

#include "PerfilesTextos.h"

#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/EscrituraPerfil.h"
#include "domain/ProfileMarks.h"
#include "domain/ProfileStore.h"
#include "domain/clsUsuario.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

using namespace PerfilesTextos;

// The scope tabs (companies, payroll types, reports, cost centres): marks are kept on screen until the
// tab's "Guardar" writes them together.

bool TPerfiles::empresaFiltro(RadioButton* porEmpresa, ComboBox* lista, qlonglong* empresa) const
{
    // Reads the company chosen for a report or centre filter. With the all-companies option the
    // result is 0 and always accepted. With by-company, false is returned and *empresa is left as
    // it was when the combo has no selection or the text cannot be read as a number. Example: "12
    // - ..." hands only "12", the part before the first " - ", to ProfileMarks::number; text
    // without " - " is parsed whole.
    if (!porEmpresa->isChecked()) {
        *empresa = 0;
        return true;
    }
    if (lista->currentIndex() < 0)
        return false;
    const QString entrada = lista->currentText();
    const qsizetype guion = entrada.indexOf(QLatin1String(" - "));
    const auto n = ProfileMarks::number(guion >= 0 ? entrada.left(guion) : entrada);
    if (n)
        *empresa = *n;
    return n.has_value();
}

void TPerfiles::validaAdministradorUsuarios()
{
    // Only a profile key of exactly "6" after trimming disables the company, payroll and centre
    // save buttons; any other key enables them. The reports save button is never touched here.
    const bool editable = txtidPerfil->text().trimmed() != QLatin1String("6");
    btnGuardarCentros->setEnabled(editable);
    btnGuardarNominas->setEnabled(editable);
    btnGuardarEmpresas->setEnabled(editable);
}

void TPerfiles::LlenarEmpresas()
{
    const qlonglong id = idPerfil();
    if (id == 0)
        return;
    // An empty result from the store leaves the grid as it is; otherwise rows whose column 2
    // number is among the held companies get marked.
    if (const auto held = store().heldCompanies(id))
        arrayEmpresas->SetArray(ProfileMarks::markNumbers(arrayEmpresas->array(), 2, *held));
}

void TPerfiles::LlenarNominas()
{
    const qlonglong id = idPerfil();
    if (id == 0)
        return;
    // Same as LlenarEmpresas, matching the payroll type number in column 2.
    if (const auto held = store().heldPayrollTypes(id))
        oANominas->SetArray(ProfileMarks::markNumbers(oANominas->array(), 2, *held));
}

void TPerfiles::LlenarReportes()
{
    const qlonglong id = idPerfil();
    qlonglong empresa = 0;
    // The grid must already hold rows, so this only overlays marks after btncargaReportesClick has
    // filled it. An unusable company filter also skips marking. Marks match on the pair of columns
    // 2 and 3, the report and its company.
    if (id == 0 || oAReportes->array().isEmpty() ||
        !empresaFiltro(optPorEmpresaReportes, cbmEmpresasReportes, &empresa))
        return;
    oAReportes->SetArray(
        ProfileMarks::markPairs(oAReportes->array(), 2, 3, store().heldReports(id, empresa)));
}

void TPerfiles::LlenarCentros()
{
    const qlonglong id = idPerfil();
    qlonglong empresa = 0;
    if (id == 0 || oACentros->array().isEmpty() ||
        !empresaFiltro(optSeleccionaEmpresa, cmbEmpresasEnCC, &empresa))
        return;
    // Centres match on columns 2 and 4, the centre and its company, as laid out in the centres
    // grid.
    oACentros->SetArray(ProfileMarks::markPairs(oACentros->array(), 2, 4, store().heldCentres(id, empresa)));
}

void TPerfiles::BtnBmp2Click()
{
    // The order matters. The fresh list replaces the grid first, then LlenarEmpresas marks it, and
    // then m_estado records the profile so that puedeGuardar will allow a save. The company stays
    // 0 and cambios stays false because the grid now matches what is stored.
    arrayEmpresas->SetArray(store().companies());
    LlenarEmpresas();
    m_estado[Empresas] = Estado{idPerfil(), 0, false};
    // Clearing the box from code does not run chkEmpresasChange, which is connected to clicked and
    // so responds only to a user click.
    chkEmpresas->setChecked(false);
}

void TPerfiles::btnCargaTiposNominaClick()
{
    oANominas->SetArray(store().payrollTypes());
    LlenarNominas();
    m_estado[Nominas] = Estado{idPerfil(), 0, false};
    chkNominas->setChecked(false);
}

void TPerfiles::btncargaReportesClick()
{
    qlonglong empresa = 0;
    // An unusable company choice stops the load before the grid or its state changes.
    if (!empresaFiltro(optPorEmpresaReportes, cbmEmpresasReportes, &empresa)) {
        MessageBox::information(kSinEmpresa);
        return;
    }
    oAReportes->SetArray(store().reports(empresa));
    LlenarReportes();
    // bnGuardarReportesClick later saves with this recorded company and does not read the combo
    // again.
    m_estado[Reportes] = Estado{idPerfil(), empresa, false};
    chkReportes->setChecked(false);
    MessageBox::information(kConsultaTerminada);
}

void TPerfiles::btnCargaCentrosClick()
{
    qlonglong empresa = 0;
    if (!empresaFiltro(optSeleccionaEmpresa, cmbEmpresasEnCC, &empresa)) {
        MessageBox::information(kSinEmpresa);
        return;
    }
    // The store gets the company, which is 0 when all companies are chosen, and whether all
    // centres or only those in use are wanted.
    oACentros->SetArray(store().centres(empresa, optCentrosTodos->isChecked()));
    LlenarCentros();
    m_estado[Centros] = Estado{idPerfil(), empresa, false};
    chkCentros->setChecked(false);
    MessageBox::information(kConsultaTerminada);
}

void TPerfiles::alterna(ArrayGrid* grid, int row, int column, Alcance alcance)
{
    // Only a double-click on the Permiso column (1) of the current row toggles a mark, and row 0
    // is never toggled. Example: double-clicking column 2 of row 3 does nothing.
    if (column != 1 || row == 0 || grid->currentRow() != row)
        return;
    marcaFila(grid, row, !ProfileMarks::isMarked(grid->array().at(row, 1)));
    m_estado[alcance].cambios = true;
    // Centres set only their own cambios flag; the other three scopes also raise swGuardar.
    if (alcance != Centros)
        swGuardar = true;
}

void TPerfiles::Acceos_emp(int row, int column)
{
    alterna(arrayEmpresas, row, column, Empresas);
}

void TPerfiles::Acceso_nom(int row, int column)
{
    alterna(oANominas, row, column, Nominas);
}

void TPerfiles::AReportesColumn1DataDblClick(int row, int column)
{
    alterna(oAReportes, row, column, Reportes);
}

void TPerfiles::Acceso_cen(int row, int column)
{
    alterna(oACentros, row, column, Centros);
}

void TPerfiles::marcaTodas(ArrayGrid* grid, CheckBox* casilla, Alcance alcance)
{
    // No row shown: nothing to mark, and the box shows it.
    if (grid->shownCount() == 0) {
        casilla->setChecked(false);
        return;
    }
    // Only the rows the grid shows take the box's state; hidden rows keep their marks.
    grid->SetArray(ProfileMarks::withMarks(grid->array(), grid->shownRows(), casilla->isChecked()));
    m_estado[alcance].cambios = true;
}

void TPerfiles::chkEmpresasChange()
{
    marcaTodas(arrayEmpresas, chkEmpresas, Empresas);
}

void TPerfiles::chkNominasChange()
{
    marcaTodas(oANominas, chkNominas, Nominas);
}

void TPerfiles::chkReportesChange()
{
    marcaTodas(oAReportes, chkReportes, Reportes);
}

void TPerfiles::chkCentrosChange()
{
    marcaTodas(oACentros, chkCentros, Centros);
}

void TPerfiles::vaciaAlcance(Alcance alcance)
{
    // Any scope other than Reportes selects the centres grid. Only reports and centres reach this
    // through cambiaFiltro.
    ArrayGrid* grid = alcance == Reportes ? oAReportes : oACentros;
    grid->SetArray(RowArray());
    m_estado[alcance] = Estado{};
}

QString TPerfiles::filtroDe(Alcance alcance) const
{
    const bool reportes = alcance == Reportes;
    const bool todas = reportes ? optTodasEmpresasReportes->isChecked() : optTodas->isChecked();
    const ComboBox* lista = reportes ? cbmEmpresasReportes : cmbEmpresasEnCC;
    // The key describes the current filter as text. Example: centres with combo entry 3 and only
    // centres in use give "empresa 3, en uso", and reports for all companies give "todas". The
    // company is identified by its combo index, not by its text.
    QString clave = todas ? QStringLiteral("todas") : QStringLiteral("empresa %1").arg(lista->currentIndex());
    if (!reportes)
        clave += optCentrosTodos->isChecked() ? QStringLiteral(", todos") : QStringLiteral(", en uso");
    return clave;
}

bool TPerfiles::filtroCambiado(Alcance alcance)
{
    const QString ahora = filtroDe(alcance);
    if (ahora == m_filtro[alcance])
        return false;
    // Storing the new key means a second call with the same filter returns false.
    m_filtro[alcance] = ahora;
    return true;
}

void TPerfiles::cambiaFiltro(Alcance alcance)
{
    // Only another entry empties the grid; the entry already chosen changes nothing.
    if (filtroCambiado(alcance))
        vaciaAlcance(alcance);
}

void TPerfiles::ptTodasEmpresasReportesChange()
{
    // The combo is usable only while by-company is chosen. The centres combo below follows the
    // same pairing.
    cbmEmpresasReportes->setEnabled(false);
    cambiaFiltro(Reportes);
}

void TPerfiles::ptPorEmpresaReportesChange()
{
    cbmEmpresasReportes->setEnabled(true);
    cambiaFiltro(Reportes);
}

void TPerfiles::cbmEmpresasReportesChange()
{
    cambiaFiltro(Reportes);
}

void TPerfiles::ptCentrosTodosChange()
{
    cambiaFiltro(Centros);
}

void TPerfiles::ptCentrosActivosChange()
{
    cambiaFiltro(Centros);
}

void TPerfiles::ptTodasChange()
{
    cmbEmpresasEnCC->setEnabled(false);
    cambiaFiltro(Centros);
}

void TPerfiles::ptSeleccionaEmpresaChange()
{
    cmbEmpresasEnCC->setEnabled(true);
    cambiaFiltro(Centros);
}

void TPerfiles::cmbEmpresasEnCCChange()
{
    cambiaFiltro(Centros);
}

// The checks run in this order, and each failure shows one message. A profile must be open.
// Reports and centres need a usable company filter. The scope must have been loaded, with the
// button named in cargar, for the profile now open. Example: loading companies for profile 4 and
// then opening profile 9 makes saving ask for "Cargar empresas" again.
bool TPerfiles::puedeGuardar(Alcance alcance, const QString& cargar)
{
    if (idPerfil() == 0) {
        MessageBox::information(kSinPerfil);
        return false;
    }
    if (alcance == Reportes || alcance == Centros) {
        qlonglong empresa = 0;
        const bool conEmpresa = alcance == Reportes
                                    ? empresaFiltro(optPorEmpresaReportes, cbmEmpresasReportes, &empresa)
                                    : empresaFiltro(optSeleccionaEmpresa, cmbEmpresasEnCC, &empresa);
        if (!conEmpresa) {
            MessageBox::information(kSinEmpresa);
            return false;
        }
    }
    if (m_estado[alcance].perfil != idPerfil()) {
        MessageBox::information(QStringLiteral("Presione el botón ") + cargar + QLatin1Char('.'));
        return false;
    }
    return true;
}

bool TPerfiles::escribe(const std::function<bool(EscrituraPerfil&)>& cuerpo, const QString& fallo)
{
    EscrituraPerfil escritura(ds(), idPerfil());
    switch (escritura.ejecuta(cuerpo)) {
    case EscrituraPerfil::Resultado::Hecha:
        return true;
    case EscrituraPerfil::Resultado::SinPerfil:
        MessageBox::information(kNoExiste);
        return false;
    case EscrituraPerfil::Resultado::Fallida:
        MessageBox::information(fallo);
        return false;
    }
    // Covers any result value that none of the cases name.
    return false;
}

void TPerfiles::guardaAlcance(Alcance alcance, const QString& cargar, const Sentencias& sentencias,
                              const QString& guardado, const QString& bitacora)
{
    if (!puedeGuardar(alcance, cargar))
        return;
    // The body first asks sentencias for statements, then runs them in order. A false from the
    // builder or from any exec stops at once, and the body returns false to ejecuta.
    if (!escribe(
            [&](EscrituraPerfil& w) {
                QStringList statements;
                if (!sentencias(w, &statements))
                    return false;
                for (const QString& s : statements)
                    if (!w.exec(s))
                        return false;
                return true;
            },
            kNoGuardado))
        return;
    // Only a successful write clears cambios and writes the log. An empty bitacora code, which
    // reports pass, writes no log entry.
    m_estado[alcance].cambios = false;
    MessageBox::information(guardado);
    if (!bitacora.isEmpty())
        objusuario->Bitacora(QStringLiteral("A"), bitacora);
}

void TPerfiles::btnGuardarEmpresasClick()
{
    guardaAlcance(
        Empresas, QStringLiteral("Cargar empresas"),
        [this](EscrituraPerfil&, QStringList* statements) {
            *statements << ProfileStore::saveCompanies(idPerfil(), arrayEmpresas->array());
            return true;
        },
        QStringLiteral("Empresas guardadas."), QStringLiteral("A5"));
}

void TPerfiles::btnGuardarNominasClick()
{
    guardaAlcance(
        Nominas, QStringLiteral("Cargar tipos de nómina"),
        [this](EscrituraPerfil&, QStringList* statements) {
            *statements << ProfileStore::savePayrollTypes(idPerfil(), oANominas->array());
            return true;
        },
        QStringLiteral("Nominas guardadas."), QStringLiteral("A6"));
}

void TPerfiles::bnGuardarReportesClick()
{
    // Reports replace the statement list instead of appending to it. The by-company flag is read
    // as it is now, but the company is the one recorded at load time in m_estado.
    guardaAlcance(
        Reportes, QStringLiteral("Cargar reportes"),
        [this](EscrituraPerfil&, QStringList* statements) {
            *statements =
                ProfileStore::saveReports(idPerfil(), oAReportes->array(), optPorEmpresaReportes->isChecked(),
                                          m_estado[Reportes].empresa);
            return true;
        },
        QStringLiteral("Reportes guardados."), QString());
}

void TPerfiles::btnGuardarCentrosClick()
{
    guardaAlcance(
        Centros, QStringLiteral("Cargar centros de costos"),
        [this](EscrituraPerfil& w, QStringList* statements) {
            // Centres build their statements through the writer itself and can fail. A failure
            // ends the write before any statement is executed.
            return ProfileStore::saveCentres(w, idPerfil(), oACentros->array(),
                                             optSeleccionaEmpresa->isChecked(), m_estado[Centros].empresa,
                                             optCentrosTodos->isChecked(), statements);
        },
        QStringLiteral("Centros de costos guardados."), QStringLiteral("A7"));
}

void TPerfiles::btnImprimirEmpresasClick()
{
    if (!conPerfil())
        return;
    if (arrayEmpresas->array().isEmpty()) {
        MessageBox::information(QStringLiteral("Presione el botón Cargar empresas."));
        return;
    }
    // Lists the marked company numbers. When none come back, every number in column 2 is listed
    // instead, so the report covers the whole grid.
    QString lista = ProfileMarks::markedNumbers(arrayEmpresas->array(), 2, QStringLiteral("99999999"));
    if (lista.isEmpty())
        lista = ProfileMarks::allNumbers(arrayEmpresas->array(), 2);
    Query consulta;
    consulta.oDataSource = ds();
    consulta.cProcess = QStringLiteral(" GENERAL");
    consulta.cSelect = ProfileStore::companiesReport(idPerfil(), lista);
    consulta.lOpen = true;
    consulta.Create();
    // With no rows the query is closed without printing; otherwise it is closed after imprime.
    if (consulta.RecCount() <= 0) {
        MessageBox::stop(QStringLiteral("No existe información para generar el reporte."),
                         QStringLiteral("Atención!!!"));
        consulta.Close();
        return;
    }
    imprime(consulta);
    consulta.Close();
}
