// config.ini as the settings window saves it (its fields, then the company chosen), over whatever the
// file held: the connection reads back exactly what was saved and every other key as it was, or the
// save is refused with a message naming its key and the file is left byte for byte as it was. A line
// break in a field must never become a key of its own.
#include "FuzzSupport.h"

#include "domain/ConnectionKeys.h"
#include "domain/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray fileBytes()
{
    QFile f(QStringLiteral("config.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool namesOneOf(const QString& message, const QStringList& keys)
{
    for (const QString& key : keys)
        if (message.startsWith(QStringLiteral("El valor de %1 ").arg(key)))
            return true;
    return false;
}

// A key as the program reads it, or a mark when it is missing.
QString key(const QString& section, const QString& name)
{
    return IniFile::config().read(section, name, QStringLiteral("\x01"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 1)
        return 0;
    // The program reads config.ini in its working folder: entered for each input and left after it, as
    // libFuzzer reads its corpus by relative names.
    static QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    FUZZ_CHECK(QDir::setCurrent(dir.path()), "a working folder");
    struct Leave
    {
        QString folder;
        ~Leave() { QDir::setCurrent(folder); }
    } leave{previous};
    // The first byte ticks Windows authentication; then server, user, password and database, each up
    // to a NUL; the rest is the file as it was.
    const bool windows = data[0] & 1;
    QStringList fields;
    size_t at = 1;
    while (fields.size() < 4) {
        size_t end = at;
        while (end < size && data[end] != 0)
            ++end;
        fields << fuzzText(data + at, end - at);
        at = end < size ? end + 1 : size;
    }
    {
        QFile f(QStringLiteral("config.ini"));
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "test file");
        f.write(reinterpret_cast<const char*>(data + at), qint64(size - at));
    }
    const QStringList others{QStringLiteral("VARIABLES/Usuario"), QStringLiteral("VARIABLES/webservice"),
                             QStringLiteral("ODBC/Driver"), QStringLiteral("ODBC/Encrypt"),
                             QStringLiteral("NOMINA/SERVER")};
    const auto otherValues = [&] {
        QStringList values;
        for (const QString& k : others)
            values << key(k.section(QLatin1Char('/'), 0, 0), k.section(QLatin1Char('/'), 1));
        return values;
    };
    const QStringList othersBefore = otherValues();
    const QString databaseBefore = key(QStringLiteral("CONFIG"), QStringLiteral("BD"));

    QByteArray before = fileBytes();
    QString error;
    if (ConnectionKeys::writeLogin(fields[0], fields[1], fields[2], windows, &error)) {
        const ConnectionKeys::Keys keys = ConnectionKeys::read(ConnectionKeys::MissingAutowin::SqlLogin);
        FUZZ_CHECK(keys.server == fields[0].trimmed(), "the server reads back");
        FUZZ_CHECK(keys.user == fields[1].trimmed(), "the user reads back");
        FUZZ_CHECK(keys.password == fields[2].trimmed(), "the password reads back");
        FUZZ_CHECK(keys.sqlLogin == !windows, "the authentication reads back");
        FUZZ_CHECK(key(QStringLiteral("CONFIG"), QStringLiteral("BD")) == databaseBefore, "BD is kept");
    } else {
        FUZZ_CHECK(namesOneOf(error, {QStringLiteral("SERVER"), QStringLiteral("ID"), QStringLiteral("PWD")}),
                   "a refusal names its key");
        FUZZ_CHECK(fileBytes() == before, "a refused save leaves the file as it was");
    }

    before = fileBytes();
    const ConnectionKeys::Keys login = ConnectionKeys::read(ConnectionKeys::MissingAutowin::SqlLogin);
    if (ConnectionKeys::writeDatabase(fields[3], &error)) {
        const ConnectionKeys::Keys keys = ConnectionKeys::read(ConnectionKeys::MissingAutowin::SqlLogin);
        FUZZ_CHECK(keys.database == fields[3].trimmed(), "the database reads back");
        FUZZ_CHECK(keys.server == login.server && keys.user == login.user &&
                       keys.password == login.password && keys.sqlLogin == login.sqlLogin,
                   "the login is kept");
    } else {
        FUZZ_CHECK(namesOneOf(error, {QStringLiteral("BD")}), "a refusal names its key");
        FUZZ_CHECK(fileBytes() == before, "a refused save leaves the file as it was");
    }
    FUZZ_CHECK(otherValues() == othersBefore, "the keys of other sections are kept");
    return 0;
}
