/*
 * Builds every window of the program on a fixture database and checks that each named label,
 * button, check box, radio button and date picker shows its whole text within its bounds. A table
 * pairs each row name with a factory that makes the window and hands it the session's user. The
 * data-driven test makes one row per table entry, opens, initializes and shows that window, then
 * passes each qualifying child to overflow. overflow measures the text with the child's own font
 * and returns a reason when it does not fit. Faults are gathered and reported together, so one run
 * lists every clipped text of a window.
 */
#include "app/frmAConfig.h"
#include "app/frmActualiza.h"
#include "app/frmLogin.h"
#include "domain/clsUsuario.h"
#include "reports/frmFiltroBitacoraFecha.h"
#include "reports/frmFiltroBitacoraUsuario.h"
#include "reports/frmFiltroFunOpt.h"
#include "reports/frmFiltroHistUsuario.h"
#include "reports/frmFiltroUsuarioExpiracion.h"
#include "reports/frmFiltroUsuarioPermisos.h"
#include "reports/frmReportes.h"
#include "screens/pickers/frmBusEmpresas.h"
#include "screens/pickers/frmBusPerfil.h"
#include "screens/pickers/frmBusPerfiles.h"
#include "screens/profiles/frmPerfiles.h"
#include "screens/users/frmConfig.h"
#include "screens/users/frmPanoramaSeguridad.h"
#include "screens/users/frmPortalTrabajador.h"
#include "screens/users/frmUsuarioDetalle.h"
#include "screens/users/frmUsuarios.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Every window of the program as it first shows, on a database with a user of each kind. A new window
// adds its line here: its texts are then held to its bounds like the others'.
struct WindowCase
{
    const char* name;
    // Receives the session and returns the window neither initialized nor shown; the test does
    // both afterwards.
    std::function<std::unique_ptr<Form>(const std::shared_ptr<clsUsuario>& session)> open;
};

template <typename W> std::unique_ptr<Form> plain(const std::shared_ptr<clsUsuario>&)
{
    return std::make_unique<W>();
}

// The windows that take the session's user under either of the names the suite gives that slot.
template <typename W> std::unique_ptr<Form> withSession(const std::shared_ptr<clsUsuario>& session)
{
    auto w = std::make_unique<W>();
    // Each assignment compiles only when W has a member of that spelling, so a window with neither
    // gets no session and one with both gets it twice.
    if constexpr (requires { w->objUsuario = session; })
        w->objUsuario = session;
    if constexpr (requires { w->objusuario = session; })
        w->objusuario = session;
    return w;
}

// The edit case passes ADMINISTRADOR, a user the fixture creates, so the window opens on an
// existing row rather than an empty one.
std::unique_ptr<Form> detalle(const std::shared_ptr<clsUsuario>& session, const QString& tipo,
                              const QString& id)
{
    auto w = std::make_unique<TUsuarioDetalle>();
    w->objUsuario = session;
    w->tipo = tipo;
    w->IdUsuario = id;
    return w;
}

const QList<WindowCase>& windows()
{
    // Built once; the data rows store only an index into this list, so the test must read the same
    // list in the same order.
    static const QList<WindowCase> all{
        {"TLogin", plain<TLogin>},
        {"TAConfig", plain<TAConfig>},
        {"TActualiza", plain<TActualiza>},
        {"TUsuarios", plain<TUsuarios>},
        {"TPanoramaSeguridad", plain<TPanoramaSeguridad>},
        {"TUsuarioDetalle new", [](auto& s) { return detalle(s, QStringLiteral("Nuevo"), QString()); }},
        {"TUsuarioDetalle edit",
         [](auto& s) { return detalle(s, QStringLiteral("Modificar"), QStringLiteral("ADMINISTRADOR")); }},
        {"TConfig",
         [](auto& s) {
             auto w = std::make_unique<TConfig>();
             w->objusuario = s;
             return std::unique_ptr<Form>(std::move(w));
         }},
        {"TBusPerfil", withSession<TBusPerfil>},
        {"TBusPerfiles", withSession<TBusPerfiles>},
        {"TBusEmpresas", withSession<TBusEmpresas>},
        {"TPortalTrabajador", withSession<TPortalTrabajador>},
        {"TPerfiles", withSession<TPerfiles>},
        {"TReportes", withSession<TReportes>},
        {"TFiltroBitacoraFecha", withSession<TFiltroBitacoraFecha>},
        {"TFiltroBitacoraUsuario", withSession<TFiltroBitacoraUsuario>},
        {"TFiltroFunOpt", withSession<TFiltroFunOpt>},
        {"TFiltroUsuarioPermisos", withSession<TFiltroUsuarioPermisos>},
        {"TFiltroHistUsuario", withSession<TFiltroHistUsuario>},
        {"TFiltroUsuarioExpiracion", withSession<TFiltroUsuarioExpiracion>},
    };
    return all;
}

// Measures each line on its own, so a two-line text is judged by its longer line, not by the width
// of both lines joined.
int widestLine(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

// Why the control's text does not fit in it with the font in use; empty when it fits.
QString overflow(QWidget* w)
{
    const QFontMetrics fm(w->font());
    const auto tooWide = [](int need, int room) {
        return need > room ? QStringLiteral("needs %1 px, has %2").arg(need).arg(room) : QString();
    };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QString text = label->text();
        // Rich text is skipped, since its markup would be measured as if it were shown characters.
        if (text.isEmpty() || label->textFormat() == Qt::RichText)
            return {};
        const QRect room = label->contentsRect();
        // A wrapping label can always fit its width, so only the height it needs at its current
        // width is compared.
        if (label->wordWrap())
            return tooWide(label->heightForWidth(room.width()), room.height());
        const int lines = text.count(QLatin1Char('\n')) + 1;
        const QString wide = tooWide(widestLine(fm, text), room.width());
        // Width is reported first; height gets 2 px of slack, e.g. two lines at a font height of
        // 16 need 32 and pass in a room 30 high.
        return wide.isEmpty() ? tooWide(lines * fm.height(), room.height() + 2) : wide;
    }
    if (auto* date = qobject_cast<QDateEdit*>(w)) {
        auto* edit = date->findChild<QLineEdit*>();
        // A line edit keeps 2 px of margin on either side of its text.
        return tooWide(fm.horizontalAdvance(edit->text()), edit->width() - 4);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        const QString text = button->text().remove(QLatin1Char('&'));
        if (text.isEmpty())
            return {};
        int need = widestLine(fm, text);
        // The box or circle and the gap after it share the control's width, which is compared
        // whole with no button frame taken off.
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            const bool check = qobject_cast<QCheckBox*>(w);
            need +=
                w->style()->pixelMetric(
                    check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                w->style()->pixelMetric(
                    check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
            return tooWide(need, w->width());
        }
        // An icon adds its width plus a 4 px gap to the room the text needs.
        if (!button->icon().isNull())
            need += button->iconSize().width() + 4;
        // The style's margin around a button's contents and its frame on either side.
        const int frame = w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) +
                          2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
        const int lines = text.count(QLatin1Char('\n')) + 1;
        const QString wide = tooWide(need, w->width() - frame);
        // The button's height, less 2 px, must hold every line at the font's height.
        return wide.isEmpty() ? tooWide(lines * fm.height(), w->height() - 2) : wide;
    }
    // Other widget kinds are never judged here, so they count as fitting.
    return {};
}

} // namespace

// Every label, button, check box, radio button and date picker of every window shows its whole text
// within its bounds, with the font the window uses.
class TestTextFits : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;
    std::shared_ptr<clsUsuario> session;

private slots:
    void initTestCase() { WindowTests::enter(); }
    void init()
    {
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        QVERIFY(s->ready);
        // The locked RSANCHEZ added below gives windows that list users one of each kind, beside
        // the fully granted administrator.
        QVERIFY(s->setRules(90, 8, 3, 1, 1, 1, 1));
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        QVERIFY(s->grant(QStringLiteral("ADMINISTRADOR"), SuiteFixture::allOptions()));
        SuiteFixture::User locked;
        locked.name = QStringLiteral("RSANCHEZ");
        locked.locked = true;
        QVERIFY(s->addUser(locked));
        s->publish();
        // The session asks AppData for the data source each time it needs one, so it reaches
        // whatever source the fixture has published.
        session = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
        session->SetUsuario(QStringLiteral("ADMINISTRADOR"));
    }
    void cleanup()
    {
        session.reset();
        s.reset();
    }

    void everyTextFits_data()
    {
        QTest::addColumn<int>("index");
        // The row is named after the window, and its only value is the index into windows().
        for (int i = 0; i < windows().size(); ++i)
            QTest::newRow(windows()[i].name) << i;
    }
    void everyTextFits()
    {
        QFETCH(int, index);
        std::unique_ptr<Form> w = windows()[index].open(session);
        // Showing first lets the layouts give children their final sizes, which overflow reads.
        w->initialize();
        w->show();
        QStringList faults;
        int checked = 0;
        for (QWidget* child : w->findChildren<QWidget*>()) {
            // Unnamed widgets and Qt's own qt_ children, such as a date edit's inner parts, are
            // left out.
            if (child->objectName().isEmpty() || child->objectName().startsWith(QLatin1String("qt_")))
                continue;
            const bool kind = qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child) ||
                              qobject_cast<QDateEdit*>(child);
            if (!kind)
                continue;
            ++checked;
            const QString why = overflow(child);
            if (!why.isEmpty())
                faults << QStringLiteral("%1 \"%2\": %3")
                              .arg(child->objectName(),
                                   child->property("text").toString().replace(QLatin1Char('\n'),
                                                                              QLatin1Char('|')),
                                   why);
        }
        // Guards against a window whose controls were all skipped, which would otherwise pass with
        // nothing checked.
        QVERIFY(checked > 0);
        // Each fault names the control, its text with line breaks shown as |, and the shortfall in
        // pixels.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestTextFits)
#include "tst_textfits.moc"
