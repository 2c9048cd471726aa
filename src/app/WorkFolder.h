#pragma once

#include <QString>
#include <QStringList>

// The folder the program works in: it holds config.ini, FReports and ActualizaDB. From a terminal it is
// the current folder; the desktop entry asks for the per-user folder, since a program started from a
// menu has no meaningful current folder.
namespace WorkFolder {

inline constexpr auto optionFolder = "--workdir";
inline constexpr auto optionDefault = "--workdir-default";

// $XDG_DATA_HOME/zeviroveraze, normally ~/.local/share/zeviroveraze.
QString defaultPath();

// Where the report templates the program ships are: looked for beside the program first, so a package
// installed under another prefix finds its own, then in the XDG data folders, then among the program's
// resources; empty when there are none.
QString shippedTemplates();

// Makes `dir` ready to work in: creates it (mode 0700, it will hold the SQL login's password) when
// missing and brings its FReports up to date (installTemplates). False with a reason when the folder
// cannot be used.
bool prepare(const QString& dir, const QString& templatesFrom, QString* error);

// Copies the *.fr3 of `from` into `dir`/FReports where absent, and replaces a copy the user has not
// changed: one that is byte for byte an earlier shipped version of it (listed, as sha256sum writes them,
// in `from`/earlier-versions.sha256). Any other copy is the user's and is never replaced. The names
// copied or replaced.
QStringList installTemplates(const QString& from, const QString& dir, QString* error);

struct Choice
{
    enum class Kind { Current, Folder, Default } kind = Kind::Current;
    QString folder;
    QString error; // a usage mistake
};

// Finds the working-folder options and removes them from argv, so every mode of the program sees the
// arguments it knows. A usage mistake leaves argv as it was.
Choice takeOptions(int* argc, char** argv);

// Applies a choice: prepares the folder and makes it current. False with a reason when it fails.
bool apply(const Choice& choice, QString* error);

} // namespace WorkFolder
