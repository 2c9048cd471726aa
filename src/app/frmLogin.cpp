/*
 * The log-in window. FormInitialize sends the user to the settings window when BD is "master";
 * otherwise it connects, shows the company name and starts the database update, either at once or
 * after the first paint. Entrar first runs any pending update, then checks the entries, the
 * recorded attempts and the credentials through LoginDecision, and opens the main window.
 * Configuring marks BD "master" and opens TAConfig.
 */
#include "frmLogin.h"

#include "Startup.h"
#include "data/DataSource.h"
#include "domain/AppData.h"
#include "domain/Conecta.h"
#include "domain/IniFile.h"
#include "domain/clsUsuario.h"
#include "frmAConfig.h"
#include "frmActualiza.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/UiColor.h"
#include "ui/UiFont.h"
#include "ui/WindowOpener.h"

#include <QTimer>

namespace {

const QString kConfig = QStringLiteral("CONFIG");
const QString kVariables = QStringLiteral("VARIABLES");

// A function-local static shared by every TLogin; setUpdateAfterFirstPaint must set it before
// FormInitialize runs for it to take effect.
bool& updateAfterFirstPaint()
{
    static bool on = false;
    return on;
}

} // namespace

TLogin::TLogin(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Administración de Usuarios"));
    setSizeable(true);
    setClientSize(491, 356);
    setFormFont(8);
    setTextColor(UiColor::fromColorRef(UiColor::red));
    setPaneColor(UiColor::fromColorRef(UiColor::white));
    setIconResource(QStringLiteral("favicon"));
    setSystemMenu(false);
    setMaximizeBox(false);
    centre();

    oGroupBox1 = new GroupBox(this, QStringLiteral("oGroupBox1"), QString(), {12, 4, 466, 194});
    lblempresa = new Label(oGroupBox1, QStringLiteral("lblempresa"), QString(), {28, 148, 73, 21});
    lblempresa->setFont(UiFont::msSans(12, true));
    lblempresa->setAlignment(Qt::AlignCenter);
    Controls::setTextColor(lblempresa, UiColor::fromColorRef(UiColor::navy));
    oImage1 = new PictureBox(oGroupBox1, QStringLiteral("oImage1"), QStringLiteral("zeviroveraze"),
                             {16, 16, 422, 110});
    btnConfigurarBD = new ImageButton(oGroupBox1, QStringLiteral("btnConfigurarBD"),
                                      QStringLiteral("Configurar \nBase de Datos"),
                                      QStringLiteral("configurarbd"), {300, 124, 150, 58});
    btnConfigurarBD->setFont(UiFont::msSans(10));
    btnConfigurarBD->setFlat(true);

    oGroupBox2 = new GroupBox(this, QStringLiteral("oGroupBox2"), QString(), {12, 200, 466, 90});
    txtUsuario = new EditField(oGroupBox2, QStringLiteral("txtUsuario"), {166, 16, 158, 20});
    txtUsuario->setFont(UiFont::msSans(10));
    txtUsuario->setSelectAllOnFocus(true);
    txtPassword = new EditField(oGroupBox2, QStringLiteral("txtPassword"), {165, 49, 158, 20});
    txtPassword->setFont(UiFont::msSans(10, true));
    Controls::setTextColor(txtPassword, UiColor::fromColorRef(UiColor::navy));
    txtPassword->setPasswordEntry(true);
    oLabel1 = new Label(oGroupBox2, QStringLiteral("oLabel1"), QStringLiteral("Usuario"), {82, 17, 56, 17});
    oLabel1->setFont(UiFont::msSans(10, true));
    oLabel2 = new Label(oGroupBox2, QStringLiteral("oLabel2"), QStringLiteral("Password"), {80, 50, 70, 17});
    oLabel2->setFont(UiFont::msSans(10, true));
    btnEntrar = new ImageButton(oGroupBox2, QStringLiteral("btnEntrar"), QString(), QStringLiteral("angulo"),
                                {340, 16, 50, 50});
    btnEntrar->setFont(UiFont::msSans(10));

    oBtnBmp1 = new ImageButton(this, QStringLiteral("oBtnBmp1"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {188, 300, 122, 47});
    oAdoDTS = new DataSource(this);
    oAdoDTS->setObjectName(QStringLiteral("oAdoDTS"));

    connect(btnConfigurarBD, &QPushButton::clicked, this, &TLogin::btnConfigurarBDClick);
    connect(btnEntrar, &QPushButton::clicked, this, &TLogin::btnEntrarClick);
    connect(oBtnBmp1, &QPushButton::clicked, this, &TLogin::btnSaliraClick);
    // Enter in the password field is the same as pressing "Entrar"; in the name field it moves on.
    connect(txtPassword, &QLineEdit::returnPressed, btnEntrar, &QAbstractButton::click);
    connect(txtUsuario, &QLineEdit::returnPressed, txtPassword, [this] { txtPassword->setFocus(); });
    setTabOrder(txtUsuario, txtPassword);
    setTabOrder(txtPassword, btnEntrar);
    setTabOrder(btnEntrar, oBtnBmp1);
    setTabOrder(oBtnBmp1, btnConfigurarBD);
}

TLogin::~TLogin() = default;

void TLogin::FormInitialize()
{
    objUsuario = std::make_shared<clsUsuario>(&AppData::dataSource);
    const IniFile ini = IniFile::config();
    // "master" is the marker btnConfigurarBDClick writes, so a start after that call goes straight
    // to the settings window.
    if (ini.read(kConfig, QStringLiteral("BD")) == QLatin1String("master")) {
        WindowOpener::show(new TAConfig);
        close();
        return;
    }
    // Painted first, connected after, with the update: opening the database is the largest part of the
    // start the window does not need in order to show.
    const bool connectAfterPaint = updateAfterFirstPaint();
    ::Conecta(oAdoDTS, !connectAfterPaint);
    txtUsuario->setText(ini.read(kVariables, QStringLiteral("Usuario")));
    const QString database = AppData::value(QStringLiteral("cDataBase")).toString();
    lblempresa->setText(database);
    // The name is read whole: the box grows to the right, up to the configure button.
    lblempresa->resize(qBound(lblempresa->width(), lblempresa->sizeHint().width(),
                              btnConfigurarBD->x() - lblempresa->x() - 4),
                       lblempresa->height());
    if (database.trimmed().isEmpty()) {
        // With no company there is no update to open the deferred connection, so it is opened here
        // before the settings window takes over.
        if (connectAfterPaint)
            oAdoDTS->setConnected(true);
        btnConfigurarBDClick();
        return;
    }
    // The remembered name is offered; the password is what is left to type.
    (txtUsuario->text().isEmpty() ? txtUsuario : txtPassword)->setFocus();
    if (updateAfterFirstPaint())
        m_updatePending = true;
    else
        Actualiza();
}

void TLogin::setUpdateAfterFirstPaint(bool on)
{
    updateAfterFirstPaint() = on;
}

void TLogin::paintEvent(QPaintEvent* event)
{
    Form::paintEvent(event);
    // Once the first paint has gone to the screen: the user sees the window while the update runs.
    if (m_updatePending && !m_updateQueued) {
        m_updateQueued = true;
        QTimer::singleShot(0, this, &TLogin::runPendingUpdate);
    }
}

void TLogin::runPendingUpdate()
{
    if (!m_updatePending)
        return;
    // Cleared before anything runs: the timer and btnEntrarClick can both get here, and the update
    // must run only once.
    m_updatePending = false;
    // A failure is shown here, as it was before the paint; the update then runs as it did.
    if (!oAdoDTS->isConnected())
        oAdoDTS->setConnected(true);
    Actualiza();
    // The update window came over this one: the user types here next.
    if (isVisible() && !isClosed())
        activateWindow();
}

void TLogin::Conecta()
{
    ::Conecta(oAdoDTS);
}

void TLogin::Actualiza()
{
    WindowOpener::show(new TActualiza);
}

QString TLogin::EncriptaPWD(const QString& texto)
{
    Notice failure;
    // The encoded text is returned even when a failure notice was shown.
    const QString encoded = clsUsuario::encode(texto, &failure);
    MessageBox::show(failure);
    return encoded;
}

LoginDecision TLogin::decision() const
{
    // A new LoginDecision on every call; the lambda reads AppData::dataSource only when the
    // decision asks for it.
    return LoginDecision([] { return AppData::dataSource(); });
}

bool TLogin::follow(const LoginDecision::Verdict& verdict)
{
    // Every notice is shown before the verdict is returned, the passing ones included.
    for (const Notice& notice : verdict.notices)
        MessageBox::show(notice);
    return verdict.passes;
}

bool TLogin::ValidaDatos()
{
    const Notice refusal = LoginDecision::checkEntries(txtUsuario->text(), txtPassword->text());
    MessageBox::show(refusal);
    return !refusal.isSet();
}

void TLogin::btnEntrarClick()
{
    // Never a log-in on a database not yet brought up to date.
    runPendingUpdate();
    // The order matters: entries first, then the recorded attempts, and only then the user and
    // password.
    if (!ValidaDatos())
        return;
    if (UsuariosTemporalRegistro())
        ExisteUsuario();
}

bool TLogin::UsuariosTemporalRegistro()
{
    return follow(decision().checkAttempts(txtUsuario->text(), txtPassword->text()));
}

bool TLogin::TienePermisosModuloUsuarios()
{
    return decision().accessToModule(txtUsuario->text()) == LoginDecision::Access::Granted;
}

bool TLogin::ExisteUsuario()
{
    const QString user = txtUsuario->text();
    objUsuario->SetUsuario(user);
    objUsuario->SetPwd(txtPassword->text());
    // Remembered before the verdict: the next start offers the last name typed.
    IniFile::config().write(kVariables, QStringLiteral("Usuario"), user);
    if (!follow(decision().checkEntry(user, txtPassword->text())))
        return false;
    enter();
    return true;
}

void TLogin::enter()
{
    // createMainWindow may return null; this window closes in either case.
    if (Form* main = Startup::createMainWindow(objUsuario, oCnx))
        WindowOpener::show(main);
    close();
}

void TLogin::btnConfigurarBDClick()
{
    // BD is written before Conecta, so the connection it makes, and any start while TAConfig is
    // open, uses "master".
    IniFile::config().write(kConfig, QStringLiteral("BD"), QStringLiteral("master"));
    Conecta();
    WindowOpener::show(new TAConfig);
    close();
}

void TLogin::btnSaliraClick()
{
    close();
}
