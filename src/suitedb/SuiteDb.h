#pragma once

#include "data/DbError.h"

#include <QString>

class EmbeddedEngine;
struct sqlite3;
namespace embedded {
class ProcedureRegistry;
}

// The suite database for the embedded engine: its schema, its server procedures and demo data.
namespace suitedb {

// Registers every server procedure of the suite (idempotent).
void registerProcedures(embedded::ProcedureRegistry& registry);
void registerProcedures(); // into the global registry

// Creates every table of the suite on an open, empty database of the embedded engine.
bool createSchema(EmbeddedEngine& engine, DbError* error);

// Creates the indexes newer versions read by on a suite database made by an earlier one (no data
// changes); registerProcedures() has the engine call it as each connection opens.
void addLaterIndexes(sqlite3* db);

struct DemoSizes
{
    int users = 0;     // 0: the demo's own dozen
    int employees = 0; // 0: the demo's own few hundred
    int audit = 0;     // 0: the demo's own few months
};

// Creates DIR with a config.ini and the demo databases; refuses an existing DIR.
bool createDemo(const QString& dir, const DemoSizes& sizes, QString* message);

// The name of the demo company database and of the other database (no "capa_lugar").
QString demoDatabaseName();
QString otherDatabaseName();

} // namespace suitedb
