#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include <utility>

class ArrayModel;
class RowStore;

// A grid's filter and sort read a column's cells where the row store keeps them, with nothing
// prepared beforehand: a text is matched in its stored bytes, and a value shown otherwise (a date, a
// number under a picture) is turned into its shown text once per distinct value. So the first
// keystroke on a million rows costs what the next ones cost, and no copy of the column is held.

// Whether a column's cells show a text containing one folded needle ("contains", any case).
class ColumnFilter
{
public:
    // `needle`: already case-folded, not empty. `column`: 0-based.
    ColumnFilter(const ArrayModel& model, int column, const QString& needle);

    bool matches(int row); // 0-based

private:
    bool shownTextMatches(int row);

    const ArrayModel& m_model;
    const RowStore& m_store;
    int m_column;
    QString m_needle;
    bool m_image;
    // Cells shown through their value (numbers, dates, texts beyond Latin-1), by how they are held.
    QHash<std::pair<int, qint64>, bool> m_seen;
};

namespace ColumnSort {

// Sorts `rows` (0-based source rows, in their current order) by the column's cells, stably: numbers
// and dates by value when every non-empty cell is one (empty cells first), other columns by their
// shown text folded to one case, picture columns by the value they picture.
void sort(const ArrayModel& model, int column, bool descending, QVector<int>& rows);

} // namespace ColumnSort
