#pragma once

#include "TsqlTranslator.h"

#include <QHash>

namespace embedded {

// Translations by statement shape: the tokens with their plain literals left out. A loop of statements
// that differ only in such values (the rows of a tab save, a bulk assignment) pays the translation
// once; the others get the translation with their own literals put in its place.
//
// A literal counts as plain when nothing in the translation can depend on its value but its class: a
// number written in digits, a text, a text that reads as a date (which the translation may write in the
// stored form). A shape is kept only after its first statement showed that the translation copies those
// literals through, each as it stands or in one stored form.
class TranslationCache
{
public:
    bool translate(const QList<Token>& tokens, const TranslationHooks& hooks, Translation* out,
                   DbError* error);
    // After a change of tables or columns: translations may read the schema.
    void clear() { m_shapes.clear(); }
    // SQLite refused the shape's text with parameters (it wants a value written there): values go in
    // the text from now on. A translation with parameters carries no written text: translate again.
    void unbind(const QString& shape);

private:
    struct Shape
    {
        bool usable = false;
        QStringList pieces;  // the text around the literals; one more than `literals`
        QList<int> literals; // which literal of the statement goes after each piece
        QList<char> forms;   // per literal of the statement: written as it stands, as a date, as a date-time
        QString bound;       // the pieces joined by ?-parameters; empty when values must be written
    };
    QHash<QString, Shape> m_shapes;
};

} // namespace embedded
