#include "app/Startup.h"
#include "app/frmAConfig.h"
#include "app/frmLogin.h"
#include "core/PasswordCodec.h"
#include "core/Values.h"
#include "data/embedded/EmbeddedEngine.h"
#include "domain/IniFile.h"
#include "domain/clsUsuario.h"
#include "domain/mdlOperacion.h"
#include "reports/frmFiltroBitacoraFecha.h"
#include "reports/frmFiltroBitacoraUsuario.h"
#include "screens/pickers/frmBusEmpresas.h"
#include "screens/pickers/frmBusPerfil.h"
#include "screens/pickers/frmBusPerfiles.h"
#include "screens/profiles/frmPerfiles.h"
#include "screens/users/frmConfig.h"
#include "screens/users/frmPortalTrabajador.h"
#include "screens/users/frmUsuarioDetalle.h"
#include "screens/users/frmUsuarios.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <map>

namespace {

const QDateTime kNow(QDate(2025, 6, 10), QTime(9, 30, 0));

// What people type, paste or are tricked into pasting.
const QList<QPair<QString, QString>>& hostileInputs()
{
    static const QList<QPair<QString, QString>> inputs{
        {QStringLiteral("quote"), QStringLiteral("O'Brien")},
        {QStringLiteral("statement"), QStringLiteral("'; drop table usuarios; --")},
        {QStringLiteral("bracket"), QStringLiteral("a]b")},
        {QStringLiteral("percent"), QStringLiteral("50%")},
        {QStringLiteral("underscore"), QStringLiteral("_")},
        {QStringLiteral("10000 characters"), QString(10000, QLatin1Char('x'))},
        {QStringLiteral("accents and enye"), QStringLiteral("Peña Núñez José")},
        {QStringLiteral("outside Windows-1252"), QStringLiteral("Łódź ā Ω 😀")},
        {QStringLiteral("control characters"), QStringLiteral("a\tb\x01"
                                                              "c\x7f")},
        {QStringLiteral("leading and trailing blanks"), QStringLiteral("  Ana  ")},
    };
    return inputs;
}

// Every row of every table of a database file, read past the program.
using Snapshot = std::map<QString, QStringList>;

Snapshot snapshot(const QString& file)
{
    Snapshot out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString& t : tables) {
        QStringList rows;
        sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM \"%1\"").arg(t).toUtf8().constData(), -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cols;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cols << (sqlite3_column_type(st, c) == SQLITE_NULL
                             ? QStringLiteral("<null>")
                             : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
            rows << cols.join(QStringLiteral("│"));
        }
        sqlite3_finalize(st);
        rows.sort();
        out[t] = rows;
    }
    sqlite3_close(db);
    return out;
}

// Rows added ("+") and removed ("-") per table.
QStringList difference(const Snapshot& before, const Snapshot& after)
{
    QStringList out;
    for (const auto& [table, rows] : after) {
        const QStringList old = before.count(table) ? before.at(table) : QStringList();
        for (const QString& r : rows)
            if (old.count(r) < rows.count(r) && !out.contains(table + QStringLiteral(" + ") + r))
                out << table + QStringLiteral(" + ") + r;
        for (const QString& r : old)
            if (rows.count(r) < old.count(r) && !out.contains(table + QStringLiteral(" - ") + r))
                out << table + QStringLiteral(" - ") + r;
    }
    for (const auto& [table, rows] : before)
        if (!after.count(table))
            out << table + QStringLiteral(" dropped");
    out.sort();
    return out;
}

// One window, walked by objectName: how to open it, the valid value of each of its text fields, the
// button that acts, and what a stored value looks like for a typed one (the password is stored encoded).
struct WindowCase
{
    QString name;
    std::function<std::unique_ptr<Form>(SuiteFixture&)> open;
    QList<QPair<QString, QString>> fields; // objectName, valid value
    QString action;
    std::function<QString(const QString& field, const QString& typed)> stored;
    // Clicked before the fields are filled (a state of the window that enables more of them).
    QString before = QString();
    // Fields this case leaves to another one (disabled in this state).
    QStringList elsewhere = {};
    // Brings the window to the state the case types in (after it opened).
    std::function<void(Form&, SuiteFixture&)> prepare = {};
};

std::shared_ptr<clsUsuario> administrator()
{
    auto session = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
    session->SetUsuario(QStringLiteral("ADMINISTRADOR"));
    return session;
}

// Values all different from each other and from what the fixture stores.
const QList<QPair<QString, QString>> policyFields{
    {QStringLiteral("txtVigencia"), QStringLiteral("91")},
    {QStringLiteral("txtLongitud"), QStringLiteral("9")},
    {QStringLiteral("txtRotacion"), QStringLiteral("3")},
    {QStringLiteral("txtNumeros"), QStringLiteral("5")},
    {QStringLiteral("txtAviso"), QStringLiteral("6")},
    {QStringLiteral("txtEspeciales"), QStringLiteral("2")},
    {QStringLiteral("txtMayusculas"), QStringLiteral("4")},
    {QStringLiteral("txtMinusculas"), QStringLiteral("7")},
    {QStringLiteral("txtIntentos"), QStringLiteral("11")},
    {QStringLiteral("txtTiempoDeBloqueo"), QStringLiteral("17")},
    {QStringLiteral("txtServidor"), QStringLiteral("smtp.valido.mx")},
    {QStringLiteral("txtVigenciaEnlace"), QStringLiteral("23")}};

QList<WindowCase> windows()
{
    return {
        {QStringLiteral("TUsuarioDetalle (new user)"),
         [](SuiteFixture&) -> std::unique_ptr<Form> {
             auto w = std::make_unique<TUsuarioDetalle>();
             w->objUsuario = administrator();
             w->tipo = QStringLiteral("Nuevo");
             return w;
         },
         {{QStringLiteral("txtUsuario"), QStringLiteral("NUEVOUSR")},
          {QStringLiteral("txtDescripcion"), QStringLiteral("DescripcionValida")},
          {QStringLiteral("txtPassword"), QStringLiteral("Clave#2025")},
          {QStringLiteral("txtConfirmacion"), QStringLiteral("Clave#2025")},
          {QStringLiteral("txtCorreoElectronico"), QStringLiteral("correo@valido.mx")},
          {QStringLiteral("txtMotivo"), QStringLiteral("MotivoValido")}},
         QStringLiteral("btnGuardarU"),
         [](const QString& field, const QString& typed) {
             return field == QLatin1String("txtPassword") ? PasswordCodec::encode(typed) : typed;
         }},
        {QStringLiteral("TConfig (password policy)"),
         [](SuiteFixture&) -> std::unique_ptr<Form> {
             auto w = std::make_unique<TConfig>();
             w->objusuario = administrator();
             return w;
         },
         policyFields,
         QStringLiteral("BtnGuardar"),
         // The window stores the mail server without the blanks around it.
         [](const QString& field, const QString& typed) {
             return field == QLatin1String("txtServidor") ? typed.trimmed() : typed;
         },
         QString(),
         {QStringLiteral("txtIntentos"), QStringLiteral("txtTiempoDeBloqueo")}},
        {QStringLiteral("TConfig (lock-out on)"),
         [](SuiteFixture&) -> std::unique_ptr<Form> {
             auto w = std::make_unique<TConfig>();
             w->objusuario = administrator();
             return w;
         },
         {policyFields.at(8), policyFields.at(9)},
         QStringLiteral("BtnGuardar"),
         [](const QString&, const QString& typed) { return typed; },
         QStringLiteral("optSiBloquear")},
        // The user name cannot be changed here; the rest is written over the stored user.
        {QStringLiteral("TUsuarioDetalle (edit user)"),
         [](SuiteFixture&) -> std::unique_ptr<Form> {
             auto w = std::make_unique<TUsuarioDetalle>();
             w->objUsuario = administrator();
             w->tipo = QStringLiteral("Modificar");
             w->IdUsuario = QStringLiteral("AXB");
             return w;
         },
         {{QStringLiteral("txtDescripcion"), QStringLiteral("DescripcionNueva")},
          {QStringLiteral("txtPassword"), QStringLiteral("Nueva#2026")},
          {QStringLiteral("txtConfirmacion"), QStringLiteral("Nueva#2026")},
          {QStringLiteral("txtCorreoElectronico"), QStringLiteral("nuevo@valido.mx")},
          {QStringLiteral("txtMotivo"), QStringLiteral("MotivoNuevo")}},
         QStringLiteral("btnGuardarU"),
         [](const QString& field, const QString& typed) {
             return field == QLatin1String("txtPassword") ? PasswordCodec::encode(typed) : typed;
         }},
        // "Nuevo Perfil": the description is stored without the blanks around it.
        {QStringLiteral("TPerfiles (new profile)"),
         [](SuiteFixture&) -> std::unique_ptr<Form> {
             auto w = std::make_unique<TPerfiles>();
             w->objusuario = administrator();
             return w;
         },
         {{QStringLiteral("txtDescripcion"), QStringLiteral("PerfilValido")}},
         QStringLiteral("btnGuardar"),
         [](const QString&, const QString& typed) { return typed.trimmed(); },
         QStringLiteral("btnNuevo")},
    };
}

// A grid's filter bar, which the filter-bar cases cover.
bool inGrid(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const ArrayGrid*>(p))
            return true;
    return false;
}

// The inputs short enough to be stored as data, and the texts a wildcard or a loose comparison would
// take for them.
QStringList dataNames()
{
    QStringList out;
    for (const auto& input : hostileInputs())
        if (input.second.size() <= 60)
            out << input.second;
    out << QStringLiteral("500") << QStringLiteral("AXB") << QStringLiteral("Pena Nunez Jose")
        << QStringLiteral("Ana") << QStringLiteral("O Brien") << QStringLiteral("ab");
    return out;
}

// Array rows of a grid (1-based) whose text in `column` holds `needle` as typed, with any letter case:
// what its filter bar must show. Read with the filter cleared.
QList<int> literalMatches(ArrayGrid* grid, int column, const QString& needle)
{
    QList<int> out;
    const QString folded = needle.toCaseFolded();
    for (int r = 1; r <= grid->array().count(); ++r)
        if (grid->arrayModel()->displayText(r - 1, column).toCaseFolded().contains(folded))
            out << r;
    return out;
}

QString boxes()
{
    QStringList out;
    for (const MessageBox::Shown& b : MessageBox::shown())
        out << b.text.left(200);
    return out.join(QStringLiteral(" / "));
}

} // namespace

// Hostile text typed into every text field and filter bar of every window: nothing fails to parse,
// what is stored is exactly what was typed (or the input is refused with a message and nothing
// changes), and nothing else changes.
class TestHostileInput : public QObject
{
    Q_OBJECT

    std::unique_ptr<SuiteFixture> s;

    QString databaseFile() const
    {
        return EmbeddedEngine::databaseFile(s->fx.folder(), SuiteFixture::kDatabase);
    }
    void population()
    {
        QVERIFY(s->ready);
        QVERIFY(s->addUser(QStringLiteral("ADMINISTRADOR")));
        QVERIFY(s->grant(QStringLiteral("ADMINISTRADOR"), SuiteFixture::allOptions()));
        for (const QString& u : {QStringLiteral("A_B"), QStringLiteral("AXB"), QStringLiteral("CIEN%"),
                                 QStringLiteral("O'BRIEN"), QStringLiteral("PEÑA")})
            QVERIFY(s->addUser(u));
        QVERIFY(s->setRules(90, 8, 3, 1, 1, 1, 1));
        // Companies, employees, profiles, cost centres, reports, functions, options and audit rows named
        // after the inputs and their near misses (a wildcard would also show "AXB" for "_", "500" for "50%"),
        // so that each filter has rows to keep and rows to hide.
        for (const char* st :
             {"insert into sistema values ('US', 'USUARIOS')", "insert into sistema values ('NM', 'NOMINA')",
              "insert into sistema values ('TP', 'PORTAL DEL TRABAJADOR')",
              "insert into funciones values ('NM', 'A', 'Catálogos')",
              "insert into opciones values ('NM', 'A', 'A1', 'Empleados')",
              "insert into nominas values (1, 1, 'Semanal')"})
            QVERIFY(s->exec(QString::fromUtf8(st)));
        const QStringList names = dataNames();
        for (int i = 0; i < names.size(); ++i) {
            const QString name = Sql::quote(names[i]);
            const int company = i + 1;
            QVERIFY(s->exec(QStringLiteral("insert into empresas values (%1, %2, 'R%1', %2, 'RFC%1')")
                                .arg(company)
                                .arg(Sql::quote(QStringLiteral("Empresa ") + names[i]))));
            QVERIFY(
                s->exec(QStringLiteral(
                            "insert into empleados (empresa, codigo, nombre, puesto, estatus, email) values "
                            "(%1, %2, %3, %3, 'A', %3)")
                            .arg(i % 2 + 1)
                            .arg(i + 1)
                            .arg(name)));
            QVERIFY(s->addProfile(QStringLiteral("Perfil ") + names[i], QStringLiteral("NM")) > 0);
            QVERIFY(s->exec(QStringLiteral("insert into centros values (%1, 'C%2', %3, 'S')")
                                .arg(i % 2 + 1)
                                .arg(i + 1)
                                .arg(Sql::quote(QStringLiteral("Centro ") + names[i]))));
            QVERIFY(s->exec(QStringLiteral("insert into reportes values (1, %1, %1)").arg(name)));
            QVERIFY(
                s->exec(QStringLiteral("insert into funciones values ('NM', 'F%1', %2)").arg(i).arg(name)));
            QVERIFY(s->exec(
                QStringLiteral("insert into opciones values ('NM', 'A', 'O%1', %2)").arg(i).arg(name)));
            for (const QDate& day : {kNow.date(), QDate::currentDate()})
                QVERIFY(s->exec(
                    QStringLiteral("insert into bitacora values (1, '%1', '10:00:00', 'A', 0, %2, %2, "
                                   "%2, 'ADMINISTRADOR', %2, '', 'NM')")
                        .arg(day.toString(Qt::ISODate), name)));
        }
        m_portal = s->addProfile(QStringLiteral("PORTAL OPERATIVOS"), QStringLiteral("TP"));
        m_profile = s->addProfile(QStringLiteral("PERFIL DE NOMINA"), QStringLiteral("NM"));
        QVERIFY(m_portal > 0 && m_profile > 0);
        s->publish();
        s->log.take();
    }
    qlonglong m_portal = 0;  // the portal profile the portal window works on
    qlonglong m_profile = 0; // the payroll profile the profile editor opens
    std::unique_ptr<mdlOperacion> m_operacion;

    // The statements the program sent that the engine could not read.
    QStringList unparsed(const QList<DbError>& errors)
    {
        QStringList out;
        for (const DbError& e : errors)
            if (e.nativeCode == 102 || e.nativeCode == 105 || e.nativeCode == 207 || e.nativeCode == 208 ||
                e.message.contains(QLatin1String("syntax"), Qt::CaseInsensitive))
                out << e.message;
        return out;
    }

    // Opens the window, fills every field with its valid value and `field` with `typed`, and acts.
    // Returns the change to the database.
    QStringList act(const WindowCase& c, const QString& field, const QString& typed, QList<DbError>* errors,
                    QString* held = nullptr, bool* typable = nullptr)
    {
        const Snapshot before = snapshot(databaseFile());
        ErrorCapture capture;
        {
            std::unique_ptr<Form> w = c.open(*s);
            if (!w->initialize())
                return {QStringLiteral("window did not open")};
            w->show();
            MessageBox::clear();
            if (!c.before.isEmpty())
                QTest::mouseClick(w->findChild<QAbstractButton*>(c.before), Qt::LeftButton);
            if (c.prepare) {
                c.prepare(*w, *s);
                MessageBox::clear();
            }
            // Every text box the user can type into is one of the case's fields: a new one must be
            // added here (a case that enables more of them lists the rest elsewhere).
            for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
                if (!e->isVisibleTo(w.get()) || e->isReadOnly() || !e->isEnabled() ||
                    e->objectName().startsWith(QLatin1String("qt_")) || inGrid(e))
                    continue;
                bool listed = false;
                for (const auto& f : c.fields)
                    listed = listed || f.first == e->objectName();
                if (!listed)
                    return {QStringLiteral("field not covered: ") + e->objectName()};
            }
            for (const auto& [name, valid] : c.fields) {
                auto* e = w->findChild<QLineEdit*>(name);
                if (!e)
                    return {QStringLiteral("no field ") + name};
                e->selectAll();
                e->insert(name == field ? typed : valid);
                // What the box holds is what was typed (a box may take fewer characters).
                if (name == field && held)
                    *held = e->text();
                if (name == field && typable)
                    *typable = e->isEnabled();
            }
            QTest::mouseClick(w->findChild<QAbstractButton*>(c.action), Qt::LeftButton);
        }
        *errors = capture.errors;
        return difference(before, snapshot(databaseFile()));
    }

private slots:
    void initTestCase()
    {
        WindowTests::enter();
        Startup::setMainWindow(&TUsuarios::afterLogin);
        EmbeddedEngine::setClock([] { return kNow; });
    }
    void cleanupTestCase() { EmbeddedEngine::setClock({}); }
    void init()
    {
        WindowTests::reset();
        s = SuiteFixture::forWindows();
        m_operacion = std::make_unique<mdlOperacion>();
        AppData::setObject(QStringLiteral("oOperacion"), m_operacion.get());
        population();
    }
    void cleanup()
    {
        WindowOpener::clear();
        AppData::setObject(QStringLiteral("oOperacion"), nullptr);
        m_operacion.reset();
        s.reset();
    }

    void textFields_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        const QList<WindowCase> all = windows();
        for (int w = 0; w < all.size(); ++w)
            for (const auto& f : all[w].fields)
                if (!all[w].elsewhere.contains(f.first))
                    for (const auto& [label, text] : hostileInputs())
                        QTest::addRow("%s %s: %s", qPrintable(all[w].name), qPrintable(f.first),
                                      qPrintable(label))
                            << w << f.first << text;
    }
    void textFields()
    {
        QFETCH(int, window);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        const WindowCase c = windows().at(window);

        // What the valid input stores, from a database like this one.
        QList<DbError> errors;
        const QStringList valid = act(c, QString(), QString(), &errors);
        QVERIFY2(errors.isEmpty() && !valid.isEmpty(), qPrintable(valid.join(QLatin1Char('\n')) + boxes()));
        init();

        QString held;
        bool typable = true;
        QStringList changed = act(c, field, typed, &errors, &held, &typable);
        if (!typable)
            QSKIP("the field takes no input in this state of the window");
        QVERIFY2(unparsed(errors).isEmpty(), qPrintable(unparsed(errors).join(QLatin1Char('\n'))));
        if (changed.isEmpty()) {
            // Refused: the user was told why (a box of the window or the server's error).
            QVERIFY2(!MessageBox::shown().isEmpty() || !errors.isEmpty(), "refused without a word");
            qInfo().noquote() << "refused:"
                              << (errors.isEmpty() ? boxes() : errors.first().message.left(120));
            return;
        }
        QVERIFY2(errors.isEmpty(), qPrintable(ErrorDisplay::describe(errors.value(0))));
        // Stored: exactly the valid change with the typed text in place of the valid one.
        QString validValue;
        for (const auto& f : c.fields)
            if (f.first == field)
                validValue = f.second;
        QStringList expected;
        // Cell by cell, in the rows the action adds: the valid values of a window are all different.
        for (const QString& row : valid) {
            const qsizetype at = row.indexOf(QLatin1String(" + "));
            if (at < 0) {
                expected << row;
                continue;
            }
            QStringList cells = row.mid(at + 3).split(QStringLiteral("│"));
            for (QString& cell : cells)
                if (cell == c.stored(field, validValue))
                    cell = c.stored(field, held);
            expected << row.left(at + 3) + cells.join(QStringLiteral("│"));
        }
        expected.sort();
        // The audit row's time of day is the computer's clock, not the engine's.
        static const QRegularExpression time(QStringLiteral("│\\d\\d:\\d\\d:\\d\\d│"));
        for (QStringList* rows : {&expected, &changed})
            for (QString& r : *rows)
                r.replace(time, QStringLiteral("│hh:mm:ss│"));
        if (changed != expected) {
            qWarning().noquote() << "boxes:" << boxes();
            qWarning().noquote() << "stored:\n" << changed.join(QLatin1Char('\n')).left(3000);
            qWarning().noquote() << "expected:\n" << expected.join(QLatin1Char('\n')).left(3000);
        }
        QVERIFY(changed == expected);
    }

    // A window as the user has it when filtering: opened, and its lists loaded.
    std::unique_ptr<Form> openLoaded(const QString& name)
    {
        auto session = administrator();
        std::unique_ptr<Form> out;
        bool initialized = true; // the windows that act before they show were initialized first
        if (name == QLatin1String("TUsuarios")) {
            auto w = std::make_unique<TUsuarios>();
            if (!w->initialize())
                return nullptr;
            s->observe(w->oAdoDTS);
            out = std::move(w);
        } else if (name == QLatin1String("TBusPerfil")) {
            initialized = false;
            auto w = std::make_unique<TBusPerfil>();
            w->vtipo = QStringLiteral("Todos");
            w->objusuario = session;
            out = std::move(w);
        } else if (name == QLatin1String("TBusPerfiles")) {
            initialized = false;
            auto w = std::make_unique<TBusPerfiles>();
            w->objUsuario = session;
            w->vId = QStringLiteral("AXB");
            out = std::move(w);
        } else if (name == QLatin1String("TBusEmpresas")) {
            initialized = false;
            auto w = std::make_unique<TBusEmpresas>();
            w->objUsuario = session;
            out = std::move(w);
        } else if (name == QLatin1String("TPortalTrabajador")) {
            auto w = std::make_unique<TPortalTrabajador>();
            w->objUsuario = session;
            if (!w->initialize())
                return nullptr;
            const qlonglong profile = m_portal;
            WindowOpener::expect([profile](Form& f) {
                auto& p = static_cast<TBusPerfil&>(f);
                for (int r = 1; r <= p.arrayEmpleados->array().count(); ++r)
                    if (p.arrayEmpleados->array().at(r, 1).toLongLong() == profile)
                        p.arrayEmpleados->setCurrentRow(r);
                p.btnAceptar->click();
            });
            w->btnBuscaPerfil->click();
            w->btnCargaEmpleado->click();
            out = std::move(w);
        } else if (name == QLatin1String("TPerfiles")) {
            auto w = std::make_unique<TPerfiles>();
            w->objusuario = session;
            if (!w->initialize())
                return nullptr;
            // The profile as "Buscar perfil" leaves it, opened for change, its functions loaded.
            w->txtidPerfil->setText(Values::picture8(m_profile));
            w->txtIDPerfilExit();
            w->btnGuardar->click();
            w->btnCargarFunciones->click();
            out = std::move(w);
        } else if (name.startsWith(QLatin1String("TFiltro"))) {
            initialized = false;
        }
        if (name == QLatin1String("TFiltroBitacoraFecha")) {
            out = std::make_unique<TFiltroBitacoraFecha>();
        } else if (name == QLatin1String("TFiltroBitacoraUsuario")) {
            out = std::make_unique<TFiltroBitacoraUsuario>();
        }
        if (!out || (!initialized && !out->initialize()))
            return nullptr;
        out->show();
        // The lists that fill on "Cargar"/"Consultar".
        if (auto* w = qobject_cast<TFiltroBitacoraFecha*>(out.get()))
            w->btnCargar->click();
        if (auto* w = qobject_cast<TFiltroBitacoraUsuario*>(out.get()))
            w->btnConsultar->click();
        return out;
    }

    // The filter bars of every list of every window (the other report windows' lists have none): each column
    // shows exactly the rows holding the typed text literally (no wildcard, nothing dropped), and whatever
    // the window loads for the new current row runs without a failure and writes nothing.
    void filterBars_data()
    {
        QTest::addColumn<QString>("typed");
        for (const auto& [label, text] : hostileInputs())
            QTest::addRow("%s", qPrintable(label)) << text;
    }
    void filterBars()
    {
        QFETCH(QString, typed);
        // The users window last: it makes the program's connection and operations its own.
        const QStringList windows{
            "TBusPerfil", "TBusPerfiles",         "TBusEmpresas",           "TPortalTrabajador",
            "TPerfiles",  "TFiltroBitacoraFecha", "TFiltroBitacoraUsuario", "TUsuarios"};
        for (const QString& name : windows) {
            std::unique_ptr<Form> w = openLoaded(name);
            QVERIFY2(w, qPrintable(name));
            MessageBox::clear();
            s->log.take();
            const Snapshot before = snapshot(databaseFile());
            ErrorCapture capture;
            int bars = 0;
            for (ArrayGrid* grid : w->findChildren<ArrayGrid*>()) {
                for (int c = 0; c < grid->columns().size(); ++c) {
                    QLineEdit* e = grid->filterEditor(c + 1);
                    if (!e || !e->isVisibleTo(grid))
                        continue;
                    ++bars;
                    e->selectAll();
                    e->insert(typed);
                    QCoreApplication::processEvents();
                    const QList<int> expected = literalMatches(grid, c, e->text());
                    QList<int> shown = grid->shownRows();
                    std::sort(shown.begin(), shown.end());
                    QVERIFY2(
                        shown == expected,
                        qPrintable(QStringLiteral("%1 %2 column %3: shows %4 of %5 rows, %6 hold the text")
                                       .arg(name, grid->objectName())
                                       .arg(c + 1)
                                       .arg(shown.size())
                                       .arg(grid->array().count())
                                       .arg(expected.size())));
                    e->clear();
                }
            }
            QVERIFY2(bars > 0, qPrintable(name + QStringLiteral(": no filter bar")));
            QVERIFY2(capture.errors.isEmpty(), qPrintable(name + QStringLiteral(": ") +
                                                          ErrorDisplay::describe(capture.errors.value(0))));
            QCOMPARE(difference(before, snapshot(databaseFile())), QStringList());
        }
    }

    // What the windows do with the rows a filter left: the portal assigns exactly the rows shown, a picker
    // takes a row shown or nothing, a report asks for a row shown or says to choose one.
    void actionsOnFilteredRows_data() { filterBars_data(); }
    void actionsOnFilteredRows()
    {
        QFETCH(QString, typed);
        ErrorCapture capture;
        // Employee portal, "Agregar Selección" with the names filtered.
        {
            std::unique_ptr<Form> f = openLoaded(QStringLiteral("TPortalTrabajador"));
            auto* w = static_cast<TPortalTrabajador*>(f.get());
            w->arrayTrabajadores->filterEditor(3)->setText(typed);
            QStringList shown;
            for (int r : w->arrayTrabajadores->shownRows())
                shown << w->arrayTrabajadores->array().at(r, 1).toString().trimmed() + QLatin1Char('/') +
                             w->arrayTrabajadores->array().at(r, 2).toString().trimmed();
            w->btnAgregarTodos->click();
            QStringList stored;
            for (const QVariantList& r :
                 s->table(QStringLiteral("select empresa, codigo from perfil_empleados where idPerfil=%1")
                              .arg(m_portal)))
                stored << r[0].toString() + QLatin1Char('/') + r[1].toString();
            shown.sort();
            stored.sort();
            QCOMPARE(stored, shown);
            // "Eliminar Todos" over the assigned list as the filter leaves it: asked first (No by default)
            // whenever a row is hidden, and then nothing is removed; with every row shown, all go.
            w->btnTodos->click();
            const int all = w->arrayRegistrados->array().count();
            QVERIFY(all > 0);
            w->arrayRegistrados->filterEditor(3)->setText(typed);
            const bool hidden = w->arrayRegistrados->shownCount() < all;
            MessageBox::clear();
            w->btnEliminarTodos->click();
            const QList<MessageBox::Shown> asked = MessageBox::takeShown();
            QVERIFY(!asked.isEmpty());
            QCOMPARE(asked.first().kind == MessageBox::QuestionNoDefault, hidden);
            QCOMPARE(
                s->scalar(
                     QStringLiteral("select count(*) from perfil_empleados where idPerfil=%1").arg(m_portal))
                    .toInt(),
                hidden ? all : 0);
        }
        // Pickers: "Aceptar" takes the current row, which is a row shown, or nothing when none is.
        {
            std::unique_ptr<Form> f = openLoaded(QStringLiteral("TBusPerfiles"));
            auto* w = static_cast<TBusPerfiles*>(f.get());
            w->arrayPerfiles->filterEditor(2)->setText(typed);
            QStringList shown;
            for (int r : w->arrayPerfiles->shownRows())
                shown << QString::number(w->arrayPerfiles->array().at(r, 1).toLongLong());
            w->btnAceptar->click();
            const QList<QVariantList> held =
                s->table(QStringLiteral("select idPerfil from perfil_usuarios where usuario='AXB'"));
            QVERIFY(held.size() <= 1);
            QCOMPARE(held.size(), shown.isEmpty() ? 0 : 1);
            if (!held.isEmpty())
                QVERIFY2(shown.contains(held.first().first().toString()), qPrintable(shown.join(',')));
        }
        {
            std::unique_ptr<Form> f = openLoaded(QStringLiteral("TBusEmpresas"));
            auto* w = static_cast<TBusEmpresas*>(f.get());
            w->arrayPerfiles->filterEditor(2)->setText(typed);
            QStringList shown;
            for (int r : w->arrayPerfiles->shownRows())
                shown << QString::number(w->arrayPerfiles->array().at(r, 1).toLongLong());
            w->btnAceptar->click();
            QVERIFY2(shown.isEmpty() ? w->vIdEmpresa.isEmpty() : shown.contains(w->vIdEmpresa.trimmed()),
                     qPrintable(w->vIdEmpresa + QStringLiteral(" of ") + shown.join(',')));
        }
        // Profile editor: "Marcar Todas" over the options a filter left grants exactly those.
        {
            std::unique_ptr<Form> f = openLoaded(QStringLiteral("TPerfiles"));
            auto* w = static_cast<TPerfiles*>(f.get());
            MessageBox::clear();
            w->oAOpciones->filterEditor(3)->setText(typed);
            QStringList shown;
            for (int r : w->oAOpciones->shownRows())
                shown << w->oAOpciones->array().at(r, 2).toString().trimmed();
            w->chkOpciones->click();
            QStringList stored;
            for (const QVariantList& r : s->table(
                     QStringLiteral("select opcion from perfil_funcion where idPerfil=%1 and funcion='A'")
                         .arg(m_profile)))
                stored << r[0].toString();
            shown.sort();
            stored.sort();
            QCOMPARE(stored, shown);
        }
        // Reports: the user chosen through a filtered list goes into the statement as a text; with no
        // row left, the window asks for one.
        {
            std::unique_ptr<Form> f = openLoaded(QStringLiteral("TFiltroBitacoraUsuario"));
            auto* w = static_cast<TFiltroBitacoraUsuario*>(f.get());
            w->optUsuario->click();
            w->arrayUsuario->filterEditor(1)->setText(typed);
            const bool none = w->arrayUsuario->shownCount() == 0;
            MessageBox::clear();
            s->log.take();
            w->btnConsultar->click();
            const QStringList sent = s->log.take();
            if (none) {
                QVERIFY2(sent.isEmpty(), qPrintable(sent.join('\n')));
                QCOMPARE(boxes(), QStringLiteral("Seleccione un registro de la lista."));
            } else {
                const QString chosen = w->arrayUsuario->GetValue(1).toString();
                QVERIFY2(sent.size() == 1 && sent.first().contains(Sql::quote(chosen)),
                         qPrintable(sent.join('\n')));
                QCOMPARE(boxes(), QStringLiteral("Consulta terminada"));
            }
        }
        QVERIFY2(capture.errors.isEmpty(), qPrintable(ErrorDisplay::describe(capture.errors.value(0))));
    }

    // The log-in's two boxes: nobody gets in, nothing fails to parse, only the attempt counter of an
    // existing user may change.
    void logIn_data() { filterBars_data(); }
    void logIn()
    {
        QFETCH(QString, typed);
        for (const QString& field : {QStringLiteral("txtUsuario"), QStringLiteral("txtPassword")}) {
            const Snapshot before = snapshot(databaseFile());
            ErrorCapture capture;
            WindowOpener::clear();
            TLogin w;
            QVERIFY(w.initialize());
            w.show();
            MessageBox::clear();
            w.findChild<QLineEdit*>(QStringLiteral("txtUsuario"))
                ->setText(field == QLatin1String("txtUsuario") ? typed : QStringLiteral("ADMINISTRADOR"));
            w.findChild<QLineEdit*>(QStringLiteral("txtPassword"))
                ->setText(field == QLatin1String("txtPassword") ? typed : QStringLiteral("Clave#2025x"));
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnEntrar")), Qt::LeftButton);
            QVERIFY(!WindowOpener::opened().contains(QStringLiteral("TUsuarios")));
            QVERIFY2(capture.errors.isEmpty(), qPrintable(ErrorDisplay::describe(capture.errors.value(0))));
            QVERIFY2(!MessageBox::shown().isEmpty(), "refused without a word");
            for (const QString& d : difference(before, snapshot(databaseFile())))
                QVERIFY2(d.startsWith(QLatin1String("usuariosTemporal ")), qPrintable(d));
        }
    }

    // The settings window writes server, login and password into config.ini: read back as typed (a
    // profile file keeps no blanks around a value), every other key as it was. A value with a control
    // character is refused naming its key, and nothing is written.
    void settingsWindow_data() { filterBars_data(); }
    void settingsWindow()
    {
        QFETCH(QString, typed);
        const IniFile ini = IniFile::config();
        for (const QString& field :
             {QStringLiteral("txtServidor"), QStringLiteral("txtUsuario"), QStringLiteral("txtPassword")}) {
            const QString server = ini.read(QStringLiteral("CONFIG"), QStringLiteral("SERVER"));
            const QString user = ini.read(QStringLiteral("VARIABLES"), QStringLiteral("Usuario"));
            TAConfig w;
            QVERIFY(w.initialize());
            w.show();
            MessageBox::clear();
            // The server stays this test's folder, so that no connection goes out to the network.
            const QString value = field == QLatin1String("txtServidor") ? server + typed : typed;
            const QString key = field == QLatin1String("txtServidor")  ? QStringLiteral("server")
                                : field == QLatin1String("txtUsuario") ? QStringLiteral("id")
                                                                       : QStringLiteral("pwd");
            const QString before = ini.read(QStringLiteral("CONFIG"), key);
            w.findChild<QLineEdit*>(field)->setText(value);
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnbuscar")), Qt::LeftButton);
            if (const QString refusal = IniFile::refusal(key, value); !refusal.isEmpty()) {
                const auto shown = MessageBox::takeShown();
                QCOMPARE(shown.size(), 1);
                QCOMPARE(shown[0].text, refusal);
                QCOMPARE(ini.read(QStringLiteral("CONFIG"), key), before);
            } else {
                QCOMPARE(ini.read(QStringLiteral("CONFIG"), key), value.trimmed());
            }
            QCOMPARE(ini.read(QStringLiteral("VARIABLES"), QStringLiteral("Usuario")), user);
            QVERIFY(!ini.read(QStringLiteral("CONFIG"), QStringLiteral("BD")).isNull());
            // Put back for the next field.
            QVERIFY(ini.write(QStringLiteral("CONFIG"), QStringLiteral("server"), server));
            QVERIFY(ini.write(QStringLiteral("CONFIG"), QStringLiteral("id"), QString()));
            QVERIFY(ini.write(QStringLiteral("CONFIG"), QStringLiteral("pwd"), QString()));
        }
    }
};

QTEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
