#include "DatabaseUpdate.h"

#include "core/Cp1252.h"
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/Query.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include <zlib.h>

namespace {

const QString kFolder = QStringLiteral("ActualizaDB");
const QString kPattern = QStringLiteral("ActualizaDB_*.Sql");
constexpr int kLineWidth = 1000;

// Blanks, tabs and line ends; not the no-break space, which is data in Windows-1252 text.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n') || c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The suite's scripts are Windows-1252 text; one that says otherwise with a byte-order mark is read as
// it says, rather than sending the mark's bytes to the server as the start of its first statement.
QString decodeScript(const QByteArray& content)
{
    if (const auto encoding = QStringConverter::encodingForData(content)) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(content);
    }
    return Cp1252::decode(content);
}

// The folder as Windows finds it: its name in any case.
QDir scriptFolder(const QDir& base)
{
    if (base.exists(kFolder))
        return QDir(base.filePath(kFolder));
    const QStringList dirs = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& d : dirs)
        if (d.compare(kFolder, Qt::CaseInsensitive) == 0)
            return QDir(base.filePath(d));
    return QDir(base.filePath(kFolder));
}

// NUMERIC(15,0) comes back as a number or as its digits, depending on the engine; a double holds it
// exactly.
bool sameChecksum(const QVariant& stored, quint32 crc)
{
    if (stored.isNull())
        return false;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    return ok && value == double(crc);
}

QString quoted(const QString& text)
{
    return Sql::quote(text);
}

} // namespace

const QString DatabaseUpdate::registerTableStatement = QStringLiteral(
    " if not exists (select * from dbo.sysobjects   where id = object_id(N'ActualizaDB') and "
    "OBJECTPROPERTY(id, N'IsUserTable') = 1)  CREATE TABLE dbo.ActualizaDB (Script   VARCHAR(100), Fecha    "
    "DATETIME, Hora     VARCHAR(20), Longitud NUMERIC(10,0), CheckSum NUMERIC(15,0) ) ON [Primary]");

DatabaseUpdate::DatabaseUpdate(DataSource* source) : m_source(source) {}

void DatabaseUpdate::removeScripts(const QStringList& names, const QDir& base)
{
    const QDir folder = scriptFolder(base);
    for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden))
        if (names.contains(file, Qt::CaseInsensitive))
            QFile::remove(folder.filePath(file));
}

QList<DatabaseUpdate::Script> DatabaseUpdate::listScripts(const QDir& base)
{
    QDir folder = scriptFolder(base);
    QList<Script> scripts;
    if (!folder.exists())
        return scripts;
    // QDir matches name filters without regard to case unless told otherwise.
    const QFileInfoList found = folder.entryInfoList({kPattern}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& info : found)
        scripts.append(Script{info.fileName(), info.filePath(), info.size(), info.lastModified()});
    std::sort(scripts.begin(), scripts.end(), [](const Script& a, const Script& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return scripts;
}

quint32 DatabaseUpdate::checksum(const QByteArray& content)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* data = reinterpret_cast<const Bytef*>(content.constData());
    qsizetype left = content.size();
    // zlib takes the length as uInt: feed very large contents in pieces.
    while (left > 0) {
        const uInt piece = uInt(std::min<qsizetype>(left, 1 << 30));
        crc = crc32(crc, data, piece);
        data += piece;
        left -= piece;
    }
    return quint32(crc);
}

QStringList DatabaseUpdate::lines(const QByteArray& content)
{
    const QString text = decodeScript(content);
    QStringList out;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        qsizetype stop = end;
        if (stop > start && text[stop - 1] == QLatin1Char('\r'))
            --stop;
        out.append(trimBlanks(text.mid(start, std::min<qsizetype>(stop - start, kLineWidth))));
        start = next;
    }
    return out;
}

bool DatabaseUpdate::endsBatch(const QString& line)
{
    return trimBlanks(line).toUpper().startsWith(QLatin1String("GO"));
}

void DatabaseUpdate::runContent(const QByteArray& content)
{
    const QStringList rows = lines(content);
    const int total = int(rows.size());
    if (m_progress)
        m_progress(0, total);
    QString batch;
    for (int i = 0; i < total; ++i) {
        const QString& line = rows[i];
        if (endsBatch(line)) {
            // A failing batch has been shown by the data source; the rest of the script still runs.
            if (!trimBlanks(batch).isEmpty())
                m_source->Execute(batch);
            batch.clear();
        } else {
            batch += line + QStringLiteral("\r\n");
        }
        if (m_progress)
            m_progress(i + 1, total);
    }
    // Text after the last GO is not run: every batch of a script is closed by a GO line.
}

bool DatabaseUpdate::EjecutaCGI(const QString& path)
{
    QFile file(path);
    if (!m_source || !file.exists() || !file.open(QIODevice::ReadOnly))
        return true;
    runContent(file.readAll());
    return true;
}

QStringList DatabaseUpdate::pendingScripts(const QDir& base) const
{
    QStringList pending;
    const QList<Script> scripts = listScripts(base);
    if (scripts.isEmpty())
        return pending;
    ResultSet registered;
    DbError error;
    const bool read =
        m_source && m_source->runQuietly(QStringLiteral("select Script, CheckSum from dbo.ActualizaDB"),
                                         &registered, &error);
    for (const Script& script : scripts) {
        QFile file(script.path);
        if (!read || !file.open(QIODevice::ReadOnly)) {
            pending << script.name;
            continue;
        }
        const quint32 crc = checksum(file.readAll());
        bool ran = false;
        for (qsizetype r = 0; r < registered.rows.size() && !ran; ++r)
            ran = registered.rows.cell(r, 0).toString().trimmed().compare(script.name, Qt::CaseInsensitive) ==
                      0 &&
                  sameChecksum(registered.rows.cell(r, 1), crc);
        if (!ran)
            pending << script.name;
    }
    return pending;
}

bool DatabaseUpdate::Actualiza_BasedeDatos(const QDir& base)
{
    if (!m_source)
        return true;
    const QList<Script> scripts = listScripts(base);
    m_source->Execute(registerTableStatement);
    for (const Script& script : scripts) {
        // Read once: the checksum registered is the one of the content that ran.
        QFile file(script.path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // gone or unreadable: it is looked at again at the next start
        const QByteArray content = file.readAll();
        file.close();
        const quint32 crc = checksum(content);

        Query query;
        query.oDataSource = m_source;
        query.cProcess = QStringLiteral("GENERAL");
        query.cSelect =
            QStringLiteral("select  Script,Longitud,Fecha,Hora,CheckSum from dbo.ActualizaDB  where "
                           "script=") +
            quoted(script.name);
        query.lOpen = true;
        // A register that cannot be read says nothing about the script: running it then would run it
        // a second time and register it twice. The failure has been shown; the next start tries again.
        if (!query.Create())
            continue;

        const QString size = QString::number(content.size());
        const QString date = Values::dateYmd(script.modified.date());
        const QString time = Values::timeHms(script.modified.time());
        if (query.RecCount() == 0) {
            runContent(content);
            m_source->Execute(
                QStringLiteral("insert into dbo.ActualizaDB (Script,Longitud,Fecha,Hora,CheckSum)"
                               "Values(") +
                quoted(script.name) + QLatin1Char(',') + quoted(size) + QLatin1Char(',') + quoted(date) +
                QLatin1Char(',') + quoted(time) + QLatin1Char(',') + quoted(QString::number(crc)) +
                QLatin1Char(')'));
            continue;
        }
        if (sameChecksum(query.GetRows().at(1, 5), crc))
            continue;
        runContent(content);
        m_source->Execute(QStringLiteral(" update dbo.ActualizaDB set Longitud=") + quoted(size) +
                          QStringLiteral(", Fecha=") + quoted(date) + QStringLiteral(", Hora=") +
                          quoted(time) + QStringLiteral(", CheckSum=") + quoted(QString::number(crc)) +
                          QStringLiteral("  where Script = ") + quoted(script.name));
    }
    return true;
}
