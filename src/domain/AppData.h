#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class DataSource;

// The process-wide registry of named slots. A slot holds a value or a reference to an object it does not
// own; a reference to an object that has been destroyed reads as nothing.
namespace AppData {

void create(const QString& name, const QVariant& initial = QVariant());
bool exists(const QString& name);
QStringList names(); // in the order of creation

QVariant value(const QString& name);
void setValue(const QString& name, const QVariant& value);

QObject* object(const QString& name);
void setObject(const QString& name, QObject* object);

// Slot "oAdo": the data source every statement runs over.
DataSource* dataSource();

// Creates the start-up slots in their order with their initial values (again: resets them).
void createStartupSlots();

} // namespace AppData
