/*
 * Copies an existing profile into a new one under a new description, with all its rights, in one
 * EscrituraPerfil transaction. `copy` refuses an empty description and checks the actor's access
 * to the users module through LoginDecision before anything is written. It then reads the source
 * through a Writer whose ProfileStore reads inside the transaction. After checking that the source
 * exists and the description is free, it inserts the profile row with its audit row and finds the
 * new number. It then writes functions, companies, payroll types, reports and centres in that
 * order. The lambda shares its refusal notice and new number with `copy` through captures, and
 * ejecuta's result chooses the Outcome.
 */
#include "ProfileCopy.h"

#include "EscrituraPerfil.h"
#include "LoginDecision.h"
#include "ProfileMarks.h"
#include "ProfileStore.h"
#include "clsUsuario.h"

#include "core/ServerName.h"
#include "domain/SuiteSystems.h"

namespace {

using namespace SuiteSystems;

// What the source holds, read inside the transaction, and written onto the copy.
class Writer
{
public:
    Writer(EscrituraPerfil& w, clsUsuario& actor, qlonglong from)
        : m_w(w), m_in(w), m_actor(actor), m_from(from)
    {
    }

    // Writes one bitacora row with action "A" and the given option code; a failed audit fails the
    // step that called it.
    bool audit(const char* option)
    {
        return m_w.exec(m_actor.bitacoraStatement(QStringLiteral("A"), QString::fromLatin1(option)));
    }

    // For each function of the system the source profile holds, its held options are granted on
    // the new profile. Functions the source lacks are skipped, and this step writes no audit row.
    bool functions(const QString& systemCode, qlonglong to)
    {
        const QSet<QString> held = m_in.heldFunctions(m_from);
        for (const QVariantList& f : m_in.functions(systemCode).rows()) {
            const QString function = f.value(1).toString();
            // Held functions are keyed with ServerName::key, so a code is matched the way the
            // server compares it, not by exact text.
            if (!held.contains(ServerName::key(function)))
                continue;
            QStringList options;
            for (const QVariantList& pair : m_in.heldOptions(systemCode, function, m_from).rows())
                options << pair.value(1).toString();
            // A read failure shows only through failed(), since an empty option list is also a
            // valid answer; it is checked before any write for the function.
            if (m_in.failed() || !ProfileStore::setOptions(m_w, function, options, to, true))
                return false;
        }
        return !m_in.failed();
    }

    bool companies(qlonglong to)
    {
        RowArray rows = m_in.companies();
        // With no stored set (nullopt), every row stays unmarked, and saveCompanies then writes an
        // empty set "{}" for the copy.
        if (const auto held = m_in.heldCompanies(m_from))
            rows = ProfileMarks::markNumbers(rows, 2, *held);
        // The read error is checked first; the "A5" audit row is written only after the update
        // succeeds.
        return !m_in.failed() && m_w.exec(ProfileStore::saveCompanies(to, rows)) && audit("A5");
    }

    bool payrollTypes(qlonglong to)
    {
        RowArray rows = m_in.payrollTypes();
        if (const auto held = m_in.heldPayrollTypes(m_from))
            rows = ProfileMarks::markNumbers(rows, 2, *held);
        return !m_in.failed() && m_w.exec(ProfileStore::savePayrollTypes(to, rows)) && audit("A6");
    }

    // Every company at once, as "Todas las empresas" loads and saves them.
    bool reports(qlonglong to)
    {
        // Company 0 loads the reports of every company; rows are marked by the pair of code
        // (column 2) and company (column 3).
        const RowArray rows = ProfileMarks::markPairs(m_in.reports(0), 2, 3, m_in.heldReports(m_from, 0));
        // byCompany false makes the delete cover all of the new profile's reports before the
        // inserts; no audit row is written for reports.
        return !m_in.failed() && all(ProfileStore::saveReports(to, rows, false, 0));
    }

    bool centres(qlonglong to)
    {
        // all=true loads every centre, so saveCentres adds no statements for unseen rights; pairs
        // are code column 2 and company column 4.
        const RowArray rows =
            ProfileMarks::markPairs(m_in.centres(0, true), 2, 4, m_in.heldCentres(m_from, 0));
        QStringList statements;
        // saveCentres only builds the statements; all() runs them, and only then is the "A7" audit
        // row written.
        return !m_in.failed() && ProfileStore::saveCentres(m_w, to, rows, false, 0, true, &statements) &&
               all(statements) && audit("A7");
    }

    ProfileStore& in() { return m_in; }

private:
    // Runs the statements in order and stops at the first that fails; an empty list gives true.
    bool all(const QStringList& statements)
    {
        for (const QString& s : statements)
            if (!m_w.exec(s))
                return false;
        return true;
    }

    EscrituraPerfil& m_w;
    ProfileStore m_in;
    clsUsuario& m_actor;
    qlonglong m_from;
};

} // namespace

ProfileCopy::Outcome ProfileCopy::copy(qlonglong sourceProfile, const QString& description)
{
    Outcome out;
    const QString descripcion = description.trimmed();
    // Trimming first means a description of only blanks is refused as missing before any server
    // call.
    if (descripcion.isEmpty()) {
        out.notice = Notice::information(kRequeridos, QString());
        return out;
    }
    // The editor's buttons have no permission of their own: whoever may use the users module may use them.
    const auto access = LoginDecision([this] { return m_source; }).accessToModule(m_actor.GetUsuario());
    if (access == LoginDecision::Access::Failed)
        return out; // the data source has shown why
    if (access == LoginDecision::Access::Refused) {
        out.notice = Notice::information(kSinPermiso, QString());
        return out;
    }

    // The source stays locked while it is read; the copy's rows and audit rows commit or vanish together.
    EscrituraPerfil write(m_source, sourceProfile);
    Notice refusal;
    qlonglong created = 0;
    const auto result = write.ejecuta([&](EscrituraPerfil& w) {
        Writer copy(w, m_actor, sourceProfile);
        ProfileStore& in = copy.in();
        const RowArray detail = in.detail(sourceProfile);
        // A failed read leaves refusal unset, so the outcome becomes kNoGuardado together with the
        // writer's statement error.
        if (in.failed())
            return false;
        if (detail.isEmpty()) {
            refusal = Notice::information(kNoExiste, QString());
            return false;
        }
        if (in.descriptionExists(descripcion)) {
            refusal = Notice::information(kExiste, QString());
            return false;
        }
        // Row 1 of the detail holds the system name in column 3 and the actualizar and sueldo
        // flags in columns 4 and 5, where "S" means yes.
        const QString sistema = detail.at(1, 3).toString().trimmed();
        const QString clave = in.systemKey(sistema);
        if (in.failed())
            return false;
        // The source's system name has no key in the sistema table, and the copy is refused as a
        // missing required field.
        if (clave.isEmpty()) {
            refusal = Notice::information(kRequeridos, QString());
            return false;
        }
        const bool actualiza = ServerName::same(detail.at(1, 4).toString(), QStringLiteral("S"));
        const bool sueldo = ServerName::same(detail.at(1, 5).toString(), QStringLiteral("S"));
        // A portal-worker system makes insertStatement put 1 in the last column instead of null.
        const bool portal = sistema.toUpper() == kPortalTrabajador;
        if (!w.exec(ProfileStore::insertStatement(descripcion, clave, actualiza, sueldo, portal)) ||
            !copy.audit("A1"))
            return false;
        // newest picks the highest-numbered profile with this description and system; an empty or
        // non-numeric result gives 0, which fails the copy.
        const QVariantList nuevo = in.newest(descripcion, sistema);
        created = nuevo.isEmpty() ? 0 : ProfileMarks::number(nuevo.value(0)).value_or(0);
        if (created <= 0)
            return false;
        // The tabs the editor closes for the system are left as a new profile has them.
        const bool reports =
            ServerName::same(sistema, kNomina) || ServerName::same(sistema, kRecursosHumanos);
        const bool payroll = !ServerName::same(sistema, kPortalPatron);
        // && stops at the first step that returns false; the later tabs are not written and
        // ejecuta reports the failure.
        return copy.functions(clave, created) && copy.companies(created) &&
               (!payroll || copy.payrollTypes(created)) && (!reports || copy.reports(created)) &&
               copy.centres(created);
    });

    // Hecha sets the new number, so done() is true. SinPerfil reports the source as missing.
    // Fallida prefers the lambda's refusal, and otherwise gives the generic notice.
    switch (result) {
    case EscrituraPerfil::Resultado::Hecha:
        out.profile = created;
        break;
    case EscrituraPerfil::Resultado::SinPerfil:
        out.notice = Notice::information(kNoExiste, QString());
        break;
    case EscrituraPerfil::Resultado::Fallida:
        out.notice = refusal.isSet() ? refusal : Notice::information(kNoGuardado, QString());
        // A refusal comes from a check, not a failed statement, so its error stays empty; only the
        // generic failure carries the writer's error.
        out.error = refusal.isSet() ? DbError{} : write.error();
        break;
    }
    return out;
}
