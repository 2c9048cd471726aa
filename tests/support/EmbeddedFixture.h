#pragma once

#include "data/DataSource.h"
#include "data/DbError.h"
#include "data/ErrorDisplay.h"

#include <QDir>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A temporary folder of the embedded engine ("sqlite:<folder>") with databases made on demand, and
// a working directory to put config.ini in.
class EmbeddedFixture
{
public:
    EmbeddedFixture();
    ~EmbeddedFixture();

    QString folder() const { return m_dir.path() + QStringLiteral("/data"); }
    QString workDir() const { return m_dir.path(); }
    QString server() const { return QStringLiteral("sqlite:") + folder(); }

    bool createDatabase(const QString& name);
    // A data source connected to `database` of this folder (not published anywhere).
    std::unique_ptr<DataSource> connect(const QString& database);
    // Writes config.ini in the working directory and makes it the current directory.
    void writeConfig(const QString& database, const QString& extra = QString());

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
};

// Collects every provider error the data layer would show, for the life of the object.
class ErrorCapture
{
public:
    ErrorCapture();
    ~ErrorCapture();
    QList<DbError> errors;
};
