// config.ini: whatever a person left in the file, writing one key gives that key back, and every other
// key reads as it did before; a value with a control character is refused and changes nothing.
#include "FuzzSupport.h"

#include "domain/IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// Section and key names the program uses, and a few it does not.
const QStringList sections{"CONFIG", "VARIABLES", "config", "Otro", "x"};
const QStringList keys{"SERVER", "BD", "ID", "PWD", "AUTOWIN", "Usuario", "webservice", "server", "k"};

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static QTemporaryDir dir;
    if (size < 3)
        return 0;
    const QString& section = sections[data[0] % sections.size()];
    const QString& key = keys[data[1] % keys.size()];
    // The value is the text up to the first NUL; the file is the rest.
    const unsigned char* rest = data + 2;
    size_t left = size - 2;
    size_t valueSize = 0;
    while (valueSize < left && rest[valueSize] != 0)
        ++valueSize;
    const QString value = fuzzText(rest, valueSize);
    const size_t fileStart = valueSize < left ? valueSize + 1 : left;

    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QFile::remove(path);
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly), "test file");
        f.write(reinterpret_cast<const char*>(rest + fileStart), qint64(left - fileStart));
    }
    const IniFile ini(path);
    QHash<QString, QString> before;
    for (const QString& s : sections)
        for (const QString& k : keys)
            before.insert(s.toUpper() + QLatin1Char('/') + k.toUpper(),
                          ini.read(s, k, QStringLiteral("\x01")));

    // A value with a control character is refused whole, the file left as it was.
    if (!IniFile::refusal(key, value).isEmpty()) {
        const QByteArray unchanged = bytesOf(path);
        QString error;
        FUZZ_CHECK(!ini.write(section, key, value, &error), "a control character is refused");
        FUZZ_CHECK(error == IniFile::refusal(key, value), "the refusal names the key");
        FUZZ_CHECK(bytesOf(path) == unchanged, "a refused value leaves the file as it was");
        return 0;
    }
    FUZZ_CHECK(ini.write(section, key, value), "the write succeeds");
    const QString again = ini.read(section, key, QStringLiteral("\x01"));
    const QString expected = value.trimmed();
    if (again != expected) {
        std::fprintf(stderr, "wrote [%s] %s=%s, read %s\n", qPrintable(section), qPrintable(key),
                     qPrintable(value), qPrintable(again));
        FUZZ_CHECK(false, "a written key reads back");
    }
    for (const QString& s : sections)
        for (const QString& k : keys) {
            if (s.compare(section, Qt::CaseInsensitive) == 0 && k.compare(key, Qt::CaseInsensitive) == 0)
                continue;
            const QString now = ini.read(s, k, QStringLiteral("\x01"));
            const QString was = before.value(s.toUpper() + QLatin1Char('/') + k.toUpper());
            if (now != was) {
                std::fprintf(stderr, "[%s] %s was '%s', is '%s'\n", qPrintable(s), qPrintable(k),
                             qPrintable(was), qPrintable(now));
                FUZZ_CHECK(false, "other keys keep their values");
            }
        }
    return 0;
}
