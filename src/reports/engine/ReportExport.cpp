/*
 * Writes a laid-out report to PDF, or a data set's rows to CSV or XLSX, each through a file that
 * takes the target's name only when complete. PDF and CSV use QSaveFile; XLSX uses a temporary
 * file that is renamed into place. The row exports walk the data with first/atEnd/next/value and
 * head each column through headerOf. They call Progress every 500 rows, and pdf() calls it every
 * 20 pages; a false answer cancels. libxlsxwriter is resolved once per process by xlsxLibrary(),
 * and xlsx() checks its problem text before calling any of its functions.
 */
#include "ReportExport.h"

#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "core/CsvText.h"
#include "core/DisplayText.h"
#include "core/MachineText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace report::Export {

namespace {

// Rows between progress calls; in csv() it is also the number of rows between writes of the buffer
// to the file.
constexpr int kProgressEvery = 500;

// Sets *error only when a pointer was given and always returns false, so each failure path is a
// single return fail(...).
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString cannotWrite(const QString& path, const QString& why)
{
    return QStringLiteral("No se puede escribir el archivo %1: %2").arg(QDir::toNativeSeparators(path), why);
}

// Texts in the form spreadsheets read dates and date-times in.
QString plain(const QVariant& v)
{
    return MachineText::text(v, MachineText::Form::Spreadsheet);
}

// An empty caption, whether missing from the hash or trimmed to nothing by captionsOf, falls back
// to the field name without its number.
QString headerOf(const QString& field, const Captions& captions)
{
    const QString caption = captions.value(field);
    return caption.isEmpty() ? DataSet::caption(field) : caption;
}

} // namespace

// Walks the design's columns in order and keeps the first caption per field. A later column
// showing the same field never overwrites it, even when that first caption is empty.
Captions captionsOf(const Template& t)
{
    Captions captions;
    for (const Column& c : designOf(t).columns)
        if (!captions.contains(c.field))
            captions.insert(c.field, c.caption.trimmed());
    return captions;
}

// Example: the title "a/b: c." becomes "a-b- c." after replacement, then loses its trailing dot;
// with the suffix "pdf" the result is "a-b- c", a blank, the ISO date and ".pdf".
QString defaultFileName(const QString& title, const QDate& date, const QString& suffix)
{
    QString name;
    // simplified() first turns runs of whitespace, tabs and newlines included, into single blanks
    // and trims both ends.
    for (const QChar c : title.simplified())
        name += c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c)
                    ? QLatin1Char('-')
                    : c;
    // A leading dot hides the file; a trailing dot or blank is dropped by some systems.
    const auto trimmable = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(' '); };
    while (!name.isEmpty() && trimmable(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && trimmable(name.back()))
        name.chop(1);
    // A title made only of dots, blanks or nothing is empty by this point.
    if (name.isEmpty())
        name = QStringLiteral("Reporte");
    return QStringLiteral("%1 %2.%3").arg(name, date.toString(Qt::ISODate), suffix);
}

// Only a value of string type goes through CsvText::field; numbers, dates and every other type
// take CsvText::quoted on their spreadsheet text.
QString csvField(const QVariant& value)
{
    const QString text = plain(value);
    return value.typeId() == QMetaType::QString ? CsvText::field(text) : CsvText::quoted(text);
}

// The page takes the renderer's size in millimetres with zero margins, so each laid-out page maps
// onto one PDF page at 600 dpi.
bool pdf(Renderer& renderer, const QString& path, QString* error, const Progress& progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, cannotWrite(path, file.errorString()));
    // Set inside the page callback and acted on only after the writer's scope has closed.
    bool cancelled = false;
    {
        // The braces end the painter's and writer's lives before the QSaveFile is committed or
        // cancelled below.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("ZEVIroveraze"));
        writer.setTitle(QFileInfo(path).completeBaseName());
        writer.setResolution(600);
        const QSizeF size = renderer.pageSize();
        writer.setPageSize(QPageSize(size, QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        // Returning here leaves the QSaveFile uncommitted, and it is discarded when destroyed, so
        // any older file stays whole.
        if (!painter.begin(&writer))
            return fail(error, cannotWrite(path, QStringLiteral("no se pudo iniciar el documento")));
        renderer.forEachPage([&](const Page& page, int index) {
            // The writer already starts on a first page, so a new page is opened only from the
            // second one on.
            if (index > 0)
                writer.newPage();
            Renderer::paint(painter, page, writer.resolution());
            // index counts from 0, so progress is asked after pages 20, 40 and so on, with the
            // number of pages done. On false the callback returns false to forEachPage.
            if (progress && index % 20 == 19 && !progress(index + 1)) {
                cancelled = true;
                return false;
            }
            return true;
        });
        painter.end();
    }
    if (cancelled) {
        file.cancelWriting();
        return fail(error, QStringLiteral("Proceso Cancelado"));
    }
    if (!file.commit())
        return fail(error, cannotWrite(path, file.errorString()));
    return true;
}

bool csv(const DataSet& data, const QString& path, QString* error, const Progress& progress,
         const Captions& captions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, cannotWrite(path, file.errorString()));
    // Read once, so every row writes the same columns in the same order as the header.
    const QStringList fields = data.fields();
    // UTF-8 byte-order mark, so spreadsheet programs read the file as UTF-8.
    QByteArray buffer("\xEF\xBB\xBF");
    QStringList cells;
    for (const QString& f : fields)
        cells << csvField(headerOf(f, captions));
    buffer += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
    int rows = 0;
    // Lines collect in buffer and are written every 500 rows, so at most 500 rows of text are held
    // at once. Progress is asked only right after such a write.
    for (data.first(); !data.atEnd(); data.next()) {
        cells.clear();
        for (const QString& f : fields)
            cells << csvField(data.value(f));
        buffer += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
        if (++rows % kProgressEvery == 0) {
            if (file.write(buffer) < 0)
                break;
            buffer.clear();
            if (progress && !progress(rows)) {
                file.cancelWriting();
                return fail(error, QStringLiteral("Proceso Cancelado"));
            }
        }
    }
    // Writes the rows after the last multiple of 500, or only the header when the data set is
    // empty.
    file.write(buffer);
    if (!file.commit())
        return fail(error, cannotWrite(path, file.errorString()));
    return true;
}

// libxlsxwriter is loaded when the first workbook is written: with it come libcrypto and minizip, which
// every start of the program would otherwise map and relocate for an export most sessions never make.
// The functions used, named once: each becomes a member of XlsxLibrary and is looked up by its name.
#define ZV_XLSX_FUNCTIONS(F)                                                                                 \
    F(workbook_new_opt)                                                                                      \
    F(workbook_add_worksheet)                                                                                \
    F(workbook_add_format)                                                                                   \
    F(workbook_close)                                                                                        \
    F(format_set_bold)                                                                                       \
    F(format_set_bg_color)                                                                                   \
    F(format_set_num_format)                                                                                 \
    F(worksheet_write_string)                                                                                \
    F(worksheet_write_number)                                                                                \
    F(worksheet_write_datetime)                                                                              \
    F(worksheet_set_column)                                                                                  \
    F(worksheet_freeze_panes)                                                                                \
    F(lxw_strerror)

// One function pointer per name in ZV_XLSX_FUNCTIONS, typed from the header's own declaration and
// null until resolved.
struct XlsxLibrary
{
#define ZV_MEMBER(name) decltype(&::name) name = nullptr;
    ZV_XLSX_FUNCTIONS(ZV_MEMBER)
#undef ZV_MEMBER
    QString problem; // why it cannot be used; empty when it can
};

// The function-local static is built on the first call only. Later calls, from any thread, get the
// same result, a failure included.
const XlsxLibrary& xlsxLibrary()
{
    static const XlsxLibrary loaded = [] {
        XlsxLibrary x;
        // The version number 4 makes QLibrary look for the major-version-4 file name where names
        // are versioned.
        QLibrary library(QStringLiteral("xlsxwriter"), 4);
        if (!library.load()) {
            x.problem = library.errorString();
            return x;
        }
        bool all = true;
        // take casts each resolved symbol to its member's own pointer type. all becomes false if
        // any lookup fails, yet the rest are still tried; a library that loads but lacks any one
        // function is then reported as unusable by its file name.
        const auto take = [&](auto* function, const char* name) {
            *function = reinterpret_cast<std::remove_pointer_t<decltype(function)>>(library.resolve(name));
            all = all && *function;
        };
#define ZV_TAKE(name) take(&x.name, #name);
        ZV_XLSX_FUNCTIONS(ZV_TAKE)
#undef ZV_TAKE
        if (!all)
            x.problem = QStringLiteral("%1 no es la versión esperada").arg(library.fileName());
        return x;
    }();
    return loaded;
}
#undef ZV_XLSX_FUNCTIONS

bool xlsx(const DataSet& data, const QString& path, QString* error, const Progress& progress,
          const Captions& captions)
{
    const XlsxLibrary& lxw = xlsxLibrary();
    if (!lxw.problem.isEmpty())
        return fail(error,
                    QStringLiteral("No se puede exportar a Excel: falta la biblioteca libxlsxwriter (%1).")
                        .arg(lxw.problem));
    const QFileInfo info(path);
    // Checked first because the temporary file has to be created in that same folder.
    if (!info.absoluteDir().exists())
        return fail(error, cannotWrite(path, QStringLiteral("la carpeta no existe")));
    // libxlsxwriter writes by name: a temporary name beside the final one, renamed when complete.
    QTemporaryFile temp(info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    if (!temp.open())
        return fail(error, cannotWrite(path, temp.errorString()));
    // Closed at once because only its unique name is needed and libxlsxwriter opens the file
    // itself. The QTemporaryFile still deletes it on destruction until setAutoRemove(false) is
    // reached.
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    // Must outlive the workbook, since options.tmpdir points into its bytes.
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written: a million rows fit
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* book = lxw.workbook_new_opt(tempName.constData(), &options);
    if (!book)
        return fail(error, cannotWrite(path, QStringLiteral("no se pudo crear el libro")));
    lxw_worksheet* sheet = lxw.workbook_add_worksheet(book, "Datos");
    lxw_format* bold = lxw.workbook_add_format(book);
    lxw.format_set_bold(bold);
    lxw.format_set_bg_color(bold, 0xDCE4EF);
    lxw_format* date = lxw.workbook_add_format(book);
    lxw.format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateTime = lxw.workbook_add_format(book);
    lxw.format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    lxw_format* decimal = lxw.workbook_add_format(book);
    lxw.format_set_num_format(decimal, "#,##0.00");

    const QStringList fields = data.fields();
    // Row 0 holds the bold headers, every column gets width 16, and freezing one row keeps the
    // headers visible while scrolling.
    for (int c = 0; c < fields.size(); ++c) {
        lxw.worksheet_write_string(sheet, 0, lxw_col_t(c), headerOf(fields[c], captions).toUtf8().constData(),
                                   bold);
        lxw.worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 16, nullptr);
    }
    lxw.worksheet_freeze_panes(sheet, 1, 0);
    lxw_row_t row = 1;
    bool cancelled = false;
    bool tooMany = false;
    for (data.first(); !data.atEnd(); data.next()) {
        // The check comes before writing, so at most LXW_ROW_MAX - 1 data rows fit under the
        // header, the number the message gives.
        if (row >= LXW_ROW_MAX) {
            tooMany = true;
            break;
        }
        for (int c = 0; c < fields.size(); ++c) {
            const QVariant v = data.value(fields[c]);
            const lxw_col_t col = lxw_col_t(c);
            // Null and invalid values leave the cell empty instead of writing an empty string.
            if (!v.isValid() || v.isNull())
                continue;
            if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
                // A plain date becomes midnight of that day, so both kinds share one lxw_datetime
                // path.
                const QDateTime dt =
                    v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                // Milliseconds join the seconds as a fraction: 12:30:05.250 gives seconds 5.25.
                lxw_datetime when{dt.date().year(),   dt.date().month(),
                                  dt.date().day(),    dt.time().hour(),
                                  dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0};
                // A date-time at exactly midnight takes the date-only format, as a plain date
                // does.
                const bool hasTime = v.typeId() == QMetaType::QDateTime && dt.time() != QTime(0, 0);
                lxw.worksheet_write_datetime(sheet, row, col, &when, hasTime ? dateTime : date);
            } else if (DisplayText::isNumber(v)) {
                // Only double and float values get the "#,##0.00" format; integer types are
                // written unformatted. Both are passed as doubles.
                const bool whole = v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
                lxw.worksheet_write_number(sheet, row, col, v.toDouble(), whole ? nullptr : decimal);
            } else {
                // Strings and every other type become string cells, so a text that looks like a
                // number stays text.
                lxw.worksheet_write_string(sheet, row, col, plain(v).toUtf8().constData(), nullptr);
            }
        }
        ++row;
        // row has already moved past the row just written, so row - 1 is the number of data rows
        // done.
        if (progress && row % kProgressEvery == 0 && !progress(int(row - 1))) {
            cancelled = true;
            break;
        }
    }
    // The workbook is closed in every case, cancel included. Its result decides the outcome only
    // when nothing else failed first.
    const lxw_error result = lxw.workbook_close(book);
    if (cancelled || tooMany || result != LXW_NO_ERROR) {
        // Only the temporary name is removed; the target is never touched, so an older file stays
        // whole.
        QFile::remove(temp.fileName());
        if (cancelled)
            return fail(error, QStringLiteral("Proceso Cancelado"));
        if (tooMany)
            return fail(error,
                        QStringLiteral("El reporte tiene más filas de las que caben en una hoja de Excel "
                                       "(%1); expórtelo a CSV.")
                            .arg(LXW_ROW_MAX - 1));
        return fail(error, cannotWrite(path, QString::fromUtf8(lxw.lxw_strerror(result))));
    }
    // The rename puts the complete workbook under its final name; on failure errno gives the
    // reason and the temporary file is removed.
    if (std::rename(tempName.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temp.fileName());
        return fail(error, cannotWrite(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // From here the file lives under its final name, so the QTemporaryFile must not delete it on
    // destruction.
    temp.setAutoRemove(false);
    // QTemporaryFile creates its file readable by the owner only, and the rename keeps those bits.
    // This sets owner read-write and read for group and others.
    QFile::setPermissions(info.absoluteFilePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

} // namespace report::Export
