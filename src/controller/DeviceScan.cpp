#include "Workbench.h"

#include "ControlRules.h"
#include "DeviceWatch.h"
#include "texts/Texts.h"

#include <system_error>

namespace zt3 {

namespace {
    const QString connectHint = QStringLiteral("请连接 ZT-3。");
    const QString scanning = QStringLiteral("正在检测设备…");
    const QString scanDone = QStringLiteral("设备检测完成");
    const QString scanFailedTitle = QStringLiteral("设备检测失败");
    const QString notFound = QStringLiteral("未检测到设备");
    const QString disconnectedPhase = QStringLiteral("设备已断开");
    const QString disconnectedStatus = QStringLiteral("● 设备未连接");
    const QString disconnectedLog = QStringLiteral("设备已断开。");
    const QString readyStatus = QStringLiteral("● 设备已连接，可烧写");
    const QString mismatchedStatus = QStringLiteral("● 设备已连接，但不是ZT-3屏幕配置");
    const QString mismatchTitle = QStringLiteral("不是ZT-3屏幕配置");
    const QString mismatchText
        = QStringLiteral("ZT-3小工具仅支持0.96寸160×80 ST7735、36帧布局。当前设备的屏幕驱动配置不匹配。");
    const QString scanFailedLog = QStringLiteral("设备检测失败：");

    QString fromUtf8(const std::string& text)
    {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
}

void Workbench::scanDevice(QObject* sender)
{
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
        showDisconnected(reason, forUser ? std::optional(scanFailedTitle) : std::nullopt, false);
        if (forUser)
            showAlert({ AlertStyle::critical, scanFailedTitle, reason });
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
    showPhase(scanning, 0);
}

void Workbench::scanSucceeded(const DeviceInfo& info, bool forUser)
{
    device = info;
    refreshDevicePresentation();
    if (activity_ == Activity::scanning)
        rest();
    else
        updateControlStates();
    // A silent scan that finds the gadget again also replaces a phase that says it is
    // missing, so that the phase never contradicts the status line.
    if (forUser || phaseSaysNoGadget())
        showPhase(scanDone, 0);
    logLine(deviceDetectionLogLine(info));
    if (!info.isSupportedScreen() && forUser)
        showAlert({ AlertStyle::warning, mismatchTitle, mismatchText });
}

void Workbench::scanFailed(const QString& description, bool forUser)
{
    if (activity_ == Activity::scanning)
        rest();
    if (!forUser) {
        showDisconnected(connectHint, std::nullopt, true);
        return;
    }
    showDisconnected(connectHint, notFound, true);
    logLine(scanFailedLog + alertExcerpt(description));
    showAlert({ AlertStyle::warning, notFound, description });
}

void Workbench::showDisconnected(const QString& detail, const std::optional<QString>& phase, bool logIfChanged)
{
    const bool wasKnown = device.has_value();
    device.reset();
    if (window)
        window->showDevice(disconnectedStatus, DeviceLook::disconnected, detail);
    if (phase)
        showPhase(*phase, 0);
    updateControlStates();
    if (wasKnown && logIfChanged)
        logLine(disconnectedLog);
}

void Workbench::refreshDevicePresentation()
{
    if (!device || !window)
        return;
    if (device->isSupportedScreen())
        window->showDevice(readyStatus, DeviceLook::ready, deviceDetailLine(*device));
    else
        window->showDevice(mismatchedStatus, DeviceLook::mismatched, deviceDetailLine(*device));
}

void Workbench::refreshDevicePresence()
{
    if (!presenceWatchLooks(activity_) || watch_->isScanning())
        return;
    if (!device) {
        startScan(false);
        return;
    }
    std::error_code error;
    if (!std::filesystem::exists(device->port, error))
        showGadgetGone();
}

bool Workbench::phaseSaysNoGadget() const
{
    return phase_ == disconnectedPhase || phase_ == notFound || phase_ == scanFailedTitle;
}

void Workbench::showGadgetGone()
{
    showDisconnected(connectHint, disconnectedPhase, true);
}

} // namespace zt3
