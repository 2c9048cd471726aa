/*
 * Checks that CsvRecords::read splits text into records of fields, each with the line it starts on
 * and a flag for a quote that never closes. It also checks that separatorOf picks the separator
 * from the text. The records test flattens each record to one string, so a data row states a whole
 * result at once.
 */
#include "core/CsvRecords.h"

#include <QTest>

// CSV records with the lines they begin on, as an editor counts them.
class TestCsvRecords : public QObject
{
    Q_OBJECT

private slots:
    // Each record as "line:field|field", "!" after the line when its quotes never close.
    void records_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("LF") << "a,b\nc,d\n" << QStringList{"1:a|b", "2:c|d"};
        QTest::newRow("CRLF, no final line end") << "a,b\r\nc,d" << QStringList{"1:a|b", "2:c|d"};
        QTest::newRow("lone CR") << "a\rb\r" << QStringList{"1:a", "2:b"};
        QTest::newRow("blank lines counted, not kept") << "\na\n\n , \nb\n" << QStringList{"2:a", "5:b"};
        QTest::newRow("line breaks inside quotes count") << "\"x\r\ny\ny\",1\nnext,2\n"
                                                         << QStringList{"1:x\ny\ny|1", "4:next|2"};
        QTest::newRow("doubled quote, separator inside quotes") << "\"say \"\"hi\"\", then\",z\n"
                                                                << QStringList{"1:say \"hi\", then|z"};
        QTest::newRow("quote inside an unquoted field is data") << "O'Hara \"Jr\",b\n"
                                                                << QStringList{"1:O'Hara \"Jr\"|b"};
        // Spaces before an opening quote are dropped, so the quoted comma stays inside the field.
        QTest::newRow("blanks before an opening quote") << "a,  \"b,c\"\n" << QStringList{"1:a|b,c"};
        QTest::newRow("empty fields kept") << ",,x,\n" << QStringList{"1:||x|"};
        // Once a quote opens and never closes, the rest of the text, separators and line breaks
        // included, becomes the last field and the record is flagged.
        QTest::newRow("unclosed quote runs to the end") << "a,\"b\nc,d\n" << QStringList{"1!:a|b\nc,d\n"};
    }
    void records()
    {
        QFETCH(QString, text);
        QStringList out;
        // read takes the separator explicitly, so every row here is split on commas.
        for (const CsvRecords::Record& r : CsvRecords::read(text, QLatin1Char(',')))
            out << QString::number(r.line) + (r.unclosed ? QStringLiteral("!") : QString()) +
                       QLatin1Char(':') + r.fields.join(QLatin1Char('|'));
        QTEST(out, "expected");
    }

    void separator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("commas") << "Usuario,Nombre,Correo,Perfiles\n"
                                << ",";
        // The first line holds three semicolons and the next five commas, yet a semicolon is
        // expected, so the first non-blank line decides.
        QTest::newRow("semicolons") << "Usuario;Nombre;Correo;Perfiles\r\na,b,c,d,e,f\n"
                                    << ";";
        QTest::newRow("after blank lines") << "\r\n\r\nUsuario;Nombre;Correo;Perfiles\r\n"
                                           << ";";
        // Empty text falls back to the comma.
        QTest::newRow("nothing") << ""
                                 << ",";
    }
    void separator()
    {
        QFETCH(QString, text);
        QTEST(QString(CsvRecords::separatorOf(text)), "expected");
    }
};

QTEST_APPLESS_MAIN(TestCsvRecords)
#include "tst_csvrecords.moc"
