#pragma once

#include "devicelink/DeviceInfo.h"

#include <QObject>
#include <QString>

#include <optional>

namespace zt3 {

class DeviceWatch;
class WorkbenchCore;

// Whose scan it is: the user's shows its phase and tells a failure in an alert; the
// presence watch's silent one only updates the status line.
enum class ScanKind { user, silent };

// The gadget as the workbench knows it: the user's scan and the presence watch's silent
// one, the status line, and the gadget going away. A known gadget's port is looked at on
// every tick; while none is known the device tool runs only when a serial node appears
// or the slower fallback comes round.
class DeviceFlow : public QObject {
    Q_OBJECT
public:
    explicit DeviceFlow(WorkbenchCore& core, QObject* parent = nullptr);

    const std::optional<DeviceInfo>& device() const { return device_; }
    bool scanRuns() const;
    bool userScanRuns() const;
    // The presence watch's interval while it runs.
    std::optional<int> watchInterval() const;

    // Starts the silent scan, the ticks and the watch for new serial nodes.
    void startWatching();
    void stopWatching();
    void scan(ScanKind kind);
    void refreshPresence();
    // The status line shows the gadget known now.
    void showPresence();
    // What the scan after a write found: the gadget, or none; taken as the silent scan's.
    void takeFoundAfterWrite(const std::optional<DeviceInfo>& foundAgain);
    // A burn found another gadget, or none, in place of the one confirmed.
    void takeChangedGadget(const std::optional<DeviceInfo>& current);

signals:
    // Once a second while the watch runs.
    void ticked();
    // The gadget known until now is forgotten: its port went away, or a scan found none.
    void gadgetLost();

private:
    void startScan(bool forUser);
    void announceUserScan();
    void scanSucceeded(const DeviceInfo& info, bool forUser);
    void scanFailed(const QString& description, bool forUser);
    // The gadget's port has gone: shown, logged once.
    void showGadgetGone();
    void showDisconnected(const QString& detail, const std::optional<QString>& phase, bool logIfChanged);
    // The phase line tells that no gadget is there (gone, not found, no tool to ask).
    bool phaseSaysNoGadget() const;

    WorkbenchCore& core_;
    DeviceWatch* watch_;
    std::optional<DeviceInfo> device_;
};

} // namespace zt3
