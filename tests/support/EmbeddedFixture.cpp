#include "EmbeddedFixture.h"

#include "data/ConnectionTarget.h"
#include "data/embedded/EmbeddedEngine.h"

#include <QFile>
#include <QTextStream>

EmbeddedFixture::EmbeddedFixture() : m_previousDir(QDir::currentPath())
{
    QDir().mkpath(folder());
}

EmbeddedFixture::~EmbeddedFixture()
{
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
    out << "[CONFIG]\nSERVER=" << server() << "\nBD=" << database << "\n" << extra;
    f.close();
    QDir::setCurrent(workDir());
}

ErrorCapture::ErrorCapture()
{
    ErrorDisplay::setHandler([this](const DbError& e) { errors.append(e); });
}

ErrorCapture::~ErrorCapture()
{
    ErrorDisplay::setHandler({});
}
