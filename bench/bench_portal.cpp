// The employee portal window on a large database: "Cargar Empleados" for every company, the statement
// on a worker as in the program (when the first rows showed, when the last was in, and the longest gap
// between two ticks of a timer on the window's thread meanwhile), then "Agregar Selección" of the rows a name
// filter leaves, against the same assignments sent one by one in a plain loop without a window. Lines
// "figure<TAB>name<TAB>value<TAB>unit" carry the load's figures for bench/run.sh.
//   build/zeviroveraze --demo /tmp/scale --employees 200000
//   QT_QPA_PLATFORM=offscreen build/bench/bench_portal /tmp/scale [rows wanted, 5000]
// Works on a profile of its own, removed at the end.
#include "core/Values.h"
#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/Conecta.h"
#include "domain/mdlOperacion.h"
#include "screens/users/frmPortalTrabajador.h"
#include "suitedb/SuiteDb.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/RowFilterProxy.h"
#include "ui/StatementProgress.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <ctime>

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Processor time of the process so far, in ms: on a shared machine it says more than the wall clock.
double cpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// The machine's load average over the last minute, as /proc/loadavg gives it.
double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(0).toDouble();
}

// One figure a line, for bench/run.sh to read: name, value, unit, tab-separated.
void figure(QTextStream& out, const char* name, double value, const char* unit)
{
    out << "figure\t" << name << '\t' << QString::number(value, 'f', 1) << '\t' << unit << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2 || !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        out << "usage: bench_portal DEMO_DIR [rows]\n";
        return 2;
    }
    const int wanted = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5000;
    suitedb::registerProcedures();
    MessageBox::setTestMode(true); // boxes are recorded, not waited for
    AppData::createStartupSlots();
    DataSource source;
    Conecta(&source);
    if (!source.isConnected())
        return 1;
    mdlOperacion op;
    AppData::setObject(QStringLiteral("oOperacion"), &op);

    source.Execute(
        QStringLiteral("insert into perfiles values ('BENCH PORTAL', 'TP', '{}', '{}', 'N', 'N', 1)"));
    const qlonglong perfil =
        Query::rows(&source, QStringLiteral("select max(idPerfil) from perfiles")).at(1, 1).toLongLong();

    TPortalTrabajador w;
    w.initialize();
    w.show();
    w.txtIdPerfil->setText(Values::picture8(perfil));
    app.processEvents();

    // The load as in the program: the statement on a worker while the window answers. A timer of the
    // window's thread sees the first rows and how long the window goes between two of its ticks.
    StatementProgress::install();
    QElapsedTimer t;
    double primeras = -1;
    double ultimoTick = 0;
    double mayorEspera = 0;
    QTimer vigia;
    vigia.setInterval(1);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        const double ahora = ms(t);
        mayorEspera = qMax(mayorEspera, ahora - ultimoTick);
        ultimoTick = ahora;
        if (primeras < 0 && w.arrayTrabajadores->array().count() > 0) {
            w.arrayTrabajadores->repaint();
            primeras = ms(t);
        }
    });
    const double c0 = cpuMs();
    t.start();
    vigia.start();
    w.btnCargaEmpleado->click();
    vigia.stop();
    w.arrayTrabajadores->repaint();
    const double carga = ms(t);
    const double cargaCpu = cpuMs() - c0;
    // From the last tick to the end (the rows sorted and filtered, the assigned grid read) counts too.
    mayorEspera = qMax(mayorEspera, carga - ultimoTick);
    StatementProgress::uninstall(); // the assignments below are compared with a loop on this thread
    const int candidatos = w.arrayTrabajadores->array().count();

    // The name filter (alone or with a company) whose rows come nearest the number wanted.
    ArrayGrid* grid = w.arrayTrabajadores;
    QString filtro, filtroEmpresa;
    int mejor = -1;
    for (const char* word :
         {"luis", "rosa", "ana", "jorge", "claudia", "manuel", "flores", "garza", "cruz"}) {
        for (const char* company : {"", "1", "2", "3", "4"}) {
            grid->proxy()->setFilter(0, QString::fromLatin1(company));
            grid->proxy()->setFilter(2, QString::fromLatin1(word));
            const int n = grid->shownCount();
            if (n > 0 && (mejor < 0 || qAbs(n - wanted) < qAbs(mejor - wanted))) {
                mejor = n;
                filtro = QString::fromLatin1(word);
                filtroEmpresa = QString::fromLatin1(company);
            }
        }
    }
    grid->proxy()->setFilter(0, filtroEmpresa);
    grid->proxy()->setFilter(2, filtro);
    const QList<int> filas = grid->shownRows();

    auto guardadas = [&] {
        return Query::rows(
                   &source,
                   QStringLiteral("select count(*) from perfil_empleados where idPerfil=%1").arg(perfil))
            .at(1, 1)
            .toInt();
    };
    const RowArray& todas = grid->array();
    // The plain loop runs before and after the window, so neither side gains from a warm cache.
    auto bucle = [&] {
        op.EliminarTodosEmpleadoPerfil(perfil);
        QElapsedTimer b;
        b.start();
        for (int r : filas)
            op.AsignarPerfilEmpleado(perfil, todas.at(r, 1).toLongLong(), todas.at(r, 2).toLongLong());
        return ms(b);
    };
    const double bucle1 = bucle();
    const int guardadasBucle = guardadas();

    op.EliminarTodosEmpleadoPerfil(perfil);
    t.restart();
    w.btnAgregarTodos->click();
    const double ventana = ms(t);
    const int guardadasVentana = guardadas();
    t.restart();
    w.CargarRegistrados(0);
    const double recarga = ms(t);

    const double bucle2 = bucle();
    const double bucleMedio = (bucle1 + bucle2) / 2;

    op.EliminarTodosEmpleadoPerfil(perfil);
    source.Execute(QStringLiteral("delete from perfiles where idPerfil=%1").arg(perfil));

    out << "Cargar Empleados (all companies): " << candidatos << " candidates; first rows shown "
        << qRound(primeras) << " ms, all in " << qRound(carga) << " ms (cpu " << qRound(cargaCpu)
        << "); longest gap between two ticks of a timer on the window's thread " << qRound(mayorEspera)
        << " ms\n";
    out << "filter: name \"" << filtro << "\", company \"" << filtroEmpresa << "\" leaves " << filas.size()
        << " rows\n";
    out << "Agregar Selección: " << guardadasVentana << " stored in " << qRound(ventana) << " ms\n";
    out << "  of which the one reload of the assigned grid: " << qRound(recarga) << " ms\n";
    out << "plain loop of AsignarPerfilEmpleado: " << guardadasBucle << " stored in " << qRound(bucle1)
        << " ms before, " << qRound(bucle2) << " ms after\n";
    out << "ratio window / loop: " << QString::number(ventana / bucleMedio, 'f', 2) << "\n";
    figure(out, "portal_load_first_rows", primeras, "ms");
    figure(out, "portal_load_wall", carga, "ms");
    figure(out, "portal_load_cpu", cargaCpu, "ms");
    figure(out, "portal_load_longest_tick_gap", mayorEspera, "ms");
    figure(out, "load_average", loadAverage(), "");
    return !filas.isEmpty() && guardadasVentana == filas.size() && guardadasBucle == filas.size() ? 0 : 1;
}
