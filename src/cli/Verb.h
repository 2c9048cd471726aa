#pragma once

#include "Output.h"

#include <QString>
#include <QStringList>

class DataSource;
class QTextStream;
class clsUsuario;

// What every verb of "zeviroveraze admin" is given: the session's data source and administrator, the
// operands and options, and where to write. A verb answers its exit status: 0 done, 1 refused or failed.
struct Verb
{
    DataSource* source = nullptr;
    clsUsuario* actor = nullptr;
    QStringList operands;
    bool dryRun = false;
    OutputTable::Form form = OutputTable::Form::Aligned;
    QTextStream* out = nullptr;
    QTextStream* err = nullptr;

    // The verb's table, in the chosen form.
    void print(const OutputTable& table) const { table.write(form, *out); }
    // A refusal of the whole verb; its status.
    int refuse(const QString& why) const;

    // The words of the result column of a change.
    static inline const QString kHecho = QStringLiteral("hecho");
    static inline const QString kSinCambio = QStringLiteral("sin cambio");
    static inline const QString kSimulado = QStringLiteral("simulado");
    static inline const QString kRechazado = QStringLiteral("rechazado");
    static inline const QString kFallo = QStringLiteral("falló");
    // The status of a table of changes: 1 when any was refused or failed.
    static int status(const OutputTable& changes, int resultColumn);
};
