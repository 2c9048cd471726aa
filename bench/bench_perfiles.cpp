// How quick the profile editor's cost-centre tab stays with a large profile: "Cargar Centros de Costos"
// and "Guardar" with every centre marked, over the demo's companies.
//   zeviroveraze --demo /tmp/d && QT_QPA_PLATFORM=offscreen ./bench/bench_perfiles /tmp/d/data [centres]
#include "data/DataSource.h"
#include "data/Query.h"
#include "data/embedded/EmbeddedEngine.h"
#include "domain/AppData.h"
#include "domain/clsUsuario.h"
#include "domain/mdlOperacion.h"
#include "screens/profiles/frmPerfiles.h"
#include "suitedb/SuiteDb.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpener.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

// Counts the statements and transactions the window sends.
class CountingEngine : public Engine
{
public:
    // Wraps another engine and owns it; opening, closing and the open state pass straight through,
    // so the data source sees the inner engine unchanged apart from the counts.
    explicit CountingEngine(std::unique_ptr<Engine> inner) : m_inner(std::move(inner)) {}
    bool open(DbError* error) override { return m_inner->open(error); }
    void close() override { m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    // Every statement is counted before it runs, including ones that fail. A transaction is
    // counted when the trimmed text begins with "BEGIN TRAN" in any case, so "begin transaction"
    // counts as well.
    bool run(const QString& statement, ResultSet* result, DbError* error) override
    {
        ++statements;
        if (statement.trimmed().startsWith(QLatin1String("BEGIN TRAN"), Qt::CaseInsensitive))
            ++transactions;
        return m_inner->run(statement, result, error);
    }
    // Public so that main can zero both counters just before the timed save.
    int statements = 0;
    int transactions = 0;

private:
    std::unique_ptr<Engine> m_inner;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: bench_perfiles DATA_FOLDER [centres]\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int wanted = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5000;
    suitedb::registerProcedures();
    MessageBox::setTestMode(true);
    WindowOpener::setTestMode(true);

    DataSource source;
    auto counting = std::make_unique<CountingEngine>(
        std::make_unique<EmbeddedEngine>(folder, QStringLiteral("GrupoAltamira")));
    // The raw pointer is taken before the move, because after useEngine the data source owns the
    // engine; it stays valid while source lives.
    CountingEngine* counter = counting.get();
    source.useEngine(std::move(counting));
    if (!source.setConnected(true))
        return 1;
    // The window reaches the data source and the operation object through these AppData names, so
    // both are set before the window is built.
    AppData::setObject(QStringLiteral("oAdo"), &source);
    mdlOperacion operacion;
    AppData::setObject(QStringLiteral("oOperacion"), &operacion);

    // Centres spread over the demo's companies until there are `wanted` of them.
    const RowArray companies = Query::rows(&source, QStringLiteral("select empresa from empresas"));
    // Cells are read from row 1, column 1. Centres are only added from the present count up to the
    // number wanted; if the table already holds that many, none are inserted.
    const int have = Query::rows(&source, QStringLiteral("select count(*) from centros")).at(1, 1).toInt();
    source.Execute(QStringLiteral("BEGIN TRAN"));
    // Companies are used in turn: with 3 companies, i = 7 takes row 1 + 7 % 3 = 2.
    for (int i = have; i < wanted; ++i)
        source.Execute(
            QStringLiteral("insert into centros values (%1, 'BENCH%2', 'Centro de prueba %2', 'S')")
                .arg(companies.at(1 + i % companies.count(), 1).toLongLong())
                .arg(i));
    // All the filler rows go in one transaction, so setting up is not a statement-by-statement
    // commit.
    source.Execute(QStringLiteral("COMMIT"));
    source.Execute(
        QStringLiteral("insert into perfiles values ('BENCH CENTROS', 'NM', '{}', '{}', 'N', 'N', null)"));
    const qlonglong id =
        Query::rows(&source, QStringLiteral("select max(idPerfil) from perfiles")).at(1, 1).toLongLong();

    // The lambda captures source by reference, so the session must not outlive it.
    auto session = std::make_shared<clsUsuario>([&] { return &source; });
    session->SetUsuario(QStringLiteral("ADMINISTRADOR"));
    TPerfiles w;
    w.objusuario = session;
    w.initialize();
    w.show();
    // Typing the id and running the exit handler loads the profile, and the first save is done
    // before any timing, so the timed steps cover the centres only.
    w.txtidPerfil->setText(QString::number(id));
    w.txtIDPerfilExit();
    w.btnGuardar->click();

    QElapsedTimer t;
    t.start();
    w.btnCargaCentros->click();
    const qint64 load = t.elapsed();
    const int rows = w.oACentros->array().count();
    // Clicked so that every centre is marked before the save.
    w.chkCentros->click();
    // Zeroed here so that the printed counts hold only what the save sends.
    counter->statements = 0;
    counter->transactions = 0;
    t.restart();
    w.btnGuardarCentros->click();
    const qint64 save = t.elapsed();
    // The rows are counted in the table rather than in the grid, to check what the save really
    // wrote.
    const int stored =
        Query::rows(&source, QStringLiteral("select count(*) from perfil_centro where idperfil=%1").arg(id))
            .at(1, 1)
            .toInt();
    // Loading again with every centre held: the marking of stored rights.
    t.restart();
    w.btnCargaCentros->click();
    const qint64 reload = t.elapsed();

    out << "centres in the grid: " << rows << "\n"
        << "Cargar Centros de Costos: " << load << " ms\n"
        << "Guardar, all marked: " << save << " ms (" << counter->statements << " statements, "
        << counter->transactions << " transaction), " << stored << " rows stored\n"
        << "Cargar Centros de Costos, all held: " << reload << " ms\n";
    // The profile is deleted through the procedure; the filler centres stay for later runs.
    source.Execute(QStringLiteral("exec eliminarPerfil %1").arg(id));
    // Exit 0 only when every row in the grid was stored.
    return stored == rows ? 0 : 1;
}
