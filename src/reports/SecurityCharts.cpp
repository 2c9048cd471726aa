/*
 * Opens the chart module lazily and only once. The first call to module() loads the library, takes
 * its entry point and asks for the interface version this program was built with. The result, or
 * the reason it failed, is kept for the rest of the run. The text functions give the charts'
 * figures for places that cannot draw them.
 */
#include "SecurityCharts.h"

#include "core/LateLibrary.h"

namespace SecurityCharts {

namespace {

QString g_moduleFile = QString::fromLatin1(moduleFile);

struct Loaded
{
    SecurityChartsModule* module = nullptr;
    QString problem;
};

Loaded load()
{
    Loaded out;
    LateLibrary library(g_moduleFile);
    SecurityChartsModule* (*entry)(int) = nullptr;
    if (library.take(entry, entryPoint))
        out.module = entry(interfaceVersion);
    // When the entry point was found but returned nullptr, the library has no problem to report,
    // so the module is taken to be of another version.
    if (!out.module)
        out.problem = library.problem().isEmpty()
                          ? QStringLiteral("%1 es de otra versión del programa").arg(g_moduleFile)
                          : library.problem();
    return out;
}

} // namespace

SecurityChartsModule* module(QString* problem)
{
    // Windows and reports are drawn on the GUI thread only; the module lives as long as the program.
    static const Loaded loaded = load();
    if (problem)
        *problem = loaded.problem;
    return loaded.module;
}

void useModuleFile(const QString& fileName)
{
    // Has no effect after the first call to module(), whose result is already kept.
    g_moduleFile = fileName;
}

QString statesText(const SecurityFigures& f)
{
    return QStringLiteral(
               "Usuarios por estado (%1): activos %2, desactivados %3, expirados %4, bloqueados %5.")
        .arg(f.total())
        .arg(f.active)
        .arg(f.deactivated)
        .arg(f.expired)
        .arg(f.locked);
}

QString attemptsText(const SecurityFigures& f)
{
    return QStringLiteral("Intentos fallidos en los últimos %1 días: %2.")
        .arg(SecurityOverview::attemptWindow)
        .arg(f.attemptTotal());
}

} // namespace SecurityCharts
