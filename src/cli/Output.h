#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

class QTextStream;

// What a verb prints: named columns and their rows, in one of three forms. Aligned columns are for
// people; JSON (one object per line, keys in column order) and CSV (RFC 4180, a header line) are for
// scripts, and carry every value exactly.
struct OutputTable
{
    enum class Form { Aligned, Json, Csv };

    QStringList columns;
    QList<QVariantList> rows;
    // One record (a "show"): people read it as "column: value" lines.
    bool record = false;

    void write(Form form, QTextStream& out) const;

    // A value as every form prints it: dates in ISO 8601, null as nothing.
    static QString text(const QVariant& value);
};
