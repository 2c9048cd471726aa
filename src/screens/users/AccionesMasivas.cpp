/*
 * Builds the users window's bulk actions: each function asks the domain for a plan, turns its
 * entries into preview rows for TAccionMasiva, installs an `aplicar` callback that applies that
 * plan and returns one result row per user or change, and opens the dialog modally. The plan and
 * the domain object are locals captured by reference, which holds because `aplicar` only runs
 * while the modal dialog is open. Each returns whether the dialog applied anything.
 */
#include "AccionesMasivas.h"

#include "frmAccionMasiva.h"
#include "frmBusUsuario.h"

#include "domain/AccessMirror.h"
#include "domain/AppData.h"
#include "screens/pickers/frmBusPerfil.h"
#include "ui/WindowOpener.h"

#include <atomic>

namespace AccionesMasivas {

namespace {

// Handed by address to AccessMirror and BulkUserActions, which call it for the data source.
DataSource* fuente()
{
    return AppData::dataSource();
}

// A grid column with only its title and width; the other fields keep their defaults.
GridColumn columna(const char* titulo, int ancho)
{
    return GridColumn{QString::fromUtf8(titulo), ancho, {}, false, {}};
}

QString perfilTexto(const AccessMirror::Profile& p)
{
    return QString::number(p.id) + QLatin1Char(' ') + p.description;
}

// The profile taken from the profiles list; 0 when none was.
qlonglong eligePerfil(QWidget* parent)
{
    TBusPerfil picker(parent);
    WindowOpener::openModal(picker);
    // toLongLong gives 0 for an empty or non-numeric key, which is why 0 stands for no profile
    // chosen.
    return picker.vClave.trimmed().toLongLong();
}

} // namespace

bool igualaAccesos(QWidget* parent, clsUsuario& actor, const QString& usuario)
{
    TBusUsuario picker(parent);
    // The user whose access is matched is not offered as the colleague.
    picker.excluido = usuario;
    WindowOpener::openModal(picker);
    // An empty choice means the picker was left, so nothing opens and nothing is applied.
    if (picker.vUsuario.isEmpty())
        return false;

    AccessMirror espejo(&fuente, actor);
    const AccessMirror::Plan plan = espejo.plan(usuario, picker.vUsuario);
    RowArray filas;
    QList<QVariantList> lista;
    for (const AccessMirror::Change& c : plan.changes) {
        QStringList quitados;
        for (const auto& p : c.removed)
            quitados << perfilTexto(p);
        // One preview row per change: system, kind of change, target profile and the profiles
        // taken away, joined by commas.
        lista << QVariantList{c.systemName, AccessMirror::kindText(c.kind), perfilTexto(c.to),
                              quitados.join(QStringLiteral(", "))};
    }
    TAccionMasiva dialogo(parent);
    dialogo.setWindowTitle(QStringLiteral("Igualar accesos"));
    // The whole plan applies in one step, so progress is reported as 0 of 1 then 1 of 1, and every
    // listed change shares the one outcome and reason; Keep changes are left out of the result.
    dialogo.aplicar = [&](const TAccionMasiva::Avance& avance) {
        avance(0, 1);
        const AccessMirror::Outcome hecho = espejo.apply(plan);
        avance(1, 1);
        QList<QVariantList> resultado;
        for (const AccessMirror::Change& c : plan.changes)
            if (c.kind != AccessMirror::Kind::Keep)
                resultado << QVariantList{
                    plan.user,
                    AccessMirror::kindText(c.kind) + QLatin1Char(' ') + c.systemName + QStringLiteral(": ") +
                        perfilTexto(c.to),
                    BulkUserActions::outcomeText(hecho.done ? BulkUserActions::Outcome::Done
                                                            : BulkUserActions::Outcome::Refused),
                    hecho.reason};
        return RowArray(resultado);
    };
    // The refusal text replaces the summary when the plan is refused; plan.writes() also goes to
    // the dialog, where 0 keeps "Aplicar" disabled.
    const QString resumen =
        plan.refused()
            ? plan.refusal
            : QStringLiteral("%1 recibirá los perfiles de %2. Cambios: %3, todos juntos o ninguno.")
                  .arg(plan.user, plan.colleague)
                  .arg(plan.writes());
    dialogo.muestraVistaPrevia(
        resumen,
        {columna("Sistema", 160), columna("Acción", 100), columna("Perfil", 200), columna("Se quita", 250)},
        RowArray(lista), plan.writes());
    WindowOpener::openModal(dialogo);
    return dialogo.aplicado();
}

bool aplica(QWidget* parent, clsUsuario& actor, BulkUserActions::Action accion, const QStringList& usuarios)
{
    qlonglong perfil = 0;
    // The profile is asked for only when the action needs one; leaving that picker (0) ends here
    // with nothing applied.
    if (BulkUserActions::needsProfile(accion) && (perfil = eligePerfil(parent)) == 0)
        return false;
    BulkUserActions masiva(&fuente, actor);
    const BulkUserActions::Plan plan = masiva.plan(accion, usuarios, perfil);
    QList<QVariantList> lista;
    for (const auto& paso : plan.steps)
        lista << QVariantList{
            paso.user, paso.refused ? QStringLiteral("Rechazado") : QStringLiteral("Cambia"), paso.text};
    TAccionMasiva dialogo(parent);
    dialogo.setWindowTitle(BulkUserActions::actionText(accion));
    dialogo.aplicar = [&](const TAccionMasiva::Avance& avance) {
        // The flag passed to apply; it is set once the dialog's progress callback answers false,
        // after "Detener".
        std::atomic<bool> detener{false};
        const auto resultados = masiva.apply(plan, &detener, [&](int hechos, int total) {
            if (!avance(hechos, total))
                detener = true;
        });
        QList<QVariantList> filas;
        for (const auto& r : resultados)
            filas << QVariantList{
                r.user,
                BulkUserActions::actionText(r.action) +
                    (plan.profileText.isEmpty() ? QString() : QLatin1Char(' ') + plan.profileText),
                BulkUserActions::outcomeText(r.outcome), r.reason};
        return RowArray(filas);
    };
    const int cambios = plan.changes();
    dialogo.muestraVistaPrevia(
        QStringLiteral("%1. Cambiarán %2 de %3 usuarios, cada uno por separado.")
            .arg(BulkUserActions::actionText(accion) +
                 (plan.profileText.isEmpty() ? QString() : QLatin1Char(' ') + plan.profileText))
            .arg(cambios)
            .arg(plan.steps.size()),
        {columna("Usuario", 140), columna("Vista previa", 100), columna("Detalle", 460)}, RowArray(lista),
        cambios);
    WindowOpener::openModal(dialogo);
    return dialogo.aplicado();
}

} // namespace AccionesMasivas
