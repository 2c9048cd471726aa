/*
 * A dialog that shows a dry run, applies the action once, then shows its result.
 * muestraVistaPrevia fills the grid and enables "Aplicar" only when something changes and
 * `aplicar` is set. btnAplicarClick calls `aplicar` behind a progress dialog whose "Detener" is
 * passed back through the callback, then muestraResultado replaces the grid with the result rows.
 * m_aplicado blocks a second run, and the export buttons read the grid's rows back through a
 * report::DataSet.
 */
#include "frmAccionMasiva.h"

#include "data/RunningStatement.h"
#include "reports/engine/ReportExport.h"
#include "ui/ArrayGrid.h"
#include "ui/Controls.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/StatementProgress.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>

#include <memory>
#include <optional>

namespace {

// The result rows' column counted in the summary.
const int kResultadoColumna = 3;

// The result rows behind the exporters' data set; the callbacks share them.
struct Filas
{
    RowArray filas;
    int posicion = 0;
};

report::DataSet datos(const RowArray& filas)
{
    auto f = std::make_shared<Filas>();
    f->filas = filas;
    report::DataSet ds;
    // Each field name ends with its three-digit column number, which value reads with right(3):
    // "motivo.004" reads column 4.
    ds.fieldList = QStringLiteral("usuario.001;accion.002;resultado.003;motivo.004;");
    ds.first = [f] { f->posicion = 0; };
    // next stops at count, the position atEnd reports as the end; previous stops at -1.
    ds.next = [f] { f->posicion = qMin(f->posicion + 1, f->filas.count()); };
    ds.previous = [f] { f->posicion = qMax(-1, f->posicion - 1); };
    ds.atEnd = [f] { return f->posicion >= f->filas.count(); };
    ds.value = [f](const QString& field) { return f->filas.at(f->posicion + 1, field.right(3).toInt()); };
    return ds;
}

const report::Export::Captions& titulos()
{
    // Captions keyed by the same field names as fieldList, built once.
    static const report::Export::Captions c{{QStringLiteral("usuario.001"), QStringLiteral("Usuario")},
                                            {QStringLiteral("accion.002"), QStringLiteral("Acción")},
                                            {QStringLiteral("resultado.003"), QStringLiteral("Resultado")},
                                            {QStringLiteral("motivo.004"), QStringLiteral("Motivo")}};
    return c;
}

} // namespace

TAccionMasiva::TAccionMasiva(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Acción sobre usuarios"));
    setClientSize(760, 460);
    setFormFont(8);
    setIconResource(QStringLiteral("favicon"));
    centre();

    lblResumen = new Label(this, QStringLiteral("lblResumen"), QString(), {8, 8, 744, 30});
    lblResumen->setWordWrap(true);
    arrayVistaPrevia = new ArrayGrid(this, QStringLiteral("arrayVistaPrevia"), {8, 42, 744, 356});
    arrayVistaPrevia->setRecordSelector(true);
    arrayVistaPrevia->setFilterBar(true);
    arrayVistaPrevia->setSortable(true);
    btnExportarCsv = new ImageButton(this, QStringLiteral("btnExportarCsv"), QStringLiteral("Exportar CSV"),
                                     QStringLiteral("disco"), {8, 408, 130, 42});
    btnExportarExcel =
        new ImageButton(this, QStringLiteral("btnExportarExcel"), QStringLiteral("Exportar Excel"),
                        QStringLiteral("disco"), {146, 408, 130, 42});
    btnAplicar = new ImageButton(this, QStringLiteral("btnAplicar"), QStringLiteral("Aplicar"),
                                 QStringLiteral("angulo"), {484, 408, 130, 42});
    btnCancelar = new ImageButton(this, QStringLiteral("btnCancelar"), QStringLiteral("Cancelar"),
                                  QStringLiteral("cerrar"), {622, 408, 130, 42});
    // The export buttons stay hidden until there is a result to export.
    btnExportarCsv->hide();
    btnExportarExcel->hide();
    setEscapeButton(btnCancelar);

    connect(btnAplicar, &QPushButton::clicked, this, &TAccionMasiva::btnAplicarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TAccionMasiva::btnCancelarClick);
    connect(btnExportarCsv, &QPushButton::clicked, this, &TAccionMasiva::btnExportarCsvClick);
    connect(btnExportarExcel, &QPushButton::clicked, this, &TAccionMasiva::btnExportarExcelClick);
}

void TAccionMasiva::muestraVistaPrevia(const QString& resumen, const QList<GridColumn>& columnas,
                                       const RowArray& filas, int cambios)
{
    lblResumen->setText(resumen);
    arrayVistaPrevia->setColumns(columnas);
    arrayVistaPrevia->SetArray(filas);
    // Both are needed: rows that change and a callback that can apply them.
    btnAplicar->setEnabled(cambios > 0 && bool(aplicar));
}

void TAccionMasiva::btnAplicarClick()
{
    // A second click, or one with no callback, does nothing.
    if (m_aplicado || !aplicar)
        return;
    btnAplicar->setEnabled(false);
    // Cancelar stays disabled while the action runs; muestraResultado enables it again as
    // "Cerrar".
    btnCancelar->setEnabled(false);
    // The window's own progress and "Detener" stand for every statement's.
    StatementProgress::OwnProgress propio;
    // A 0 to 0 range shows a busy bar until the first report sets the maximum; it only appears if
    // the run lasts over 400 ms, and with auto reset off reaching the maximum neither resets it
    // nor clears wasCanceled.
    QProgressDialog progreso(QStringLiteral("Aplicando..."), QStringLiteral("Detener"), 0, 0, this);
    progreso.setWindowTitle(windowTitle());
    progreso.setWindowModality(Qt::WindowModal);
    progreso.setMinimumDuration(400);
    progreso.setAutoReset(false);
    progreso.setValue(0);
    QElapsedTimer reloj;
    reloj.start();
    const RowArray resultado = aplicar([&](int hechos, int total) {
        // Between users, every few tens of milliseconds: the window repaints and "Detener" answers.
        if (reloj.elapsed() >= 50 || hechos == total) {
            reloj.restart();
            progreso.setMaximum(total);
            progreso.setValue(hechos);
        }
        // Answers false once "Detener" was pressed, which asks the action to stop.
        return !progreso.wasCanceled();
    });
    progreso.close();
    // Set even when the run was stopped, since what ran is already written.
    m_aplicado = true;
    muestraResultado(resultado);
}

void TAccionMasiva::muestraResultado(const RowArray& filas)
{
    // QMap keeps the results sorted, so the summary lists them alphabetically: two rows "A" and
    // one "B" give "Resultado. A: 2, B: 1."
    QMap<QString, int> cuenta;
    for (int i = 1; i <= filas.count(); ++i)
        ++cuenta[filas.at(i, kResultadoColumna).toString()];
    QStringList partes;
    for (auto it = cuenta.cbegin(); it != cuenta.cend(); ++it)
        partes << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    lblResumen->setText(QStringLiteral("Resultado. ") + partes.join(QStringLiteral(", ")) + QLatin1Char('.'));
    arrayVistaPrevia->setColumns({
        GridColumn{QStringLiteral("Usuario"), 120, {}, false, {}},
        GridColumn{QStringLiteral("Acción"), 220, {}, false, {}},
        GridColumn{QStringLiteral("Resultado"), 80, {}, false, {}},
        GridColumn{QStringLiteral("Motivo"), 280, {}, false, {}},
    });
    arrayVistaPrevia->SetArray(filas);
    btnAplicar->hide();
    btnCancelar->setText(QStringLiteral("Cerrar"));
    btnCancelar->setEnabled(true);
    btnExportarCsv->show();
    btnExportarExcel->show();
}

void TAccionMasiva::btnCancelarClick()
{
    close();
}

void TAccionMasiva::btnExportarCsvClick()
{
    exporta(QStringLiteral("Valores separados por comas (*.csv)"), QStringLiteral("csv"));
}

void TAccionMasiva::btnExportarExcelClick()
{
    exporta(QStringLiteral("Libros de Excel (*.xlsx)"), QStringLiteral("xlsx"));
}

void TAccionMasiva::exporta(const QString& filtro, const QString& sufijo)
{
    // Proposes a file in the Documents folder named from the window title and today's date; a
    // leaving of the dialog (empty path) exports nothing.
    const QString carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString propuesto = report::Export::defaultFileName(windowTitle(), QDate::currentDate(), sufijo);
    QString ruta =
        FileDialog::saveFileName(this, QStringLiteral("Exportar"), QDir(carpeta).filePath(propuesto), filtro);
    if (ruta.isEmpty())
        return;
    if (QFileInfo(ruta).suffix().isEmpty())
        ruta += QLatin1Char('.') + sufijo;
    QString error;
    // Exports the grid's present rows, which after applying are the result rows.
    const report::DataSet ds = datos(arrayVistaPrevia->array());
    // Any suffix other than "csv" goes to the Excel writer.
    const bool ok = sufijo == QLatin1String("csv") ? report::Export::csv(ds, ruta, &error, {}, titulos())
                                                   : report::Export::xlsx(ds, ruta, &error, {}, titulos());
    if (!ok) {
        MessageBox::stop(error, QStringLiteral("Exportar"));
        return;
    }
    MessageBox::information(QStringLiteral("El resultado se exportó a %1.")
                                .arg(QDir::toNativeSeparators(QFileInfo(ruta).absoluteFilePath())));
}
