/*
 * The functions and options tab of the profiles window: oAFunciones lists functions with their
 * mark in column 1 and their code in column 2, and oAOpciones lists the options of the function
 * named in m_funcionOpciones. A click on a mark cell, or on one of the two checkboxes, writes the
 * grant or revoke through escribeFunciones. Only when that write succeeds are the marks changed in
 * the grid itself; on failure both grids are rebuilt from the store. opcionesLlena sets
 * m_funcionOpciones, and option writes and rebuilds read it.
 */
#include "frmPerfiles.h"

#include "PerfilesTextos.h"

#include "data/ErrorDisplay.h"
#include "domain/EscrituraPerfil.h"
#include "domain/ProfileMarks.h"
#include "domain/ProfileStore.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

using namespace PerfilesTextos;

// The functions and options tab: each grant and revoke is written at once.

namespace {

// The codes of the given rows' column, in their order.
QStringList codigos(const RowArray& rows, const QList<int>& which, int column)
{
    // `which` holds grid row numbers, which index `rows` directly; an empty list gives an empty
    // result.
    QStringList out;
    for (int r : which)
        out << rows.at(r, column).toString();
    return out;
}

} // namespace

// The order matters: the function list is loaded first, then marked with what the profile holds,
// and only then are the current row's options listed.
void TPerfiles::btnCargarFuncionesClick()
{
    cargaFunciones();
    LlenarFunciones();
    Actual_opciones();
    MessageBox::information(kConsultaTerminada);
}

// Marks, by their column 2 codes, the functions the profile holds; it does nothing without a
// profile (id 0) or with an empty list.
void TPerfiles::LlenarFunciones()
{
    const qlonglong id = idPerfil();
    if (id == 0 || oAFunciones->array().isEmpty())
        return;
    const QSet<QString> held = store().heldFunctions(id);
    const int current = oAFunciones->currentRow();
    oAFunciones->SetArray(ProfileMarks::markCodes(oAFunciones->array(), 2, held));
    // Row 0 means no row, so only a real current row is put back after SetArray.
    if (current > 0)
        oAFunciones->setCurrentRow(current);
}

void TPerfiles::Actual_opciones()
{
    // Without a function row shown there is nothing to list options for.
    if (oAFunciones->array().isEmpty() || oAFunciones->currentRow() == 0)
        return;
    // The options checkbox starts cleared for the newly listed function, whose code is in column 2
    // of the current row.
    chkOpciones->setChecked(false);
    opcionesLlena(oAFunciones->GetValue(2).toString());
}

void TPerfiles::opcionesLlena(const QString& funcion)
{
    const ProfileStore datos = store();
    const QString clave = ObtenClave(sistemaActual()).trimmed();
    const qlonglong id = idPerfil();
    // With no profile chosen, no option counts as held.
    oAOpcionSele = id > 0 ? datos.heldOptions(clave, funcion, id) : RowArray();
    const RowArray opciones = datos.optionsOf(clave, funcion);
    const int fila = filaFuncion(funcion);
    // The function counts as marked only if its row is found (row above 0) and its mark cell is
    // set; optionRows receives this flag with the options.
    const bool funcionMarcada = fila > 0 && ProfileMarks::isMarked(oAFunciones->array().at(fila, 1));
    if (!funcionMarcada && !opciones.isEmpty())
        chkOpciones->setChecked(false);
    oAOpciones->SetArray(ProfileStore::optionRows(opciones, oAOpcionSele, funcionMarcada));
    // Recorded so that later option writes and rebuilds refer to this function, whatever row is
    // current by then.
    m_funcionOpciones = funcion;
}

// Runs `cuerpo` as one write for the current profile and returns true only on Hecha. For SinPerfil
// or Fallida it shows the message, rebuilds the grids from the store and returns false; callers
// change marks only on true.
bool TPerfiles::escribeFunciones(const std::function<bool(EscrituraPerfil&)>& cuerpo)
{
    EscrituraPerfil escritura(ds(), idPerfil());
    switch (escritura.ejecuta(cuerpo)) {
    case EscrituraPerfil::Resultado::Hecha:
        return true;
    case EscrituraPerfil::Resultado::SinPerfil:
        MessageBox::information(kNoExiste);
        break;
    case EscrituraPerfil::Resultado::Fallida:
        ErrorDisplay::show(escritura.error());
        break;
    }
    reconstruyeFunciones();
    return false;
}

void TPerfiles::reconstruyeFunciones()
{
    // The grids show what is stored, not what the failed action meant to store.
    const int current = oAFunciones->currentRow();
    LlenarFunciones();
    if (current > 0)
        oAFunciones->setCurrentRow(current);
    // The options belong to m_funcionOpciones, so its row is made current again if restoring the
    // old row left a different one current.
    const int fila = filaFuncion(m_funcionOpciones);
    if (fila > 0 && fila != oAFunciones->currentRow())
        oAFunciones->setCurrentRow(fila);
    if (!m_funcionOpciones.isEmpty())
        opcionesLlena(m_funcionOpciones);
}

// True when a profile is chosen; otherwise it tells the user and answers false.
bool TPerfiles::conPerfil()
{
    if (idPerfil() != 0)
        return true;
    MessageBox::information(kSinPerfil);
    return false;
}

void TPerfiles::Acceso_Func(int row, int column)
{
    // Acts only on the mark column of a real row that is already current, and only with a profile
    // chosen.
    if (column != 1 || row == 0 || oAFunciones->currentRow() != row || !conPerfil())
        return;
    const qlonglong id = idPerfil();
    const QString funcion = oAFunciones->array().at(row, 2).toString();
    // The new mark is the opposite of the present one: a marked row is revoked, an unmarked one
    // granted.
    const bool marca = !ProfileMarks::isMarked(oAFunciones->array().at(row, 1));
    const QString sistema = sistemaActual().trimmed();
    if (!escribeFunciones(
            [&](EscrituraPerfil& w) { return ProfileStore::setFunction(w, sistema, funcion, id, marca); }))
        return;
    marcaFila(oAFunciones, row, marca);
    Actual_opciones();
}

void TPerfiles::Acceso_Opc(int row, int column)
{
    if (column != 1 || row == 0 || oAOpciones->currentRow() != row || !conPerfil())
        return;
    const qlonglong id = idPerfil();
    // The function is taken from m_funcionOpciones, not from the current function row.
    const QString funcion = m_funcionOpciones;
    const QString opcion = oAOpciones->array().at(row, 2).toString();
    const bool marca = !ProfileMarks::isMarked(oAOpciones->array().at(row, 1));
    if (!escribeFunciones(
            [&](EscrituraPerfil& w) { return ProfileStore::setOptions(w, funcion, {opcion}, id, marca); }))
        return;
    marcaFila(oAOpciones, row, marca);
    // After the option changes, the function's own mark is set again from the option marks.
    marcaFuncionSegunOpciones(funcion, oAOpciones->array());
}

void TPerfiles::chkOpcionesChange()
{
    const bool marca = chkOpciones->isChecked();
    const QList<int> shown = oAOpciones->shownRows();
    // With no option rows shown, there is nothing to grant, so the checkbox falls back to cleared.
    if (shown.isEmpty()) {
        chkOpciones->setChecked(false);
        return;
    }
    if (idPerfil() == 0) {
        // Without a profile the click is undone by putting the checkbox back to its previous
        // state.
        chkOpciones->setChecked(!marca);
        MessageBox::information(kSinPerfil);
        return;
    }
    const qlonglong id = idPerfil();
    const QString funcion = m_funcionOpciones;
    const RowArray rows = oAOpciones->array();
    if (!escribeFunciones([&](EscrituraPerfil& w) {
            // Only the rows shown write, so rows filtered out keep their marks; `rows` is read
            // before the write so the marks match the codes sent.
            return ProfileStore::setOptions(w, funcion, codigos(rows, shown, 2), id, marca);
        })) {
        chkOpciones->setChecked(false);
        return;
    }
    const RowArray marcadas = ProfileMarks::withMarks(rows, shown, marca);
    oAOpciones->SetArray(marcadas);
    marcaFuncionSegunOpciones(funcion, marcadas);
}

void TPerfiles::chkFuncionesClick()
{
    const bool marca = chkFunciones->isChecked();
    // The same flow as chkOpcionesChange, for every shown function of the current system's key.
    const QList<int> shown = oAFunciones->shownRows();
    if (shown.isEmpty()) {
        chkFunciones->setChecked(false);
        return;
    }
    if (idPerfil() == 0) {
        chkFunciones->setChecked(!marca);
        MessageBox::information(kSinPerfil);
        return;
    }
    const qlonglong id = idPerfil();
    const QString clave = ObtenClave(sistemaActual()).trimmed();
    const RowArray rows = oAFunciones->array();
    if (!escribeFunciones([&](EscrituraPerfil& w) {
            return ProfileStore::setFunctions(w, clave, codigos(rows, shown, 2), id, marca);
        })) {
        chkFunciones->setChecked(false);
        return;
    }
    const int current = oAFunciones->currentRow();
    // Only the shown rows get the new mark, and a real current row is put back after SetArray.
    oAFunciones->SetArray(ProfileMarks::withMarks(rows, shown, marca));
    if (current > 0)
        oAFunciones->setCurrentRow(current);
    if (marca)
        chkOpciones->setChecked(true);
    Actual_opciones();
}
