#include "EmbeddedFixture.h"

#include "data/ConnectionTarget.h"
#include "data/embedded/EmbeddedEngine.h"
#include "support/OverDriver.h"

#include <QFile>
#include <QTextStream>

// Records the current directory so the destructor can restore it after writeConfig has changed it.
EmbeddedFixture::EmbeddedFixture() : m_previousDir(QDir::currentPath())
{
    QDir().mkpath(folder());
    if (OverDriver::active())
        OverDriver::enterFolder(folder());
}

// Leaves the driver's folder first, then restores the directory that was current when the fixture
// was made.
EmbeddedFixture::~EmbeddedFixture()
{
    if (OverDriver::active())
        OverDriver::leaveFolder(folder());
    QDir::setCurrent(m_previousDir);
}

bool EmbeddedFixture::createDatabase(const QString& name)
{
    DbError error;
    return EmbeddedEngine::createDatabase(folder(), name, &error);
}

std::unique_ptr<DataSource> EmbeddedFixture::connect(const QString& database)
{
    auto ds = std::make_unique<DataSource>();
    ds->setConnectionString(ConnectionStrings::formDataSource(QString(), database, server(), true));
    ds->setConnected(true);
    return ds;
}

void EmbeddedFixture::writeConfig(const QString& database, const QString& extra)
{
    QFile f(workDir() + QStringLiteral("/config.ini"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&f);
    // Over the driver, the program logs in to the front-end serving this folder; `extra` still wins.
    if (OverDriver::active())
        out << OverDriver::config(database) << extra;
    else
        out << "[CONFIG]\nSERVER=" << server() << "\nBD=" << database << "\n" << extra;
    f.close();
    // The directory is changed only after the file is closed, so a reader that opens config.ini
    // relative to the current directory finds the settings just written.
    QDir::setCurrent(workDir());
}

ErrorCapture::ErrorCapture()
{
    // The handler captures this, so the destructor must reset it to an empty handler before the
    // object goes away.
    ErrorDisplay::setHandler([this](const DbError& e) { errors.append(e); });
}

ErrorCapture::~ErrorCapture()
{
    ErrorDisplay::setHandler({});
}
