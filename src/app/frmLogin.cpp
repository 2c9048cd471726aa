#include "frmLogin.h"

#include "Startup.h"
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/Query.h"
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

namespace {

const QString kConfig = QStringLiteral("CONFIG");
const QString kVariables = QStringLiteral("VARIABLES");
// This module's code within the suite.
const QString kModule = QStringLiteral("'US'");

namespace msg {
const QString sinUsuario = QStringLiteral("Debe indicar un usuario.");
const QString sinClave = QStringLiteral("Debe indicar su clave.");
const QString desactivado = QStringLiteral(
    "El usuario se encuentra desactivado.  Revisar con el administrador del módulo de Usuarios.");
const QString bloqueadoAhora = QStringLiteral("El usuario ha sido bloqueado por exceder el número límite de "
                                              "intentos permitidos. Intentarlo mas tarde.");
const QString bloqueado = QStringLiteral("El usuario se encuentra bloqueado. Intentarlo mas tarde.");
const QString incorrecto = QStringLiteral("El usuario o la contraseña no son correctos.");
const QString sinPermiso = QStringLiteral("El usuario no tiene permiso de entrar al módulo de Usuarios");
const QString expirado = QStringLiteral(
    "La vigencia del usuario ha expirado.  Revisar con el administrador del módulo de Usuarios.");
const QString porExpirar =
    QStringLiteral("El usuario está por expirar.  Revisar con el administrador del módulo de Usuarios.");
} // namespace msg

qlonglong code(const RowArray& rows, int column)
{
    return rows.isEmpty() ? 0 : rows.at(1, column).toLongLong();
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
    if (ini.read(kConfig, QStringLiteral("BD")) == QLatin1String("master")) {
        WindowOpener::show(new TAConfig);
        close();
        return;
    }
    Conecta();
    txtUsuario->setText(ini.read(kVariables, QStringLiteral("Usuario")));
    const QString database = AppData::value(QStringLiteral("cDataBase")).toString();
    lblempresa->setText(database);
    // The name is read whole: the box grows to the right, up to the configure button.
    lblempresa->resize(qBound(lblempresa->width(), lblempresa->sizeHint().width(),
                              btnConfigurarBD->x() - lblempresa->x() - 4),
                       lblempresa->height());
    if (database.trimmed().isEmpty()) {
        btnConfigurarBDClick();
        return;
    }
    // The remembered name is offered; the password is what is left to type.
    (txtUsuario->text().isEmpty() ? txtUsuario : txtPassword)->setFocus();
    Actualiza();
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
    const QString encoded = clsUsuario::encode(texto, &failure);
    MessageBox::show(failure);
    return encoded;
}

bool TLogin::ValidaDatos()
{
    if (txtUsuario->text().isEmpty()) {
        MessageBox::information(msg::sinUsuario);
        return false;
    }
    if (txtPassword->text().isEmpty()) {
        MessageBox::information(msg::sinClave);
        return false;
    }
    // A password the suite cannot store cannot be the right one; say so instead of altering it.
    const QString refusal = clsUsuario::unencodableRefusal(txtPassword->text());
    if (!refusal.isEmpty()) {
        MessageBox::information(refusal);
        return false;
    }
    // Nor is a name config.ini cannot remember (a pasted line break would write keys of its own).
    if (const QString why = IniFile::refusal(QStringLiteral("Usuario"), txtUsuario->text()); !why.isEmpty()) {
        MessageBox::information(why);
        return false;
    }
    return true;
}

void TLogin::btnEntrarClick()
{
    if (!ValidaDatos())
        return;
    if (UsuariosTemporalRegistro())
        ExisteUsuario();
}

bool TLogin::UsuariosTemporalRegistro()
{
    bool result = false;
    const QString user = txtUsuario->text();
    const QString encoded = EncriptaPWD(txtPassword->text());
    const RowArray rows = Query::rows(
        AppData::dataSource(), QStringLiteral(" exec usuariosRevisaIntentos ") + Sql::quote(user) +
                                   QLatin1Char(',') + Sql::quote(encoded) + QLatin1Char(',') + kModule);
    const qlonglong validity = code(rows, 1);
    const qlonglong lock = code(rows, 2);

    // Independent tests: a user can be told more than one thing.
    if (validity == 2) {
        MessageBox::information(msg::desactivado);
        result = false;
    }
    if (lock == 5) {
        MessageBox::information(msg::bloqueadoAhora);
        result = false;
    }
    if (lock == 9) {
        MessageBox::information(msg::bloqueado);
        result = false;
    }
    if (lock == 1 && validity == 1) {
        result = true;
        // Clearing the failed attempts belongs to the log-in: when it fails (the data source has shown
        // why), nobody enters.
        if (DataSource* ds = AppData::dataSource())
            result = ds->Execute(QStringLiteral("exec usuariosEliminaTemporalUsuarios ") +
                                 Sql::quote(user.trimmed()) + QLatin1Char(',') + kModule);
    }
    if (lock == 1 && validity == 0) {
        MessageBox::information(msg::incorrecto);
        result = false;
    }
    return result;
}

TLogin::Permission TLogin::permissionToEnter()
{
    Query query;
    query.oDataSource = AppData::dataSource();
    query.cProcess = QStringLiteral(" GENERAL");
    query.cSelect = QStringLiteral(" usuariosPermisoModuloUsuario ") + Sql::quote(txtUsuario->text());
    query.lOpen = true;
    // A check that could not be made lets nobody in; the data source has shown why.
    if (!query.Create())
        return Permission::Failed;
    if (query.RecCount() > 0) {
        const QVariant first = query.GetRows().at(1, 1);
        bool number = false;
        if (!first.isNull() && first.toDouble(&number) == 0 && number)
            return Permission::Refused;
    }
    return Permission::Granted;
}

bool TLogin::TienePermisosModuloUsuarios()
{
    return permissionToEnter() == Permission::Granted;
}

bool TLogin::ExisteUsuario()
{
    const QString user = txtUsuario->text();
    const QString encoded = EncriptaPWD(txtPassword->text());
    objUsuario->SetUsuario(user);
    objUsuario->SetPwd(txtPassword->text());
    // Remembered before the verdict: the next start offers the last name typed.
    IniFile::config().write(kVariables, QStringLiteral("Usuario"), user);

    const RowArray rows =
        Query::rows(AppData::dataSource(), QStringLiteral(" exec usuariosValidaUsuario ") + Sql::quote(user) +
                                               QLatin1Char(',') + Sql::quote(encoded));
    const qlonglong validity = code(rows, 1);

    switch (permissionToEnter()) {
    case Permission::Refused:
        MessageBox::information(msg::sinPermiso);
        return false;
    case Permission::Failed:
        return false;
    case Permission::Granted:
        break;
    }

    switch (validity) {
    case 1:
        enter();
        return true;
    case 3:
        MessageBox::information(msg::porExpirar);
        enter();
        return true;
    case 2:
        MessageBox::information(msg::expirado);
        return false;
    case 0:
        MessageBox::information(msg::incorrecto);
        return false;
    default:
        return false;
    }
}

void TLogin::enter()
{
    if (Form* main = Startup::createMainWindow(objUsuario, oCnx))
        WindowOpener::show(main);
    close();
}

void TLogin::btnConfigurarBDClick()
{
    IniFile::config().write(kConfig, QStringLiteral("BD"), QStringLiteral("master"));
    Conecta();
    WindowOpener::show(new TAConfig);
    close();
}

void TLogin::btnSaliraClick()
{
    close();
}
