/*
 * Runs the workbench's device scans: a user's scan or the presence watch's silent one goes through
 * the watch, whose answer reaches scanSucceeded or scanFailed. Those update the known device, the
 * status line, the phase and the controls, and return a scanning activity to rest.
 * refreshDevicePresence starts a silent scan while no gadget is known, or else checks that the
 * known gadget's port still exists.
 */
#include "Workbench.h"

#include "ControlRules.h"
#include "DeviceWatch.h"
#include "Log.h"
#include "texts/Texts.h"

#include <system_error>

namespace zt3 {

void Workbench::scanDevice(QObject* sender)
{
    // Any non-null sender makes the scan the user's; a call with nullptr is the silent one.
    const bool forUser = sender != nullptr;
    if (isBusy(activity_))
        return;
    if (watch_->isScanning()) {
        // The gadget is being asked already: its answer goes to the user.
        if (forUser && !watch_->isUserScan()) {
            watch_->giveScanToUser();
            moveTo(Activity::scanning);
            announceUserScan();
        }
        return;
    }
    startScan(forUser);
}

void Workbench::startScan(bool forUser)
{
    DeviceToolCommand tool;
    try {
        tool = deviceTool();
    } catch (const std::exception& error) {
        // Nothing to run the device tool with: shown as disconnected, and told only when asked.
        const auto reason = describe(error);
        // The phase is shown only for the user's scan; logIfChanged is false, so dropping a known
        // gadget this way writes no log line.
        showDisconnected(reason, forUser ? std::optional(scanFailedTitle()) : std::nullopt, false);
        if (forUser)
            showAlert({ AlertStyle::critical, scanFailedTitle(), reason });
        return;
    }
    watch_->reportTimeout = deviceToolTimeouts.report;
    watch_->scan(tool, forUser);
    if (forUser) {
        moveTo(Activity::scanning);
        announceUserScan();
    }
}

void Workbench::announceUserScan()
{
    showPhase(scanningPhase(), 0);
}

void Workbench::scanSucceeded(const DeviceInfo& info, bool forUser)
{
    device = info;
    refreshDevicePresentation();
    // Only a scan that moved the workbench to scanning leaves it through rest; otherwise the
    // activity stays as it is and only the controls are refreshed for the new device.
    if (activity_ == Activity::scanning)
        rest();
    else
        updateControlStates();
    // A silent scan that finds the gadget again also replaces a phase that says it is
    // missing, so that the phase never contradicts the status line.
    if (forUser || phaseSaysNoGadget())
        showPhase(scanDonePhase(), 0);
    logLine(deviceDetectionLogLine(info));
    if (!info.isSupportedScreen() && forUser)
        showAlert({ AlertStyle::warning, deviceMismatchTitle(), deviceMismatchExplanation() });
}

void Workbench::scanFailed(const QString& description, bool forUser)
{
    if (activity_ == Activity::scanning)
        rest();
    // A failed silent scan shows the gadget as disconnected with no phase, no failure log line and
    // no alert.
    if (!forUser) {
        showDisconnected(connectDeviceHint(), std::nullopt, true);
        return;
    }
    showDisconnected(connectDeviceHint(), noDeviceFound(), true);
    logLine(scanFailedLogLine(alertExcerpt(description)));
    showAlert({ AlertStyle::warning, noDeviceFound(), description });
}

void Workbench::showDisconnected(const QString& detail, const std::optional<QString>& phase, bool logIfChanged)
{
    const bool wasKnown = device.has_value();
    device.reset();
    if (window_)
        window_->showDevice(deviceDisconnectedStatus(), DeviceLook::disconnected, detail);
    if (phase)
        showPhase(*phase, 0);
    updateControlStates();
    // Logged only when a known gadget is dropped, so repeated failing silent scans with no gadget
    // log nothing.
    if (wasKnown && logIfChanged)
        logLine(deviceGoneLogLine());
}

void Workbench::refreshDevicePresentation()
{
    if (!device || !window_)
        return;
    if (device->isSupportedScreen())
        window_->showDevice(deviceReadyStatus(), DeviceLook::ready, deviceDetailLine(*device));
    else
        window_->showDevice(deviceMismatchedStatus(), DeviceLook::mismatched, deviceDetailLine(*device));
}

void Workbench::refreshDevicePresence()
{
    // Does nothing while the activity forbids looking (only idle and confirming allow it) or while
    // a scan already runs.
    if (!presenceWatchLooks(activity_) || watch_->isScanning())
        return;
    if (!device) {
        startScan(false);
        return;
    }
    // The error_code overload of exists returns false on error, so an error counts as the port
    // having gone.
    std::error_code error;
    if (!std::filesystem::exists(device->port, error))
        showGadgetGone();
}

bool Workbench::phaseSaysNoGadget() const
{
    return phase_ == deviceGonePhase() || phase_ == noDeviceFound() || phase_ == scanFailedTitle();
}

void Workbench::showGadgetGone()
{
    showDisconnected(connectDeviceHint(), deviceGonePhase(), true);
}

} // namespace zt3
