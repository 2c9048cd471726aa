/*
 * Runs the one front-end of the test process and answers its questions. process() builds a single
 * Process on first use: a temporary folder, an Answers socket server and the FrontEnd. It starts
 * the server before the front-end, so that questions from the first log-in find it listening, and
 * it ends the test process if either fails. The serving thread answers each connection with the
 * newest folder entered or the EmbeddedEngine clock, while enterFolder and leaveFolder change that
 * folder list under the same mutex from the test thread.
 */
#include "OverDriver.h"

#include "FrontEnd.h"
#include "data/OdbcEngine.h"
#include "data/embedded/EmbeddedEngine.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Answers the front-end's questions, one per connection: 'F' gets the folder, 'T' the clock as
// milliseconds since the epoch (or -1 for its own clock), each as one line.
class Answers
{
public:
    bool start(const QString& path, QString* why)
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        // The path must fit sun_path with a zero byte left after it, since address was zeroed and
        // the copy never reaches the last byte; the pipe's write end is what later wakes serve()
        // to stop.
        if (m_listener < 0 || size_t(name.size()) >= sizeof address.sun_path || ::pipe(m_stop.data()) != 0) {
            *why = QStringLiteral("no socket for the front-end's questions");
            return false;
        }
        std::copy(name.begin(), name.end(), address.sun_path);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0) {
            *why = QStringLiteral("cannot listen on %1").arg(path);
            return false;
        }
        // The thread starts only after binding and listening succeed, so the destructor's joinable
        // check also tells whether the stop pipe needs writing.
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    ~Answers()
    {
        if (m_thread.joinable()) {
            const char c = 0;
            // One byte on the stop pipe makes poll report p[1], so serve() returns and join can
            // finish.
            [[maybe_unused]] const auto written = ::write(m_stop[1], &c, 1);
            m_thread.join();
        }
        // Descriptors that were never opened are still -1 and are skipped.
        for (int fd : {m_listener, m_stop[0], m_stop[1]})
            if (fd >= 0)
                ::close(fd);
    }

    void enter(const QString& folder)
    {
        std::lock_guard lock(m_mutex);
        m_folders << folder;
    }
    void leave(const QString& folder)
    {
        std::lock_guard lock(m_mutex);
        // Only the last matching entry goes, so a folder entered twice stays until left twice; an
        // unknown folder changes nothing.
        const qsizetype at = m_folders.lastIndexOf(folder);
        if (at >= 0)
            m_folders.removeAt(at);
    }

private:
    void serve()
    {
        for (;;) {
            pollfd p[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            // A failed or interrupted poll is retried instead of ending the thread.
            if (::poll(p, 2, -1) <= 0)
                continue;
            // A stop request wins over a connection waiting at the same time.
            if (p[1].revents)
                return;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            // The five-second receive limit keeps a client that never asks from holding the only
            // serving thread.
            const timeval wait{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char question = 0;
            if (::recv(client, &question, 1, 0) == 1) {
                const QByteArray answer = answerTo(question) + '\n';
                [[maybe_unused]] const auto sent =
                    ::send(client, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }
    // Any byte other than 'F' gets the clock.
    QByteArray answerTo(char question)
    {
        if (question == 'F') {
            std::lock_guard lock(m_mutex);
            // With no folder entered, the answer is an empty line.
            return m_folders.isEmpty() ? QByteArray() : m_folders.last().toUtf8();
        }
        // The test thread waits for the reply of the statement being asked about: its clock holds still.
        return QByteArray::number(EmbeddedEngine::now().toMSecsSinceEpoch());
    }

    int m_listener = -1;
    std::array<int, 2> m_stop{-1, -1};
    std::thread m_thread;
    std::mutex m_mutex;
    QStringList m_folders;
};

struct Process
{
    QTemporaryDir dir;
    Answers answers;
    FrontEnd frontEnd;
};

Process* s_process = nullptr;

void stopProcess()
{
    delete s_process; // before the application goes: the front-end ends as its standard input closes
    s_process = nullptr;
}

Process& process()
{
    if (!s_process) {
        s_process = new Process;
        QString why;
        const QString socket = s_process->dir.filePath(QStringLiteral("answers"));
        if (!s_process->dir.isValid() || !s_process->answers.start(socket, &why) ||
            !s_process->frontEnd.start(QStringLiteral("-"), &why, socket))
            qFatal("the front-end did not start: %s", qPrintable(why));
        // Registered once, after everything started; a failed start has already ended the process
        // through qFatal.
        qAddPostRoutine(stopProcess);
    }
    return *s_process;
}

} // namespace

namespace OverDriver {

bool active()
{
    // Read once per process, so later changes to the variable have no effect.
    static const bool on = !qEnvironmentVariableIsEmpty("ZV_OVER_DRIVER");
    return on;
}

QString server()
{
    return process().frontEnd.server();
}

QString config(const QString& database)
{
    return process().frontEnd.config(database);
}

std::unique_ptr<Engine> engine(const QString& database)
{
    return std::make_unique<OdbcEngine>(process().frontEnd.target(database));
}

void enterFolder(const QString& folder)
{
    process().answers.enter(folder);
}

void leaveFolder(const QString& folder)
{
    // Unlike enterFolder, this never starts the front-end: before first use no folder was entered,
    // so there is nothing to remove.
    if (s_process)
        s_process->answers.leave(folder);
}

} // namespace OverDriver
