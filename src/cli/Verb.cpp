/*
 * Writes a verb's refusal to the error stream, and derives a verb's exit status from the result
 * column of its table of changes.
 */
#include "Verb.h"

#include <QTextStream>

int Verb::refuse(const QString& why) const
{
    // The output stream is flushed first, so the refusal appears after anything the verb has
    // already printed.
    out->flush();
    *err << "zeviroveraze: " << why << "\n";
    err->flush();
    return 1;
}

int Verb::status(const OutputTable& changes, int resultColumn)
{
    for (const QVariantList& row : changes.rows) {
        const QString result = row.value(resultColumn).toString();
        if (result == kRechazado || result == kFallo)
            return 1;
    }
    return 0;
}
