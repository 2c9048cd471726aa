#pragma once

#include "core/RowArray.h"
#include "data/DbError.h"

#include <QString>

#include <functional>

class DataSource;

// The writes of one user action on a profile's rights as one transaction: first the profile is checked
// to still exist, then the action's statements run in order; any failure rolls all of them back, so a
// profile is never left half-saved.
class EscrituraPerfil
{
public:
    enum class Resultado { Hecha, SinPerfil, Fallida };

    EscrituraPerfil(DataSource* source, qlonglong idPerfil);

    // Runs `cuerpo` inside the transaction; it reads and writes through exec and rows and answers false
    // to abandon (rolled back; Fallida). Nothing is shown: the caller says what happened.
    Resultado ejecuta(const std::function<bool(EscrituraPerfil&)>& cuerpo);

    bool exec(const QString& statement);
    bool rows(const QString& statement, RowArray* out);

    // The check that the profile still exists, locking its row until the transaction ends.
    static QString sentenciaDeExistencia(qlonglong idPerfil);

    // The failure that ended the transaction (Fallida).
    const DbError& error() const { return m_error; }

private:
    DataSource* m_source;
    qlonglong m_idPerfil;
    DbError m_error;
};
