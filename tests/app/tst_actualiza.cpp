/*
 * Tests the database update. Scripts named ActualizaDB_*.Sql sit in an ActualizaDB folder of the
 * work folder, the name of the folder matched in any case. They are run in name order, cut at GO
 * lines into batches, and recorded in dbo.ActualizaDB with their size, modification date and time,
 * and CRC-32, so a script runs again only when one of these changes. Each test builds a
 * SuiteFixture whose statement log lists what was sent, and whose onRun and failWhen hooks can
 * throw inside a statement or make it fail. Boxes are recorded, not shown.
 */
#include "app/frmActualiza.h"
#include "domain/DatabaseUpdate.h"
#include "support/SuiteFixture.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QTest>

namespace {

// CRC-32 (ISO 3309) bit by bit, independent of zlib.
quint32 referenceCrc(const QByteArray& data)
{
    // Starts with all bits set and is inverted at the end, so empty data gives 0.
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        // The quint8 cast keeps bytes above 127 from being sign-extended into the upper bits.
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A fixed modification time, so the Fecha and Hora written for a script can be predicted, in the
// yyyyMMdd and hh:mm:ss forms the expected statements use.
const QDateTime kStamp(QDate(2024, 3, 5), QTime(14, 7, 9));

// Thrown from the log hook to stop an update in the middle of a script. The test passes only if it
// comes out of update() uncaught.
struct Killed
{
};

} // namespace

// The database update: which scripts run, how a script is cut into batches, and what the register keeps.
class TestActualiza : public QObject
{
    Q_OBJECT

    static QString folderOf(SuiteFixture& s, const QString& folder = QStringLiteral("ActualizaDB"))
    {
        const QString path = s.fx.workDir() + QLatin1Char('/') + folder;
        QDir().mkpath(path);
        return path;
    }

    static bool writeScript(const QString& folder, const QString& name, const QByteArray& content,
                            const QDateTime& modified = kStamp)
    {
        QFile f(folder + QLatin1Char('/') + name);
        // A short write counts as a failure, just like a failed open.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            return false;
        // Flushed first, so no buffered data is written at close after the time is set, which
        // would change it again.
        f.flush();
        return f.setFileTime(modified, QFileDevice::FileModificationTime);
    }

    static void update(SuiteFixture& s) { DatabaseUpdate(s.publish()).Actualiza_BasedeDatos(); }

    static QString selectFor(const QString& script)
    {
        // The lookup text exactly as the update sends it, double space included, because the log
        // is compared character by character.
        return QStringLiteral(
                   "select  Script,Longitud,Fecha,Hora,CheckSum from dbo.ActualizaDB  where script='%1'")
            .arg(script);
    }

private slots:
    void initTestCase()
    {
        MessageBox::setTestMode(true);
        // Database errors are reported as recorded boxes, which the tests count.
        MessageBox::installDataErrorHandler();
    }
    void init() { MessageBox::clear(); }

    void checksumIsCrc32()
    {
        // "123456789" gives the standard CRC-32 check value, and no bytes give 0.
        QCOMPARE(DatabaseUpdate::checksum("123456789"), 0xCBF43926u);
        QCOMPARE(DatabaseUpdate::checksum(QByteArray()), 0u);
        QByteArray noise;
        // A long, repeatable sequence, checked against the bit-by-bit reference rather than a
        // stored value.
        for (int i = 0; i < 70000; ++i)
            noise.append(char((i * 7919) >> 3));
        QCOMPARE(DatabaseUpdate::checksum(noise), referenceCrc(noise));
    }

    void listing_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("its own name") << "ActualizaDB";
        QTest::newRow("the folder name in another case") << "actualizadb";
    }
    void listing()
    {
        QFETCH(QString, folder);
        SuiteFixture s;
        const QString dir = folderOf(s, folder);
        // Only the ActualizaDB_ prefix with a .sql extension counts, in any case. A .txt file,
        // another prefix, a .bak ending and a folder with a matching name are all left out.
        for (const char* name : {"ActualizaDB_010.sql", "actualizadb_002.SQL", "ActualizaDB_001.Sql",
                                 "ActualizaDB_x.txt", "Otro_001.Sql", "ActualizaDB_.Sql.bak"})
            QVERIFY(writeScript(dir, QString::fromLatin1(name), "GO\r\n"));
        QVERIFY(QDir(dir).mkdir(QStringLiteral("ActualizaDB_dir.Sql")));
        QStringList names;
        for (const DatabaseUpdate::Script& script : DatabaseUpdate::listScripts(QDir(s.fx.workDir())))
            names << script.name;
        // The order ignores case. If case mattered, "actualizadb_002.SQL" would come after both
        // capitalised names.
        QCOMPARE(names, (QStringList{"ActualizaDB_001.Sql", "actualizadb_002.SQL", "ActualizaDB_010.sql"}));
    }

    // Runs once, in file-name order; unchanged, nothing but the table check and one query per script; one
    // byte changed, that script again and its row updated in place.
    void firstRunUnchangedRunAndOneByteEdited()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        const QString dir = folderOf(s);
        const QByteArray first = "CREATE TABLE pasos (paso VARCHAR(20))\r\nGO\r\n";
        // Needs the table of the first script: it only works when run after it.
        QByteArray second =
            "INSERT INTO pasos VALUES ('b')\r\nGO\r\nINSERT INTO pasos VALUES ('c')\r\nGO\r\n";
        // The second script is written first, so the order in which scripts run has to come from
        // their names, not from when the files were made.
        QVERIFY(writeScript(dir, QStringLiteral("ActualizaDB_002.Sql"), second));
        QVERIFY(writeScript(dir, QStringLiteral("ActualizaDB_001.Sql"), first));
        update(s);
        QCOMPARE(MessageBox::shown().size(), 0);
        // On a first run each script gets its lookup, then its batches, then an insert with its
        // size, stamp and checksum.
        QCOMPARE(s.log.take(),
                 (QStringList{
                     DatabaseUpdate::registerTableStatement, selectFor("ActualizaDB_001.Sql"),
                     "CREATE TABLE pasos (paso VARCHAR(20))\r\n",
                     QStringLiteral("insert into dbo.ActualizaDB (Script,Longitud,Fecha,Hora,CheckSum)Values("
                                    "'ActualizaDB_001.Sql','%1','20240305','14:07:09','%2')")
                         .arg(first.size())
                         .arg(referenceCrc(first)),
                     selectFor("ActualizaDB_002.Sql"), "INSERT INTO pasos VALUES ('b')\r\n",
                     "INSERT INTO pasos VALUES ('c')\r\n",
                     QStringLiteral("insert into dbo.ActualizaDB (Script,Longitud,Fecha,Hora,CheckSum)Values("
                                    "'ActualizaDB_002.Sql','%1','20240305','14:07:09','%2')")
                         .arg(second.size())
                         .arg(referenceCrc(second))}));
        QCOMPARE(s.count(QStringLiteral("pasos")), 2);

        update(s);
        // When nothing has changed, only the table check and one lookup per script are sent.
        QCOMPARE(s.log.take(),
                 (QStringList{DatabaseUpdate::registerTableStatement, selectFor("ActualizaDB_001.Sql"),
                              selectFor("ActualizaDB_002.Sql")}));

        // One byte swapped keeps the size the same, so the size alone would not show the edit. The
        // script runs again whole, and its row is updated, not added.
        second.replace("('b')", "('x')");
        const QDateTime edited(QDate(2025, 1, 2), QTime(8, 9, 10));
        QVERIFY(writeScript(dir, QStringLiteral("ActualizaDB_002.Sql"), second, edited));
        update(s);
        QCOMPARE(s.log.take(),
                 (QStringList{
                     DatabaseUpdate::registerTableStatement, selectFor("ActualizaDB_001.Sql"),
                     selectFor("ActualizaDB_002.Sql"), "INSERT INTO pasos VALUES ('x')\r\n",
                     "INSERT INTO pasos VALUES ('c')\r\n",
                     QStringLiteral(" update dbo.ActualizaDB set Longitud='%1', Fecha='20250102', "
                                    "Hora='08:09:10', CheckSum='%2'  where Script = 'ActualizaDB_002.Sql'")
                         .arg(second.size())
                         .arg(referenceCrc(second))}));
        const RowArray reg =
            s.rows(QStringLiteral("select Script, Longitud, Fecha, Hora, CheckSum from ActualizaDB "
                                  "order by Script"));
        // Two rows, ordered by Script, so row 2 (RowArray counts from 1) is the edited script.
        QCOMPARE(reg.count(), 2);
        QCOMPARE(reg.at(2, 1).toString(), QStringLiteral("ActualizaDB_002.Sql"));
        QCOMPARE(reg.at(2, 2).toLongLong(), second.size());
        QCOMPARE(reg.at(2, 3).toDate(), QDate(2025, 1, 2));
        QCOMPARE(reg.at(2, 4).toString(), QStringLiteral("08:09:10"));
        QCOMPARE(reg.at(2, 5).toULongLong(), qulonglong(referenceCrc(second)));
        // Two inserts from the first run, then two from the rerun of the edited script.
        QCOMPARE(s.count(QStringLiteral("pasos")), 4);
    }

    void batches_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("executed");
        // Each line is trimmed, and a batch ends with CRLF, which is why the blanks around the
        // statement are gone in the expected text.
        const QString create = QStringLiteral("create table a (x int)\r\n");
        // Text with no GO after it is never sent, whether or not an earlier GO ran.
        QTest::newRow("no GO") << QByteArray("create table a (x int)\r\n") << QStringList{};
        QTest::newRow("lower-case go")
            << QByteArray("create table a (x int)\r\ngo\r\n") << QStringList{create};
        QTest::newRow("GO with blanks around")
            << QByteArray("  create table a (x int)  \r\n\t GO  \r\n") << QStringList{create};
        QTest::newRow("GO -- comment")
            << QByteArray("create table a (x int)\r\nGO -- fin\r\n") << QStringList{create};
        QTest::newRow("text after the last GO")
            << QByteArray("create table a (x int)\r\nGO\r\ncreate table b (x int)\r\n")
            << QStringList{create};
        // A blank line inside a batch is kept, but a batch made only of blanks is not sent.
        QTest::newRow("a blank line stays in the batch")
            << QByteArray("create table a (x int)\r\n\r\ninsert into a values (1)\r\nGO\r\n")
            << QStringList{"create table a (x int)\r\n\r\ninsert into a values (1)\r\n"};
        QTest::newRow("blank batches are not sent") << QByteArray("GO\r\n   \r\n\r\ngo\r\n") << QStringList{};
        // A bare LF also ends a line, and the batch is still sent with CRLF endings.
        QTest::newRow("line feeds alone")
            << QByteArray("create table a (x int)\nGO\n") << QStringList{create};
        QTest::newRow("no line end after GO")
            << QByteArray("create table a (x int)\r\nGO") << QStringList{create};
        QTest::newRow("two batches")
            << QByteArray("create table a (x int)\r\nGO\r\ninsert into a values (1)\r\ninsert into a values "
                          "(2)\r\nGO\r\n")
            << QStringList{create, "insert into a values (1)\r\ninsert into a values (2)\r\n"};
        // A line is cut at 1000 characters: 12 for "select 1 -- " and 988 for the 'x's.
        QTest::newRow("100,000-character line cut at 1000")
            << QByteArray("select 1 -- ") + QByteArray(100000, 'x') + "\r\nGO\r\n"
            << QStringList{"select 1 -- " + QString(988, QLatin1Char('x')) + "\r\n"};
        // "select 2" is 8 characters and is followed by 992 blanks up to the cut, so "zzz" is
        // dropped, and trimming leaves just "select 2".
        QTest::newRow("cut, then trimmed") << QByteArray("select 2") + QByteArray(995, ' ') + "zzz\r\nGO\r\n"
                                           << QStringList{"select 2\r\n"};
        // With no byte-order mark, the bytes are read as Windows-1252, as the expected text shows.
        QTest::newRow("Windows-1252 text") << QByteArray("select 'a\xF1o \x80'\r\nGO\r\n")
                                           << QStringList{QStringLiteral("select 'año €'\r\n")};
        // A UTF-8 byte-order mark switches decoding to UTF-8, and the mark itself is not sent.
        QTest::newRow("UTF-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBFselect 'a\xC3\xB1o'\r\nGO\r\n")
            << QStringList{QStringLiteral("select 'año'\r\n")};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }
    void batches()
    {
        QFETCH(QByteArray, content);
        SuiteFixture s;
        QVERIFY(s.ready);
        const QString dir = folderOf(s);
        QVERIFY(writeScript(dir, QStringLiteral("ActualizaDB_1.Sql"), content));
        DatabaseUpdate engine(s.publish());
        // Discards anything logged while the engine was being built, so only this script's batches
        // are compared.
        s.log.take();
        QVERIFY(engine.EjecutaCGI(dir + QStringLiteral("/ActualizaDB_1.Sql")));
        QTEST(s.log.take(), "executed");
        QCOMPARE(MessageBox::shown().size(), 0);
        // A script that is not there runs nothing.
        QVERIFY(engine.EjecutaCGI(dir + QStringLiteral("/ActualizaDB_no.Sql")));
        QCOMPARE(s.log.take().size(), 0);
    }

    // A failing batch is shown; the rest of the script still runs and the script is registered.
    void failingBatchIsShownAndTheRestRuns()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        // The first batch fails and the second has to run anyway.
        QVERIFY(writeScript(folderOf(s), QStringLiteral("ActualizaDB_1.Sql"),
                            "select * from noexiste\r\nGO\r\ncreate table bien (x int)\r\nGO\r\n"));
        update(s);
        const auto boxes = MessageBox::takeShown();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, MessageBox::Stop);
        QVERIFY(boxes[0].text.contains(QStringLiteral("noexiste")));
        // This insert succeeds only because the second batch created the table.
        QVERIFY(s.exec(QStringLiteral("insert into bien values (1)")));
        QCOMPARE(s.count(QStringLiteral("ActualizaDB")), 1);
        s.log.take();
        update(s);
        // The script ran with an error but was still recorded, so the next run sends only the
        // table check and one lookup.
        QCOMPARE(s.log.take().size(), 2);
    }

    // A batch nested 5,600 deep crashed every start; now it fails like any batch the server refuses
    // (SQL Server's 191, shown once), the rest of the script runs and the script is registered.
    void batchNestedTooDeeplyFailsLikeAnyOther()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(
            writeScript(folderOf(s), QStringLiteral("ActualizaDB_001.Sql"),
                        QByteArray("IF 1=1\r\n").repeated(5600) +
                            "create table hondo (x int)\r\nGO\r\ncreate table despues (x int)\r\nGO\r\n"));
        update(s);
        const auto boxes = MessageBox::takeShown();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, MessageBox::Stop);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("nested too deeply")), qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(QStringLiteral("191")), qPrintable(boxes[0].text));
        // The deep batch created nothing. The clear discards whatever box this failed insert
        // recorded, so it is not counted later.
        QVERIFY(!s.exec(QStringLiteral("insert into hondo values (1)")));
        MessageBox::clear();
        QVERIFY(s.exec(QStringLiteral("insert into despues values (1)")));
        QCOMPARE(s.count(QStringLiteral("ActualizaDB")), 1);
        s.log.take();
        update(s);
        QCOMPARE(s.log.take().size(), 2); // the register's table and its look-up: nothing runs again
    }

    // Odd names and contents: registered with their size and checksum, and not run again.
    void oddScriptsAreRegisteredOnce()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        const QString dir = folderOf(s);
        QByteArray binary;
        // 1024 bytes running from 255 down to 0, four times; the server refuses the batch.
        for (int i = 0; i < 1024; ++i)
            binary.append(char(255 - i % 256));
        binary += "\r\nGO\r\n";
        // A content whose checksum needs all 32 bits unsigned.
        QByteArray high = "create table alta (x int)\r\nGO\r\n-- ";
        // Appends digits until the CRC is 0x80000000 or more, so the stored checksum cannot fit a
        // signed 32-bit value.
        for (int i = 0; referenceCrc(high) < 0x80000000u; ++i)
            high.append(char('0' + i % 10));
        const QList<QPair<QString, QByteArray>> scripts{
            {QStringLiteral("ActualizaDB_o'brien.Sql"), "GO\r\n"},
            {QStringLiteral("ActualizaDB_vacio.Sql"), QByteArray()},
            {QStringLiteral("ActualizaDB_binario.Sql"), binary},
            {QStringLiteral("ActualizaDB_alto.Sql"), high}};
        for (const auto& [name, content] : scripts)
            QVERIFY(writeScript(dir, name, content));
        update(s);
        MessageBox::clear(); // the binary batch is refused by the server, as it should be
        for (const auto& [name, content] : scripts) {
            const RowArray row =
                s.rows(QStringLiteral("select Longitud, CheckSum from ActualizaDB where Script = ") +
                       Sql::quote(name));
            QCOMPARE(row.count(), 1);
            QCOMPARE(row.at(1, 1).toLongLong(), content.size());
            QCOMPARE(row.at(1, 2).toULongLong(), qulonglong(referenceCrc(content)));
        }
        s.log.take();
        update(s);
        // One table check plus one lookup for each of the four scripts: five statements, and
        // nothing runs again.
        QCOMPARE(s.log.take().size(), 1 + int(scripts.size()));
        QCOMPARE(MessageBox::shown().size(), 0);
    }

    // Killed in the middle of a script: that script was not registered, so the next start runs it again
    // whole; nothing is registered twice.
    void interruptedUpdateRunsTheUnfinishedScriptAgain()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        // The table is made outside the scripts, so both scripts only insert and every rerun shows
        // up as an extra row.
        QVERIFY(s.exec(QStringLiteral("create table pasos (paso varchar(10))")));
        const QString dir = folderOf(s);
        QVERIFY(writeScript(
            dir, QStringLiteral("ActualizaDB_1.Sql"),
            "insert into pasos values ('1a')\r\nGO\r\ninsert into pasos values ('1b')\r\nGO\r\n"));
        QVERIFY(writeScript(
            dir, QStringLiteral("ActualizaDB_2.Sql"),
            "insert into pasos values ('2a')\r\nGO\r\ninsert into pasos values ('2b')\r\nGO\r\n"));
        // Throws while the '2b' batch is being sent. By then script 1 is complete and recorded,
        // and script 2 has run only '2a'.
        s.log.onRun = [](const QString& statement) {
            if (statement.contains(QStringLiteral("'2b'")))
                throw Killed{};
        };
        s.publish();
        bool killed = false;
        try {
            update(s);
        } catch (const Killed&) {
            killed = true;
        }
        QVERIFY(killed);
        // The hook is removed before the second run, so that run goes through to the end.
        s.log.onRun = nullptr;
        QCOMPARE(s.table(QStringLiteral("select Script from ActualizaDB")),
                 (QList<QVariantList>{{QStringLiteral("ActualizaDB_1.Sql")}}));

        update(s);
        QStringList steps;
        const QList<QVariantList> pasos = s.table(QStringLiteral("select paso from pasos"));
        for (const QVariantList& r : pasos)
            steps << r[0].toString();
        // Script 2 runs again from its start, so '2a' appears twice, while script 1 is not run
        // again.
        QCOMPARE(steps, (QStringList{"1a", "1b", "2a", "2a", "2b"}));
        QCOMPARE(s.table(QStringLiteral(
                     "select Script, count(*) from ActualizaDB group by Script order by Script")),
                 (QList<QVariantList>{{QStringLiteral("ActualizaDB_1.Sql"), 1LL},
                                      {QStringLiteral("ActualizaDB_2.Sql"), 1LL}}));
    }

    // A register that cannot be read says nothing: the script is neither run nor registered.
    void unreadableRegisterRunsNothing()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(writeScript(folderOf(s), QStringLiteral("ActualizaDB_1.Sql"),
                            "create table una (x int)\r\nGO\r\n"));
        // Only the register lookup fails.
        s.log.failWhen = [](const QString& statement) {
            return statement.startsWith(QStringLiteral("select  Script"));
        };
        update(s);
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QCOMPARE(s.count(QStringLiteral("ActualizaDB")), 0);
        // The failed lookup gives one box, and the script is neither run nor recorded.
        QCOMPARE(s.log.take().size(), 2); // the table check and the lookup
        s.log.failWhen = nullptr;
        update(s);
        // Once lookups work again, the next run runs the script and records it.
        QCOMPARE(s.count(QStringLiteral("ActualizaDB")), 1);
        QVERIFY(s.exec(QStringLiteral("insert into una values (1)")));
    }

    void noFolderOnlyChecksTheTable()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        // With no folder, the register table is still checked, and that is all.
        update(s);
        QCOMPARE(s.log.take(), QStringList{DatabaseUpdate::registerTableStatement});
        QCOMPARE(s.count(QStringLiteral("ActualizaDB")), 0);
        QCOMPARE(MessageBox::shown().size(), 0);
    }

    // The window runs the update as it is shown, its bar following the lines, and closes itself.
    void windowShowsProgressPerLineAndCloses()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(writeScript(folderOf(s), QStringLiteral("ActualizaDB_1.Sql"),
                            "create table p1 (x int)\r\nGO\r\ncreate table p2 (x int)\r\n\r\nGO\r\n"));
        s.publish();
        TActualiza w;
        QList<QList<int>> seen; // visible, value, maximum at each batch
        // Records, for each batch, whether the window is visible and where its bar stands, while
        // the update runs inside show().
        s.log.onRun = [&](const QString& statement) {
            if (statement.startsWith(QStringLiteral("create table p")))
                seen.append({int(w.isVisible()), w.oProgressBar1->value(), w.oProgressBar1->maximum()});
        };
        w.show();
        s.log.onRun = nullptr;
        QCOMPARE(seen, (QList<QList<int>>{{1, 1, 5}, {1, 4, 5}}));
        // By the time show() returns, the update is done and the window has closed itself.
        QVERIFY(w.isClosed());
        QVERIFY(!w.isVisible());
        QCOMPARE(w.oProgressBar1->value(), 5);
        QCOMPARE(w.windowTitle(), QStringLiteral("Actualizando Base de Datos"));
        QCOMPARE(w.oLabel1->text(),
                 QStringLiteral("Espere un momento, se está actualizando la base de datos."));
        QCOMPARE(s.count(QStringLiteral("ActualizaDB")), 1);
    }
};

QTEST_MAIN(TestActualiza)
#include "tst_actualiza.moc"
