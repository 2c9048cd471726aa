/*
 * Opens a shared library with dlopen at construction and finds its functions by name with dlsym,
 * keeping the first problem met as text.
 */
#include "LateLibrary.h"

#include <QFile>

#include <dlfcn.h>

LateLibrary::LateLibrary(const QString& fileName) : m_fileName(fileName)
{
    m_handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_problem = QString::fromLocal8Bit(dlerror());
}

void* LateLibrary::symbol(const char* name)
{
    if (!m_handle)
        return nullptr;
    // Clears any earlier loader error before the lookup.
    dlerror();
    void* found = dlsym(m_handle, name);
    // Only the first missing function is recorded; later misses keep that text.
    if (!found && m_problem.isEmpty())
        m_problem = QStringLiteral("%1 has no function %2").arg(m_fileName, QString::fromLatin1(name));
    return found;
}
