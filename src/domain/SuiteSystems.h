#pragma once

#include <QString>

// The names of the suite's systems whose profiles follow rules of their own, as `sistemas` stores them.
namespace SuiteSystems {
inline const QString kNomina = QStringLiteral("NOMINA");
inline const QString kRecursosHumanos = QStringLiteral("RECURSOS HUMANOS");
inline const QString kPortalPatron = QStringLiteral("Portal del Patron");
inline const QString kPortalTrabajador = QStringLiteral("PORTAL DEL TRABAJADOR");
} // namespace SuiteSystems
