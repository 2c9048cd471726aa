/*
 * Picks and readies the folder the program works in. takeOptions pulls the working-folder options
 * out of argv into a Choice, and apply turns that Choice into a folder, prepares it and makes it
 * current. Preparing creates a missing folder with mode 0700, then copies in the *.fr3 templates
 * from the first place shippedTemplates finds them. An existing copy is replaced only when its
 * SHA-256 hash matches a shipped version listed in earlier-versions.sha256. takeOptions is meant
 * to run before apply, which calls prepare and then QDir::setCurrent.
 */
#include "WorkFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#ifndef ZV_DATA_FROM_BIN
// Relative to the program's own folder. For example, a program in /usr/bin looks in
// /usr/bin/../share/zeviroveraze/FReports, which cleans to /usr/share/zeviroveraze/FReports.
#define ZV_DATA_FROM_BIN "../share"
#endif

namespace {

const QString kApp = QStringLiteral("zeviroveraze");
const QString kTemplates = QStringLiteral("FReports");

// Exact match only, so "--workdir=x" is not taken for "--workdir"; takeOptions checks that prefix
// on its own.
bool isOption(const char* arg, const char* name)
{
    return std::strcmp(arg, name) == 0;
}

// A file's SHA-256 in hexadecimal; empty when it cannot be read.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData fails when reading stops part way. The empty result then makes installTemplates
    // leave the copy alone.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

// "hash  name" of every version of the templates shipped before the present ones.
QSet<QByteArray> earlierVersions(const QString& from)
{
    QSet<QByteArray> known;
    QFile list(QDir(from).filePath(QStringLiteral("earlier-versions.sha256")));
    if (!list.open(QIODevice::ReadOnly))
        return known;
    // Each line is trimmed, so a trailing "\r" or space does not matter, and kept whole as "hash
    // name" with sha256sum's two spaces. A missing list gives an empty set, and then no existing
    // copy is ever replaced.
    for (const QByteArray& line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            known.insert(line.trimmed());
    return known;
}

} // namespace

namespace WorkFolder {

QString defaultPath()
{
    // Qt follows XDG_DATA_HOME only when it is an absolute path, as the XDG rules say.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(kApp);
}

QString shippedTemplates()
{
    QStringList candidates;
    // On Linux this link names the running binary. canonicalFilePath resolves it, and section(...,
    // 0, -2) drops the file name to leave its folder.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        candidates << QDir(self.canonicalFilePath().section(QLatin1Char('/'), 0, -2))
                          .filePath(QStringLiteral(ZV_DATA_FROM_BIN "/") + kApp + QLatin1Char('/') +
                                    kTemplates);
    // The writable location is skipped because defaultPath/FReports lies under it. Without the
    // skip, the working folder's own copies could be taken as the shipped ones.
    for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (d != QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            candidates << QDir(d).filePath(kApp + QLatin1Char('/') + kTemplates);
    // Last, the copies built into the program (a build tree has no installed folder).
    candidates << QStringLiteral(":/") + kTemplates;
    for (const QString& c : candidates)
        if (QFileInfo(c).isDir())
            return c.startsWith(QLatin1Char(':')) ? c : QDir::cleanPath(c);
    return QString();
}

QStringList installTemplates(const QString& from, const QString& dir, QString* error)
{
    QStringList copied;
    // No shipped templates found: nothing is copied and no error is set.
    if (from.isEmpty())
        return copied;
    const QStringList names =
        QDir(from).entryList({QStringLiteral("*.fr3")}, QDir::Files | QDir::Readable, QDir::Name);
    if (names.isEmpty())
        return copied;
    const QDir target(QDir(dir).filePath(kTemplates));
    if (!target.exists() && !QDir().mkpath(target.path())) {
        *error = QStringLiteral("cannot create %1").arg(target.path());
        return copied;
    }
    const QSet<QByteArray> earlier = earlierVersions(from);
    for (const QString& name : names) {
        const QString to = target.filePath(name);
        // A broken link still counts as the user's file: exists() alone would follow it and copy over it.
        const QFileInfo present(to);
        if (present.isSymLink())
            continue;
        if (present.exists()) {
            const QByteArray current = fileHash(to);
            // An existing copy is kept when its hash cannot be read, when it already equals the
            // shipped file, or when "hash  name" is not a listed earlier version. For example,
            // a.fr3 hashing to H is replaced only if the list holds "H  a.fr3".
            if (current.isEmpty() || current == fileHash(QDir(from).filePath(name)) ||
                !earlier.contains(current + "  " + name.toUtf8()))
                continue;
            QFile source(QDir(from).filePath(name));
            // QSaveFile writes to a temporary file and renames it only on commit, so a failed
            // update leaves the old copy whole.
            QSaveFile out(to);
            if (!source.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
                out.write(source.readAll()) < 0 || !out.commit()) {
                *error = QStringLiteral("cannot update %1 in %2").arg(name, target.path());
                // Each failure overwrites *error, so only the last reason is kept while the other
                // templates are still tried.
                continue;
            }
            copied << name;
            continue;
        }
        if (!QFile::copy(QDir(from).filePath(name), to)) {
            *error = QStringLiteral("cannot copy %1 to %2").arg(name, target.path());
            continue;
        }
        // Installed files are read-only; the user's copy is theirs to change in the designer.
        QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
        copied << name;
    }
    return copied;
}

bool prepare(const QString& dir, const QString& templatesFrom, QString* error)
{
    const QFileInfo info(dir);
    if (!info.exists()) {
        // The parent folders are created first with default modes; only the last folder is made
        // with ::mkdir so that it gets 0700 (less the umask). EEXIST is tolerated in case the
        // folder appeared after the exists() check.
        const QString parent = QFileInfo(QDir::cleanPath(info.absoluteFilePath())).path();
        if (!QDir().mkpath(parent)) {
            *error = QStringLiteral("cannot create %1").arg(parent);
            return false;
        }
        const QByteArray path = QFile::encodeName(QDir::cleanPath(info.absoluteFilePath()));
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            *error =
                QStringLiteral("cannot create %1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    } else if (!info.isDir()) {
        *error = QStringLiteral("%1 is not a folder").arg(dir);
        return false;
    }
    QString copyError;
    // copyError is dropped on purpose; the returned list of names is not used here either.
    installTemplates(templatesFrom, dir, &copyError);
    // A template that could not be copied is no reason not to start: the report says it is missing.
    return true;
}

// kept collects argv[0] and every argument that is not a working-folder option. argv is then
// rewritten in place and ends with a null at kept.size(), which is never more than the old argc.
// Example: "prog --workdir /w --sql x" leaves argc 3 {prog, --sql, x} and the folder "/w".
Choice takeOptions(int* argc, char** argv)
{
    Choice choice;
    std::vector<char*> kept{argv[0]};
    int found = 0;
    for (int i = 1; i < *argc; ++i) {
        const char* value = nullptr;
        if (isOption(argv[i], optionDefault)) {
            choice.kind = Choice::Kind::Default;
            ++found;
            continue;
        }
        if (isOption(argv[i], optionFolder))
            value = i + 1 < *argc ? argv[++i] : "";
        else if (std::strncmp(argv[i], "--workdir=", 10) == 0)
            value = argv[i] + 10;
        if (!value) {
            kept.push_back(argv[i]);
            continue;
        }
        // Returning here, before argv is rewritten, is what leaves argv untouched on a usage
        // mistake.
        if (*value == '\0')
            return Choice{Choice::Kind::Current, QString(), QStringLiteral("--workdir needs a folder")};
        choice.kind = Choice::Kind::Folder;
        choice.folder = QFile::decodeName(value);
        ++found;
    }
    // --workdir and --workdir-default both count, so any two of them together are refused, even
    // two of the same kind.
    if (found > 1)
        return Choice{Choice::Kind::Current, QString(),
                      QStringLiteral("give --workdir or --workdir-default only once")};
    for (size_t i = 0; i < kept.size(); ++i)
        argv[i] = kept[i];
    argv[kept.size()] = nullptr;
    *argc = int(kept.size());
    return choice;
}

bool apply(const Choice& choice, QString* error)
{
    if (choice.kind == Choice::Kind::Current)
        return true;
    // shippedTemplates is searched again on each call.
    const QString dir = choice.kind == Choice::Kind::Default ? defaultPath() : choice.folder;
    if (!prepare(dir, shippedTemplates(), error))
        return false;
    // Made current only after prepare succeeds, so later relative paths resolve inside a folder
    // that exists.
    if (!QDir::setCurrent(dir)) {
        *error = QStringLiteral("cannot enter %1").arg(dir);
        return false;
    }
    return true;
}

} // namespace WorkFolder
