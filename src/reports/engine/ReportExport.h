#pragma once

#include "ReportDataSet.h"

#include <QDate>
#include <QHash>

#include <functional>

namespace report {

class Renderer;
struct Template;

// Writing a report or its rows to a file. Every file is written beside its final name and renamed
// when complete, so a failure or a cancel leaves no half-written file (and an older file whole).
// progress(rows or pages so far) is asked now and then; false from it cancels.
namespace Export {

using Progress = std::function<bool(int done)>;
// Header captions by field; a field without one is headed by its name.
using Captions = QHash<QString, QString>;

// The caption of the template's column that shows each field (the first one when several do).
Captions captionsOf(const Template& t);
// The name a file is offered under: the report's title and the date, "Permisos por usuario
// 2026-12-13.pdf"; characters a file name cannot hold (/ \ : * ? " < > | and control characters)
// become "-". An empty title is "Reporte".
QString defaultFileName(const QString& title, const QDate& date, const QString& suffix);

// The laid-out pages (paginate first) as PDF with real text.
bool pdf(Renderer& renderer, const QString& path, QString* error, const Progress& progress = {});
// The data set's rows: a header of captions (see Captions), then one line per row. UTF-8 with a byte-order
// mark, RFC 4180 quoting, CRLF line ends. A text that a spreadsheet would take for a formula (= + - @)
// gets a leading apostrophe.
bool csv(const DataSet& data, const QString& path, QString* error, const Progress& progress = {},
         const Captions& captions = {});
// The same rows as an XLSX sheet: numbers as numbers, dates as dates, texts always as texts.
bool xlsx(const DataSet& data, const QString& path, QString* error, const Progress& progress = {},
          const Captions& captions = {});

// One CSV field, quoted when it must be.
QString csvField(const QVariant& value);

} // namespace Export
} // namespace report
