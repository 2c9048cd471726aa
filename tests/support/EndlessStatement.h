#pragma once

// A statement that never ends by itself, for what waits on one: `numeros` holds 1,280 rows, and four
// copies of it joined are some 2.7e12 rows to count.

#include "data/DataSource.h"

#include <QString>

inline const QString kEndless =
    QStringLiteral("select count(*) from numeros a, numeros b, numeros c, numeros d");

// Creates and fills `numeros` on `db`; false when a statement fails.
inline bool makeNumeros(DataSource* db)
{
    if (!db->Execute(QStringLiteral("create table numeros (n int)")) ||
        !db->Execute(QStringLiteral("insert into numeros values (1) insert into numeros values (2) "
                                    "insert into numeros values (3) insert into numeros values (4) "
                                    "insert into numeros values (5)")))
        return false;
    for (int i = 0; i < 8; ++i)
        if (!db->Execute(QStringLiteral("insert into numeros select n from numeros")))
            return false;
    return true;
}
