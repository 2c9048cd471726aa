#pragma once

#include <QHash>
#include <QString>

class DataSource;

// The declared widths of a table's text columns in the connected database, as its catalogue tells
// them (INFORMATION_SCHEMA.COLUMNS), so that a window refuses what the server would refuse and nothing
// else. Read once per connection of the data source; a catalogue that cannot be read is asked again
// next time, and meanwhile nothing is limited: the server still refuses an over-long text (8152).
class ColumnWidths
{
public:
    static ColumnWidths of(DataSource* source, const QString& table);

    // Whether the catalogue answered.
    bool known() const { return m_known; }
    // The most characters the column holds; 0 when nothing is known to limit it (not read, no such
    // column, not text, or (max)).
    int limit(const QString& column) const;

    // Whether the text fits: trailing blanks beyond the width are cut by the server, not refused.
    static bool fits(const QString& text, int limit);

private:
    QHash<QString, int> m_widths; // lower-case column -> characters, -1 for (max)
    bool m_known = false;
};
