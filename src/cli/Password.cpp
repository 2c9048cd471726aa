/*
 * Reads a password from a file, judged through the descriptor already opened, or from the
 * controlling terminal with echo off. Both paths keep only the first line, its LF and a CR before
 * it dropped, decoded as UTF-8. While echo is off, the terminal's earlier settings sit in
 * file-level globals, so a signal handler can put them back before the signal takes its default
 * action.
 */
#include "Password.h"

#include <QFile>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Cuts at the first LF, or keeps everything when there is none, then drops one CR before it:
// "abc\r\nx" gives "abc".
QString firstLine(const QByteArray& bytes)
{
    qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        end = bytes.size();
    QByteArray line = bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// The terminal's settings while echo is off, for the signal handler to put back.
int g_tty = -1;
termios g_saved;

// After the settings are back, the default action is restored and the signal raised again, so the
// process still stops or ends as the signal asks, with echo on.
extern "C" void restoreEcho(int signal)
{
    if (g_tty >= 0)
        tcsetattr(g_tty, TCSAFLUSH, &g_saved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

std::optional<QString> Password::fromFile(const QString& path, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *why = QStringLiteral("no se puede leer el archivo de contraseña %1: %2")
                   .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    // Judged on the file opened, not on its name: it cannot be swapped between the look and the read.
    struct stat st;
    QString refusal;
    // The mask 077 refuses any group or other bit. The mode in the message is octal with four
    // digits, e.g. 0640.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        refusal = QStringLiteral("%1 no es un archivo").arg(path);
    else if (st.st_uid != ::geteuid())
        refusal = QStringLiteral("el archivo de contraseña %1 es de otro usuario").arg(path);
    else if (st.st_mode & 077)
        refusal = QStringLiteral("el archivo de contraseña %1 lo pueden leer o cambiar otros (modo %2); "
                                 "déjelo solo para usted: chmod 600 %1")
                      .arg(path)
                      .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (!refusal.isEmpty()) {
        ::close(fd);
        *why = refusal;
        return std::nullopt;
    }
    QFile file;
    // Once this open succeeds, QFile owns fd and closes it (AutoCloseHandle). Only on failure is
    // fd closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = QStringLiteral("no se puede leer el archivo de contraseña %1").arg(path);
        return std::nullopt;
    }
    return firstLine(file.readAll());
}

std::optional<QString> Password::fromTerminal(const QString& prompt, QString* why)
{
    // /dev/tty rather than standard input, so the prompt still works when input is redirected.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        *why = QStringLiteral("no hay una terminal donde pedir la contraseña; use --password-file ARCHIVO");
        return std::nullopt;
    }
    termios quiet;
    // When tcgetattr fails, the line is read without touching the settings and without installing
    // any handler.
    const bool terminal = tcgetattr(tty, &g_saved) == 0;
    if (terminal) {
        // g_tty is set before the handlers are installed, so a signal that comes right after finds
        // settings to restore.
        g_tty = tty;
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
            std::signal(s, restoreEcho);
        quiet = g_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the Enter, so whatever is printed next starts on a new line.
        quiet.c_lflag |= ECHONL;
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    const QByteArray ask = prompt.toLocal8Bit();
    [[maybe_unused]] const ssize_t shown = ::write(tty, ask.constData(), size_t(ask.size()));
    QByteArray line;
    char c;
    bool ended = false;
    // One byte at a time up to LF, so nothing after the line is consumed. End of file or a read
    // error also ends the loop.
    while (::read(tty, &c, 1) == 1) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line.append(c);
    }
    if (terminal) {
        tcsetattr(tty, TCSAFLUSH, &g_saved);
        g_tty = -1;
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
            std::signal(s, SIG_DFL);
    }
    ::close(tty);
    // Only end of file with nothing typed is refused. An empty line ended with Enter gives an
    // empty password.
    if (!ended && line.isEmpty()) {
        *why = QStringLiteral("no se escribió la contraseña");
        return std::nullopt;
    }
    return firstLine(line);
}
