/*
 * The connection settings window. FormInitialize fills the fields from config.ini and calls Carga.
 * Carga saves the typed login, connects through Conecta, lists the server's databases and keeps
 * those whose dbo.sysobjects holds capa_lugar. Aceptar writes the chosen database and opens the
 * first window. Probar tries the typed values without writing them, and the checkbox writes
 * AUTOWIN as soon as it is clicked.
 */
#include "frmAConfig.h"

#include "Startup.h"
#include "data/ConnectionProbe.h"
#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/Conecta.h"
#include "domain/ConnectionKeys.h"
#include "domain/IniFile.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/UiColor.h"

#include <QApplication>

namespace {

const QString kConfig = QStringLiteral("CONFIG");

QString yesNoFlag(bool on)
{
    // ".T." and ".F." are the flags config.ini stores; FormInitialize reads AutoWin back by
    // upper-casing it and comparing with ".T.".
    return on ? QStringLiteral(".T.") : QStringLiteral(".F.");
}

// A name inside [ ]: a closing bracket in it is doubled, as T-SQL reads it.
QString bracketed(const QString& name)
{
    QString escaped = name;
    // Example: a]b becomes [a]]b], so the name cannot end the bracket early.
    escaped.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + escaped + QLatin1Char(']');
}

} // namespace

TAConfig::TAConfig(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Configuración de Empresas"));
    setClientSize(448, 298);
    setFormFont(8);
    setPaneColor(UiColor::fromColorRef(UiColor::white));
    setIconResource(QStringLiteral("favicon"));
    setMaximizeBox(false);
    centre();

    txtServidor =
        new EditField(this, QStringLiteral("txtServidor"), {112, 8, 294, 20}, QStringLiteral("(local)"));
    txtServidor->setSelectAllOnFocus(true);
    oLabel1 =
        new Label(this, QStringLiteral("oLabel1"), QStringLiteral("Nombre del Servidor"), {10, 12, 97, 14});
    txtUsuario = new EditField(this, QStringLiteral("txtUsuario"), {112, 32, 174, 20});
    txtUsuario->setSelectAllOnFocus(true);
    txtPassword = new EditField(this, QStringLiteral("txtPassword"), {111, 56, 175, 20});
    txtPassword->setPasswordEntry(true);
    txtPassword->setSelectAllOnFocus(true);
    chkAutentificacion = new CheckBox(this, QStringLiteral("chkAutentificacion"),
                                      QStringLiteral("Autentificación de Windows"), {112, 80, 170, 18});
    btnbuscar = new Button(this, QStringLiteral("btnbuscar"), QStringLiteral("Cargar"), {308, 56, 98, 42});
    btnProbar =
        new Button(this, QStringLiteral("btnProbar"), QStringLiteral("Probar conexión"), {308, 31, 98, 22});
    btnProbar->setToolTip(QStringLiteral("Prueba el servidor y el usuario escritos, sin guardarlos."));
    arrayEmpresas = new ArrayGrid(this, QStringLiteral("arrayEmpresas"), {60, 104, 350, 138});
    arrayEmpresas->setColumns({GridColumn{QStringLiteral("Empresas"), 375, {}, false, {}}});
    arrayEmpresas->setRecordSelector(true);
    oLabel2 = new Label(this, QStringLiteral("oLabel2"), QStringLiteral("Usuario"), {70, 35, 37, 14});
    btnEmpresa = new ImageButton(this, QStringLiteral("btnEmpresa"), QStringLiteral("Aceptar"),
                                 QStringLiteral("angulo"), {128, 248, 110, 30});
    btnSalir = new ImageButton(this, QStringLiteral("btnSalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {256, 248, 110, 30});
    oLabel3 = new Label(this, QStringLiteral("oLabel3"), QStringLiteral("Password"), {59, 59, 47, 14});
    oAdoDTS = new DataSource(this);
    oAdoDTS->setObjectName(QStringLiteral("oAdoDTS"));

    connect(chkAutentificacion, &QCheckBox::clicked, this, &TAConfig::chkAutentificacionClick);
    connect(btnbuscar, &QPushButton::clicked, this, &TAConfig::btnbuscarClick);
    connect(btnProbar, &QPushButton::clicked, this, &TAConfig::btnProbarClick);
    connect(btnEmpresa, &QPushButton::clicked, this, &TAConfig::btnEmpresaClick);
    connect(btnSalir, &QPushButton::clicked, this, &TAConfig::btnSalirClick);
}

TAConfig::~TAConfig() = default;

void TAConfig::btnSalirClick()
{
    close();
}

void TAConfig::btnEmpresaClick()
{
    // Nothing chosen (an empty list): nothing is written and the window stays.
    if (arrayEmpresas->currentRow() == 0) {
        MessageBox::information(QStringLiteral("Seleccione una empresa."));
        return;
    }
    // A database whose name config.ini cannot hold (a line break) is refused; the window stays.
    if (QString error; !ConnectionKeys::writeDatabase(arrayEmpresas->GetValue(1).toString(), &error)) {
        MessageBox::stop(error);
        return;
    }
    Startup::showFirstWindow();
    close();
}

void TAConfig::FormInitialize()
{
    setPosition(300, 250);
    const IniFile ini = IniFile::config();
    txtServidor->setText(ini.read(kConfig, QStringLiteral("server")));
    txtUsuario->setText(ini.read(kConfig, QStringLiteral("id")));
    txtPassword->setText(ini.read(kConfig, QStringLiteral("pwd")));
    // Upper-casing makes ".t." check the box as well; any other value, empty included, leaves it
    // unchecked.
    chkAutentificacion->setChecked(ini.read(kConfig, QStringLiteral("AutoWin")).toUpper() ==
                                   QLatin1String(".T."));
    Carga();
}

void TAConfig::Carga()
{
    // What is typed is saved before the server is asked; a value config.ini cannot hold (a pasted line
    // break) leaves the file as it was, and nothing is looked for with settings the file does not hold.
    if (QString error;
        !ConnectionKeys::writeLogin(txtServidor->text(), txtUsuario->text(), txtPassword->text(),
                                    chkAutentificacion->isChecked(), &error)) {
        arrayEmpresas->SetArray(RowArray());
        MessageBox::stop(error);
        return;
    }

    // Conecta runs after writeLogin, so it connects with the values just typed rather than the
    // ones the window opened with.
    Conecta();
    DataSource* source = AppData::dataSource();
    RowArray databases;
    // A server that refused the connection has said so already; asking it again would repeat it.
    if (source && source->isConnected())
        databases = Query::rows(source, QStringLiteral(" select name\tfrom master.sys.databases "));
    // A server that did not connect and one that listed no databases end up here alike, and the
    // list is emptied so no stale names remain.
    if (databases.isEmpty()) {
        arrayEmpresas->SetArray(RowArray());
        MessageBox::information(
            QStringLiteral("No pudo realizarse la conexión con el servidor.\r") +
            QStringLiteral("Revise que los datos Nombre de Servidor, Usuario y Password sean correctos."));
        return;
    }

    QList<QVariantList> empresas;
    // RowArray counts rows and columns from 1, as at(r, 1) shows.
    for (int r = 1; r <= databases.count(); ++r) {
        const QString name = databases.at(r, 1).toString();
        // A database this login may not open is not one of its companies: it is passed over without a
        // word, and the ones after it are still examined.
        ResultSet found;
        DbError refused;
        // Example: for the database Empresa 1 this runs "select [name] from [Empresa
        // 1].[dbo].[sysobjects] where [name] = 'capa_lugar'"; a database without that object is
        // left out.
        if (source->runQuietly(QStringLiteral(" select [name] from ") + bracketed(name) +
                                   QStringLiteral(".[dbo].[sysobjects]") +
                                   QStringLiteral(" where  [name] = 'capa_lugar'"),
                               &found, &refused) &&
            !found.rows.isEmpty())
            empresas.append(QVariantList{name});
    }
    arrayEmpresas->SetArray(RowArray(std::move(empresas)));
}

void TAConfig::btnbuscarClick()
{
    // The trimmed check turns away a server typed only as spaces; FormInitialize calls Carga
    // without this check.
    if (txtServidor->text().trimmed().isEmpty()) {
        MessageBox::information(QStringLiteral("Debe indicar un servidor."));
        return;
    }
    Carga();
}

void TAConfig::btnProbarClick()
{
    if (txtServidor->text().trimmed().isEmpty()) {
        MessageBox::information(QStringLiteral("Debe indicar un servidor."));
        return;
    }
    // The database the next log-in opens, reached the way Conecta reaches it, with what is typed now.
    const QString bd = ConnectionKeys::read(ConnectionKeys::MissingAutowin::SqlLogin).database;
    ConnectionTarget target = ConnectionTarget::fromOleDb(ConnectionStrings::formDataSource(
        txtUsuario->text(), bd, txtServidor->text(), !chkAutentificacion->isChecked()));
    target.user = txtUsuario->text();
    target.password = txtPassword->text();
    target.odbc = ConnectionKeys::odbc();
    // The probe blocks the window, so the wait cursor shows meanwhile, and it is restored before
    // the message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ConnectionProbe probe = ConnectionProbe::run(target);
    QApplication::restoreOverrideCursor();
    if (probe.ok)
        MessageBox::information(probe.message(target));
    else
        MessageBox::stop(probe.message(target));
}

void TAConfig::chkAutentificacionClick()
{
    // Unlike the other fields, which are saved only when Carga runs, the checkbox is written to
    // config.ini at once.
    IniFile::config().write(kConfig, QStringLiteral("AUTOWIN"), yesNoFlag(chkAutentificacion->isChecked()));
}

void TAConfig::Conecta()
{
    ::Conecta(oAdoDTS);
}
