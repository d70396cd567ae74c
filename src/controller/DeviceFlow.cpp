#include "DeviceFlow.h"

#include "ControlRules.h"
#include "DeviceWatch.h"
#include "Log.h"
#include "WorkbenchCore.h"
#include "WorkbenchSetup.h"
#include "devicelink/SerialPortWatch.h"
#include "texts/Texts.h"
#include "ui/MainWindow.h"

#include <system_error>

namespace zt3 {

DeviceFlow::DeviceFlow(WorkbenchCore& core, QObject* parent)
    : QObject(parent)
    , core_(core)
    , watch_(new DeviceWatch(this))
{
    // A known gadget's port is looked at every second, and when a serial node goes.
    connect(watch_, &DeviceWatch::tick, this, [this] {
        if (device_)
            refreshPresence();
        emit ticked();
    });
    connect(watch_, &DeviceWatch::found, this, &DeviceFlow::scanSucceeded);
    connect(watch_, &DeviceWatch::failed, this, &DeviceFlow::scanFailed);
}

bool DeviceFlow::scanRuns() const
{
    return watch_->isScanning();
}

bool DeviceFlow::userScanRuns() const
{
    return watch_->isUserScan();
}

std::optional<int> DeviceFlow::watchInterval() const
{
    return watch_->tickInterval();
}

void DeviceFlow::startWatching()
{
    scan(ScanKind::silent);
    watch_->startTicking(core_.setup().timings.presenceTick);
    // While no gadget is known the device tool (a python start-up each time) runs only when
    // a serial node appears or the slower fallback comes round, so that an idle workbench
    // costs next to nothing.
    const auto& setup = core_.setup();
    auto* nodes = new SerialPortWatch(
        { setup.serialNodeFolder, setup.simulatedGadgetFolder }, setup.unknownGadgetLookPeriod, watch_);
    connect(nodes, &SerialPortWatch::lookNow, this, [this] {
        if (!device_)
            refreshPresence();
    });
    // A known gadget's port is also looked at the moment a node goes, not only on the tick.
    connect(nodes, &SerialPortWatch::nodeGone, this, [this] {
        if (device_)
            refreshPresence();
    });
    nodes->start();
}

void DeviceFlow::stopWatching()
{
    watch_->stopTicking();
}

void DeviceFlow::scan(ScanKind kind)
{
    const bool forUser = kind == ScanKind::user;
    if (isBusy(core_.activity()))
        return;
    if (watch_->isScanning()) {
        // The gadget is being asked already: its answer goes to the user.
        if (forUser && !watch_->isUserScan()) {
            watch_->giveScanToUser();
            core_.moveTo(Activity::scanning);
            announceUserScan();
        }
        return;
    }
    startScan(forUser);
}

void DeviceFlow::startScan(bool forUser)
{
    DeviceToolCommand tool;
    try {
        tool = core_.setup().findDeviceTool();
    } catch (const std::exception& error) {
        // Nothing to run the device tool with: shown as disconnected, and told only when asked.
        const auto reason = describe(error);
        showDisconnected(reason, forUser ? std::optional(scanFailedTitle()) : std::nullopt, false);
        if (forUser)
            core_.showAlert({ AlertStyle::critical, scanFailedTitle(), reason });
        return;
    }
    watch_->reportTimeout = core_.setup().deviceToolTimeouts.report;
    watch_->scan(tool, forUser);
    if (forUser) {
        core_.moveTo(Activity::scanning);
        announceUserScan();
    }
}

void DeviceFlow::announceUserScan()
{
    core_.showPhase(scanningPhase(), 0);
}

void DeviceFlow::scanSucceeded(const DeviceInfo& info, bool forUser)
{
    device_ = info;
    showPresence();
    if (core_.activity() == Activity::scanning)
        core_.rest();
    else
        core_.updateControlStates();
    // A silent scan that finds the gadget again also replaces a phase that says it is
    // missing, so that the phase never contradicts the status line.
    if (forUser || phaseSaysNoGadget())
        core_.showPhase(scanDonePhase(), 0);
    logLine(deviceDetectionLogLine(info));
    if (!info.isSupportedScreen() && forUser)
        core_.showAlert({ AlertStyle::warning, deviceMismatchTitle(), deviceMismatchExplanation() });
}

void DeviceFlow::scanFailed(const QString& description, bool forUser)
{
    if (core_.activity() == Activity::scanning)
        core_.rest();
    if (!forUser) {
        showDisconnected(connectDeviceHint(), std::nullopt, true);
        return;
    }
    showDisconnected(connectDeviceHint(), noDeviceFound(), true);
    logLine(scanFailedLogLine(alertExcerpt(description)));
    core_.showAlert({ AlertStyle::warning, noDeviceFound(), description });
}

void DeviceFlow::showDisconnected(const QString& detail, const std::optional<QString>& phase, bool logIfChanged)
{
    const bool wasKnown = device_.has_value();
    device_.reset();
    if (auto* window = core_.window())
        window->showDevice(deviceDisconnectedStatus(), DeviceLook::disconnected, detail);
    if (phase)
        core_.showPhase(*phase, 0);
    core_.updateControlStates();
    if (wasKnown && logIfChanged)
        logLine(deviceGoneLogLine());
    if (wasKnown)
        emit gadgetLost();
}

void DeviceFlow::showPresence()
{
    auto* window = core_.window();
    if (!device_ || !window)
        return;
    if (device_->isSupportedScreen())
        window->showDevice(deviceReadyStatus(), DeviceLook::ready, deviceDetailLine(*device_));
    else
        window->showDevice(deviceMismatchedStatus(), DeviceLook::mismatched, deviceDetailLine(*device_));
}

void DeviceFlow::refreshPresence()
{
    if (!presenceWatchLooks(core_.activity()) || watch_->isScanning())
        return;
    if (!device_) {
        startScan(false);
        return;
    }
    std::error_code error;
    if (!std::filesystem::exists(device_->port, error))
        showGadgetGone();
}

bool DeviceFlow::phaseSaysNoGadget() const
{
    const auto& phase = core_.phase();
    return phase == deviceGonePhase() || phase == noDeviceFound() || phase == scanFailedTitle()
        || phase == gadgetGoneBeforeBurnPhase();
}

void DeviceFlow::showGadgetGone()
{
    showDisconnected(connectDeviceHint(), deviceGonePhase(), true);
}

void DeviceFlow::takeFoundAfterWrite(const std::optional<DeviceInfo>& foundAgain)
{
    // As the presence watch's silent scan: no phase, no alert.
    if (foundAgain)
        scanSucceeded(*foundAgain, false);
    else
        scanFailed({}, false);
}

void DeviceFlow::takeChangedGadget(const std::optional<DeviceInfo>& current)
{
    if (!current)
        return showGadgetGone();
    device_ = current;
    showPresence();
    core_.updateControlStates();
    core_.showPhase(gadgetChangedPhase(), 0);
}

} // namespace zt3
