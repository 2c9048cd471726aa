#pragma once

#include "core/Notice.h"
#include "data/DbError.h"

#include <QString>

class clsUsuario;
class DataSource;

// A new profile made from an existing one: its row (system and yes/no flags) under another description,
// and every right the editor shows of it (functions and options, companies, payroll types, reports, cost
// centres), written in one transaction with the statements and audit rows of the editor's own saves.
// The actor is the administrator who logged in; it needs the users module, as the editor does.
class ProfileCopy
{
public:
    struct Outcome
    {
        qlonglong profile = 0; // the new profile's number; 0 when nothing was written
        Notice notice;         // why not, as the editor would say it (unset: the data source has shown it)
        DbError error;         // the statement failure behind it, when there was one
        bool done() const { return profile > 0; }
    };

    ProfileCopy(DataSource* source, clsUsuario& actor) : m_source(source), m_actor(actor) {}

    Outcome copy(qlonglong sourceProfile, const QString& description);

    static inline const QString kExiste = QStringLiteral("Ya existe un perfil con ese nombre");
    static inline const QString kRequeridos = QStringLiteral("Los campos marcados con * son requeridos.");
    static inline const QString kNoExiste = QStringLiteral("No existe el perfil capturado.");
    static inline const QString kNoGuardado = QStringLiteral("Los datos no pudieron ser guardados.");
    static inline const QString kSinPermiso =
        QStringLiteral("El usuario no tiene permiso de entrar al módulo de Usuarios");

private:
    DataSource* m_source;
    clsUsuario& m_actor;
};
