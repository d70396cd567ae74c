#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

namespace zt3 {

// Keeps the machine from sleeping or idling into suspend while it is held: a systemd-logind
// "block" inhibitor, which lasts exactly as long as its file descriptor stays open. The
// descriptor closes when the last copy of this value is destroyed, however the guarded work
// ended.
class SleepInhibitor {
public:
    // Asks logind on `bus` for the lock. Without a bus or logind, or when logind refuses,
    // it logs one line and holds nothing: the work goes on unguarded rather than not at all.
    static SleepInhibitor acquire(const QDBusConnection& bus = QDBusConnection::systemBus());

    bool isHeld() const { return lock_.isValid(); }

private:
    QDBusUnixFileDescriptor lock_;
};

} // namespace zt3
