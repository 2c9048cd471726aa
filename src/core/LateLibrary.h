#pragma once

#include <QString>

// A shared library only some of the work needs, opened the first time that work is asked for instead
// of by the loader at start. Opened from the program's own code, so the program's RUNPATH is searched
// (a module installed beside it); never closed, as what it handed out stays in use.
class LateLibrary
{
public:
    explicit LateLibrary(const QString& fileName);

    bool isLoaded() const { return m_handle != nullptr; }
    // Why it cannot be used: the loader's words, or the first function it lacks. Empty when it can.
    const QString& problem() const { return m_problem; }
    const QString& fileName() const { return m_fileName; }

    // Sets `function` to the library's function of that name; false (and a problem) when there is none.
    template <class F> bool take(F*& function, const char* name)
    {
        function = reinterpret_cast<F*>(symbol(name));
        return function != nullptr;
    }

private:
    void* symbol(const char* name);

    QString m_fileName;
    QString m_problem;
    void* m_handle = nullptr;
};
