#pragma once

#include <QString>

// A Windows-style profile file ("config.ini"): sections and keys matched without regard to case, the
// file read afresh for every read and rewritten for every write. Lines it does not understand, comments
// and keys of other programs are kept as they were.
class IniFile
{
public:
    explicit IniFile(QString path);

    // ".\config.ini" of the current working directory.
    static IniFile config();

    // The value (trimmed), or `defaultValue` when the file, section or key is missing.
    QString read(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    // Writes the trimmed value, creating the file (mode 0600) or section when missing; the file is
    // replaced atomically. False when it could not be written, or when the value is refused (see
    // refusal), with the reason in `error`.
    bool write(const QString& section, const QString& key, const QString& value,
               QString* error = nullptr) const;

    // Why `value` may not be written under `key`, naming the key; empty when it may. A control
    // character is refused: a line break would end the line and begin keys of its own.
    static QString refusal(const QString& key, const QString& value);

    QString path() const { return m_path; }

private:
    QString m_path;
};
