// A SQL Server front-end for tests: speaks TDS 7.4 on a loopback port and runs what it is sent on the
// embedded engine, so that the program's statements can travel through a real ODBC driver.
//
//   tds_frontend <folder> <login> <password> [<questions socket>]
//
// The first line on standard output is "PORT <n>". The database named at log-in is the file of that
// name in <folder>. With a questions socket (a Unix socket the test process serves), the folder is
// asked there at each log-in and the clock behind getdate() before each batch: a test that fixes
// its own clock fixes ours. The program ends when its standard input closes (the test that started
// it ended).

#include "ColumnTypes.h"
#include "TdsReply.h"

#include "data/embedded/EmbeddedEngine.h"
#include "suitedb/SuiteDb.h"

#include <QCoreApplication>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr quint8 kBatch = 0x01, kLogin7 = 0x10, kPreLogin = 0x12, kAttention = 0x06, kTransaction = 0x0E,
                 kReply = 0x04;
constexpr int kPacketSize = 4096;

struct Settings
{
    QString folder, login, password, questions;
};

// One answer of the test process (a line), or nothing when it does not answer within five seconds.
std::optional<QByteArray> ask(const QString& socketPath, char question)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = socketPath.toLocal8Bit();
    std::copy_n(name.constData(), std::min<size_t>(size_t(name.size()), sizeof address.sun_path - 1),
                address.sun_path);
    const timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, &question, 1, MSG_NOSIGNAL) == 1) {
        char buffer[1024];
        ssize_t got;
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, got);
    }
    ::close(fd);
    if (!answer.endsWith('\n'))
        return std::nullopt;
    answer.chop(1);
    return answer;
}

// The clock of the batch this thread runs: the test process's, or ours when it is not valid.
thread_local QDateTime t_batchClock;

// The embedded engine's connections share caches without locks of their own: one statement at a time.
std::mutex& engineLock()
{
    static std::mutex m;
    return m;
}

// One client's socket: whole messages in, replies cut into packets out.
class Wire
{
public:
    explicit Wire(int fd) : m_fd(fd)
    {
        const int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    int fd() const { return m_fd; }
    ~Wire() { ::close(m_fd); }

    // The next message: its type and payload, or nothing when the client went away.
    std::optional<std::pair<quint8, QByteArray>> read()
    {
        QByteArray payload;
        for (;;) {
            char header[8];
            if (!exactly(header, 8))
                return std::nullopt;
            const int length = qFromBigEndian<quint16>(header + 2);
            if (length < 8)
                return std::nullopt;
            QByteArray body(length - 8, Qt::Uninitialized);
            if (!exactly(body.data(), body.size()))
                return std::nullopt;
            payload += body;
            if (header[1] & 0x01)
                return std::make_pair(quint8(header[0]), payload);
        }
    }

    bool send(const QByteArray& payload)
    {
        const int room = kPacketSize - 8;
        qsizetype at = 0;
        quint8 id = 1;
        do {
            const qsizetype n = std::min<qsizetype>(room, payload.size() - at);
            const bool last = at + n >= payload.size();
            char header[8] = {char(kReply), char(last ? 1 : 0), 0, 0, 0, 0x34, char(id++), 0};
            qToBigEndian<quint16>(quint16(n + 8), header + 2);
            // One write per packet: a header sent alone waits for the client's delayed ACK.
            const QByteArray packet = QByteArray(header, 8) + payload.mid(at, n);
            if (!all(packet.constData(), packet.size()))
                return false;
            at += n;
        } while (at < payload.size());
        return true;
    }

private:
    bool exactly(char* to, qsizetype n)
    {
        while (n > 0) {
            const ssize_t got = ::recv(m_fd, to, size_t(n), 0);
            if (got <= 0)
                return false;
            to += got;
            n -= got;
        }
        return true;
    }
    bool all(const char* from, qsizetype n)
    {
        while (n > 0) {
            const ssize_t put = ::send(m_fd, from, size_t(n), MSG_NOSIGNAL);
            if (put <= 0)
                return false;
            from += put;
            n -= put;
        }
        return true;
    }
    int m_fd;
};

QByteArray preLoginReply()
{
    // VERSION, ENCRYPTION (2: not supported), INSTOPT, THREADID, MARS; then the terminator and the data.
    const QList<QPair<quint8, QByteArray>> options = {{0x00, QByteArray("\x10\x00\x10\x00\x00\x00", 6)},
                                                      {0x01, QByteArray("\x02", 1)},
                                                      {0x02, QByteArray("\x00", 1)},
                                                      {0x03, QByteArray()},
                                                      {0x04, QByteArray("\x00", 1)}};
    QByteArray head, data;
    const int start = int(options.size()) * 5 + 1;
    for (const auto& [token, value] : options) {
        char entry[5] = {char(token), 0, 0, 0, 0};
        qToBigEndian<quint16>(quint16(start + data.size()), entry + 1);
        qToBigEndian<quint16>(quint16(value.size()), entry + 3);
        head.append(entry, 5);
        data += value;
    }
    return head + char(0xFF) + data;
}

struct Login
{
    QString user, password, database;
};

Login readLogin(const QByteArray& p)
{
    auto field = [&](int at, bool password = false) {
        if (p.size() < at + 4)
            return QString();
        const int offset = qFromLittleEndian<quint16>(p.constData() + at);
        const int length = qFromLittleEndian<quint16>(p.constData() + at + 2) * 2;
        if (offset + length > p.size())
            return QString();
        QByteArray raw = p.mid(offset, length);
        if (password)
            for (char& c : raw) {
                const quint8 b = quint8(c) ^ 0xA5;
                c = char(quint8((b << 4) | (b >> 4)));
            }
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
    };
    return {field(40), field(44, true), field(68)};
}

// The class SQL Server gives an error of that number.
int severityOf(int number)
{
    switch (number) {
    case 18456:
    case 2627:
    case 2601:
        return 14;
    case 1205:
        return 13;
    case 4060:
        return 11;
    default:
        return 16;
    }
}

// Watches the client while a statement runs: its attention (or its going away) stops the statement.
// The client sends nothing else before the reply.
class Watch
{
public:
    Watch(Wire& wire, sqlite3* db)
        : m_thread([this, &wire, db] {
              for (;;) {
                  pollfd p[2] = {{wire.fd(), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
                  if (::poll(p, 2, -1) <= 0)
                      continue;
                  if (p[1].revents)
                      return; // the statement ended
                  const auto message = wire.read();
                  if (!message || message->first == kAttention) {
                      m_attention = true;
                      sqlite3_interrupt(db);
                      return;
                  }
              }
          })
    {
    }
    ~Watch()
    {
        end();
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    // Whether the statement was stopped (or an attention came while it ended anyway).
    bool end()
    {
        if (m_thread.joinable()) {
            const char c = 0;
            while (::write(m_wake[1], &c, 1) < 0 && errno == EINTR) {
            }
            m_thread.join();
        }
        return m_attention;
    }

private:
    static std::array<int, 2> wakePipe()
    {
        std::array<int, 2> fds{-1, -1};
        if (::pipe(fds.data()) != 0)
            std::abort(); // out of descriptors: a fixture cannot go on
        return fds;
    }

    std::array<int, 2> m_wake = wakePipe();
    std::atomic<bool> m_attention{false};
    std::thread m_thread;
};

class Session
{
public:
    Session(int fd, const Settings& settings) : m_wire(fd), m_settings(settings) {}

    void serve()
    {
        while (auto message = m_wire.read()) {
            const auto& [kind, payload] = *message;
            bool goOn = true;
            switch (kind) {
            case kPreLogin:
                goOn = m_wire.send(preLoginReply());
                break;
            case kLogin7:
                goOn = logIn(payload);
                break;
            case kBatch:
                goOn = batch(payload);
                break;
            case kAttention: {
                // An attention after the reply: nothing left to stop.
                TdsReply r;
                r.done(TdsReply::Attention);
                goOn = m_wire.send(r.bytes());
                break;
            }
            case kTransaction: {
                TdsReply r;
                r.done(TdsReply::Final);
                goOn = m_wire.send(r.bytes());
                break;
            }
            default: {
                TdsReply r;
                r.error(0, 1, 16, QStringLiteral("Unsupported message %1").arg(kind));
                r.done(TdsReply::Error);
                goOn = m_wire.send(r.bytes());
            }
            }
            if (!goOn)
                break;
        }
        std::lock_guard lock(engineLock());
        m_engine.reset();
    }

private:
    bool logIn(const QByteArray& payload)
    {
        const Login login = readLogin(payload);
        m_folder = m_settings.folder;
        if (!m_settings.questions.isEmpty())
            m_folder = QString::fromUtf8(ask(m_settings.questions, 'F').value_or(QByteArray()));
        TdsReply r;
        const QString database = login.database.isEmpty() ? QStringLiteral("master") : login.database;
        const bool known =
            !m_folder.isEmpty() && (database.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0 ||
                                    !EmbeddedEngine::databaseFile(m_folder, database).isEmpty());
        const QString failed = QStringLiteral("Login failed for user '%1'.").arg(login.user);
        if (login.user != m_settings.login || login.password != m_settings.password) {
            r.error(18456, 1, 14, failed);
            r.done(TdsReply::Error);
            m_wire.send(r.bytes());
            return false;
        }
        if (!known) {
            r.error(4060, 1, 11,
                    QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                        .arg(database));
            r.error(18456, 1, 14, failed);
            r.done(TdsReply::Error);
            m_wire.send(r.bytes());
            return false;
        }
        {
            std::lock_guard lock(engineLock());
            m_engine = std::make_unique<EmbeddedEngine>(m_folder, database);
            DbError error;
            if (!m_engine->open(&error)) {
                m_engine.reset();
                r.error(4060, 1, 11, error.message);
                r.error(18456, 1, 14, failed);
                r.done(TdsReply::Error);
                m_wire.send(r.bytes());
                return false;
            }
        }
        r.envChange(1, database, QStringLiteral("master"));
        r.collationChange();
        r.info(5701, QStringLiteral("Changed database context to '%1'.").arg(database));
        r.loginAck();
        r.envChange(4, QString::number(kPacketSize), QString::number(kPacketSize));
        r.done(TdsReply::Final);
        return m_wire.send(r.bytes());
    }

    bool batch(const QByteArray& payload)
    {
        TdsReply r;
        if (!m_engine) {
            r.error(0, 1, 16, QStringLiteral("Not logged in"));
            r.done(TdsReply::Error);
            return m_wire.send(r.bytes());
        }
        // ALL_HEADERS first, its total length leading.
        const qsizetype headers = payload.size() >= 4 ? qFromLittleEndian<quint32>(payload.constData()) : 0;
        const QByteArray text = payload.mid(headers);
        const QString statement =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData()), text.size() / 2);
        t_batchClock = QDateTime();
        if (!m_settings.questions.isEmpty()) {
            bool known = false;
            const qint64 ms = ask(m_settings.questions, 'T').value_or(QByteArray()).toLongLong(&known);
            if (known)
                t_batchClock = QDateTime::fromMSecsSinceEpoch(ms);
        }
        ResultSet result;
        DbError error;
        bool ok = false;
        QList<TdsColumn> columns;
        bool attention = false;
        {
            std::lock_guard lock(engineLock());
            Watch watch(m_wire, m_engine->handle());
            ok = m_engine->run(statement, &result, &error);
            attention = watch.end();
            if (ok && result.hasColumns()) {
                m_types.refresh(m_engine->handle());
                columns = m_types.describe(result);
            }
        }
        if (attention) {
            // What the statement did or returned is dropped, as SQL Server drops the rest of its reply.
            r.done(TdsReply::Attention);
            return m_wire.send(r.bytes());
        }
        if (!ok) {
            const int number = error.nativeCode > 0 ? error.nativeCode : 50000;
            r.error(number, 1, severityOf(number), error.message);
            r.done(TdsReply::Error);
            return m_wire.send(r.bytes());
        }
        if (result.hasColumns()) {
            r.columns(columns);
            for (qsizetype i = 0; i < result.rows.size(); ++i)
                if (!r.row(columns, result.rows.row(i))) {
                    TdsReply failure;
                    failure.error(
                        50000, 1, 16,
                        QStringLiteral("The front-end cannot describe a value of row %1").arg(i + 1));
                    failure.done(TdsReply::Error);
                    return m_wire.send(failure.bytes());
                }
            r.done(TdsReply::Count, TdsReply::Select, quint64(result.rows.size()));
        } else if (result.rowsAffected >= 0) {
            r.done(TdsReply::Count, TdsReply::Other, quint64(result.rowsAffected));
        } else {
            r.done(TdsReply::Final);
        }
        return m_wire.send(r.bytes());
    }

    Wire m_wire;
    const Settings& m_settings;
    QString m_folder;
    std::unique_ptr<EmbeddedEngine> m_engine;
    ColumnTypes m_types;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: tds_frontend <folder> <login> <password> [<questions socket>]\n");
        return 2;
    }
    static const Settings settings{QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                   QString::fromLocal8Bit(argv[3]),
                                   argc == 5 ? QString::fromLocal8Bit(argv[4]) : QString()};
    suitedb::registerProcedures();
    EmbeddedEngine::setClock(
        [] { return t_batchClock.isValid() ? t_batchClock : QDateTime::currentDateTime(); });

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("tds_frontend");
        return 1;
    }
    std::printf("PORT %d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    // The test that started us holds our standard input: when it ends, so do we.
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0)
                std::_Exit(0);
        }
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client >= 0)
                std::thread([client] { Session(client, settings).serve(); }).detach();
        }
    }
}
