#include "IniFile.h"

#include "core/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace {

struct Content
{
    QStringList lines;
    bool exists = false;
    bool bom = false;
    bool windows1252 = false;
    bool crlf = false;
};

// Whether the bytes are UTF-8 throughout; `text` gets them decoded.
bool validUtf8(const QByteArray& bytes, QString* text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = utf8(bytes);
    return !utf8.hasError();
}

Content load(const QString& path)
{
    Content c;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return c;
    c.exists = true;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        c.bom = true;
        bytes.remove(0, 3);
    }
    QString text;
    if (!validUtf8(bytes, &text)) {
        c.windows1252 = true;
        text = Cp1252::decode(bytes);
    }
    c.crlf = text.contains(QLatin1String("\r\n"));
    c.lines = text.split(QLatin1Char('\n'));
    for (QString& l : c.lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!c.lines.isEmpty() && c.lines.last().isEmpty())
        c.lines.removeLast(); // the final line end
    return c;
}

// Windows-1252 bytes that are also valid UTF-8 with letters beyond ASCII ("Ã©") would be read back as
// UTF-8 ("é") once the write took away the only bytes that were not: such a text is written as UTF-8,
// which reads back as it was.
bool readsAsOtherUtf8(const QByteArray& bytes)
{
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char b) { return uchar(b) < 0x80; });
    if (ascii)
        return false;
    QString ignored;
    return validUtf8(bytes, &ignored);
}

// "[name]" -> name; empty when the line is no section header.
QString sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    const int close = int(t.indexOf(QLatin1Char(']')));
    return close > 0 ? t.mid(1, close - 1).trimmed() : QString();
}

bool isComment(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

// The key of a "key=value" line; empty for anything else.
QString keyOf(const QString& line)
{
    if (isComment(line) || !sectionOf(line).isEmpty())
        return QString();
    const int eq = int(line.indexOf(QLatin1Char('=')));
    return eq > 0 ? line.left(eq).trimmed() : QString();
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first header of the section, or -1.
int findSection(const QStringList& lines, const QString& section)
{
    for (int i = 0; i < lines.size(); ++i)
        if (same(sectionOf(lines[i]), section))
            return i;
    return -1;
}

// One past the last line of the section that starts at `header`.
int sectionEnd(const QStringList& lines, int header)
{
    int i = header + 1;
    while (i < lines.size() && sectionOf(lines[i]).isEmpty())
        ++i;
    return i;
}

int findKey(const QStringList& lines, int header, const QString& key)
{
    const int end = sectionEnd(lines, header);
    for (int i = header + 1; i < end; ++i)
        if (same(keyOf(lines[i]), key))
            return i;
    return -1;
}

// Whether a line gives a password a value: the suite's PWD, or another program's.
bool holdsPassword(const QStringList& lines)
{
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        const QString key = keyOf(line);
        return (same(key, QStringLiteral("PWD")) || same(key, QStringLiteral("Password"))) &&
               !line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed().isEmpty();
    });
}

QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

IniFile IniFile::config()
{
    return IniFile(QDir::current().filePath(QStringLiteral("config.ini")));
}

QString IniFile::read(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Content c = load(m_path);
    const int header = findSection(c.lines, section.trimmed());
    if (header < 0)
        return defaultValue;
    const int line = findKey(c.lines, header, key.trimmed());
    if (line < 0)
        return defaultValue;
    const QString& text = c.lines[line];
    return unquoted(text.mid(text.indexOf(QLatin1Char('=')) + 1));
}

QString IniFile::refusal(const QString& key, const QString& value)
{
    for (const QString& text : {key, value})
        for (const QChar ch : text) {
            const QChar::Category category = ch.category();
            if (category == QChar::Other_Control || category == QChar::Separator_Line ||
                category == QChar::Separator_Paragraph)
                return QStringLiteral(
                           "El valor de %1 no se puede guardar en config.ini: contiene caracteres de "
                           "control (como un salto de línea o un tabulador).")
                    .arg(key.trimmed().toUpper());
        }
    return QString();
}

bool IniFile::write(const QString& section, const QString& key, const QString& value, QString* error) const
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (QString why = refusal(key, value); !why.isEmpty())
        return fail(why);
    Content c = load(m_path);
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    QString v = value.trimmed();
    // Reading takes one pair of double quotes off a value, as Windows does: a value with a pair of its
    // own (a password may have one) is written inside another, so that it reads back as it was.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = QLatin1Char('"') + v + QLatin1Char('"');
    const int header = findSection(c.lines, s);
    if (header < 0) {
        c.lines.append(QLatin1Char('[') + s + QLatin1Char(']'));
        c.lines.append(k + QLatin1Char('=') + v);
    } else if (const int line = findKey(c.lines, header, k); line >= 0) {
        c.lines[line] = keyOf(c.lines[line]) + QLatin1Char('=') + v;
    } else {
        int at = sectionEnd(c.lines, header);
        while (at > header + 1 && c.lines[at - 1].trimmed().isEmpty())
            --at;
        c.lines.insert(at, k + QLatin1Char('=') + v);
    }

    const QString text = c.lines.join(c.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")) +
                         (c.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    QByteArray bytes;
    if (c.windows1252 && Cp1252::canEncode(text) && !readsAsOtherUtf8(Cp1252::encode(text))) {
        bytes = Cp1252::encode(text);
    } else {
        bytes = text.toUtf8();
        if (c.bom)
            bytes.prepend("\xEF\xBB\xBF");
    }

    // Written beside and renamed over the old file: a crash never leaves half a file. It may hold the SQL
    // login's password: a new file is readable by its owner only, and so is a file that holds a password
    // (whatever mode it was given by hand); another keeps its mode.
    QSaveFile out(m_path);
    const auto cannotWrite = [&] {
        return fail(QStringLiteral("No se puede escribir %1: %2").arg(m_path, out.errorString()));
    };
    if (!out.open(QIODevice::WriteOnly))
        return cannotWrite();
    if (!c.exists || holdsPassword(c.lines))
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return cannotWrite();
    }
    return out.commit() || cannotWrite();
}
