/*
 * Checks how the program chooses and prepares the folder it works in. One group of cases covers
 * how it takes --workdir and --workdir-default out of argv and rewrites argc and argv in place.
 * Another covers how it builds the default path under XDG_DATA_HOME. The rest cover prepare and
 * installTemplates, which create the folder and copy the shipped .fr3 templates into its FReports
 * folder. init rebuilds a "shipped" source folder before every case in the one temporary directory
 * that all cases share, so each case works under a path of its own. The last case runs the built
 * program to show that config.ini lands in the chosen folder and that the current folder stays
 * empty.
 */
#include "app/WorkFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Returns false when the file cannot be opened or the write comes up short, so QVERIFY stops a
// case whose fixture was not fully written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that is missing or cannot be read comes back as a marker text rather than an empty array,
// so a comparison with the expected content fails visibly instead of matching an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Reads the permission bits with stat and masks them with 07777 so the file-type bits drop out: a
// private folder reads as 0700, and a failed stat gives -1, which matches no expected mode.
int mode(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// Where the program works: the current folder from a terminal, a chosen one, or the per-user folder
// the desktop entry asks for, made ready without touching what the user has there.
class TestWorkFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    // Source folder of the templates, refilled by init before each case.
    QString shipped;

private slots:
    // tmp is a member, so it lives for the whole run: files from earlier cases stay, and init only
    // rewrites the shipped ones.
    void init()
    {
        QVERIFY(tmp.isValid());
        shipped = tmp.filePath(QStringLiteral("shipped"));
        QDir().mkpath(shipped);
        QVERIFY(writeFile(shipped + QStringLiteral("/bitacoraPorFecha.fr3"), "<report shipped='1'/>"));
        QVERIFY(writeFile(shipped + QStringLiteral("/reporteEquipos.fr3"), "<report shipped='2'/>"));
        // notas.txt is not a .fr3, and the later listing of FReports expects only the two
        // templates, so it shows that only templates are copied.
        QVERIFY(writeFile(shipped + QStringLiteral("/notas.txt"), "not a template"));
    }

    // Each row gives the arguments after the program name, the expected kind and folder, what must
    // remain, and whether an error is expected; every erroneous row expects the arguments
    // untouched and kind Current.
    void takesTheOptionsOutOfTheArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("mistake");
        using K = WorkFolder::Choice::Kind;
        // With neither option present nothing is removed and the kind is Current.
        QTest::newRow("none") << QStringList{"--sql", "select 1"} << int(K::Current) << ""
                              << QStringList{"--sql", "select 1"} << false;
        QTest::newRow("folder first")
            << QStringList{"--workdir", "/srv/z", "--sql", "select 1"} << int(K::Folder) << "/srv/z"
            << QStringList{"--sql", "select 1"} << false;
        // The "--workdir=PATH" form works anywhere in the list, and only that one entry is
        // removed.
        QTest::newRow("folder after") << QStringList{"--demo", "d", "--workdir=/srv/z"} << int(K::Folder)
                                      << "/srv/z" << QStringList{"--demo", "d"} << false;
        QTest::newRow("default") << QStringList{"--workdir-default"} << int(K::Default) << "" << QStringList{}
                                 << false;
        // "--workdir" as the last argument has no value, so it is an error and nothing is taken
        // out.
        QTest::newRow("folder missing") << QStringList{"--sql", "x", "--workdir"} << int(K::Current) << ""
                                        << QStringList{"--sql", "x", "--workdir"} << true;
        // An empty value after "=" is refused like a missing one.
        QTest::newRow("empty folder")
            << QStringList{"--workdir="} << int(K::Current) << "" << QStringList{"--workdir="} << true;
        // Both options together conflict: error, kind Current and all arguments left in place.
        QTest::newRow("both") << QStringList{"--workdir-default", "--workdir", "/srv/z"} << int(K::Current)
                              << "" << QStringList{"--workdir-default", "--workdir", "/srv/z"} << true;
    }

    void takesTheOptionsOutOfTheArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(int, kind);
        QFETCH(QString, folder);
        QFETCH(QStringList, left);
        QFETCH(bool, mistake);
        // argv[0] is the program name, so argc counts it and the remaining arguments are read from
        // index 1.
        QList<QByteArray> storage{"zeviroveraze"};
        for (const QString& a : args)
            storage << a.toUtf8();
        // argv points into the buffers held by storage, which must outlive the call because
        // takeOptions rewrites both argc and the pointer array.
        std::vector<char*> argv;
        for (QByteArray& b : storage)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        int argc = int(storage.size());

        const WorkFolder::Choice c = WorkFolder::takeOptions(&argc, argv.data());
        QCOMPARE(!c.error.isEmpty(), mistake);
        QCOMPARE(int(c.kind), kind);
        QCOMPARE(c.folder, folder);
        QStringList rest;
        for (int i = 1; i < argc; ++i)
            rest << QString::fromUtf8(argv[size_t(i)]);
        QCOMPARE(rest, left);
        QCOMPARE(argv[size_t(argc)], nullptr);
    }

    // With XDG_DATA_HOME set, the default is that folder plus "/zeviroveraze"; once it is unset
    // the path falls back to ~/.local/share under the home folder.
    void defaultFollowsXdgDataHome()
    {
        qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("xdg")).toUtf8());
        QCOMPARE(WorkFolder::defaultPath(), tmp.filePath(QStringLiteral("xdg/zeviroveraze")));
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(WorkFolder::defaultPath(), QDir::homePath() + QStringLiteral("/.local/share/zeviroveraze"));
    }

    void newFolderIsPrivateAndGetsTheTemplates()
    {
        // Neither a nor b exists, so prepare must create the missing parents as well.
        const QString dir = tmp.filePath(QStringLiteral("a/b/zeviroveraze"));
        QString error;
        QVERIFY(WorkFolder::prepare(dir, shipped, &error));
        // The newly made folder is private: 0700.
        QCOMPARE(mode(dir), 0700);
        QCOMPARE(QDir(dir + QStringLiteral("/FReports")).entryList(QDir::Files),
                 (QStringList{"bitacoraPorFecha.fr3", "reporteEquipos.fr3"}));
        QCOMPARE(readFile(dir + QStringLiteral("/FReports/reporteEquipos.fr3")),
                 QByteArray("<report shipped='2'/>"));
        // The user's copy is theirs to change.
        QVERIFY(QFileInfo(dir + QStringLiteral("/FReports/reporteEquipos.fr3")).isWritable());
    }

    // Changed, deleted-and-kept-as-link or new: what the user has is never replaced; what is missing comes.
    void userTemplatesAreNeverReplaced()
    {
        const QString dir = tmp.filePath(QStringLiteral("mine"));
        QDir().mkpath(dir + QStringLiteral("/FReports"));
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        QVERIFY(writeFile(dir + QStringLiteral("/FReports/bitacoraPorFecha.fr3"), "<report mine='1'/>"));
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("nowhere.fr3")),
                            dir + QStringLiteral("/FReports/reporteEquipos.fr3")));
        QString error;
        QVERIFY(WorkFolder::prepare(dir, shipped, &error));
        QCOMPARE(readFile(dir + QStringLiteral("/FReports/bitacoraPorFecha.fr3")),
                 QByteArray("<report mine='1'/>"));
        QVERIFY(QFileInfo(dir + QStringLiteral("/FReports/reporteEquipos.fr3")).isSymLink());
        QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("nowhere.fr3"))));
        QCOMPARE(mode(dir), 0750); // an existing folder keeps the mode its owner gave it

        // Once the link is gone the template is missing, so the next prepare copies the shipped
        // one.
        QVERIFY(QFile::remove(dir + QStringLiteral("/FReports/reporteEquipos.fr3")));
        QVERIFY(WorkFolder::prepare(dir, shipped, &error));
        QCOMPARE(readFile(dir + QStringLiteral("/FReports/reporteEquipos.fr3")),
                 QByteArray("<report shipped='2'/>"));
    }

    // A copy still equal to an earlier shipped version is the old template, unchanged: it is upgraded.
    // One the user changed stays, and so does one the list does not know.
    void unchangedOldTemplatesAreUpgraded()
    {
        // A second source holds v2 templates plus a list of earlier versions, one "hash  name" per
        // line in the format sha256sum writes.
        const QString from = tmp.filePath(QStringLiteral("shipped-v2"));
        QDir().mkpath(from);
        QVERIFY(writeFile(from + QStringLiteral("/bitacoraPorFecha.fr3"), "<report v='2'/>"));
        QVERIFY(writeFile(from + QStringLiteral("/reporteEquipos.fr3"), "<report equipos v='2'/>"));
        const QByteArray v1 = "<report v='1'/>";
        // The hex SHA-256 of v1 is listed only for bitacoraPorFecha.fr3; the line for
        // reporteEquipos.fr3 carries a value that is not this hash, so the identical v1 copy under
        // that name is not recognized.
        const QByteArray hash = QCryptographicHash::hash(v1, QCryptographicHash::Sha256).toHex();
        // The old version is known under its own name only.
        QVERIFY(writeFile(from + QStringLiteral("/earlier-versions.sha256"),
                          hash + "  bitacoraPorFecha.fr3\n" + "0000  reporteEquipos.fr3\n"));
        const QString dir = tmp.filePath(QStringLiteral("upgrade"));
        QDir().mkpath(dir + QStringLiteral("/FReports"));
        QVERIFY(writeFile(dir + QStringLiteral("/FReports/bitacoraPorFecha.fr3"), v1));
        QVERIFY(writeFile(dir + QStringLiteral("/FReports/reporteEquipos.fr3"), v1));
        QString error;
        // installTemplates returns the names of the copies it replaced, here only the one whose
        // hash was listed under its own name.
        QCOMPARE(WorkFolder::installTemplates(from, dir, &error), QStringList{"bitacoraPorFecha.fr3"});
        QCOMPARE(readFile(dir + QStringLiteral("/FReports/bitacoraPorFecha.fr3")),
                 QByteArray("<report v='2'/>"));
        QCOMPARE(readFile(dir + QStringLiteral("/FReports/reporteEquipos.fr3")), v1);

        // Changed in the designer: kept, now and at every later start.
        QVERIFY(writeFile(dir + QStringLiteral("/FReports/bitacoraPorFecha.fr3"), v1 + "<!-- mine -->"));
        // The edited copy's hash is in no line, so nothing is replaced, the list is empty and no
        // error is set.
        QVERIFY(WorkFolder::installTemplates(from, dir, &error).isEmpty());
        QCOMPARE(readFile(dir + QStringLiteral("/FReports/bitacoraPorFecha.fr3")), v1 + "<!-- mine -->");
        QVERIFY(error.isEmpty());
    }

    // Every version shipped before is listed with the templates, and none is the present one.
    void theShippedListKnowsEveryEarlierVersion()
    {
        // The list compiled into the program's resources, beside the templates it ships.
        QFile list(QStringLiteral(":/FReports/earlier-versions.sha256"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = list.readAll().split('\n');
        QStringList named;
        for (const QByteArray& line : lines)
            if (!line.trimmed().isEmpty()) {
                // Each non-empty line must be exactly 64 lowercase hex digits, two spaces and a
                // name ending in .fr3.
                QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{64}  \\w+\\.fr3$"))
                             .match(QString::fromLatin1(line))
                             .hasMatch(),
                         line.constData());
                // Offset 66 skips the 64 hex digits and the two spaces, leaving the file name.
                named << QString::fromLatin1(line.mid(66));
            }
        for (const QString& name : QDir(QStringLiteral(":/FReports")).entryList({QStringLiteral("*.fr3")})) {
            QFile f(QStringLiteral(":/FReports/") + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray now = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
            // The present template's hash paired with its own name must not appear, and every
            // shipped template must be named by at least one line.
            QVERIFY2(!lines.contains(now + "  " + name.toUtf8()), qPrintable(name));
            QVERIFY2(named.contains(name), qPrintable(name));
        }
    }

    void unusableFolders()
    {
        QString error;
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("file")), "x"));
        // An existing regular file is refused, with a message containing "not a folder".
        QVERIFY(!WorkFolder::prepare(tmp.filePath(QStringLiteral("file")), shipped, &error));
        QVERIFY(error.contains(QStringLiteral("not a folder")));
        error.clear();
        // A path below a file cannot be created; only a non-empty error is checked.
        QVERIFY(!WorkFolder::prepare(tmp.filePath(QStringLiteral("file/below")), shipped, &error));
        QVERIFY(!error.isEmpty());
        // Nothing shipped (a build tree): the folder is still made ready.
        QVERIFY(WorkFolder::prepare(tmp.filePath(QStringLiteral("bare")), QString(), &error));
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("bare/FReports"))));
    }

    // The real program: config.ini is read and written in the chosen folder, not the current one.
    void programWorksInTheChosenFolder()
    {
        const QString here = tmp.filePath(QStringLiteral("here"));
        QDir().mkpath(here);
        QProcess p;
        p.setWorkingDirectory(here);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.filePath(QStringLiteral("xdg")));
        p.setProcessEnvironment(env);

        // ZV_BINARY is the built program's path, supplied by the build. With XDG_DATA_HOME pointed
        // into tmp, --workdir-default resolves to xdg/zeviroveraze, and --demo creates the demo
        // folder there.
        p.start(QStringLiteral(ZV_BINARY),
                {QStringLiteral("--workdir-default"), QStringLiteral("--demo"), QStringLiteral("demo")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString demo = tmp.filePath(QStringLiteral("xdg/zeviroveraze/demo"));
        QVERIFY(QFileInfo::exists(demo + QStringLiteral("/config.ini")));
        // The default folder the program created is private.
        QCOMPARE(mode(tmp.filePath(QStringLiteral("xdg/zeviroveraze"))), 0700);

        // --workdir comes after the other arguments and points at the demo folder; the query's
        // first output line is its column header "n".
        p.start(QStringLiteral(ZV_BINARY),
                {QStringLiteral("--sql"), QStringLiteral("select count(*) as n from usuarios"),
                 QStringLiteral("--workdir"), demo});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("n"));
        QVERIFY(QDir(here).isEmpty());

        // Both options together are a usage error, which exits with status 2.
        p.start(QStringLiteral(ZV_BINARY),
                {QStringLiteral("--workdir"), tmp.filePath(QStringLiteral("file-x")),
                 QStringLiteral("--workdir-default")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
    }
};

// Runs without a display, since no case here opens a window.
QTEST_GUILESS_MAIN(TestWorkFolder)
#include "tst_workfolder.moc"
