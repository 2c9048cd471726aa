#pragma once

// The canned TDS stand-in (tests/tds/tds_server.py) on a loopback port, reached through FreeTDS with a
// configuration of our own, so that nothing of the machine's freetds.conf applies.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace LoopbackTds {

// Starts `server`, logging what it receives to `logPath`; the port it listens on goes to `port`.
// An empty answer when it runs, else what went wrong.
inline QString start(QProcess& server, const QDir& dir, const QString& logPath, quint16* port)
{
    QFile conf(dir.filePath(QStringLiteral("freetds.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + conf.fileName();
    conf.write("[global]\n\ttds version = 7.4\n");
    conf.close();
    qputenv("FREETDSCONF", conf.fileName().toUtf8());
    qputenv("TDSVER", "7.4");
    server.setProgram(QStringLiteral("/usr/bin/python3"));
    server.setArguments({QStringLiteral(ZV_SOURCE_DIR "/tests/tds/tds_server.py"), logPath});
    server.start();
    if (!server.waitForStarted() || !server.waitForReadyRead(10000))
        return QStringLiteral("the stand-in did not start");
    const QByteArray first = server.readLine().trimmed();
    if (!first.startsWith("PORT "))
        return QString::fromUtf8(first);
    *port = quint16(first.mid(5).toUInt());
    return {};
}

inline void stop(QProcess& server)
{
    if (server.state() != QProcess::NotRunning) {
        server.kill();
        server.waitForFinished();
    }
}

} // namespace LoopbackTds
