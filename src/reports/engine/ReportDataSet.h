#pragma once

#include <QStringList>
#include <QVariant>

#include <functional>

namespace report {

// The engine's only view of the rows: one named data set, its field list ("name.NNN;" per column)
// and five callbacks. The engine walks the rows with them and never keeps more than a page of values.
struct DataSet
{
    QString name = QStringLiteral("Datos");
    QString fieldList;
    std::function<void()> first;
    std::function<void()> next;
    std::function<void()> previous;
    std::function<bool()> atEnd;
    std::function<QVariant(const QString& field)> value;
    // Whether a field finds a column; optional (without it every field is taken to).
    std::function<bool(const QString& field)> binds;

    bool isValid() const { return first && next && previous && atEnd && value; }
    // The field names of the list, "usuario.001" and so on, in column order.
    QStringList fields() const;
    // "usuario.001" -> "usuario": the field's caption without its number.
    static QString caption(const QString& field);
};

// A report variable the caller passes: [name] in a text prints its value.
struct Variable
{
    QString category, name, value;
};

} // namespace report
