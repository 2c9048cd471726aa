#include "app/IniFile.h"
#include "app/Startup.h"
#include "app/frmAConfig.h"
#include "app/frmLogin.h"
#include "core/PasswordCodec.h"
#include "data/embedded/EmbeddedEngine.h"
#include "screens/users/frmConfig.h"
#include "screens/users/frmUsuarioDetalle.h"
#include "screens/users/frmUsuarios.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"
#include "users/clsUsuario.h"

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
    {QStringLiteral("txtNumeros"), QStringLiteral("1")},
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
    };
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
        s->publish();
        s->log.take();
    }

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
            // Every text box of the window is one of the case's fields: a new one must be added here.
            for (QLineEdit* e : c.before.isEmpty() ? w->findChildren<QLineEdit*>() : QList<QLineEdit*>()) {
                if (!e->isVisibleTo(w.get()) || e->isReadOnly() ||
                    e->objectName().startsWith(QLatin1String("qt_")))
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
        population();
    }
    void cleanup() { s.reset(); }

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

    // The filter bars of the users window: every column narrows to rows holding the typed text literally
    // (no wildcard), and whatever the window loads for the new current row runs without a failure.
    void usersFilterBar_data()
    {
        QTest::addColumn<QString>("typed");
        for (const auto& [label, text] : hostileInputs())
            QTest::addRow("%s", qPrintable(label)) << text;
    }
    void usersFilterBar()
    {
        QFETCH(QString, typed);
        auto w = std::make_unique<TUsuarios>();
        QVERIFY(w->initialize());
        s->observe(w->oAdoDTS);
        w->show();
        s->log.take();
        const Snapshot before = snapshot(databaseFile());
        // Moving the current row loads that user's profiles: those statements must all run.
        ErrorCapture capture;
        for (ArrayGrid* grid : w->findChildren<ArrayGrid*>()) {
            const int columns = grid->array().columnCount();
            for (int c = 0; c < columns; ++c) {
                QLineEdit* e = grid->findChild<QLineEdit*>(QStringLiteral("filter%1").arg(c + 1));
                if (!e || !e->isVisibleTo(grid))
                    continue;
                e->selectAll();
                e->insert(typed);
                QCoreApplication::processEvents();
                for (int r : grid->shownRows()) {
                    const QString cell =
                        grid->model()->index(grid->shownRows().indexOf(r), c).data().toString();
                    QVERIFY2(cell.contains(e->text(), Qt::CaseInsensitive) ||
                                 cell.contains(e->text().trimmed(), Qt::CaseInsensitive),
                             qPrintable(grid->objectName() + QStringLiteral(" column %1 shows '%2' for '%3'")
                                                                 .arg(c + 1)
                                                                 .arg(cell, e->text())));
                }
                e->clear();
            }
        }
        QVERIFY2(capture.errors.isEmpty(), qPrintable(ErrorDisplay::describe(capture.errors.value(0))));
        QCOMPARE(difference(before, snapshot(databaseFile())), QStringList());
    }

    // The log-in's two boxes: nobody gets in, nothing fails to parse, only the attempt counter of an
    // existing user may change.
    void logIn_data() { usersFilterBar_data(); }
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
    // profile file keeps no blanks around a value), every other key as it was.
    void settingsWindow_data() { usersFilterBar_data(); }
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
            w.findChild<QLineEdit*>(field)->setText(value);
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnbuscar")), Qt::LeftButton);
            const QString key = field == QLatin1String("txtServidor")  ? QStringLiteral("server")
                                : field == QLatin1String("txtUsuario") ? QStringLiteral("id")
                                                                       : QStringLiteral("pwd");
            QCOMPARE(ini.read(QStringLiteral("CONFIG"), key), value.trimmed());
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
