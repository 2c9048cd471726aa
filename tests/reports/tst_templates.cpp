/*
 * Checks each shipped report template against the statement that feeds it. For each data row it
 * runs the statement on the suite database, collects the returned field names, and parses the
 * template's XML from the resources, which must have a master data band. Each `[Datos."…"]`
 * reference in the raw XML must name a returned field, and there must be at least two references.
 * The text must not contain "password" in any letter case. Code columns must format 1260 without
 * grouping and the count column with grouping, and the page number, page total and count markers
 * must appear.
 */
#include "ShippedTemplates.h"
#include "reports/QueryDataSet.h"
#include "reports/engine/ReportFormat.h"
#include "reports/engine/ReportTemplate.h"
#include "reports/engine/TemplateXml.h"
#include "support/SuiteFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

// The shipped templates against the procedures that feed them: every field they print is a column the
// procedure returns, under its number, and none of them prints a password.
class TestTemplates : public QObject
{
    Q_OBJECT

private slots:
    void templatesMatchTheirProcedures_data() { addShippedTemplateRows(); }

    void templatesMatchTheirProcedures()
    {
        QFETCH(QString, name);
        QFETCH(QString, statement);
        QVERIFY(report::shippedTemplates().contains(name));
        SuiteFixture db;
        QVERIFY(db.ready);
        Query q;
        q.oDataSource = db.program();
        q.cSelect = statement;
        q.lOpen = true;
        QVERIFY(q.Create());
        // fieldList joins the column names with semicolons; SkipEmptyParts drops empty pieces, so
        // an empty list means the statement returned no columns.
        const QStringList fields = QueryDataSet::fieldList(q).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QVERIFY(!fields.isEmpty());

        QFile file(QStringLiteral(":/FReports/") + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        report::Template t;
        QString error;
        QVERIFY2(report::TemplateXml::parse(xml, &t, &error), qPrintable(error));
        QVERIFY(t.band(report::BandKind::MasterData));
        // The pattern runs over the raw XML bytes, not the parsed template, so the quotes appear
        // as the &quot; entity; the lazy group stops at the first closing entity, so two
        // references on one line stay separate.
        const QRegularExpression ref(QStringLiteral("\\[Datos\\.&quot;(.*?)&quot;\\]"));
        int refs = 0;
        for (auto it = ref.globalMatch(QString::fromUtf8(xml)); it.hasNext(); ++refs) {
            const QString field = it.next().captured(1);
            QVERIFY2(fields.contains(field),
                     qPrintable(field + QStringLiteral(" not in ") + fields.join(';')));
        }
        // refs is incremented once per match by the loop header, so at least two field references
        // are required.
        QVERIFY(refs >= 2);
        QVERIFY(!QString::fromUtf8(xml).contains(QStringLiteral("password"), Qt::CaseInsensitive));
        // Codes print plain, counts grouped as the suite's users write numbers.
        for (const report::Column& c : report::designOf(t).columns) {
            // DataSet::caption gives the name compared below, e.g. a column whose name is codigo
            // must format 1260 as "1260", and one named registros as "1,260".
            const QString field = report::DataSet::caption(c.field);
            if (QStringList{QStringLiteral("empresa"), QStringLiteral("idPerfil"), QStringLiteral("codigo")}
                    .contains(field))
                QCOMPARE(report::Format::value(qlonglong(1260), c.format), QStringLiteral("1260"));
            if (field == QLatin1String("registros"))
                QCOMPARE(report::Format::value(qlonglong(1260), c.format), QStringLiteral("1,260"));
        }
        // Every page shows where it is.
        QVERIFY(xml.contains("[Page#]") && xml.contains("[TotalPages#]") && xml.contains("[Count]"));
    }
};

QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
