#pragma once

// The SQL Server front-end on the embedded engine (tests/tds/frontend), started for one test process
// on a folder of embedded databases: the program's statements reach it through FreeTDS. Tests built
// with ZV_TDS_FRONTEND (the "odbc" area) know where it is; the others learn it from ZV_OVER_DRIVER.

#include "data/ConnectionTarget.h"
#include "data/DataSource.h"
#include "data/OdbcEngine.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

class FrontEnd
{
public:
    static inline const QString kLogin = QStringLiteral("zvprueba");
    static inline const QString kPassword = QStringLiteral("Prueba#2025");

    FrontEnd() = default;
    ~FrontEnd() { stop(); }
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Starts it on `folder`; false (and why in `why`) when it did not say its port in time. With a
    // `control` socket, the front-end asks there for its folder at each log-in and its clock at each
    // batch (`folder` is then "-").
    bool start(const QString& folder, QString* why, const QString& control = QString())
    {
        // A FreeTDS configuration of our own, so that nothing of the machine's applies.
        QFile conf(m_dir.filePath(QStringLiteral("freetds.conf")));
        if (!conf.open(QIODevice::WriteOnly)) {
            *why = conf.errorString();
            return false;
        }
        conf.write("[global]\n\ttds version = 7.4\n");
        conf.close();
        qputenv("FREETDSCONF", conf.fileName().toUtf8());
        qputenv("TDSVER", "7.4");
#ifdef ZV_TDS_FRONTEND
        m_process.setProgram(QStringLiteral(ZV_TDS_FRONTEND));
#else
        m_process.setProgram(qEnvironmentVariable("ZV_OVER_DRIVER"));
#endif
        QStringList arguments{folder, kLogin, kPassword};
        if (!control.isEmpty())
            arguments << control;
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            *why = m_process.errorString();
            return false;
        }
        QDeadlineTimer deadline(10000);
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(int(deadline.remainingTime()))) {
                *why = QStringLiteral("no port announced");
                return false;
            }
        const QByteArray first = m_process.readLine().trimmed();
        if (!first.startsWith("PORT ")) {
            *why = QString::fromUtf8(first);
            return false;
        }
        m_port = quint16(first.mid(5).toUInt());
        return m_port != 0;
    }

    // Closing its standard input ends it; a front-end that does not end is killed.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    quint16 port() const
    {
        return m_port;
    }
    QString server() const
    {
        return QStringLiteral("127.0.0.1,%1").arg(m_port);
    }

    ConnectionTarget target(const QString& database, const QString& password = kPassword) const
    {
        ConnectionTarget t;
        t.server = server();
        t.database = database;
        t.user = kLogin;
        t.password = password;
        t.odbc.driver = QStringLiteral("FreeTDS");
        return t;
    }

    // The [CONFIG] lines of config.ini that send the program to the front-end with its SQL login.
    QString config(const QString& database) const
    {
        return QStringLiteral("[CONFIG]\nSERVER=%1\nBD=%2\nID=%3\nPWD=%4\nAUTOWIN=.F.\n")
            .arg(server(), database, kLogin, kPassword);
    }

    // A data source of the program that goes to the front-end.
    std::unique_ptr<DataSource> dataSource(const QString& database) const
    {
        auto ds = std::make_unique<DataSource>();
        ds->useEngine(std::make_unique<OdbcEngine>(target(database)));
        ds->setConnected(true);
        return ds;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
