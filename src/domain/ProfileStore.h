#pragma once

#include "core/RowArray.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class DataSource;
class EscrituraPerfil;

// What the profile editor reads and writes of a profile: its row, its functions and options, and its
// four scopes (companies, payroll types, reports, cost centres), loaded and saved one scope at a time.
// It returns rows and outcomes; the window shows them. Rights grids are as ProfileMarks describes.
class ProfileStore
{
public:
    explicit ProfileStore(DataSource* source) : m_source(source) {}
    // Reading inside a write's transaction: a failed read is not shown but remembered (failed()).
    explicit ProfileStore(EscrituraPerfil& write) : m_write(&write) {}

    // Whether a read inside the transaction failed (its rows came back empty).
    bool failed() const { return m_failed; }

    // ---- The profile row
    // The entries of the company lists ("number - name").
    RowArray companyEntries() const;
    // The code of the system of this name; "US" when none has it.
    QString systemCode(const QString& name) const;
    // The same; empty when none has it.
    QString systemKey(const QString& name) const;
    bool descriptionExists(const QString& description) const;
    // (id, description, system name, actualizar, sueldo); empty when the profile does not exist.
    RowArray detail(qlonglong id) const;
    // The newest profile of this description and system (the one just inserted) as (id, description,
    // system name, actualizar, sueldo); empty when none.
    QVariantList newest(const QString& description, const QString& systemName) const;
    bool insert(const QString& description, const QString& systemCode, bool actualizar, bool sueldo,
                bool portal) const;
    static QString insertStatement(const QString& description, const QString& systemCode, bool actualizar,
                                   bool sueldo, bool portal);
    static QString updateStatement(qlonglong id, const QString& description, const QString& systemCode,
                                   bool actualizar, bool sueldo);
    // Whether a user holds the profile; nullopt when the look-up failed (it was shown).
    std::optional<bool> assigned(qlonglong id) const;
    bool remove(qlonglong id) const;
    // The statement of the printed list of the profile's companies.
    static QString companiesReport(qlonglong id, const QString& companies);

    // ---- Functions and options
    RowArray functions(const QString& systemCode) const;
    // The options of function "A", the one listed before any is chosen.
    RowArray firstOptions(const QString& systemCode) const;
    // The codes of the functions the profile holds, as ServerName keys.
    QSet<QString> heldFunctions(qlonglong id) const;
    // The (function, option) pairs the profile holds of one function.
    RowArray heldOptions(const QString& systemCode, const QString& function, qlonglong id) const;
    // The options of one function: (option, description).
    RowArray optionsOf(const QString& systemCode, const QString& function) const;
    // The options grid of a function: each option marked when the function is and the pair is held.
    static RowArray optionRows(const RowArray& options, const RowArray& held, bool functionMarked);

    // Writes inside one EscrituraPerfil transaction; false when a statement failed.
    // Granting a function gives it every option it has in the system; revoking removes them all.
    static bool setFunction(EscrituraPerfil& w, const QString& systemName, const QString& function,
                            qlonglong id, bool grant);
    // "Marcar todas las funciones": each function (by the system's code) granted or revoked.
    static bool setFunctions(EscrituraPerfil& w, const QString& systemCode, const QStringList& functions,
                             qlonglong id, bool grant);
    static bool setOptions(EscrituraPerfil& w, const QString& function, const QStringList& options,
                           qlonglong id, bool grant);

    // ---- Scopes
    RowArray companies() const;
    RowArray payrollTypes() const;
    // The cost centres of a company (0: every one), all or only those in use.
    RowArray centres(qlonglong company, bool all) const;
    RowArray reports(qlonglong company) const;
    // The members of the stored sets that still exist; nullopt when the set holds no number (nothing
    // was looked up).
    std::optional<QSet<qlonglong>> heldCompanies(qlonglong id) const;
    std::optional<QSet<qlonglong>> heldPayrollTypes(qlonglong id) const;
    // The stored (code, company) rights of one company (0: every one).
    RowArray heldReports(qlonglong id, qlonglong company) const;
    RowArray heldCentres(qlonglong id, qlonglong company) const;
    static QString centresOf(qlonglong id, qlonglong company);

    // The statements of a scope's "Guardar". The sets are written from the marked rows' numbers.
    static QString saveCompanies(qlonglong id, const RowArray& rows);
    static QString savePayrollTypes(qlonglong id, const RowArray& rows);
    // One company (byCompany) or all: the profile's rows deleted, one insert per marked row.
    static QStringList saveReports(qlonglong id, const RowArray& rows, bool byCompany, qlonglong company);
    // With only the centres in use shown (all false) the stored rights of the others, read through w,
    // are written back as they were.
    static bool saveCentres(EscrituraPerfil& w, qlonglong id, const RowArray& rows, bool byCompany,
                            qlonglong company, bool all, QStringList* statements);

private:
    std::optional<QSet<qlonglong>> existing(const QString& setStatement, const QString& lookUp) const;
    RowArray read(const QString& statement) const;

    DataSource* m_source = nullptr;
    EscrituraPerfil* m_write = nullptr;
    mutable bool m_failed = false;
};
