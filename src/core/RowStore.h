#pragma once

#include <QAnyStringView>
#include <QList>
#include <QSharedDataPointer>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <iterator>

// Rows of typed values held compactly, column by column: a kind byte per cell, numbers, dates and
// times as numbers (4 bytes while a column's values fit, else 8), texts end to end in one buffer per
// column (one byte per character when every character is Latin-1; a short text repeated lately is
// held once). A value none of these forms gives
// back exactly (a byte array, a null QString, a date-time in another zone) is kept as it came.
// Copies share the rows until one of them changes (like QList). Rows count from 0; a row may be
// shorter than the widest one, as a list of lists may.
class RowStore
{
public:
    enum class Kind : quint8 {
        Absent, // past the end of a shorter row
        Null,
        Int,
        LongLong,
        Double,
        Bool,
        Date,
        DateTime,
        Time,
        Latin1,
        Utf16,
        Other,
    };

    RowStore();
    RowStore(const QList<QVariantList>& rows);
    RowStore(std::initializer_list<QVariantList> rows);
    RowStore(const RowStore& other);
    RowStore(RowStore&& other) noexcept;
    RowStore& operator=(const RowStore& other);
    RowStore& operator=(RowStore&& other) noexcept;
    ~RowStore();

    qsizetype size() const;
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }
    int width() const; // cells of the widest row
    int rowWidth(qsizetype row) const;

    Kind kind(qsizetype row, int column) const;     // Absent outside the rows
    QVariant cell(qsizetype row, int column) const; // a null QVariant outside the row
    // A text cell without making a QString of it; empty for a cell of another kind.
    QAnyStringView text(qsizetype row, int column) const;

    QVariantList row(qsizetype row) const;
    QVariantList operator[](qsizetype r) const { return row(r); }
    QVariantList at(qsizetype r) const { return row(r); }
    QVariantList value(qsizetype r) const; // empty outside the rows
    QVariantList first() const { return row(0); }
    QVariantList last() const { return row(size() - 1); }
    QVariantList constFirst() const { return first(); }
    QVariantList constLast() const { return last(); }
    QList<QVariantList> toList() const;

    void append(const QVariantList& row);
    // Every row of `more` after these, copied column by column (a batch of a statement's rows).
    void appendRows(const RowStore& more);
    RowStore& operator<<(const QVariantList& row)
    {
        append(row);
        return *this;
    }
    void reserve(qsizetype rows);
    // Gives back the room kept for more rows (once they are all in).
    void squeeze();
    void clear(); // keeps the setting of setRepeatsShared
    // Empties the store and keeps the room its columns had: the next batch of as many rows grows
    // nothing. Same as clear() when another store shares these rows.
    void clearKeepingRoom();
    // Whether a short text repeated in a column is held once (the default). A batch of rows that is
    // printed and dropped gains nothing from it and pays a hash for every text.
    void setRepeatsShared(bool on);

    // A row cell by cell, without a QVariant per cell: beginRow, one add per cell in column order,
    // endRow. What each add holds reads back as the QVariant named.
    void beginRow();
    void addNull();                                  // QVariant()
    void addInteger(qint64 value);                   // qlonglong
    void addDouble(double value);                    // double
    void addDate(qint64 julianDay);                  // QDate
    void addDateTime(qint64 julianDay, int msecs);   // QDateTime, local time
    void addUtf8(const char* text, qsizetype bytes); // QString
    void addValue(const QVariant& value);
    void endRow();
    // The number a cell of kind Int, LongLong, Bool, Date (Julian day), Time (milliseconds) or
    // DateTime (Julian day * 86400000 + milliseconds) is held as; the bits of a Double.
    qint64 number(qsizetype row, int column) const;

    void setCell(qsizetype row, int column, const QVariant& value);
    // Rebuilds one column from its values (a text column read as dates, say) without leaving the old
    // texts behind.
    void mapColumn(int column, const std::function<QVariant(const QVariant&)>& map);
    // The same, with the cells of kind `from` becoming cells of kind `to` by their number alone
    // (`number`), no value made for them: a million date-times turned into dates.
    void mapColumn(int column, const std::function<QVariant(const QVariant&)>& map, Kind from, Kind to,
                   qint64 (*number)(qint64));
    // Rebuilds the rows, each as `change` leaves it.
    void transformRows(const std::function<void(QVariantList&)>& change);
    qsizetype removeIf(const std::function<bool(const QVariantList&)>& drop);

    bool operator==(const RowStore& other) const;
    bool operator!=(const RowStore& other) const { return !(*this == other); }

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QVariantList;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QVariantList;

        const_iterator() = default;
        QVariantList operator*() const { return m_store->row(m_row); }
        const_iterator& operator++()
        {
            ++m_row;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_row;
            return was;
        }
        bool operator==(const const_iterator& o) const { return m_row == o.m_row; }
        bool operator!=(const const_iterator& o) const { return m_row != o.m_row; }

    private:
        friend class RowStore;
        const_iterator(const RowStore* store, qsizetype row) : m_store(store), m_row(row) {}
        const RowStore* m_store = nullptr;
        qsizetype m_row = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Bytes held (the grid's memory figure; tests).
    qsizetype bytes() const;

private:
    struct Data;
    QSharedDataPointer<Data> d;
};
