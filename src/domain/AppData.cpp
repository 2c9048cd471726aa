/*
 * Keeps one registry in a function-local static, built on first use and shared by every function
 * here. create, setValue and setObject each replace the whole slot, but append the name to the
 * order list only the first time it is seen, so names() keeps first-creation order even after
 * createStartupSlots() resets the slots. value() and object() read holdsObject to pick between the
 * stored QVariant and the QPointer.
 */
#include "AppData.h"

#include "data/DataSource.h"

#include <QHash>

namespace {

struct Slot
{
    QVariant value;
    QPointer<QObject> object;
    // Set only by setObject, even for a null pointer, so object() and value() can tell the two
    // kinds of slot apart.
    bool holdsObject = false;
};

struct Registry
{
    QHash<QString, Slot> entries;
    QStringList order;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

namespace AppData {

void create(const QString& name, const QVariant& initial)
{
    Registry& r = registry();
    if (!r.entries.contains(name))
        r.order.append(name);
    r.entries.insert(name, Slot{initial, nullptr, false});
}

bool exists(const QString& name)
{
    return registry().entries.contains(name);
}

QStringList names()
{
    return registry().order;
}

QVariant value(const QString& name)
{
    // An unknown name yields a default Slot, so value() returns an invalid QVariant and object()
    // returns nullptr.
    const Slot s = registry().entries.value(name);
    if (s.holdsObject)
        return QVariant::fromValue(s.object.data());
    return s.value;
}

void setValue(const QString& name, const QVariant& value)
{
    Registry& r = registry();
    if (!r.entries.contains(name))
        r.order.append(name);
    r.entries.insert(name, Slot{value, nullptr, false});
}

QObject* object(const QString& name)
{
    const Slot s = registry().entries.value(name);
    return s.holdsObject ? s.object.data() : nullptr;
}

void setObject(const QString& name, QObject* object)
{
    Registry& r = registry();
    if (!r.entries.contains(name))
        r.order.append(name);
    r.entries.insert(name, Slot{QVariant(), object, true});
}

DataSource* dataSource()
{
    return qobject_cast<DataSource*>(object(QStringLiteral("oAdo")));
}

void createStartupSlots()
{
    create(QStringLiteral("oAdo"));
    create(QStringLiteral("oConexion"));
    create(QStringLiteral("oOperacion"));
    create(QStringLiteral("oTipo"));
    create(QStringLiteral("oUsuario"));
    create(QStringLiteral("oEmpresa"));
    create(QStringLiteral("cDataBase"), QString(50, QLatin1Char(' ')));
    create(QStringLiteral("cNombre.Empresa"), QString(250, QLatin1Char(' ')));
    create(QStringLiteral("cRFC.Empresa"), QString(20, QLatin1Char(' ')));
    create(QStringLiteral("cRP.Empresa"), QString(20, QLatin1Char(' ')));
}

} // namespace AppData
