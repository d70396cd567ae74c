/*
 * Asks systemd-logind over D-Bus for a sleep and idle inhibitor and wraps the descriptor it
 * returns. Any failure on the way is logged once and yields an empty inhibitor, whose isHeld() is
 * false.
 */
#include "SleepInhibitor.h"

#include "Log.h"
#include "texts/Texts.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

namespace zt3 {

namespace {
    // logind answers at once; the bound only keeps a hung bus from holding up the burn.
    constexpr int replyTimeoutMs = 10000;

    void logUnguarded(const QString& reason)
    {
        logLine(sleepUnguardedLogLine(reason));
    }
}

SleepInhibitor SleepInhibitor::acquire(const QDBusConnection& bus)
{
    if (!bus.isConnected()) {
        logUnguarded(noSystemBusReason(bus.lastError().message()));
        return {};
    }
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("ZT3Tool") << sleepLockReason()
         << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, replyTimeoutMs);
    // Two failures are told apart: a failed call logs the bus's own error, while a valid reply
    // carrying an invalid descriptor logs that logind kept the lock.
    if (!reply.isValid() || !reply.value().isValid()) {
        logUnguarded(reply.isValid() ? logindKeptLockReason() : reply.error().message());
        return {};
    }
    SleepInhibitor inhibitor;
    inhibitor.lock_ = reply.value();
    return inhibitor;
}

} // namespace zt3
