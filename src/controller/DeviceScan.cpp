#include "Workbench.h"
#include "MainQueue.h"

#include "core/AppError.h"
#include "devicelink/DeviceTool.h"
#include "ui/MainWindow.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QThreadPool>

#include <system_error>
#include <utility>

namespace zt3 {

namespace {
    const QString noInterpreter = QStringLiteral("找不到 python3；底层通信工具无法启动。");
    const QString connectHint = QStringLiteral("请连接 ZT-3。");

    QString fromUtf8(const std::string& text)
    {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

    DeviceInfo readDeviceReport(const std::string& python, const std::string& script, std::chrono::milliseconds timeout)
    {
        const auto result = runDeviceReport(python, script, timeout);
        if (result.end != ProcessEnd::exited)
            throw AppError("设备无响应");
        // The output may be as long as a report can be; a reason is only its end.
        if (result.status != 0)
            throw AppError(fromUtf8(std::string(lastBytes(result.output, ProcessOptions {}.keptOutputBytes)))
                               .trimmed()
                               .toStdString());
        return DeviceInfo::decode(result.output);
    }
}

void Workbench::scanDevice(QObject* sender)
{
    const bool interactive = sender != nullptr;
    if (busy)
        return;
    if (deviceScanInProgress) {
        // The gadget is being asked already: its answer goes to the user.
        if (interactive && !scanIsInteractive_) {
            scanIsInteractive_ = true;
            updateControlStates();
            announceInteractiveScan();
        }
        return;
    }

    // Nothing to run the device tool with: shown as disconnected, and told only when asked.
    const auto cannotScan = [&](const QString& reason) {
        showDisconnected(reason, interactive ? std::optional(QStringLiteral("设备检测失败")) : std::nullopt, false);
        if (interactive)
            showAlert({ AlertStyle::critical, QStringLiteral("设备检测失败"), reason });
    };
    const auto python = pythonPath();
    if (!python)
        return cannotScan(noInterpreter);
    std::string script;
    try {
        script = (resourceDirectory() / "vexa.py").string();
    } catch (const std::exception& error) {
        return cannotScan(QString::fromStdString(error.what()));
    }

    deviceScanInProgress = true;
    scanIsInteractive_ = interactive;
    updateControlStates();
    if (interactive)
        announceInteractiveScan();

    QThreadPool::globalInstance()->start([self = QPointer(this), python = *python, script,
                                             timeout = deviceToolTimeouts.report] {
        try {
            auto info = readDeviceReport(python, script, timeout);
            queueOnMainThread([self, info = std::move(info)] {
                if (self)
                    self->scanSucceeded(info);
            });
        } catch (const std::exception& error) {
            queueOnMainThread([self, description = QString::fromStdString(error.what())] {
                if (self)
                    self->scanFailed(description);
            });
        }
    });
}

void Workbench::announceInteractiveScan()
{
    if (phaseLabel)
        phaseLabel->setText(QStringLiteral("正在检测设备…"));
    if (progress)
        progress->setValue(0);
}

void Workbench::scanSucceeded(const DeviceInfo& info)
{
    const bool interactive = std::exchange(scanIsInteractive_, false);
    device = info;
    deviceScanInProgress = false;
    refreshDevicePresentation();
    updateControlStates();
    if (interactive && phaseLabel)
        phaseLabel->setText(QStringLiteral("设备检测完成"));
    logLine(fromUtf8(info.detectionLogText()));
    if (!info.isSupportedScreen() && interactive)
        showAlert({ AlertStyle::warning, QStringLiteral("不是ZT-3屏幕配置"),
            QStringLiteral("ZT-3小工具仅支持0.96寸160×80 ST7735、36帧布局。当前设备的屏幕驱动配置不匹配。") });
}

void Workbench::scanFailed(const QString& description)
{
    const bool interactive = std::exchange(scanIsInteractive_, false);
    deviceScanInProgress = false;
    if (!interactive) {
        showDisconnected(connectHint, std::nullopt, true);
        return;
    }
    showDisconnected(connectHint, QStringLiteral("未检测到设备"), true);
    logLine(QStringLiteral("设备检测失败：") + alertExcerpt(description));
    showAlert({ AlertStyle::warning, QStringLiteral("未检测到设备"), description });
}

void Workbench::showDisconnected(const QString& detail, const std::optional<QString>& phase, bool logIfChanged)
{
    const bool wasKnown = device.has_value();
    device.reset();
    if (statusLabel) {
        statusLabel->setText(QStringLiteral("● 设备未连接"));
        setTextColor(statusLabel, Theme::disconnected());
    }
    if (deviceDetailLabel)
        deviceDetailLabel->setText(detail);
    if (phase && phaseLabel)
        phaseLabel->setText(*phase);
    updateControlStates();
    if (wasKnown && logIfChanged)
        logLine(QStringLiteral("设备已断开。"));
}

void Workbench::refreshDevicePresentation()
{
    if (!device || !statusLabel)
        return;
    if (deviceDetailLabel)
        deviceDetailLabel->setText(fromUtf8(device->detailLine()));
    if (device->isSupportedScreen()) {
        statusLabel->setText(QStringLiteral("● 设备已连接，可烧写"));
        setTextColor(statusLabel, Theme::connected());
    } else {
        statusLabel->setText(QStringLiteral("● 设备已连接，但不是ZT-3屏幕配置"));
        setTextColor(statusLabel, Theme::mismatched());
    }
}

void Workbench::refreshDevicePresence()
{
    if (busy || deviceScanInProgress)
        return;
    if (!device) {
        scanDevice(nullptr);
        return;
    }
    std::error_code error;
    if (!std::filesystem::exists(device->port, error))
        showDisconnected(connectHint, QStringLiteral("设备已断开"), true);
}

} // namespace zt3
