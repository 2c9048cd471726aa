/*
 * Runs the program as a child process, kills it with SIGKILL at moments drawn from a seeded random
 * generator, and checks what it left on disk: config.ini, a database mid-update, a profile tab's
 * rows mid-save, and a generated demo folder. Each case first times one uninterrupted run, then
 * spreads its kills over roughly that span and counts which allowed outcome each round produced.
 * The same executable also serves as the child for the profile case: main runs saveProfileTab when
 * started with "--save-profile-tab", and the QTest cases otherwise. RawDatabase reads the files
 * directly through sqlite after each kill.
 */
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/embedded/EmbeddedEngine.h"
#include "domain/AppData.h"
#include "domain/Conecta.h"
#include "domain/clsUsuario.h"
#include "domain/mdlOperacion.h"
#include "screens/profiles/frmPerfiles.h"
#include "suitedb/SuiteDb.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"

#include <QApplication>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <cstring>
#include <functional>

namespace {

// The program under test; ZV_PROGRAM runs these cases against another build of it.
QString program()
{
    // Falls back to ZV_BINARY, a macro the build has to define.
    return qEnvironmentVariable("ZV_PROGRAM", QStringLiteral(ZV_BINARY));
}

int rounds()
{
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so unset,
    // zero, negative and malformed values all mean the default of 50.
    const int n = qEnvironmentVariableIntValue("ZV_KILL_ROUNDS");
    return n > 0 ? n : 50;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, which never equals the non-empty contents the
    // cases compare against.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncate keeps a shorter write from leaving a tail of the previous content; success needs
    // both the open and a full-length write.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Reads a database file directly, as an outside tool would after the crash.
class RawDatabase
{
public:
    // Opens without SQLITE_OPEN_CREATE, so a missing file fails instead of being created empty;
    // sqlite can hand back a handle even on failure, hence the close before nulling it.
    explicit RawDatabase(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        if (m_db) {
            // Waits up to five seconds on a locked file instead of failing at once with
            // SQLITE_BUSY.
            sqlite3_busy_timeout(m_db, 5000);
            // The suite's collation, which the indexes of text columns use.
            EmbeddedEngine::prepareConnection(m_db);
        }
    }
    // sqlite3_close accepts a null handle, so this is also fine after a failed open.
    ~RawDatabase() { sqlite3_close(m_db); }
    bool isOpen() const { return m_db != nullptr; }

    // The rows of a query, each row's columns joined by '|'; "ERROR: ..." when it fails.
    QStringList rows(const char* sql)
    {
        QStringList out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return {QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(m_db))};
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList cols;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
            out << cols.join(QLatin1Char('|'));
        }
        // An error after some rows is appended after those rows, so a caller comparing with an
        // exact list sees the failure.
        if (rc != SQLITE_DONE)
            out << QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(stmt);
        return out;
    }
    bool hasTable(const char* name)
    {
        // The lower() on both sides makes the lookup ignore case, so "ActualizaDB" is found
        // however the program cased the table name.
        return rows(QStringLiteral(
                        "SELECT 1 FROM sqlite_master WHERE type='table' AND lower(name)=lower('%1')")
                        .arg(QLatin1String(name))
                        .toUtf8()
                        .constData())
                   .size() == 1;
    }

private:
    // Null after a failed open, which is what isOpen reports.
    sqlite3* m_db = nullptr;
};

// The real program, started in `dir` with `args`, killed with SIGKILL after `delayMs`. When `done` is
// given, the delay is cut short as soon as it answers true (polled every few milliseconds).
void startAndKill(const QString& dir, const QStringList& args, int delayMs,
                  const std::function<bool()>& done = {})
{
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the GUI program start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program(), args);
    QVERIFY(p.waitForStarted());
    QElapsedTimer t;
    t.start();
    // The wait ends at the delay, when the process exits on its own, or when done answers true;
    // the kill below is sent in every case.
    while (t.elapsed() < delayMs && p.state() == QProcess::Running && !(done && done()))
        QThread::usleep(done ? 2000 : 200);
    // SIGKILL gives the program no chance to flush or clean up, which is exactly the situation
    // each case checks.
    p.kill(); // SIGKILL
    QVERIFY(p.waitForFinished(30000));
}

// How long the program takes until `done` answers true (a real run without a kill).
int timeUntil(const QString& dir, const QStringList& args, const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    // The 120 s are only a ceiling: the run normally ends when done first answers true, so the
    // time measured is until the effect is visible, not until the program exits.
    startAndKill(dir, args, 120000, done);
    return int(t.elapsed());
}

// The cost-centre tab of the profile editor, as a user saves it: the profile opened for change, the
// centres loaded, "Marcar todos", "Guardar". Says "saving" just before the click; exits 0 when saved.
int saveProfileTab(qlonglong profile)
{
    // Runs in the child process; the return codes 100, 101 and 102 tell the parent at which step
    // the save failed.
    suitedb::registerProcedures();
    WindowTests::enter();
    WindowTests::reset();
    DataSource source;
    Conecta(&source);
    if (!source.isConnected())
        return 100;
    mdlOperacion operacion;
    AppData::setObject(QStringLiteral("oOperacion"), &operacion);
    TPerfiles w;
    w.objusuario = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
    w.objusuario->SetUsuario(QStringLiteral("ADMINISTRADOR"));
    if (!w.initialize())
        return 101;
    w.show();
    // The same steps as a user: the profile id typed and the field left so it loads, "Guardar",
    // the centres loaded, every centre ticked.
    w.txtidPerfil->setText(Values::picture8(profile));
    w.txtIDPerfilExit();
    w.btnGuardar->click();
    w.btnCargaCentros->click();
    w.chkCentros->click();
    // Drops the boxes shown so far, so the check below sees only those of the final click.
    MessageBox::clear();
    // This line is the parent's signal to start its kill clock; the flush is needed because stdout
    // to a pipe is block-buffered.
    std::fputs("saving\n", stdout);
    std::fflush(stdout);
    w.btnGuardarCentros->click();
    const QList<MessageBox::Shown> boxes = MessageBox::shown();
    // Success is exactly one box with this text; anything else prints every box to stderr and
    // exits 102.
    if (boxes.size() == 1 && boxes.first().text == QLatin1String("Centros de costos guardados."))
        return 0;
    for (const MessageBox::Shown& b : boxes)
        std::fprintf(stderr, "%s\n", qPrintable(b.text));
    return 102;
}

} // namespace

// The real program killed at random moments while it writes: whatever it was doing, what it leaves
// behind is whole.
class TestKill : public QObject
{
    Q_OBJECT

    QRandomGenerator random;

private slots:
    void initTestCase()
    {
        const quint32 seed = qEnvironmentVariableIsSet("ZV_KILL_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("ZV_KILL_SEED"))
                                 : QRandomGenerator::global()->generate();
        // The seed is logged so that a failing sequence of kill moments can be replayed through
        // ZV_KILL_SEED.
        qInfo("kill moments from seed %u (ZV_KILL_SEED repeats them)", seed);
        random.seed(seed);
        suitedb::registerProcedures();
    }

    // config.ini rewritten at start-up (the missing webservice key is added): after a kill the file is
    // the old one or the new one, byte for byte. Other programs' keys make it large, so that kills land
    // while it is being written.
    void configFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        // About 60000 lines of roughly 40 bytes follow, so the file is around 2.4 MB.
        QByteArray old = "[CONFIG]\r\nSERVER=sqlite:data\r\nBD=NOEXISTE\r\n[VARIABLES]\r\nUsuario=PREVIO\r\n";
        old += "[OTROS]\r\n";
        for (int i = 0; i < 60000; ++i)
            old +=
                "clave" + QByteArray::number(i) + "=valor de otro programa " + QByteArray::number(i) + "\r\n";
        const QByteArray fresh = [&] {
            QByteArray b = old;
            // The expected new file is the old one with "webservice=.F.\r\n" inserted just before
            // "[OTROS]", at the end of the [VARIABLES] section.
            b.insert(b.indexOf("[OTROS]"), "webservice=.F.\r\n");
            return b;
        }();
        QVERIFY(writeAll(path, old));
        // The run counts as done when the file reaches exactly the new size; full is the time
        // until then.
        const int full = timeUntil(dir.path(), {}, [&] { return QFileInfo(path).size() == fresh.size(); });
        // That run rewrote the file, so the old contents go back, and the check confirms that
        // start-up really changes it.
        QVERIFY(writeAll(path, old));
        QCOMPARE(readAll(path), old);
        QVERIFY2(readAll(path) != fresh, "the start-up adds the key");

        int kept = 0, replaced = 0;
        for (int i = 0; i < rounds(); ++i) {
            QVERIFY(writeAll(path, old));
            // Most of the time goes into starting up: the kills land in the later part, around the write.
            startAndKill(dir.path(), {}, full / 2 + int(random.bounded(full * 6 / 10 + 1)));
            const QByteArray now = readAll(path);
            QVERIFY2(
                now == old || now == fresh,
                qPrintable(QStringLiteral("round %1: config.ini is %2 bytes, neither old (%3) nor new (%4)")
                               .arg(i)
                               .arg(now.size())
                               .arg(old.size())
                               .arg(fresh.size())));
            ++(now == old ? kept : replaced);
            // The file left behind must still carry some permission bits.
            QVERIFY(QFileInfo(path).permissions() != QFileDevice::Permissions());
        }
        qInfo("config.ini: %d kills, %d left the old file, %d the new one (full write %d ms)", rounds(), kept,
              replaced, full);
    }

    // The database update killed in the middle of a script: the file stays sound, and the register never
    // lists a script whose batches did not all run.
    void databaseUpdate()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        const QString pristine = dir.filePath(QStringLiteral("EMPRESA.pristine"));
        {
            // The scope closes the engine before the file is copied as the pristine starting point
            // of every round.
            DbError error;
            QVERIFY(EmbeddedEngine::createDatabase(data, QStringLiteral("EMPRESA"), &error));
            EmbeddedEngine engine(data, QStringLiteral("EMPRESA"));
            QVERIFY(engine.open(&error));
            QVERIFY(suitedb::createSchema(engine, &error));
        }
        const QString file = data + QStringLiteral("/EMPRESA.sqlite");
        QVERIFY(QFile::copy(file, pristine));
        QVERIFY(writeAll(
            dir.filePath(QStringLiteral("config.ini")),
            "[CONFIG]\r\nSERVER=sqlite:data\r\nBD=EMPRESA\r\n[VARIABLES]\r\nUsuario=ADMINISTRADOR\r\n"
            "webservice=.F.\r\n"));
        // Two scripts of idempotent batches (as the suite's are), each filling its own table.
        const int batches = 300;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ActualizaDB")));
        // Each script uses GO between batches: the first batch creates the table if missing, then
        // 300 batches each insert one n only if absent, so re-running any batch changes nothing.
        for (const char* table : {"prueba1", "prueba2"}) {
            QByteArray script =
                QByteArray(" if not exists (select * from dbo.sysobjects where id = object_id(N'") + table +
                "') and OBJECTPROPERTY(id, N'IsUserTable') = 1) CREATE TABLE " + table + " (n INT)\r\nGO\r\n";
            for (int n = 1; n <= batches; ++n)
                script += QByteArray("if not exists (select * from ") + table +
                          " where n = " + QByteArray::number(n) + ") insert into " + table + " values (" +
                          QByteArray::number(n) + ")\r\nGO\r\n";
            QVERIFY(writeAll(
                dir.filePath(
                    QStringLiteral("ActualizaDB/ActualizaDB_%1.Sql").arg(QString::fromLatin1(table))),
                script));
        }
        // Lists the scripts in the register table; empty while that table does not exist yet.
        auto registered = [&] {
            RawDatabase db(file);
            return db.hasTable("ActualizaDB") ? db.rows("SELECT Script FROM ActualizaDB ORDER BY Script")
                                              : QStringList();
        };
        // full is the time until both scripts are registered.
        const int full = timeUntil(dir.path(), {}, [&] { return registered().size() == 2; });
        QCOMPARE(registered().size(), 2);

        int untouched = 0, partial = 0, finished = 0;
        for (int i = 0; i < rounds(); ++i) {
            // Stale -wal and -shm files from the killed run are removed so sqlite does not apply
            // them to the fresh copy.
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(file + suffix);
            QVERIFY(QFile::copy(pristine, file));
            // Delays range over 0 to 120% of full, e.g. 0..2400 ms for full = 2000, so some rounds
            // end after the update is finished.
            startAndKill(dir.path(), {}, int(random.bounded(full + full / 5 + 1)));

            RawDatabase db(file);
            QVERIFY(db.isOpen());
            QCOMPARE(db.rows("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
            const QStringList listed =
                db.hasTable("ActualizaDB") ? db.rows("SELECT Script FROM ActualizaDB") : QStringList();
            for (const QString& script : listed) {
                // "ActualizaDB_prueba1.Sql" gives "prueba1.Sql" after the first '_', then
                // "prueba1" before the '.'.
                const QString table = script.section(QLatin1Char('_'), 1).section(QLatin1Char('.'), 0, 0);
                const QStringList count = db.rows(
                    QStringLiteral("SELECT count(DISTINCT n) FROM %1").arg(table).toUtf8().constData());
                // A registered script must have all 300 values of n present in its table.
                QVERIFY2(count == QStringList{QString::number(batches)},
                         qPrintable(QStringLiteral("round %1: %2 registered with %3 of %4 batches done")
                                        .arg(i)
                                        .arg(script, count.join(QString()))
                                        .arg(batches)));
            }
            // The first script's table existing means the update had begun; with fewer than two
            // scripts registered that round counts as partial.
            const bool started = db.hasTable("prueba1");
            if (listed.size() == 2)
                ++finished;
            else if (started)
                ++partial;
            else
                ++untouched;
        }
        qInfo("database update: %d kills, %d before the first script, %d in the middle, %d after the end "
              "(full update %d ms)",
              rounds(), untouched, partial, finished, full);
    }

    // A profile's tab saved while the program is killed: the stored rows of the tab are the old set or
    // the new set, never a mix, and the file stays sound. The kills land between the click on "Guardar"
    // and the end of the save (a few thousand rows, one transaction).
    void profileTabSave()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(s.addUser(QStringLiteral("ADMINISTRADOR")));
        QVERIFY(s.exec(QStringLiteral("insert into sistema values ('NM', 'NOMINA')")));
        QVERIFY(s.exec(QStringLiteral("insert into empresas values (1, 'UNO SA', 'R1', 'Uno', 'RFC1')")));
        const int centres = 3000;
        // The 3000 centres go in one transaction, committed once.
        QVERIFY(s.exec(QStringLiteral("BEGIN TRAN")));
        for (int c = 1; c <= centres; ++c)
            QVERIFY(s.exec(QStringLiteral("insert into centros values (1, 'C%1', 'Centro %1', 'S')")
                               .arg(c, 5, 10, QLatin1Char('0'))));
        QVERIFY(s.exec(QStringLiteral("COMMIT")));
        const qlonglong profile = s.addProfile(QStringLiteral("NOMINA GENERAL"), QStringLiteral("NM"));
        QVERIFY(profile > 0);
        // The old set: every third centre.
        QStringList oldSet, newSet;
        // newSet is every centre, since the save ticks them all; oldSet is the 1000 whose number
        // divides by 3.
        for (int c = 1; c <= centres; ++c) {
            const QString code = QStringLiteral("C%1").arg(c, 5, 10, QLatin1Char('0'));
            newSet << code;
            if (c % 3 == 0)
                oldSet << code;
        }
        auto storeOld = [&] {
            // Each round starts from the old set, written in one committed transaction.
            QVERIFY(s.exec(QStringLiteral("delete from perfil_centro")));
            QVERIFY(s.exec(QStringLiteral("BEGIN TRAN")));
            for (const QString& code : oldSet)
                QVERIFY(s.exec(
                    QStringLiteral("insert into perfil_centro values ('%1', %2, 1)").arg(code).arg(profile)));
            QVERIFY(s.exec(QStringLiteral("COMMIT")));
        };
        const QString file = EmbeddedEngine::databaseFile(s.fx.folder(), SuiteFixture::kDatabase);
        auto stored = [&] {
            RawDatabase db(file);
            return db.rows(QStringLiteral("SELECT centro FROM perfil_centro WHERE idperfil=%1 AND empresa=1 "
                                          "ORDER BY centro")
                               .arg(profile)
                               .toUtf8()
                               .constData());
        };
        // One save: from the click to the end, and nothing else running.
        auto run = [&](int killAfterMs) {
            QProcess p;
            p.setWorkingDirectory(s.fx.workDir());
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--save-profile-tab"), QString::number(profile)});
            // The first line read must begin with "saving", so the timer below starts at the click
            // itself.
            if (!p.waitForStarted() || !p.waitForReadyRead(120000) || !p.readLine().startsWith("saving")) {
                p.waitForFinished(30000);
                qWarning("the save did not start (exit %d): %s", p.exitCode(),
                         p.readAllStandardError().constData());
                return -1;
            }
            QElapsedTimer t;
            t.start();
            if (killAfterMs < 0) {
                p.waitForFinished(120000);
                if (p.exitCode() != 0)
                    qWarning("the save failed (exit %d): %s", p.exitCode(),
                             p.readAllStandardError().constData());
                return p.exitCode() == 0 ? int(t.elapsed()) : -2;
            }
            while (t.elapsed() < killAfterMs && p.state() == QProcess::Running)
                QThread::usleep(200);
            p.kill();
            p.waitForFinished(30000);
            return 0;
        };
        storeOld();
        // One uninterrupted save gives the time span over which the kills are spread.
        const int save = run(-1);
        QVERIFY2(save >= 0, "the save did not finish");
        QCOMPARE(stored(), newSet);

        int kept = 0, replaced = 0;
        for (int i = 0; i < rounds(); ++i) {
            storeOld();
            // Delays range over 0 to 120% of the measured save, so some kills land after it has
            // finished.
            QVERIFY(run(int(random.bounded(save + save / 5 + 1))) == 0);
            RawDatabase db(file);
            QCOMPARE(db.rows("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
            const QStringList now = stored();
            QVERIFY2(now == oldSet || now == newSet,
                     qPrintable(QStringLiteral("round %1: %2 rows stored, neither the old %3 nor the new %4")
                                    .arg(i)
                                    .arg(now.size())
                                    .arg(oldSet.size())
                                    .arg(newSet.size())));
            // Only the two whole outcomes reach this point; the tally shows how the kills split
            // between them.
            ++(now == oldSet ? kept : replaced);
        }
        qInfo("profile tab save: %d kills, %d left the old rows, %d the new ones (save %d ms)", rounds(),
              kept, replaced, save);
    }

    // The demo generator killed while it works: the folder asked for is either absent or a finished
    // demo, and asking again after a kill gives a finished demo.
    void demoGenerator()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("demo"));
        const QStringList args{QStringLiteral("--demo"),      target,
                               QStringLiteral("--users"),     QStringLiteral("200"),
                               QStringLiteral("--employees"), QStringLiteral("3000"),
                               QStringLiteral("--audit"),     QStringLiteral("20000")};
        // Checks in order the config file, the main database's presence and integrity, at least
        // the 200 users asked for, and the second database, filling why with the first check that
        // fails.
        auto finishedDemo = [&](QString* why) {
            if (!QFile::exists(target + QStringLiteral("/config.ini")))
                return *why = QStringLiteral("no config.ini"), false;
            RawDatabase db(target + QStringLiteral("/data/GrupoAltamira.sqlite"));
            if (!db.isOpen())
                return *why = QStringLiteral("no demo database"), false;
            if (db.rows("PRAGMA integrity_check") != QStringList{QStringLiteral("ok")})
                return *why = QStringLiteral("damaged demo database"), false;
            const QStringList users = db.rows("SELECT count(*) FROM usuarios");
            if (users.isEmpty() || users.first().toInt() < 200)
                return *why = QStringLiteral("users missing: ") + users.join(QLatin1Char(' ')), false;
            if (!QFile::exists(target + QStringLiteral("/data/Contabilidad.sqlite")))
                return *why = QStringLiteral("no second database"), false;
            return true;
        };
        QElapsedTimer t;
        t.start();
        {
            QProcess p;
            p.start(program(), args);
            QVERIFY(p.waitForFinished(300000));
            QCOMPARE(p.exitCode(), 0);
        }
        // full is the whole run to exit, since no done check is given.
        const int full = int(t.elapsed());
        QString why;
        QVERIFY2(finishedDemo(&why), qPrintable(why));

        int absent = 0, complete = 0;
        for (int i = 0; i < rounds(); ++i) {
            QVERIFY(QDir(target).removeRecursively());
            startAndKill(dir.path(), args, int(random.bounded(full + full / 5 + 1)));
            // A missing folder is an allowed outcome; any folder that exists must hold a finished
            // demo.
            if (!QFileInfo::exists(target)) {
                ++absent;
            } else {
                QVERIFY2(finishedDemo(&why),
                         qPrintable(
                             QStringLiteral("round %1: a partial demo folder is left: %2").arg(i).arg(why)));
                ++complete;
            }
        }
        // After a kill the generator can simply be run again.
        QVERIFY(QDir(target).removeRecursively());
        // Killed within the first half of a full run, then run again without a kill.
        startAndKill(dir.path(), args, int(random.bounded(full / 2 + 1)));
        QProcess again;
        again.start(program(), args);
        QVERIFY(again.waitForFinished(300000));
        QVERIFY2(again.exitCode() == 0 || QFileInfo::exists(target),
                 again.readAllStandardError().constData());
        QVERIFY2(finishedDemo(&why), qPrintable(why));
        qInfo("demo generator: %d kills, %d left no folder, %d a finished demo (full run %d ms)", rounds(),
              absent, complete, full);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // With exactly these arguments the binary acts as the saving child for profileTabSave instead
    // of running the tests.
    if (argc == 3 && std::strcmp(argv[1], "--save-profile-tab") == 0)
        return saveProfileTab(QString::fromLocal8Bit(argv[2]).toLongLong());
    TestKill test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_kill.moc"
