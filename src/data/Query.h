#pragma once

#include "ResultSet.h"
#include "core/RowArray.h"

#include <QObject>
#include <QPointer>

#include <functional>

class DataSource;

// Runs one statement over a data source and holds all of its rows (client-side static). The calling
// pattern: set oDataSource, cProcess, cSelect, lOpen; Create(); RecCount() > 0; GetRows().
class Query : public QObject
{
    Q_OBJECT
public:
    explicit Query(QObject* owner = nullptr);

    QPointer<DataSource> oDataSource;
    QString cProcess;
    QString cSelect;
    bool lOpen = false;

    bool Create();        // runs cSelect when lOpen; false when it failed
    int RecCount() const; // 0 when no rows, no row set or failure
    RowArray GetRows() const;
    void Close();

    // Walking the rows one by one; columns counted from 1.
    int FieldCount() const;
    QString FieldName(int i) const;
    void GoTop();
    void Skip(int n = 1);
    bool Eof() const;
    bool Bof() const;

    class Field
    {
    public:
        QVariant FieldGet() const;

    private:
        friend class Query;
        Field(const Query* q, int index) : m_query(q), m_index(index) {}
        const Query* m_query;
        int m_index; // 0-based, -1 when the name is unknown
    };
    Field oFieldByName(const QString& name) const;
    // Column i (counting from 1): the one way to reach a column whose name is repeated or empty.
    Field oField(int i) const;

    const ResultSet& result() const { return m_result; }
    // Narrows the rows held to those `keep` accepts (0-based values), without running the statement
    // again; back at the first row.
    void keepRows(const std::function<bool(const QVariantList&)>& keep);

    // Create, RecCount, GetRows in one call: the rows, or none on failure.
    static RowArray rows(DataSource* source, const QString& statement,
                         const QString& process = QStringLiteral(" GENERAL"));

private:
    ResultSet m_result;
    int m_position = 0; // 0-based current row; == size() at Eof
};
