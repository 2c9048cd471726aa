#pragma once

#include <QString>

#include <functional>

// The program's command line: which mode the arguments ask for, their values, the usage mistakes
// (exit status 2) and the help. The modes that need windows, fonts or the demo's maker are run by the
// entry point through these handlers; "admin" runs here, over the domain alone.
namespace CommandLine {

struct Report
{
    enum class Output { Pdf, Csv, Xlsx };
    QString templateName;
    QString statement;
    Output output = Output::Pdf;
    QString file;
};

struct Demo
{
    QString folder;
    int users = -1; // -1: the demo's own size
    int employees = -1;
    int audit = -1;
};

struct Modes
{
    // Makes the chosen working folder current; false with the reason when it cannot be used.
    std::function<bool(QString* problem)> enterFolder;
    // Registers the embedded engine's procedures (every mode that reaches a database).
    std::function<void()> registerEngine;
    std::function<int(const QString& statement)> sql;
    std::function<int(const Report&)> report;
    std::function<int(const QString& pdf)> overview;
    std::function<int(const Demo&)> demo;
    std::function<int()> window;
};

// The arguments without the working-folder options, which the entry point has taken out.
int run(int argc, char** argv, const Modes& modes);

// The text of --help.
QString usage();

} // namespace CommandLine
