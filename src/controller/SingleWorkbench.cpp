#include "SingleWorkbench.h"

#include "AppDelegate.h"
#include "core/PlatformError.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace zt3 {

namespace {

    // A Unix socket's path has room for about 100 bytes (104 on macOS, 108 on Linux).
    constexpr qsizetype longestSocketPath = 100;

    // How long a later launch waits for the holder, which may still be starting up.
    constexpr int answerWaitMs = 5000;

    // The socket lies in the workspace, beside the lock, so that it is the workspace's and
    // this user's alone; a workspace too deep for a socket path uses the per-user runtime
    // folder with a name made from the workspace's path.
    QString serverNameFor(const std::filesystem::path& workspace)
    {
        const auto inWorkspace = QString::fromStdString((workspace / "workbench.socket").string());
        if (inWorkspace.toUtf8().size() <= longestSocketPath)
            return inWorkspace;
        const auto digest = QCryptographicHash::hash(QByteArray::fromStdString(workspace.string()),
            QCryptographicHash::Sha256)
                                .toHex()
                                .left(32);
        return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
            .filePath(QStringLiteral("zt3tool-") + QString::fromLatin1(digest) + QStringLiteral(".socket"));
    }

} // namespace

SingleWorkbench::SingleWorkbench(const std::filesystem::path& workspace, QObject* parent)
    : QObject(parent)
    , workspace_(std::filesystem::absolute(workspace))
    , lock_(QString::fromStdString((workspace_ / "workbench.lock").string()))
    , serverName_(serverNameFor(workspace_))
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
        logLine(QStringLiteral("无法接收后来的启动请求：") + server_->errorString());
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (auto* socket = server_->nextPendingConnection()) {
            if (onComeForward)
                onComeForward();
            // Closing tells the later launch that it was heard.
            socket->disconnectFromServer();
            socket->deleteLater();
        }
    });
}

bool SingleWorkbench::askHolderToComeForward() const
{
    const QDeadlineTimer deadline(answerWaitMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverName_);
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
            return true;
        }
        // The holder may have taken the lock but not yet be listening.
        QThread::msleep(100);
    }
    return false;
}

} // namespace zt3
