#pragma once

#include <QDate>
#include <QString>

class QTextStream;

// "zeviroveraze --overview --pdf OUT": the security overview of the database that ./config.ini names,
// written as PDF without a window, for a scheduled mail. 0 on success; 1 with the reason on err when
// the database cannot be reached or read, or the file cannot be written.
namespace HeadlessOverview {
int run(const QString& path, QTextStream& err, const QDate& today = QDate::currentDate());
} // namespace HeadlessOverview
