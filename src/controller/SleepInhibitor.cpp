#include "SleepInhibitor.h"

#include "Workbench.h"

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
        logLine(QStringLiteral("无法阻止系统休眠，写入照常进行：") + reason);
    }
}

SleepInhibitor SleepInhibitor::acquire(const QDBusConnection& bus)
{
    if (!bus.isConnected()) {
        logUnguarded(QStringLiteral("没有系统总线（") + bus.lastError().message() + QStringLiteral("）"));
        return {};
    }
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("ZT3Tool") << QStringLiteral("正在写入 ZT-3")
         << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, replyTimeoutMs);
    if (!reply.isValid() || !reply.value().isValid()) {
        logUnguarded(reply.isValid() ? QStringLiteral("logind 没有交回锁") : reply.error().message());
        return {};
    }
    SleepInhibitor inhibitor;
    inhibitor.lock_ = reply.value();
    return inhibitor;
}

} // namespace zt3
