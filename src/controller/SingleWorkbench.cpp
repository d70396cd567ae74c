#include "SingleWorkbench.h"

#include "Log.h"
#include "core/PlatformError.h"
#include "texts/Texts.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <system_error>

namespace zt3 {

namespace {

    // A Unix socket's path has room for about 100 bytes (104 on macOS, 108 on Linux).
    constexpr qsizetype longestSocketPath = 100;

    // How long a later launch waits for the holder, which may still be starting up.
    constexpr int answerWaitMs = 5000;

    // A later launch sends the header, the absolute path of the file it was started with
    // (its bytes as the system gave them; none when it named no file) and a NUL, which no
    // path holds. The holder answers with one of the answer bytes and hangs up.
    const QByteArray requestHeader = QByteArrayLiteral("ZT3TOOL/1\n");
    // Longer paths cannot be opened by the system anyway (PATH_MAX counts the NUL).
    constexpr qsizetype longestPath = PATH_MAX - 1;
    const qsizetype longestRequest = requestHeader.size() + longestPath + 1;
    constexpr char cameForwardAnswer = 'F';
    constexpr char openingAnswer = 'O';
    constexpr char busyAnswer = 'B';

    // How long the holder waits for a whole request, which a launch sends all at once.
    constexpr int requestWaitMs = 3000;

    enum class RequestState { incomplete, malformed, complete };

    // Judges what a peer has sent so far; a complete request's file path goes to `file`
    // (empty when the launch named none).
    RequestState readRequest(const QByteArray& received, std::string& file)
    {
        if (!requestHeader.startsWith(QByteArrayView(received).first(std::min(received.size(), requestHeader.size()))))
            return RequestState::malformed;
        const auto end = received.indexOf('\0', requestHeader.size());
        if (end < 0)
            return received.size() >= longestRequest ? RequestState::malformed : RequestState::incomplete;
        file = received.sliced(requestHeader.size(), end - requestHeader.size()).toStdString();
        // The holder runs in another folder: a relative path would name another file there.
        return file.empty() || file.front() == '/' ? RequestState::complete : RequestState::malformed;
    }

    // The socket lies in the workspace, beside the lock, so that it is the workspace's and
    // this user's alone; a workspace too deep for a socket path, or one that cannot be
    // written, uses the per-user runtime folder with a name made from the workspace's path.
    QString serverNameFor(const std::filesystem::path& workspace, bool writable)
    {
        const auto inWorkspace = QString::fromStdString((workspace / "workbench.socket").string());
        if (writable && inWorkspace.toUtf8().size() <= longestSocketPath)
            return inWorkspace;
        const auto digest = QCryptographicHash::hash(QByteArray::fromStdString(workspace.string()),
            QCryptographicHash::Sha256)
                                .toHex()
                                .left(32);
        return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
            .filePath(QStringLiteral("zt3tool-") + QString::fromLatin1(digest) + QStringLiteral(".socket"));
    }

    // Whether files can be made in the workspace, made first if need be: tried with a
    // probe file rather than judged from permission bits, which neither the superuser nor
    // a read-only disk obeys.
    bool canWriteIn(const std::filesystem::path& workspace)
    {
        std::error_code error;
        std::filesystem::create_directories(workspace, error);
        if (error)
            return false;
        std::string probe = (workspace / ".zt3-probe-XXXXXX").string();
        const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }

    // Whether a workbench listens on `serverName` now.
    bool holderListens(const QString& serverName)
    {
        QLocalSocket socket;
        socket.connectToServer(serverName);
        return socket.waitForConnected(answerWaitMs);
    }

} // namespace

SingleWorkbench::SingleWorkbench(const std::filesystem::path& workspace, QObject* parent)
    : QObject(parent)
    , workspace_(std::filesystem::absolute(workspace))
    , lock_(QString::fromStdString((workspace_ / "workbench.lock").string()))
    , writable_(canWriteIn(workspace_))
    , serverName_(serverNameFor(workspace_, writable_))
{
    // A workbench runs for hours: only a lock whose process is gone counts as stale.
    lock_.setStaleLockTime(0);
}

SingleWorkbench::~SingleWorkbench()
{
    if (server_)
        server_->close();
}

bool SingleWorkbench::claim()
{
    // No lock can be made in a workspace that cannot be written; the socket alone keeps a
    // second workbench out then.
    if (!writable_) {
        if (holderListens(serverName_))
            return false;
        answerLaterLaunches();
        return true;
    }
    std::error_code error;
    std::filesystem::create_directories(workspace_, error);
    if (error)
        throwPlatformError(error.value(), workspace_.string());
    // A lock left by a killed workbench is found stale (its process is gone) and taken over.
    if (!lock_.tryLock(0)) {
        if (lock_.error() == QLockFile::LockFailedError)
            return false;
        throwPlatformError(lock_.error() == QLockFile::PermissionError ? EACCES : EIO,
            lock_.fileName().toStdString());
    }
    answerLaterLaunches();
    return true;
}

void SingleWorkbench::answerLaterLaunches()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock's holder gets here, so a socket file left behind is a killed holder's.
    QLocalServer::removeServer(serverName_);
    if (!server_->listen(serverName_)) {
        logLine(laterLaunchesUnheardLogLine(server_->errorString()));
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (auto* socket = server_->nextPendingConnection())
            answer(socket);
    });
}

void SingleWorkbench::answer(QLocalSocket* socket)
{
    // Read as it comes, never waited for, so that a slow or silent peer does not stop the
    // window; one that sends something else, too much or nothing in time is hung up on
    // with nothing done.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* patience = new QTimer(socket);
    patience->setSingleShot(true);
    connect(patience, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    patience->start(requestWaitMs);

    auto received = std::make_shared<QByteArray>();
    const auto readMore = [this, socket, patience, received] {
        if (!patience->isActive())
            return; // answered already, or given up on
        received->append(socket->read(longestRequest - received->size()));
        std::string file;
        const auto state = readRequest(*received, file);
        if (state == RequestState::incomplete)
            return;
        patience->stop();
        if (state == RequestState::malformed) {
            logLine(unknownLaunchRequestLogLine());
            socket->abort();
            socket->deleteLater();
            return;
        }
        // Opening may show an alert, whose event loop may see the peer hang up and the
        // socket go.
        const QPointer<QLocalSocket> peer(socket);
        if (onComeForward)
            onComeForward();
        char reply = cameForwardAnswer;
        if (!file.empty())
            reply = onOpenFile && onOpenFile(std::filesystem::path(file)) ? openingAnswer : busyAnswer;
        if (!peer)
            return;
        peer->write(&reply, 1);
        // Sends the answer, then hangs up.
        peer->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, socket, readMore);
    // What came before the connection was made known here is read now.
    if (socket->bytesAvailable() > 0)
        readMore();
}

SingleWorkbench::HolderAnswer SingleWorkbench::askHolderToComeForward(
    const std::optional<std::filesystem::path>& file) const
{
    QByteArray request = requestHeader;
    if (file) {
        const std::string& bytes = file->native();
        if (std::ssize(bytes) > longestPath)
            throwPlatformError(ENAMETOOLONG, bytes);
        request += QByteArray::fromStdString(bytes);
    }
    request += '\0';

    const QDeadlineTimer deadline(answerWaitMs);
    const auto remainingMs = [&deadline] { return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)); };
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverName_);
        if (!socket.waitForConnected(remainingMs())) {
            // The holder may have taken the lock but not yet be listening.
            QThread::msleep(100);
            continue;
        }
        socket.write(request);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(remainingMs())) { }
        while (socket.bytesAvailable() == 0 && socket.state() == QLocalSocket::ConnectedState
            && socket.waitForReadyRead(remainingMs())) { }
        char reply = 0;
        if (!socket.getChar(&reply))
            return HolderAnswer::none;
        switch (reply) {
        case cameForwardAnswer:
            return HolderAnswer::cameForward;
        case openingAnswer:
            return HolderAnswer::opening;
        case busyAnswer:
            return HolderAnswer::busy;
        default:
            return HolderAnswer::none;
        }
    }
    return HolderAnswer::none;
}

} // namespace zt3
