#pragma once

// A suite database of the embedded engine holding only the rows a test puts in it, with config.ini
// pointing at it, a data source for setting up and reading back out of the program's sight, and the
// statement log of the data sources the program uses.

#include "app/AppData.h"
#include "data/DataSource.h"
#include "data/Query.h"
#include "data/embedded/EmbeddedEngine.h"
#include "suitedb/SuiteDb.h"
#include "support/EmbeddedFixture.h"
#include "support/ObservedEngine.h"

class SuiteDatabase
{
public:
    explicit SuiteDatabase(const QString& database = QStringLiteral("EMPRESA"),
                           const QString& moreConfig = QString())
        : m_database(database)
    {
        suitedb::registerProcedures();
        ready = fx.createDatabase(database);
        DbError error;
        {
            EmbeddedEngine engine(fx.folder(), database);
            ready = ready && engine.open(&error) && suitedb::createSchema(engine, &error);
        }
        fx.writeConfig(database, moreConfig);
        setup = fx.connect(database);
    }

    // A data source whose statements `log` sees, published as the program's shared one.
    DataSource* publish()
    {
        if (!m_published) {
            m_published = std::make_unique<DataSource>();
            observe(m_published.get());
            AppData::setObject(QStringLiteral("oAdo"), m_published.get());
        }
        return m_published.get();
    }
    // Puts the observer in front of a data source of the program (a window's own).
    void observe(DataSource* source)
    {
        source->useEngine(std::make_unique<ObservedEngine>(
            std::make_unique<EmbeddedEngine>(fx.folder(), m_database), &log));
        source->setConnected(true);
    }

    // Setting up and reading back, out of the log's sight.
    bool exec(const QString& statement) { return setup->Execute(statement); }
    RowArray rows(const QString& statement) { return Query::rows(setup.get(), statement); }
    QVariant scalar(const QString& statement) { return rows(statement).at(1, 1); }
    QList<QVariantList> table(const QString& statement) { return rows(statement).rows(); }
    int count(const QString& table)
    {
        return scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }

    EmbeddedFixture fx;
    bool ready = false;
    std::unique_ptr<DataSource> setup;
    StatementLog log;

private:
    QString m_database;
    std::unique_ptr<DataSource> m_published;
};
