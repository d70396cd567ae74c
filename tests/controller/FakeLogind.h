#pragma once

#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <mutex>
#include <vector>

namespace zt3::testing {

// A message bus of this test's own (dbus-daemon), never the machine's.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// Stands in for systemd-logind's Manager.Inhibit on a bus. Each lock it hands out is the
// write end of a pipe whose read end it keeps, so that it sees when the last holder
// closes the lock (the read end hangs up), as logind does. It answers from a thread of its
// own, so that a blocking call from any thread of the test is served.
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // `refuse`: every Inhibit call gets an access-denied error instead of a lock.
    FakeLogind(const QString& busAddress, bool refuse = false);
    ~FakeLogind() override;

    // The arguments (what, who, why, mode) of each Inhibit call so far.
    std::vector<QStringList> requests() const;
    // Whether every holder of the lock handed out for request `index` has closed it.
    bool released(std::size_t index) const;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);

private:
    const bool refuse_;
    const QString connectionName_;
    QThread thread_;
    mutable std::mutex lock_;
    std::vector<QStringList> requests_;
    std::vector<int> readEnds_;
};

} // namespace zt3::testing
