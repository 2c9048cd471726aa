#pragma once

#include <QString>
#include <QStringView>

// Names and codes as the suite's server compares them: case is ignored and so are trailing blanks
// (spaces only: a trailing tab, or any leading white space, is part of the name). The embedded engine's
// collation and the profile editor both compare so.
namespace ServerName {
// The length of the text without its trailing blanks.
qsizetype significantLength(QStringView text);
// The same over UTF-8 bytes (a blank is one byte there).
int significantLength(const char* utf8, int size);
// A key equal for two names the server holds equal.
QString key(QStringView text);
bool same(QStringView a, QStringView b);
} // namespace ServerName
