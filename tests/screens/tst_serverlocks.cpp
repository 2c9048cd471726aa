#include "data/DataSource.h"
#include "data/OdbcEngine.h"
#include "domain/AppData.h"
#include "domain/EscrituraPerfil.h"
#include "domain/clsUsuario.h"
#include "screens/users/frmConfig.h"
#include "support/LoopbackTds.h"
#include "support/WindowTests.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The writes that check something first and then rely on it, as SQL Server receives them through
// FreeTDS (tests/tds/tds_server.py records every batch): under READ COMMITTED a plain read would let
// another session change what was checked before the writes, so the check holds its lock to the end of
// the transaction.
class TestServerLocks : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QProcess server;
    quint16 port = 0;
    QString driver;
    std::unique_ptr<DataSource> source;

    QString logPath() const { return dir.filePath(QStringLiteral("sent.jsonl")); }

    // The batches the server received, oldest first.
    QStringList batches() const
    {
        QStringList out;
        QFile f(logPath());
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty()) {
                    const QJsonObject o = QJsonDocument::fromJson(line).object();
                    if (o.contains(QStringLiteral("batch")))
                        out << o.value(QStringLiteral("batch")).toString();
                }
        return out;
    }

private slots:
    void initTestCase()
    {
        WindowTests::enter();
        const QStringList drivers = OdbcEngine::sqlServerDrivers().filter(QStringLiteral("FreeTDS"));
        if (drivers.isEmpty())
            QSKIP("FreeTDS is not installed");
        driver = drivers.first();
        const QString failure = LoopbackTds::start(server, dir.path(), logPath(), &port);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    void cleanupTestCase() { LoopbackTds::stop(server); }
    void init()
    {
        WindowTests::reset();
        ConnectionTarget target;
        target.server = QStringLiteral("127.0.0.1,%1").arg(port);
        target.database = QStringLiteral("EMPRESA");
        target.user = QStringLiteral("sa");
        target.password = QStringLiteral("Admin#2025");
        target.odbc.driver = driver;
        source = std::make_unique<DataSource>();
        source->useEngine(std::make_unique<OdbcEngine>(target));
        QVERIFY(source->setConnected(true));
        AppData::setObject(QStringLiteral("oAdo"), source.get());
    }
    void cleanup()
    {
        AppData::setObject(QStringLiteral("oAdo"), nullptr);
        source.reset();
    }

    // The profile editor's writes: the profile's row is checked and locked, then written, in one
    // transaction.
    void profileStillThereIsCheckedUnderALock()
    {
        const qsizetype before = batches().size();
        EscrituraPerfil escritura(source.get(), 5);
        const QString update = QStringLiteral(" Update perfiles set  sueldo='S' where idperfil=       5");
        const auto resultado = escritura.ejecuta([&](EscrituraPerfil& w) { return w.exec(update); });
        QCOMPARE(batches().mid(before),
                 (QStringList{"BEGIN TRAN",
                              " Select idPerfil from perfiles with (updlock, holdlock) where idPerfil=5",
                              update, "COMMIT"}));
        QVERIFY(resultado == EscrituraPerfil::Resultado::Hecha);
    }

    // The policy window's first save: the count and the insert in one transaction, the count holding
    // its lock, so two administrators cannot both find no policy and both insert one.
    void firstPolicyIsCountedUnderALock()
    {
        auto session = std::make_shared<clsUsuario>([] { return AppData::dataSource(); });
        session->SetUsuario(QStringLiteral("ADMINISTRADOR"));
        TConfig w;
        w.objusuario = session;
        QVERIFY(w.initialize());
        w.show();
        MessageBox::clear();
        const qsizetype before = batches().size();
        w.findChild<QPushButton*>(QStringLiteral("BtnGuardar"))->click();
        const QStringList sent = batches().mid(before);
        QVERIFY2(sent.size() >= 4, qPrintable(sent.join(QLatin1Char('\n'))));
        QCOMPARE(
            sent.mid(0, 2),
            (QStringList{"BEGIN TRAN", " Select count(*) from ctrl_usuarios with (updlock, holdlock) "}));
        QVERIFY2(sent[2].startsWith(QLatin1String(" insert into ctrl_usuarios (")), qPrintable(sent[2]));
        QCOMPARE(sent[3], QStringLiteral("COMMIT"));
        QCOMPARE(MessageBox::takeShown().value(0).text, QStringLiteral("Datos Guardados"));
    }
};

QTEST_MAIN(TestServerLocks)
#include "tst_serverlocks.moc"
