#include "core/Values.h"
#include "data/DataSource.h"
#include "data/ErrorDisplay.h"
#include "data/Query.h"
#include "data/embedded/EmbeddedEngine.h"
#include "domain/AppData.h"
#include "domain/Conecta.h"
#include "domain/clsUsuario.h"
#include "domain/mdlOperacion.h"
#include "screens/pickers/frmBusPerfil.h"
#include "screens/profiles/frmPerfiles.h"
#include "screens/users/frmConfig.h"
#include "screens/users/frmPortalTrabajador.h"
#include "suitedb/SuiteDb.h"
#include "support/SuiteFixture.h"
#include "support/WindowTests.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace {

// The program under test; ZV_PROGRAM runs these cases against another build of it.
QString program()
{
    return qEnvironmentVariable("ZV_PROGRAM", QStringLiteral(ZV_BINARY));
}

const QString kSaved = QStringLiteral("Datos Guardados");

// One administrator of the program, as a process of its own: `count` times it creates a user, edits the
// user both administrators edit, saves the password policy through its window, saves the cost-centre
// tab of the profile both edit (all centres marked, then none, in turn) and assigns all employees to
// the portal profile or removes them all (in turn). It prints every failure the user would have seen
// and exits with their number.
int administrator(const QString& name, int count)
{
    suitedb::registerProcedures();
    WindowTests::enter();
    WindowTests::reset();
    int failures = 0;
    ErrorDisplay::setHandler([&](const DbError& e) {
        ++failures;
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(ErrorDisplay::describe(e)));
    });
    DataSource source;
    Conecta(&source);
    if (!source.isConnected())
        return 100;
    auto session = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
    session->SetUsuario(QStringLiteral("ADMINISTRADOR"));
    mdlOperacion operacion;
    AppData::setObject(QStringLiteral("oOperacion"), &operacion);
    auto profileOf = [](const char* description) {
        return Query::rows(AppData::dataSource(),
                           QStringLiteral("select idPerfil from perfiles where descripcion='%1'")
                               .arg(QLatin1String(description)))
            .at(1, 1)
            .toLongLong();
    };

    // The profile editor, the shared profile opened for change and its centres loaded.
    TPerfiles perfiles;
    perfiles.objusuario = session;
    if (!perfiles.initialize())
        return 102;
    perfiles.show();
    perfiles.txtidPerfil->setText(Values::picture8(profileOf("NOMINA COMUN")));
    perfiles.txtIDPerfilExit();
    perfiles.btnGuardar->click();
    perfiles.btnCargaCentros->click();
    // The portal window with the portal profile chosen.
    TPortalTrabajador portal;
    portal.objUsuario = session;
    if (!portal.initialize())
        return 103;
    portal.show();
    const qlonglong portalProfile = profileOf("PORTAL COMUN");
    WindowOpener::expect([portalProfile](Form& f) {
        auto& p = static_cast<TBusPerfil&>(f);
        for (int r = 1; r <= p.arrayEmpleados->array().count(); ++r)
            if (p.arrayEmpleados->array().at(r, 1).toLongLong() == portalProfile)
                p.arrayEmpleados->setCurrentRow(r);
        p.btnAceptar->click();
    });
    portal.btnBuscaPerfil->click();
    if (portal.txtIdPerfil->text().trimmed().toLongLong() != portalProfile)
        return 104;
    auto saw = [&](const QString& what, int i, const QStringList& expected) {
        const QStringList texts = WindowTests::texts(MessageBox::takeShown());
        if (texts != expected) {
            ++failures;
            std::fprintf(stderr, "%s: %s %d: %s\n", qPrintable(name), qPrintable(what), i,
                         qPrintable(texts.join(QStringLiteral(" / "))));
        }
    };

    for (int i = 0; i < count; ++i) {
        clsUsuario created([] { return AppData::dataSource(); });
        created.SetUsuario(QStringLiteral("%1_%2").arg(name).arg(i));
        created.SetPwd(QStringLiteral("Clave#2025"));
        created.SetDescripcion(QStringLiteral("Alta de %1").arg(name));
        created.SetExpiracion(QStringLiteral("20991231"));
        created.SetbloqueadoPorIntentos(QStringLiteral("0"));
        created.SethoraDeBloqueo(QStringLiteral("19000101"));
        if (!created.Insertar())
            std::fprintf(stderr, "%s: user %d not created\n", qPrintable(name), i), ++failures;

        clsUsuario shared([] { return AppData::dataSource(); });
        shared.SetUsuario(QStringLiteral("COMUN"));
        shared.SetPwd(QStringLiteral("Clave#2025"));
        shared.SetDescripcion(QStringLiteral("%1 %2").arg(name).arg(i));
        shared.SetExpiracion(QStringLiteral("20991231"));
        shared.SetbloqueadoPorIntentos(QStringLiteral("0"));
        shared.SethoraDeBloqueo(QStringLiteral("19000101"));
        if (!shared.Modificar())
            std::fprintf(stderr, "%s: shared user not saved at %d\n", qPrintable(name), i), ++failures;

        TConfig policy;
        policy.objusuario = session;
        if (!policy.initialize())
            return 101;
        policy.show();
        MessageBox::clear();
        policy.findChild<EditField*>(QStringLiteral("txtVigencia"))->setText(QString::number(30 + i % 60));
        QTest::mouseClick(policy.findChild<QPushButton*>(QStringLiteral("BtnGuardar")), Qt::LeftButton);
        const QList<MessageBox::Shown> boxes = MessageBox::shown();
        if (boxes.size() != 1 || boxes.first().text != kSaved) {
            ++failures;
            for (const MessageBox::Shown& b : boxes)
                std::fprintf(stderr, "%s: policy save %d: %s\n", qPrintable(name), i, qPrintable(b.text));
        }
        policy.close();

        MessageBox::clear();
        perfiles.chkCentros->click();
        perfiles.btnGuardarCentros->click();
        saw(QStringLiteral("profile tab save"), i, {QStringLiteral("Centros de costos guardados.")});

        if (i % 2 == 0) {
            portal.btnTodos->click();
            saw(QStringLiteral("portal, all assigned"), i, {});
        } else {
            // The other administrator may have assigned employees since this grid was loaded: then the
            // removal rightly asks first, as it would a person, and is answered Yes.
            MessageBox::setNextAnswer(MessageBox::Yes);
            portal.btnEliminarTodos->click();
            QStringList removed;
            if (MessageBox::pendingAnswers() == 0)
                removed << QStringLiteral(
                    "Se eliminarán todos los empleados del perfil, también los que no se "
                    "muestran. ¿Desea continuar?");
            removed << QStringLiteral("Empleados Eliminados");
            saw(QStringLiteral("portal, all removed"), i, removed);
            MessageBox::clear(); // the answer nobody asked for
        }
    }
    return std::min(failures, 99);
}

} // namespace

// Two administrators working on the same embedded database at once, and many log-in attempts at the
// same moment: no failure reaches a user and nothing is lost.
class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { suitedb::registerProcedures(); }

    // Both save users, policies, a profile's tab and the portal's assignments 500 times each: every row
    // written, nothing shown to either.
    void twoAdministrators()
    {
        const int count = qEnvironmentVariableIntValue("ZV_CONCURRENT_SAVES") > 0
                              ? qEnvironmentVariableIntValue("ZV_CONCURRENT_SAVES")
                              : 500;
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(s.addUser(QStringLiteral("ADMINISTRADOR"), QStringLiteral("Admin#2025")));
        QVERIFY(s.addUser(QStringLiteral("COMUN"), QStringLiteral("Clave#2025")));
        // No policy yet: both administrators' first saves find none, and only one may insert it.
        QVERIFY(s.exec(QStringLiteral("delete from ctrl_usuarios")));
        // The profile whose cost centres both save, and the portal profile both fill and empty.
        QVERIFY(s.exec(QStringLiteral("insert into sistema values ('NM', 'NOMINA')")));
        QVERIFY(s.exec(QStringLiteral("insert into sistema values ('TP', 'PORTAL DEL TRABAJADOR')")));
        QVERIFY(s.exec(QStringLiteral("insert into empresas values (1, 'UNO SA', 'R1', 'Uno', 'RFC1')")));
        const int centres = 40, employees = 30;
        for (int c = 1; c <= centres; ++c)
            QVERIFY(s.exec(QStringLiteral("insert into centros values (1, 'C%1', 'Centro %1', 'S')").arg(c)));
        for (int e = 1; e <= employees; ++e)
            QVERIFY(s.exec(QStringLiteral("insert into empleados (empresa, codigo, nombre, estatus) values "
                                          "(1, %1, 'EMPLEADO %1', 'A')")
                               .arg(e)));
        const qlonglong nomina = s.addProfile(QStringLiteral("NOMINA COMUN"), QStringLiteral("NM"));
        const qlonglong portal = s.addProfile(QStringLiteral("PORTAL COMUN"), QStringLiteral("TP"));
        QVERIFY(nomina > 0 && portal > 0);
        const int auditBefore = s.count(QStringLiteral("bitacora"));

        QList<QProcess*> admins;
        for (const QString& name : {QStringLiteral("ADMA"), QStringLiteral("ADMB")}) {
            auto* p = new QProcess(this);
            p->setWorkingDirectory(s.fx.workDir());
            p->setProcessChannelMode(QProcess::ForwardedOutputChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--administrator"), name, QString::number(count)});
            admins << p;
        }
        for (QProcess* p : admins) {
            QVERIFY(p->waitForFinished(1200000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            const QByteArray errors = p->readAllStandardError();
            QVERIFY2(p->exitCode() == 0, errors.constData());
        }

        QCOMPARE(
            s.scalar(QStringLiteral(
                         "select count(*) from usuarios where usuario not in ('ADMINISTRADOR', 'COMUN')"))
                .toInt(),
            2 * count);
        // One history row per password stored: each creation and each edit of the shared user.
        QCOMPARE(s.count(QStringLiteral("hpwd")), 4 * count);
        // One audit row per policy save ("C1") and per cost-centre save ("A7"), and the "Modificar" that
        // opened the profile ("A2").
        QCOMPARE(s.count(QStringLiteral("bitacora")) - auditBefore, 4 * count + 2);
        QCOMPARE(
            s.scalar(QStringLiteral("select count(*) from bitacora where funcion='A' and descripcion='A7'"))
                .toInt(),
            2 * count);
        // A tab save is whole: every centre or none, each once.
        const int stored =
            s.scalar(QStringLiteral("select count(*) from perfil_centro where idperfil=%1").arg(nomina))
                .toInt();
        QVERIFY2(stored == 0 || stored == centres, qPrintable(QString::number(stored)));
        QCOMPARE(s.scalar(QStringLiteral("select count(distinct centro) from perfil_centro where idperfil=%1")
                              .arg(nomina))
                     .toInt(),
                 stored);
        // The portal profile holds every employee once, or none.
        const int assigned =
            s.scalar(QStringLiteral("select count(*) from perfil_empleados where idPerfil=%1").arg(portal))
                .toInt();
        QVERIFY2(assigned == 0 || assigned == employees, qPrintable(QString::number(assigned)));
        QCOMPARE(
            s.scalar(QStringLiteral("select count(distinct codigo) from perfil_empleados where idPerfil=%1")
                         .arg(portal))
                .toInt(),
            assigned);
        QCOMPARE(s.count(QStringLiteral("ctrl_usuarios")), 1);
        const QString last =
            s.scalar(QStringLiteral("select descripcion from usuarios where usuario='COMUN'")).toString();
        QVERIFY2(last == QStringLiteral("ADMA %1").arg(count - 1) ||
                     last == QStringLiteral("ADMB %1").arg(count - 1),
                 qPrintable(last));
        sqlite3* db = nullptr;
        QCOMPARE(
            sqlite3_open_v2(
                EmbeddedEngine::databaseFile(s.fx.folder(), QStringLiteral("EMPRESA")).toUtf8().constData(),
                &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        EmbeddedEngine::prepareConnection(db);
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
        QCOMPARE(sqlite3_step(check), SQLITE_ROW);
        const QString verdict =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
        sqlite3_finalize(check);
        sqlite3_close(db);
        QCOMPARE(verdict, QStringLiteral("ok"));
    }

    // Twenty wrong passwords for one user at the same moment, each from a process of its own: the user is
    // locked by exactly the attempt that reaches the policy's threshold, and no attempt is lost.
    void simultaneousWrongPasswords()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QVERIFY(s.addUser(QStringLiteral("JPEREZ"), QStringLiteral("Nomina#2025")));
        SuiteFixture::Policy policy;
        policy.intentos = 7;
        policy.tiempoDeBloqueo = 30;
        QVERIFY(s.setPolicy(policy));

        QList<QProcess*> attempts;
        for (int i = 0; i < 20; ++i) {
            auto* p = new QProcess(this);
            p->setWorkingDirectory(s.fx.workDir());
            attempts << p;
        }
        for (QProcess* p : attempts)
            p->start(program(), {QStringLiteral("--sql"),
                                 QStringLiteral("exec usuariosRevisaIntentos 'JPEREZ','mala%1','US'")
                                     .arg(attempts.indexOf(p))});
        QMap<QString, int> answers;
        for (QProcess* p : attempts) {
            QVERIFY(p->waitForFinished(60000));
            const QByteArray errors = p->readAllStandardError();
            QVERIFY2(p->exitCode() == 0 && errors.isEmpty(), errors.constData());
            const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'));
            QVERIFY(lines.size() >= 2);
            ++answers[lines.at(1).trimmed()];
        }
        // validez 0 throughout; bloqueo 1 before the threshold, 5 at it, 9 after.
        QCOMPARE(answers.value(QStringLiteral("0\t1")), policy.intentos - 1);
        QCOMPARE(answers.value(QStringLiteral("0\t5")), 1);
        QCOMPARE(answers.value(QStringLiteral("0\t9")), 20 - policy.intentos);
        QCOMPARE(
            s.scalar(QStringLiteral("select intentos from usuariosTemporal where usuario='JPEREZ'")).toInt(),
            policy.intentos);
        QCOMPARE(s.scalar(QStringLiteral("select bloqueadoPorIntentos from usuarios where usuario='JPEREZ'"))
                     .toString(),
                 QStringLiteral("1"));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--administrator") == 0)
        return administrator(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    TestConcurrency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_concurrency.moc"
