// The three output forms of the command line carry every value exactly (scripts read them back).

#include "cli/Output.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTextStream>

// Each test builds an OutputTable from a header list, rows of QVariant cells and a third flag. It
// writes the table in one form and compares the exact text, so any change in quoting, escaping,
// spacing or line ends fails here.
class TestOutput : public QObject
{
    Q_OBJECT

    static QString written(const OutputTable& table, OutputTable::Form form)
    {
        QString text;
        QTextStream out(&text);
        // Capturing the stream into a QString lets each form be compared whole, line ends
        // included.
        table.write(form, out);
        return text;
    }

private slots:
    // Each row gives one cell value and its exact text in all three forms. A text such as =1+1 or
    // one holding a control character passes through CSV unchanged; only commas, quotes and line
    // breaks make CSV wrap a field in quotes.
    void values_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("csv");     // the field as CSV writes it
        QTest::addColumn<QString>("json");    // the value as JSON writes it
        QTest::addColumn<QString>("aligned"); // as the aligned columns show it
        QTest::newRow("plain") << QVariant(QStringLiteral("JPEREZ")) << "JPEREZ"
                               << "\"JPEREZ\""
                               << "JPEREZ";
        // Worked case: the comma makes CSV quote the field and double each inner quote, JSON
        // escapes each quote with a backslash, and the aligned form shows the text raw.
        QTest::newRow("comma and quote")
            << QVariant(QStringLiteral("Pérez, \"Juan\"")) << "\"Pérez, \"\"Juan\"\"\""
            << "\"Pérez, \\\"Juan\\\"\""
            << "Pérez, \"Juan\"";
        // CR LF stays raw inside CSV quotes, but JSON and the aligned form both show it as the
        // escape letters, so an aligned row stays on one line.
        QTest::newRow("line break") << QVariant(QStringLiteral("a\r\nb")) << "\"a\r\nb\""
                                    << "\"a\\r\\nb\""
                                    << "a\\r\\nb";
        QTest::newRow("formula prefix kept") << QVariant(QStringLiteral("=1+1")) << "=1+1"
                                             << "\"=1+1\""
                                             << "=1+1";
        QTest::newRow("control character") << QVariant(QStringLiteral("a\x01z")) << "a\x01z"
                                           << "\"a\\u0001z\""
                                           << "a\x01z";
        QTest::newRow("backslash") << QVariant(QStringLiteral("C:\\x")) << "C:\\x"
                                   << "\"C:\\\\x\""
                                   << "C:\\x";
        QTest::newRow("number") << QVariant(qlonglong(12)) << "12"
                                << "12"
                                << "12";
        // A null value is an empty CSV field and an empty aligned cell, but JSON writes null.
        QTest::newRow("null") << QVariant() << ""
                              << "null"
                              << "";
        // A date is written year-month-day in every form, and JSON quotes it as a string.
        QTest::newRow("date") << QVariant(QDate(2026, 3, 1)) << "2026-03-01"
                              << "\"2026-03-01\""
                              << "2026-03-01";
    }
    void values()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, csv);
        QFETCH(QString, json);
        QFETCH(QString, aligned);
        // One header row and one data row, with the tested value in the second column; the
        // alignment test sets this same flag to true for record output.
        const OutputTable table{
            {QStringLiteral("usuario"), QStringLiteral("valor")}, {{QStringLiteral("X"), value}}, false};
        // CSV ends every line, the header's included, with CR LF.
        QCOMPARE(written(table, OutputTable::Form::Csv),
                 QStringLiteral("usuario,valor\r\nX,") + csv + "\r\n");
        const QString line = written(table, OutputTable::Form::Json);
        // JSON writes one compact object per row, keyed by the headers and ended by a single LF,
        // and writes no separate header line.
        QCOMPARE(line, QStringLiteral("{\"usuario\":\"X\",\"valor\":") + json + "}\n");
        // Parsing the line back proves it is valid JSON and that the value survives; the date is
        // compared with its year-month-day text, because JSON has no date type.
        const QJsonObject parsed = QJsonDocument::fromJson(line.toUtf8()).object();
        QCOMPARE(parsed.value(QStringLiteral("valor")).toVariant().toString(),
                 value.typeId() == QMetaType::QDate ? QStringLiteral("2026-03-01") : value.toString());
        const QStringList lines = written(table, OutputTable::Form::Aligned).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3); // header, the row, and the end of the last line
        // Nothing trails the last column.
        QCOMPARE(lines[1], (QStringLiteral("X        ") + aligned).trimmed());
    }

    // Columns line up under their headers, however long a value; nothing trails an empty last cell.
    void alignment()
    {
        // Column widths come from the longest cell, header included. "long value" is 10 wide, so
        // with a gap of two, column bb starts at 12; "yyy" widens bb to 3, so c starts at 17.
        const OutputTable table{{QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("c")},
                                {{QStringLiteral("long value"), QStringLiteral("x"), QString()},
                                 {QStringLiteral("v"), QStringLiteral("yyy"), QStringLiteral("z")}},
                                false};
        // The first data row's empty last cell leaves that line ending right after x, with no
        // padding.
        QCOMPARE(written(table, OutputTable::Form::Aligned), QStringLiteral("a           bb   c\n"
                                                                            "long value  x\n"
                                                                            "v           yyy  z\n"));
        // The copy keeps only the first row. With the flag set, the aligned form lists each header
        // with a colon and its value; "bb:" is the longest label at 3, so values start at column
        // 4, and the empty c ends at its colon.
        OutputTable record = table;
        record.rows.removeLast();
        record.record = true;
        QCOMPARE(written(record, OutputTable::Form::Aligned), QStringLiteral("a:  long value\n"
                                                                             "bb: x\n"
                                                                             "c:\n"));
    }
};

QTEST_GUILESS_MAIN(TestOutput)
#include "tst_output.moc"
