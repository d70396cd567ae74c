#include "AppDelegate.h"

#include "ControlRules.h"
#include "FailureHandOver.h"
#include "GeneratedFiles.h"
#include "MainQueue.h"
#include "ProgressValue.h"
#include "SleepInhibitor.h"
#include "TimeStamp.h"
#include "core/AppError.h"
#include "conversion/Transform.h"
#include "devicelink/DeviceTool.h"
#include "devicelink/DeviceWrite.h"
#include "devicelink/WriteFailureText.h"
#include "ui/MainWindow.h"
#include "ui/VavedizPopUpButton.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace zt3 {

namespace {

    const QString missingInterpreter = QStringLiteral("找不到 python3；底层通信工具无法启动。");

    QString confirmationText(OrientationCompensation orientation)
    {
        return QStringLiteral("程序将直接覆盖当前动画，不备份原素材。\n\n设备：ZT-3 · 0.96寸160×80 ST7735\n方向补偿：")
            + QString::fromUtf8(label(orientation).data(), static_cast<qsizetype>(label(orientation).size()))
            + QStringLiteral("\n\n极速写入会逐页等待主板确认并跳过写后回读。修改 Flash 第 0–") + QStringLiteral("3599")
            + QStringLiteral(" 页并维护0xFFE00动画布局，不修改屏幕驱动或MCU固件。过程中请勿拔线、休眠或关闭程序。\n\n确认继续吗？");
    }

    // What one run works on, taken on the main thread before it starts; later changes of
    // the controller never reach a running burn.
    struct BurnRun {
        DeviceInfo device;
        std::filesystem::path image;
        OrientationCompensation orientation;
        ScreenProfile profile;
        std::optional<std::int64_t> frameIntervalMs;
        std::string interpreter;
        std::string script;
        std::filesystem::path workspace;
        std::chrono::milliseconds stallTimeout;
    };

    // The uid comes from the gadget; a "/" (or a NUL) in it must never move the backup out
    // of its folder, so those become "_" in the file name.
    std::string backupFileName(const std::string& uid)
    {
        auto part = firstCharacters(uid, 12);
        std::replace_if(part.begin(), part.end(), [](char c) { return c == '/' || c == '\0'; }, '_');
        return "animation-layout-" + part + "-" + timeStamp() + ".bin";
    }

    // The gadget the user confirmed, still there and still of the supported screen.
    bool isConfirmedGadget(const DeviceInfo& confirmed, const std::optional<DeviceInfo>& current)
    {
        return current && current->port == confirmed.port && current->uid == confirmed.uid
            && current->isSupportedScreen();
    }

    // Thrown off the main thread when the gadget on the port is not the confirmed one; it
    // carries what the port holds now (nothing when no gadget answers).
    struct GadgetChanged : std::exception {
        std::optional<DeviceInfo> current;
        explicit GadgetChanged(std::optional<DeviceInfo> now)
            : current(std::move(now))
        {
        }
        const char* what() const noexcept override { return "the gadget changed after the confirmation"; }
    };

    // The presence watch only looks for the port once a second, so a gadget swapped for
    // another between two looks goes unseen there; the gadget is asked again right before
    // anything is written.
    void requireConfirmedGadget(const BurnRun& run)
    {
        const auto report = runDeviceReport(run.interpreter, run.script);
        std::optional<DeviceInfo> current;
        if (report.status == 0) {
            try {
                current = DeviceInfo::decode(report.output);
            } catch (const std::exception&) {
                // An unreadable report names no gadget.
            }
        }
        if (!isConfirmedGadget(run.device, current))
            throw GadgetChanged(std::move(current));
    }

    // Off the main thread. Returns normally only when the tool reported success.
    void programDevice(const BurnRun& run, const ProgressCallback& onProgress)
    {
        requireConfirmedGadget(run);
        // Sleep mid-write would leave the gadget with half an animation; the lock goes
        // when this returns or throws.
        const auto sleepLock = SleepInhibitor::acquire();
        auto image = run.image;
        if (run.orientation != OrientationCompensation::normal) {
            const auto generated = std::filesystem::absolute(run.workspace / "generated");
            std::filesystem::create_directories(generated);
            const auto burn = claimBurnCopy(generated, run.orientation);
            transformRGB565(image, burn, run.orientation, run.profile);
            image = burn;
        }
        const auto backups = std::filesystem::absolute(run.workspace / "backups");
        std::filesystem::create_directories(backups);
        const auto backup = backups / backupFileName(run.device.uid);
        const AnimationWrite write { run.interpreter, run.script, run.device.port, image, backup, run.frameIntervalMs,
            writeGuardPath(run.script), std::filesystem::absolute(run.workspace), run.stallTimeout, std::nullopt };
        const auto outcome = judgeWrite(runAnimationWrite(write, onProgress));
        if (outcome.failure)
            throw AppError(failureMessage(failureAlertParts(*outcome.failure)));
    }

} // namespace

void AppDelegate::finishProgramming()
{
    setProgressValue(progress, 100);
    busy = false;
    updateControlStates();
    if (phaseLabel)
        phaseLabel->setText(QStringLiteral("完成"));
    logLine(QStringLiteral("逐页确认写入完成；极速模式已跳过写后回读。"));
    showAutoClosingSuccess(QStringLiteral("完成"),
        QStringLiteral("每一页均已收到主板确认，并已重新连接设备；未执行写后回读校验。\n\n"
                       "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。"));
}

void AppDelegate::burnGIF(QObject*)
{
    if (const auto reason = burnRefusal(device, preparedURL.has_value())) {
        showAlert({ AlertStyle::warning, QStringLiteral("还不能烧写"), *reason });
        return;
    }

    const auto orientation = orientationFromNumber(orientationPopup ? orientationPopup->currentIndex() : 0)
                                 .value_or(OrientationCompensation::normal);
    // The confirmation is modal, but the presence watch and scans go on while it is open:
    // the burn goes to the gadget it was shown for, or nowhere.
    const DeviceInfo confirmed = *device;
    const auto material = *preparedURL;
    const auto frameIntervalMs = preparedFrameIntervalMs;
    const int answer = showAlert({ AlertStyle::warning, QStringLiteral("确认烧写离线动画"),
        confirmationText(orientation), { QStringLiteral("继续"), QStringLiteral("取消") } });
    if (answer != 0)
        return;
    if (!isConfirmedGadget(confirmed, device))
        return burnTargetChanged(device);
    startProgramming(confirmed, material, orientation, ScreenProfile::st7735_096, frameIntervalMs);
}

void AppDelegate::burnTargetChanged(const std::optional<DeviceInfo>& current)
{
    busy = false;
    if (current) {
        device = current;
        refreshDevicePresentation();
        updateControlStates();
        if (phaseLabel)
            phaseLabel->setText(QStringLiteral("设备已更换，未写入"));
    } else {
        showDisconnected(QStringLiteral("请连接 ZT-3。"), QStringLiteral("设备已断开"), true);
    }
    logLine(QStringLiteral("设备在确认后已更换或断开，未写入任何内容。"));
    showAlert({ AlertStyle::warning, QStringLiteral("设备已更换"),
        QStringLiteral("确认烧写之后，设备已断开、换成了另一台（端口或标识与确认时不同），或已不是ZT-3屏幕配置。"
                       "为避免写错设备，本次没有写入任何内容。\n\n请确认连接的是要烧写的设备，再重新烧写。") });
}

void AppDelegate::startProgramming(const DeviceInfo& info, const std::filesystem::path& payloadURL,
    OrientationCompensation orientation, const ScreenProfile& profile, std::optional<std::int64_t> frameIntervalMs)
{
    const auto interpreter = pythonPath();
    if (!interpreter)
        return fail(missingInterpreter);
    std::string script;
    try {
        script = (resourceDirectory() / "vexa.py").string();
    } catch (const std::exception& error) {
        return fail(error);
    }
    busy = true;
    updateControlStates();
    if (phaseLabel)
        phaseLabel->setText(QStringLiteral("准备烧写…"));
    setProgressValue(progress, 0);

    BurnRun run { info, payloadURL, orientation, profile, frameIntervalMs, *interpreter, script, workspaceDirectory(),
        deviceToolTimeouts.writeStall };
    QThreadPool::globalInstance()->start([controller = QPointer<AppDelegate>(this), run = std::move(run)] {
        try {
            programDevice(run, [controller](double percent) {
                if (auto* target = controller.data())
                    target->updateProgress(percent);
            });
            queueOnMainThread([controller] {
                if (controller)
                    controller->finishProgramming();
            });
        } catch (const GadgetChanged& changed) {
            queueOnMainThread([controller, current = changed.current] {
                if (controller)
                    controller->burnTargetChanged(current);
            });
        } catch (...) {
            queueOnMainThread([controller, error = std::current_exception()] {
                if (controller)
                    failWith(*controller, error);
            });
        }
    });
}

void AppDelegate::updateProgress(double percent)
{
    const double value = 5 + (percent * 95) / 100;
    {
        // A tool prints a line per page; while one update waits for the main thread, a
        // newer reading replaces its value instead of queuing another.
        const std::lock_guard lock(progressLock_);
        const bool waiting = queuedProgress_.has_value();
        queuedProgress_ = value;
        if (waiting)
            return;
    }
    queueOnMainThread([controller = QPointer<AppDelegate>(this)] {
        if (!controller)
            return;
        double latest = 0;
        {
            const std::lock_guard lock(controller->progressLock_);
            latest = *controller->queuedProgress_;
            controller->queuedProgress_.reset();
        }
        setProgressValue(controller->progress, latest);
        if (controller->phaseLabel)
            controller->phaseLabel->setText(QStringLiteral("正在极速写入动画"));
    });
}

void AppDelegate::showAutoClosingSuccess(const QString& title, const QString& message)
{
    auto* notice = new QMessageBox(window);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setIcon(QMessageBox::Information);
    notice->setTextFormat(Qt::PlainText);
    notice->setText(title);
    notice->setInformativeText(message + QStringLiteral("\n\n此窗口将在 5 秒后自动关闭。"));
    notice->setDefaultButton(notice->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole));
    notice->setWindowModality(Qt::WindowModal);
    notice->open();
    // Pressing "确定" closes and deletes the notice, which leaves this timer nothing to do.
    QTimer::singleShot(5000, this, [notice = QPointer<QMessageBox>(notice)] {
        if (notice && notice->isVisible())
            notice->accept();
    });
}

} // namespace zt3
