/*
 * Provides a private session bus and a login1 service on it for tests. `PrivateBus` starts
 * `dbus-daemon` and reads the address it prints. `FakeLogind` connects to that address from its
 * own thread and exports `Inhibit`. Each call is recorded; unless refused, the caller gets the
 * write end of a new pipe while the read end is kept. `released(index)` then tells, through
 * POLLHUP, whether the client has closed its copy. The bus must outlive the `FakeLogind` that uses
 * its address.
 */
#include "FakeLogind.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace zt3::testing {

// `--print-address=1` writes the bus address to stdout. The loop reads until a full line arrives
// or the daemon exits, and throws if no address was printed.
PrivateBus::PrivateBus()
{
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({ QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
        QStringLiteral("--print-address=1") });
    daemon_.setStandardInputFile(QProcess::nullDevice());
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start();
    if (!daemon_.waitForStarted(30000))
        throw std::runtime_error("dbus-daemon does not start: " + daemon_.errorString().toStdString());
    while (!daemon_.canReadLine() && daemon_.state() == QProcess::Running)
        daemon_.waitForReadyRead(30000);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty())
        throw std::runtime_error("dbus-daemon printed no address");
}

// Asks the daemon to stop, and kills it if it has not finished within 30 s.
PrivateBus::~PrivateBus()
{
    daemon_.terminate();
    if (!daemon_.waitForFinished(30000)) {
        daemon_.kill();
        daemon_.waitForFinished(30000);
    }
}

// The connection name includes this object's address, so several instances get distinct bus
// connections.
FakeLogind::FakeLogind(const QString& busAddress, bool refuse)
    : refuse_(refuse)
    , connectionName_(QStringLiteral("fake-logind-%1").arg(reinterpret_cast<quintptr>(this)))
{
    // The thread is started and the object moved onto it before the bus connects, so the exported
    // slots run on that thread; `lock_` guards the vectors that the test thread also reads.
    thread_.start();
    moveToThread(&thread_);
    auto bus = QDBusConnection::connectToBus(busAddress, connectionName_);
    if (!bus.isConnected() || !bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
            QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.login1")))
        throw std::runtime_error("the fake logind cannot serve: " + bus.lastError().message().toStdString());
}

FakeLogind::~FakeLogind()
{
    // Drops the bus connection before stopping the thread, then closes the read ends kept from
    // each granted lock.
    QDBusConnection::disconnectFromBus(connectionName_);
    thread_.quit();
    thread_.wait();
    for (const int end : readEnds_)
        ::close(end);
}

std::vector<QStringList> FakeLogind::requests() const
{
    const std::lock_guard guard(lock_);
    return requests_;
}

// Checks without waiting. `index` counts only granted locks, because refused calls and failed
// pipes add to `requests_` but not to `readEnds_`. Out-of-range indexes give false.
bool FakeLogind::released(std::size_t index) const
{
    const std::lock_guard guard(lock_);
    if (index >= readEnds_.size())
        return false;
    pollfd end { readEnds_[index], POLLIN, 0 };
    return ::poll(&end, 1, 0) == 1 && (end.revents & POLLHUP) != 0;
}

// Records every call with its four arguments before answering. When `refuse_` is set, the caller
// gets AccessDenied and no lock.
QDBusUnixFileDescriptor FakeLogind::Inhibit(
    const QString& what, const QString& who, const QString& why, const QString& mode)
{
    const std::lock_guard guard(lock_);
    requests_.push_back({ what, who, why, mode });
    if (refuse_) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Permission denied"));
        return {};
    }
    int ends[2];
    // O_CLOEXEC keeps child processes from inheriting the ends; an inherited write end would hold
    // the pipe open and hide the release.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("no pipe"));
        return {};
    }
    readEnds_.push_back(ends[0]);
    // The descriptor object keeps its own copy until the reply is sent.
    QDBusUnixFileDescriptor lock(ends[1]);
    ::close(ends[1]);
    return lock;
}

} // namespace zt3::testing
