#pragma once

#include "DeviceToolLookup.h"
#include "devicelink/DeviceInfo.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QTimer;

namespace zt3 {

// Asks the gadget what it is (a scan, off the main thread) and ticks regularly (once a
// second, in the workbench) so that its owner can check the gadget is still there. It
// knows whether a scan runs and whether that scan answers the user or is the silent one
// of the presence check; what a tick or an answer means is decided by the owner.
class DeviceWatch : public QObject {
    Q_OBJECT
public:
    explicit DeviceWatch(QObject* parent = nullptr);

    void startTicking(std::chrono::milliseconds interval);
    void stopTicking();
    // The tick's interval while it runs.
    std::optional<int> tickInterval() const;

    bool isScanning() const { return scanning_; }
    bool isUserScan() const { return scanning_ && forUser_; }

    // Starts a scan with `tool`; does nothing while one runs.
    void scan(const DeviceToolCommand& tool, bool forUser);
    // The running silent scan's answer goes to the user.
    void giveScanToUser();

    // How long a scan may take before the gadget counts as not answering.
    std::chrono::milliseconds reportTimeout { 15'000 };

signals:
    void tick();
    void found(const DeviceInfo& info, bool forUser);
    void failed(const QString& description, bool forUser);

private:
    void deliver(const std::optional<DeviceInfo>& info, const QString& failure);

    QTimer* timer_ = nullptr;
    bool scanning_ = false;
    bool forUser_ = false;
};

} // namespace zt3
