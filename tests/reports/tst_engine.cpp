/*
 * Exercises the report engine with MemoryRows as the data. A Template, mostly built by tabular()
 * from a Design of fields, goes into a Renderer whose paginate() must succeed before page(),
 * pageCount() or any export is used. PDFs are read back as page text through pdfPages, sheets
 * through the unzip tool and embedded images through pdfimages, so those tools must be on the
 * path. Other tests cover TemplateXml parsing limits and refusals, picture paths on a POSIX file
 * system (mkfifo, links, permissions), number and file-name formatting, and saving with a kept
 * previous file. Output files go into one QTemporaryDir shared by all tests.
 */
#include "ReportTestSupport.h"
#include "reports/engine/ProgressGate.h"
#include "reports/engine/ReportExport.h"
#include "reports/engine/ReportFormat.h"
#include "reports/engine/ReportRenderer.h"
#include "reports/engine/TemplateXml.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace report;

namespace {

// Uses designOfFields with the title Prueba; the default empty string passes through as the group
// field.
Design designFor(const QStringList& fields, const QString& group = QString())
{
    Design d = designOfFields(fields, QStringLiteral("Prueba"));
    d.groupField = group;
    return d;
}

} // namespace

// The engine alone over rows in memory: layout into pages, PDF read back, exports read back, and the
// templates and values it must survive.
class TestEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Resolves a name inside the temporary folder shared by every test of the class.
    QString path(const QString& name) const { return dir.filePath(name); }

    // Builds count rows of five typed columns. The group label is G plus i/perGroup padded to two
    // digits, so 300 rows at 40 a group give G00 to G07, the last holding 20. monto is i + 0.5,
    // fecha is 1 January 2026 plus i days, and codigo is 1000 + i.
    MemoryRows grouped(int count, int perGroup)
    {
        MemoryRows m;
        m.columns = {QStringLiteral("grupo"), QStringLiteral("nombre"), QStringLiteral("monto"),
                     QStringLiteral("fecha"), QStringLiteral("codigo")};
        for (int i = 0; i < count; ++i)
            m.rows << QVariantList{QStringLiteral("G%1").arg(i / perGroup, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("Nombre%1").arg(i, 4, 10, QLatin1Char('0')), i + 0.5,
                                   QDate(2026, 1, 1).addDays(i), qlonglong(1000 + i)};
        return m;
    }

private slots:
    void pdfHoldsEveryRowPagesAndGroups()
    {
        MemoryRows m = grouped(300, 40);
        const Template t = tabular(designFor(m.dataSet().fields(), QStringLiteral("grupo.001")), false);
        Renderer r(t, m.dataSet());
        QVERIFY(r.paginate());
        QCOMPARE(r.rowCount(), 300);
        QVERIFY(r.pageCount() > 3);
        QString error;
        QVERIFY2(Export::pdf(r, path(QStringLiteral("g.pdf")), &error), qPrintable(error));
        const QStringList pages = pdfPages(path(QStringLiteral("g.pdf")));
        QCOMPARE(pages.size(), r.pageCount());
        const QString all = pages.join(QLatin1Char('\n'));
        // Each name appears exactly once across all pages, so no row is lost or printed twice.
        for (int i = 0; i < 300; ++i) {
            const QString name = QStringLiteral("Nombre%1").arg(i, 4, 10, QLatin1Char('0'));
            QCOMPARE(all.count(name), 1);
        }
        // Default formats: decimals with two places, dates dd/MM/yyyy, codes plain.
        QVERIFY(all.contains(QStringLiteral("12.50")));
        QVERIFY(all.contains(QStringLiteral("02/01/2026")));
        QVERIFY(all.contains(QStringLiteral("1299")));
        QVERIFY(!all.contains(QStringLiteral("1,299")));
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY2(pages[p].contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages.size())),
                     qPrintable(QString::number(p)));
            // Every page shows the header of each group it holds rows of, repeated after a break.
            const QRegularExpression rowOfGroup(QStringLiteral("\\bG(\\d\\d)\\s+Nombre"));
            QSet<QString> groups;
            for (auto it = rowOfGroup.globalMatch(pages[p]); it.hasNext();)
                groups.insert(it.next().captured(1));
            for (const QString& g : groups)
                QVERIFY2(pages[p].contains(QStringLiteral("Grupo: G") + g),
                         qPrintable(QStringLiteral("page %1 group %2").arg(p).arg(g)));
        }
        // Seven full groups of 40 and a last group of 20, rows 280 to 299.
        QCOMPARE(all.count(QStringLiteral("Registros del grupo: 40")), 7);
        QCOMPARE(all.count(QStringLiteral("Registros del grupo: 20")), 1);
        QVERIFY(pages.last().contains(QStringLiteral("Total de registros: 300")));
    }

    void aRowNeverSplitsAcrossPages()
    {
        MemoryRows m;
        m.columns = {QStringLiteral("id"), QStringLiteral("texto")};
        // Each text repeats a word 10 + (i × 37 mod 90) times, between 10 and 99, so rows wrapped
        // in the 150-wide column come out at many heights. INICIO and FIN mark where each row
        // begins and ends.
        for (int i = 0; i < 60; ++i)
            m.rows << QVariantList{qlonglong(i), QStringLiteral("INICIO%1 ").arg(i) +
                                                     QStringLiteral("palabra ").repeated(10 + (i * 37) % 90) +
                                                     QStringLiteral("FIN%1").arg(i)};
        Design d = designFor(m.dataSet().fields());
        d.columns[1].width = 150;
        Template t = tabular(d, false);
        for (Band& b : t.bands)
            if (b.kind == BandKind::MasterData)
                for (Object& o : b.objects)
                    o.wrap = true;
        Renderer r(t, m.dataSet());
        QVERIFY(r.paginate());
        QVERIFY(r.pageCount() > 4);
        QVERIFY(Export::pdf(r, path(QStringLiteral("wrap.pdf")), nullptr));
        const QStringList pages = pdfPages(path(QStringLiteral("wrap.pdf")));
        QCOMPARE(pages.size(), r.pageCount());
        for (int i = 0; i < 60; ++i) {
            int starts = -1, ends = -1;
            for (int p = 0; p < pages.size(); ++p) {
                // \b keeps INICIO1 from also matching INICIO10 and the like.
                if (pages[p].contains(QRegularExpression(QStringLiteral("INICIO%1\\b").arg(i))))
                    starts = p;
                if (pages[p].contains(QRegularExpression(QStringLiteral("FIN%1\\b").arg(i))))
                    ends = p;
            }
            // The start and end found on the same page mean the row was not split.
            QVERIFY2(starts >= 0 && starts == ends,
                     qPrintable(QStringLiteral("row %1: %2 %3").arg(i).arg(starts).arg(ends)));
        }
    }

    void aPageIsLaidOutFromItsOwnRows()
    {
        // Laying out one page walks the rows of that page (and the one after it), not the report.
        MemoryRows m = grouped(5000, 5000);
        const Template t = tabular(designFor(m.dataSet().fields()), false);
        Renderer r(t, m.dataSet());
        QVERIFY(r.paginate());
        // The average rows per page, plus one for rounding.
        const int perPage = 5000 / r.pageCount() + 1;
        // reads counts row reads on MemoryRows. Zeroing it after paginate counts only the layout
        // of the middle page.
        m.reads = 0;
        const Page p = r.page(r.pageCount() / 2);
        QVERIFY(!p.ops.isEmpty());
        // The bound is about two pages' worth of rows times 5 columns, far below the 25,000 reads
        // of walking all 5000 rows.
        QVERIFY2(m.reads <= (perPage + 2) * 5, qPrintable(QString::number(m.reads)));
    }

    void csvReadsBackAsTheRows()
    {
        MemoryRows m;
        m.columns = {QStringLiteral("texto"), QStringLiteral("numero"), QStringLiteral("fecha"),
                     QStringLiteral("momento"), QStringLiteral("nulo")};
        // Covers CSV edge cases: a comma, quotes and a line break in one field, texts starting
        // with =, +, - and @, nulls, and a date and a date-time.
        m.rows << QVariantList{QStringLiteral("coma, \"comillas\"\ny línea"), 2.25, QDate(2026, 3, 4),
                               QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), QVariant()};
        m.rows << QVariantList{QStringLiteral("=SUMA(A1:A2)"), qlonglong(-7), QVariant(), QVariant(),
                               QVariant()};
        m.rows << QVariantList{QStringLiteral("+1"), 0.0, QVariant(), QVariant(), QStringLiteral("@x")};
        m.rows << QVariantList{QStringLiteral("-2"), qlonglong(3), QVariant(), QVariant(),
                               QStringLiteral("Peña")};
        QString error;
        QVERIFY2(Export::csv(m.dataSet(), path(QStringLiteral("a.csv")), &error), qPrintable(error));
        QFile f(path(QStringLiteral("a.csv")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file starts with the UTF-8 byte order mark, which is dropped before parsing.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> records = parseCsv(QString::fromUtf8(bytes.mid(3)));
        // Texts starting with =, +, - or @ come back behind an apostrophe, while numbers such as
        // -7 do not. Dates read yyyy-MM-dd, date-times add the time with seconds, and nulls are
        // empty.
        const QList<QStringList> expected{
            {"texto", "numero", "fecha", "momento", "nulo"},
            {"coma, \"comillas\"\ny línea", "2.25", "2026-03-04", "2026-03-04 05:06:07", ""},
            {"'=SUMA(A1:A2)", "-7", "", "", ""},
            {"'+1", "0", "", "", "'@x"},
            {"'-2", "3", "", "", "Peña"}};
        QCOMPARE(records, expected);
    }

    void xlsxKeepsTypes()
    {
        MemoryRows m;
        m.columns = {QStringLiteral("texto"), QStringLiteral("numero"), QStringLiteral("fecha")};
        m.rows << QVariantList{QStringLiteral("=1+1"), 2.5, QDate(2026, 3, 4)};
        m.rows << QVariantList{QStringLiteral("00123"), qlonglong(42),
                               QDateTime(QDate(2026, 3, 4), QTime(12, 0))};
        QString error;
        QVERIFY2(Export::xlsx(m.dataSet(), path(QStringLiteral("a.xlsx")), &error), qPrintable(error));
        const QString sheet =
            run(QStringLiteral("unzip"), {QStringLiteral("-p"), path(QStringLiteral("a.xlsx")),
                                          QStringLiteral("xl/worksheets/sheet1.xml")});
        QVERIFY2(sheet.contains(QStringLiteral("<sheetData>")), qPrintable(sheet.left(300)));
        // Returns the whole <c> element for a reference, self-closed or not. Row 1 holds the
        // headers, so data starts at row 2.
        const auto cell = [&sheet](const QString& ref) {
            const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*?(/>|>.*?</c>)").arg(ref));
            return re.match(sheet).captured(0);
        };
        // Texts stay texts, even one that looks like a formula or a number.
        QVERIFY2(cell(QStringLiteral("A2")).contains(QStringLiteral("t=\"inlineStr\"")) ||
                     cell(QStringLiteral("A2")).contains(QStringLiteral("t=\"s\"")),
                 qPrintable(cell(QStringLiteral("A2"))));
        QVERIFY(!cell(QStringLiteral("A2")).contains(QStringLiteral("<f>")));
        // The leading zeros of 00123 survive because it stays text.
        QVERIFY(cell(QStringLiteral("A3")).contains(QStringLiteral("00123")));
        QVERIFY(cell(QStringLiteral("B2")).contains(QStringLiteral("<v>2.5</v>")));
        QVERIFY(cell(QStringLiteral("B3")).contains(QStringLiteral("<v>42</v>")));
        // 4 March 2026 is day 46085 of Excel's calendar; a date cell carries a number and a style.
        QVERIFY2(cell(QStringLiteral("C2")).contains(QStringLiteral("<v>46085</v>")),
                 qPrintable(cell(QStringLiteral("C2"))));
        QVERIFY(cell(QStringLiteral("C2")).contains(QStringLiteral(" s=\"")));
        // Noon adds half a day to 46085, giving 46085.5.
        QVERIFY(cell(QStringLiteral("C3")).contains(QStringLiteral("<v>46085.5</v>")));
    }

    void badTemplatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        // Produces a valid template's XML, which the truncated case cuts in half so the parser
        // reports the line it stopped at.
        const QByteArray good = TemplateXml::write(tabular(designFor({QStringLiteral("a.001")}), false));
        QTest::newRow("not xml") << QByteArray("PK\x03\x04 binary junk")
                                 << QStringLiteral("no es una plantilla");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("no es una plantilla");
        QTest::newRow("truncated") << good.left(good.size() / 2) << QStringLiteral("línea");
        QTest::newRow("newer") << QByteArray("<report version=\"7\"><page/></report>")
                               << QStringLiteral("versión 7");
        QTest::newRow("no version") << QByteArray("<report><page/></report>") << QStringLiteral("versión");
        QTest::newRow("no page") << QByteArray("<report version=\"1\"></report>") << QStringLiteral("página");
        QTest::newRow("unknown band")
            << QByteArray("<report version=\"1\"><page/><band type=\"x\"/></report>")
            << QStringLiteral("desconocido");
        QTest::newRow("other root") << QByteArray("<html><body/></html>")
                                    << QStringLiteral("no es una plantilla");
    }

    void badTemplatesAreRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        Template t;
        QString error;
        // Every row must fail to parse, with an error naming the expected reason.
        QVERIFY(!TemplateXml::parse(xml, &t, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // What a template may hold, each limit just within and just beyond: deeper, more objects or more
    // drawn items on a page is refused with the reason, before it can exhaust the stack or the memory.
    void limitsOfATemplate_data()
    {
        // Wraps bands, after a page element, in a version-1 report.
        const auto report = [](const QByteArray& bands, const QByteArray& page = "<page/>") {
            return "<report version=\"1\">" + page + bands + "</report>";
        };
        const auto texts = [](int n) {
            return QByteArray("<text x=\"0\" y=\"0\" w=\"10\" h=\"4\">x</text>").repeated(n);
        };
        const auto nestedText = [&](int depth) { // report > band > text > depth - 3 more
            return report("<band type=\"title\" height=\"5\"><text>" + QByteArray("<b>").repeated(depth - 3) +
                          "x" + QByteArray("</b>").repeated(depth - 3) + "</text></band>");
        };
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("refusal"); // empty: read
        QTest::newRow("64 deep") << nestedText(64) << QString();
        QTest::newRow("65 deep") << nestedText(65) << QStringLiteral("anida más de 64 elementos (línea 1)");
        QTest::newRow("100,000 deep") << nestedText(100000) << QStringLiteral("anida más de 64 elementos");
        // The depth limit holds inside an element the parser does not know.
        QTest::newRow("100,000 deep in an unknown element")
            << report("<otro>" + QByteArray("<b>").repeated(100000) + "</otro>")
            << QStringLiteral("anida más de 64 elementos");
        // 9,999 texts and their band make 10,000 objects; a second band makes 10,001.
        QTest::newRow("10,000 objects")
            << report("<band type=\"title\" height=\"5\">" + texts(9999) + "</band>") << QString();
        QTest::newRow("10,001 objects")
            << report("<band type=\"title\" height=\"5\">" + texts(9999) + "</band><band type=\"summary\"/>")
            << QStringLiteral("tiene más de 10,000 objetos");
        // Design columns count against the same object limit.
        QTest::newRow("design columns count")
            << report("<design>" + QByteArray("<column field=\"a.001\"/>").repeated(10001) + "</design>")
            << QStringLiteral("tiene más de 10,000 objetos");
        QTest::newRow("400,000 objects")
            << report("<band type=\"data\" height=\"20\">" + texts(400000) + "</band>")
            << QStringLiteral("tiene más de 10,000 objetos");
        // An A4 page has 277 mm between its margins: 56 rows of 5 mm at most.
        QTest::newRow("1,785 objects a row, 99,960 a page")
            << report("<band type=\"data\" height=\"5\">" + texts(1785) + "</band>") << QString();
        QTest::newRow("1,786 objects a row, 100,016 a page")
            << report("<band type=\"data\" height=\"5\">" + texts(1786) + "</band>")
            << QStringLiteral("dibujaría hasta 100,016 elementos en una página; el máximo es 100,000");
        QTest::newRow("group bands go with every row")
            << report("<band type=\"group-header\" field=\"a.001\">" + texts(500) +
                      "</band><band type=\"data\" height=\"5\">" + texts(1286) + "</band>")
            << QStringLiteral("dibujaría hasta 100,516 elementos");
        // Plain text in a data band of height 0 is refused, but wrapping text in the same band is
        // read.
        QTest::newRow("a data band without height")
            << report("<band type=\"data\" height=\"0\">" + texts(1) + "</band>")
            << QStringLiteral("no tiene altura");
        QTest::newRow("a data band without height that grows with its text")
            << report("<band type=\"data\" height=\"0\"><text w=\"10\" h=\"4\" wrap=\"true\">x</text></band>")
            << QString();
    }
    void limitsOfATemplate()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, refusal);
        Template t;
        QString error;
        const bool read = TemplateXml::parse(xml, &t, &error);
        // Whether the parse succeeded must match whether a refusal is expected. contains() with an
        // empty refusal is always true, so the second check only applies when a refusal is
        // expected.
        QVERIFY2(read == refusal.isEmpty(), qPrintable(error));
        QVERIFY2(error.contains(refusal), qPrintable(error));
        // A refused template leaves t with no bands.
        if (!read)
            QVERIFY(t.bands.isEmpty());
    }

    // Pictures come from the resources or from the template's own folder, regular files only; an
    // absolute path, a way out of the folder, a link leading out, a FIFO or a folder draws nothing (and
    // the FIFO does not hold the run).
    void picturesComeFromResourcesAndTheTemplatesFolder()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("FReports"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")) &&
                QDir().mkpath(root.filePath(QStringLiteral("otra"))));
        const auto picture = [](const QString& file, const QColor& color) {
            QImage image(20, 20, QImage::Format_RGB32);
            image.fill(color);
            return image.save(file, "PNG");
        };
        QVERIFY(picture(folder + QStringLiteral("/logo.png"), QColor(200, 0, 0)));
        QVERIFY(picture(folder + QStringLiteral("/sub/logo.png"), QColor(0, 200, 0)));
        const QString secret = root.filePath(QStringLiteral("otra/secreto.png"));
        QVERIFY(picture(secret, QColor(0, 0, 200)));
        // enlace.png links out of the folder to secreto.png, while interno.png links to logo.png
        // inside it.
        QVERIFY(QFile::link(secret, folder + QStringLiteral("/enlace.png")));
        QVERIFY(QFile::link(folder + QStringLiteral("/logo.png"), folder + QStringLiteral("/interno.png")));
        // mkfifo returns 0 on success.
        QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/tubo.png")).constData(), 0600), 0);
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/carpeta.png")));

        // Seven pictures a line, one every 25 mm, in two lines; the page's margins are 12 mm left, 10 top.
        const QStringList sources = {QStringLiteral("logo.png"),
                                     QStringLiteral("sub/logo.png"),
                                     QStringLiteral("sub/../interno.png"),
                                     QStringLiteral(":/icons/favicon.svg"),
                                     QStringLiteral("../otra/secreto.png"),
                                     secret,
                                     QStringLiteral("enlace.png"),
                                     QStringLiteral("tubo.png"),
                                     QStringLiteral("carpeta.png")};
        // Pairs with sources by index. The first four are drawn: two folder files, a path whose ..
        // stays inside, and a resource. The other five are not.
        const QList<bool> drawn = {true, true, true, true, false, false, false, false, false};
        QByteArray xml = "<report version=\"1\"><page/><band type=\"title\" height=\"50\">";
        // Places each picture at x = (i mod 7) × 25 and y = (i / 7) × 25, so the eighth and ninth
        // start a second line at y 25.
        for (int i = 0; i < sources.size(); ++i)
            xml += QStringLiteral("<picture x=\"%1\" y=\"%2\" w=\"20\" h=\"20\" src=\"%3\"/>")
                       .arg(i % 7 * 25)
                       .arg(i / 7 * 25)
                       .arg(sources[i].toHtmlEscaped())
                       .toUtf8();
        xml += "</band></report>";
        const QString file = folder + QStringLiteral("/fotos.fr3");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(xml) == xml.size());
        }
        Template t;
        QString error;
        QVERIFY2(TemplateXml::load(file, &t, &error), qPrintable(error));
        MemoryRows m;
        m.columns = {QStringLiteral("a")};
        Renderer r(t, m.dataSet());
        QVERIFY(r.paginate());
        // At 254 dpi the A4 page image is 2100 × 2970 pixels.
        const double dpi = 254; // 10 dots per millimetre
        QImage page(qRound(210 * dpi / 25.4), qRound(297 * dpi / 25.4), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        Renderer::paint(painter, r.page(0), dpi);
        painter.end();
        for (int i = 0; i < sources.size(); ++i) {
            // Anything but white inside the picture's place means something was drawn there.
            const QRect place((12 + i % 7 * 25 + 2) * 10, (10 + i / 7 * 25 + 2) * 10, 160, 160);
            bool painted = false;
            // Samples every fourth pixel both ways, stopping at the first non-white one.
            for (int y = place.top(); y < place.bottom() && !painted; y += 4)
                for (int x = place.left(); x < place.right() && !painted; x += 4)
                    painted = page.pixelColor(x, y) != QColor(Qt::white);
            QVERIFY2(painted == drawn[i], qPrintable(sources[i]));
        }
    }

    void hostileTemplatesAndValuesStillRender()
    {
        // Unknown objects print nothing, a missing field prints empty, a missing picture leaves its place.
        const QByteArray xml =
            "<report version=\"1\"><page width=\"210\" height=\"297\"/>"
            "<band type=\"data\" height=\"5\"><text x=\"0\" y=\"0\" w=\"60\" h=\"5\">[Datos.\"a.001\"]</text>"
            "<text x=\"60\" y=\"0\" w=\"60\" h=\"5\" wrap=\"true\">[Datos.\"b.002\"]</text>"
            "<text x=\"120\" y=\"0\" w=\"30\" h=\"5\">&lt;[Datos.\"nada.009\"]&gt;</text>"
            "<chart x=\"0\" y=\"0\"/><picture x=\"150\" y=\"0\" w=\"5\" h=\"5\" src=\"/no/such.png\"/></band>"
            "<band type=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" w=\"100\" h=\"5\">Filas "
            "[Count]</text></band>"
            "</report>";
        Template t;
        QString error;
        QVERIFY2(TemplateXml::parse(xml, &t, &error), qPrintable(error));
        MemoryRows m;
        m.columns = {QStringLiteral("a"), QStringLiteral("b")};
        // The 10,000 x's must be cut, and the thousand repetitions of "muy larga" must wrap.
        const QString huge = QStringLiteral("x").repeated(10000);
        const QString words = QStringLiteral("muy larga ").repeated(1000);
        m.rows << QVariantList{huge, words} << QVariantList{QVariant(), QVariant()}
               << QVariantList{QStringLiteral("fin"), QVariant()};
        Renderer r(t, m.dataSet());
        QVERIFY(r.paginate());
        QVERIFY(Export::pdf(r, path(QStringLiteral("hostile.pdf")), &error));
        const QString text = pdfPages(path(QStringLiteral("hostile.pdf"))).join(QLatin1Char('\n'));
        // The ellipsis marks cut text. The escaped &lt; and &gt; print as <> around the missing
        // field's empty value, and Count gives the 3 rows.
        QVERIFY(text.contains(QStringLiteral("…")));
        QVERIFY(text.contains(QStringLiteral("<>")));
        QVERIFY(text.contains(QStringLiteral("Filas 3")));
        QVERIFY(!text.contains(huge));
    }

    void aPictureMadeByTheProgramIsDrawnWhole()
    {
        // A chart handed over as an image: drawn in its place on the page, and kept in the PDF at its own
        // resolution (a print needs every pixel of it), whatever file name the object also carries.
        QImage chart(600, 300, QImage::Format_RGB32);
        chart.fill(QColor(200, 0, 0));
        Template t;
        // A title band 60 mm high; the picture's rect is in millimetres within it.
        Band title{BandKind::Title, 60, {}, {}, {}};
        Object picture;
        picture.kind = ObjectKind::Picture;
        picture.rect = QRectF(20, 10, 100, 50);
        picture.text = QStringLiteral("/no/such.png");
        picture.image = chart;
        title.objects << picture;
        t.bands << title;
        MemoryRows m;
        m.columns = {QStringLiteral("a")};
        Renderer r(t, m.dataSet());
        QVERIFY(r.paginate());
        const double dpi = 254; // 10 dots per millimetre
        QImage page(qRound(210 * dpi / 25.4), qRound(297 * dpi / 25.4), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        Renderer::paint(painter, r.page(0), dpi);
        painter.end();
        const auto at = [&](double xMm, double yMm) {
            return page.pixelColor(qRound(xMm * 10), qRound(yMm * 10));
        };
        // The band sits inside the page's margins (12 left, 10 top).
        QCOMPARE(at(12 + 20 + 2, 10 + 10 + 2), QColor(200, 0, 0));
        QCOMPARE(at(12 + 120 - 2, 10 + 60 - 2), QColor(200, 0, 0));
        // Both points lie 2 mm outside the picture, to its left and to its right.
        QCOMPARE(at(12 + 20 - 2, 10 + 10 + 2), QColor(Qt::white));
        QCOMPARE(at(12 + 120 + 2, 10 + 30), QColor(Qt::white));

        QVERIFY(Export::pdf(r, path(QStringLiteral("picture.pdf")), nullptr));
        // mid(2) drops the two header lines of pdfimages -list. In each listing line the fourth
        // and fifth fields are width and height.
        const QStringList images =
            run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path(QStringLiteral("picture.pdf"))})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .mid(2);
        QCOMPARE(images.size(), 1);
        const QStringList cells = images[0].simplified().split(QLatin1Char(' '));
        QCOMPARE(cells.value(3), QStringLiteral("600")); // width
        QCOMPARE(cells.value(4), QStringLiteral("300")); // height
    }

    void unwritablePathsLeaveNoFile()
    {
        MemoryRows m = grouped(10, 10);
        Renderer r(tabular(designFor(m.dataSet().fields()), false), m.dataSet());
        QVERIFY(r.paginate());
        QTemporaryDir locked;
        // The owner may read and enter the folder but not write to it.
        QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
        // Checked after locking: if the folder is still writable, the mode does not bind this run.
        const bool root = QFileInfo(locked.path()).isWritable();
        for (const QString& target :
             {QStringLiteral("/no/such/folder/x"), locked.filePath(QStringLiteral("x"))}) {
            if (root && target.startsWith(locked.path()))
                continue; // permissions do not bind root
            QString error;
            QVERIFY(!Export::pdf(r, target + QStringLiteral(".pdf"), &error));
            QVERIFY2(error.contains(QStringLiteral("No se puede escribir")), qPrintable(error));
            error.clear();
            QVERIFY(!Export::csv(m.dataSet(), target + QStringLiteral(".csv"), &error));
            QVERIFY(!error.isEmpty());
            error.clear();
            QVERIFY(!Export::xlsx(m.dataSet(), target + QStringLiteral(".xlsx"), &error));
            QVERIFY(!error.isEmpty());
        }
        // Nothing at all was left in the locked folder, hidden files included.
        QCOMPARE(QDir(locked.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList());
        // Gives write permission back so QTemporaryDir can remove the folder.
        QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Counts, page numbers and number formats are grouped as the suite's users write numbers (es_MX);
    // codes stay plain.
    void numbersAPersonReads_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // number:N groups thousands and keeps N decimals, so 1234567.891 with 2 gives
        // 1,234,567.89. int and the empty format print digits plain.
        QTest::newRow("a million, number:0") << QVariant(qlonglong(1000000)) << "number:0"
                                             << "1,000,000";
        QTest::newRow("four digits, number:0") << QVariant(qlonglong(1260)) << "number:0"
                                               << "1,260";
        QTest::newRow("three digits") << QVariant(qlonglong(999)) << "number:0"
                                      << "999";
        QTest::newRow("decimals") << QVariant(1234567.891) << "number:2"
                                  << "1,234,567.89";
        QTest::newRow("negative") << QVariant(-1234.5) << "number:1"
                                  << "-1,234.5";
        QTest::newRow("code, int") << QVariant(qlonglong(1260)) << "int"
                                   << "1260";
        QTest::newRow("code, no format") << QVariant(qlonglong(100001)) << ""
                                         << "100001";
        // A yes or no prints as the grid shows it, not as the number it converts to.
        QTest::newRow("boolean, no format") << QVariant(true) << ""
                                            << "true";
    }

    void numbersAPersonReads()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(Format::value(value, format), expected);
    }

    void countsAndPageNumbersAreGrouped()
    {
        // One row a page: 1,200 pages, each saying which it is.
        MemoryRows m;
        // Builds 1,200 rows: the first 1,100 in G0 and the last 100 in G1.
        m.columns = {QStringLiteral("grupo"), QStringLiteral("nombre")};
        for (int i = 0; i < 1200; ++i)
            m.rows << QVariantList{QStringLiteral("G%1").arg(i / 1100), QStringLiteral("N%1").arg(i)};
        Design d = designFor(m.dataSet().fields(), QStringLiteral("grupo.001"));
        Template t = tabular(d, true);
        // A 60 mm page with 5 mm margins leaves 50 mm, where the header bands and one 10 mm data
        // row fit.
        t.pageSize = QSizeF(210, 60);
        t.marginTop = t.marginBottom = 5;
        for (Band& b : t.bands)
            if (b.kind == BandKind::MasterData)
                b.height = 10;
        Renderer r(t, m.dataSet());
        QVERIFY(r.paginate());
        QVERIFY2(r.pageCount() > 1000, qPrintable(QString::number(r.pageCount())));
        const QString pages = Format::grouped(r.pageCount());
        QVERIFY(pages.contains(QLatin1Char(',')));
        QString all;
        // Reads the first page, page 1,100 (index 1099) and the last, joining each op's lines to
        // get the text without a PDF.
        for (int p : {0, 1099, r.pageCount() - 1})
            for (const DrawOp& op : r.page(p).ops)
                all += op.lines.join(QLatin1Char(' ')) + QLatin1Char('\n');
        QVERIFY2(all.contains(QStringLiteral("Página 1 de %1").arg(pages)), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("Página 1,100 de %1").arg(pages)), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("Página %1 de %1").arg(pages)));
        QVERIFY2(all.contains(QStringLiteral("Registros del grupo: 1,100")), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("Total de registros: 1,200")));
        // What the progress window says while pages are written.
        QCOMPARE(ProgressGate(nullptr, QStringLiteral("Exportando a PDF..."), ProgressGate::pagesOf(32360))
                     .text(1260),
                 QStringLiteral("Exportando a PDF...\nPágina 1,260 de 32,360"));
    }

    // The name an export is offered under.
    void exportFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Permisos por usuario"
                               << "Permisos por usuario 2026-12-13.pdf";
        QTest::newRow("slash") << "Altas/bajas"
                               << "Altas-bajas 2026-12-13.pdf";
        // Each character Windows forbids becomes a hyphen.
        QTest::newRow("windows' forbidden") << "a\\b:c*d?e\"f<g>h|i"
                                            << "a-b-c-d-e-f-g-h-i 2026-12-13.pdf";
        // The control character becomes a hyphen and the line break a space.
        QTest::newRow("control and line break") << QStringLiteral("uno\x01"
                                                                  "dos\ntres")
                                                << "uno-dos tres 2026-12-13.pdf";
        QTest::newRow("dots at the ends") << "..oculto."
                                          << "oculto 2026-12-13.pdf";
        QTest::newRow("accents kept") << "Bitácora por fecha"
                                      << "Bitácora por fecha 2026-12-13.pdf";
        // An empty title, or one left empty once dots are trimmed, falls back to Reporte.
        QTest::newRow("empty") << ""
                               << "Reporte 2026-12-13.pdf";
        QTest::newRow("only forbidden") << "..."
                                        << "Reporte 2026-12-13.pdf";
    }

    void exportFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        // The date is written yyyy-MM-dd before the extension.
        QCOMPARE(Export::defaultFileName(title, QDate(2026, 12, 13), QStringLiteral("pdf")), expected);
    }

    // A save of the template keeps the file it replaces, whole and as private as it was, and only one.
    void aSaveKeepsThePreviousVersion()
    {
        // The FReports folder does not exist before the first save, which succeeds anyway.
        const QString file = path(QStringLiteral("FReports/previo.fr3"));
        const QString kept = TemplateXml::previousPath(file);
        QCOMPARE(kept, file + QStringLiteral(".anterior"));
        const auto version = [](const QString& title) {
            return tabular(designOfFields({QStringLiteral("usuario.001")}, title), false);
        };
        const auto bytes = [](const QString& name) {
            QFile f(name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QString error;
        QVERIFY2(TemplateXml::save(version(QStringLiteral("Uno")), file, &error, TemplateXml::Previous::Keep),
                 qPrintable(error));
        QVERIFY(!QFileInfo::exists(kept)); // nothing was replaced
        // Narrows the first file to owner read and write, so the kept copy can be checked for the
        // same mode.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray one = bytes(file);
        QVERIFY(TemplateXml::save(version(QStringLiteral("Dos")), file, &error, TemplateXml::Previous::Keep));
        QCOMPARE(bytes(kept), one);
        const QFile::Permissions anyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // Masks off every bit but the nine permission bits before comparing.
        QCOMPARE(QFileInfo(kept).permissions() & anyone, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray two = bytes(file);
        QVERIFY(two.contains("Dos"));
        // The same template again replaces nothing, so the kept version stays.
        QVERIFY(TemplateXml::save(version(QStringLiteral("Dos")), file, &error, TemplateXml::Previous::Keep));
        QCOMPARE(bytes(kept), one);
        QVERIFY(
            TemplateXml::save(version(QStringLiteral("Tres")), file, &error, TemplateXml::Previous::Keep));
        // Tres replaces Dos, so the kept copy becomes Dos.
        QCOMPARE(bytes(kept), two);
        QVERIFY(TemplateXml::save(version(QStringLiteral("Cuatro")), file, &error));
        // Without Keep the save leaves the kept copy as it was.
        QCOMPARE(bytes(kept), two);
        QVERIFY(bytes(file).contains("Cuatro"));
        // No temporary file is left beside them.
        QCOMPARE(QDir(path(QStringLiteral("FReports"))).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("previo.fr3"), QStringLiteral("previo.fr3.anterior")}));
    }

    // CSV and Excel head each field with the caption of the template's column that shows it.
    void exportsHeadFieldsWithTheirColumnCaptions()
    {
        MemoryRows m;
        m.columns = {QStringLiteral("usuario"), QStringLiteral("nombre"), QStringLiteral("idPerfil")};
        m.rows << QVariantList{QStringLiteral("ANA"), QStringLiteral("Ana Peña"), qlonglong(3)};
        // The design lists nombre before usuario, yet the exports write fields in the data's
        // order: usuario, nombre, idPerfil.
        Design d = designOfFields({QStringLiteral("nombre.002"), QStringLiteral("usuario.001")},
                                  QStringLiteral("Usuarios"));
        d.columns[0].caption = QStringLiteral("Nombre completo");
        d.columns[1].caption = QStringLiteral("Usuario, clave");
        const Export::Captions captions = Export::captionsOf(tabular(d, false));
        QString error;
        QVERIFY2(Export::csv(m.dataSet(), path(QStringLiteral("c.csv")), &error, {}, captions),
                 qPrintable(error));
        QFile csv(path(QStringLiteral("c.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QStringList> records = parseCsv(QString::fromUtf8(csv.readAll().mid(3)));
        // idPerfil has no column in the template and keeps its field name.
        QCOMPARE(records.value(0),
                 (QStringList{QStringLiteral("Usuario, clave"), QStringLiteral("Nombre completo"),
                              QStringLiteral("idPerfil")}));
        QVERIFY2(Export::xlsx(m.dataSet(), path(QStringLiteral("c.xlsx")), &error, {}, captions),
                 qPrintable(error));
        const QString sheet =
            run(QStringLiteral("unzip"), {QStringLiteral("-p"), path(QStringLiteral("c.xlsx")),
                                          QStringLiteral("xl/worksheets/sheet1.xml")});
        for (const QString& header : {QStringLiteral("Usuario, clave"), QStringLiteral("Nombre completo"),
                                      QStringLiteral("idPerfil")})
            QVERIFY2(sheet.contains(QStringLiteral(">%1<").arg(header)), qPrintable(header));
        // A template made by hand (no design) names its columns in its column header.
        Template hand = tabular(d, false);
        hand.hasDesign = false;
        QCOMPARE(Export::captionsOf(hand).value(QStringLiteral("nombre.002")),
                 QStringLiteral("Nombre completo"));
    }

    void templateRoundTrips()
    {
        Design d = designFor({QStringLiteral("usuario.001"), QStringLiteral("cuenta.banco.002")},
                             QStringLiteral("usuario.001"));
        d.columns[1].align = Qt::AlignRight;
        d.columns[1].format = QStringLiteral("number:2");
        d.groupCount = false;
        // The second argument true makes the template landscape, as back.landscape then shows.
        const Template t = tabular(d, true);
        Template back;
        QString error;
        QVERIFY(TemplateXml::parse(TemplateXml::write(t), &back, &error));
        // Writing the parsed copy must give the very same bytes as writing the original.
        QCOMPARE(TemplateXml::write(back), TemplateXml::write(t));
        QVERIFY(back.landscape);
        QCOMPARE(back.design.columns.size(), 2);
        QCOMPARE(back.design.columns[1].field, QStringLiteral("cuenta.banco.002"));
        QCOMPARE(back.design.columns[1].align, Qt::AlignRight);
        QCOMPARE(back.design.groupField, QStringLiteral("usuario.001"));
        QVERIFY(!back.design.groupCount);
    }
};

QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
