#include "Workbench.h"

#include "BurnJob.h"
#include "ControlRules.h"
#include "texts/Texts.h"

namespace zt3 {

namespace {
    const QString notYetTitle = QStringLiteral("还不能烧写");
    const QString confirmTitle = QStringLiteral("确认烧写离线动画");
    const QString confirmStart = QStringLiteral("程序将直接覆盖当前动画，不备份原素材。\n\n设备：ZT-3 · 0.96寸160×80 ST7735\n");
    const QString confirmMaterial = QStringLiteral("素材：");
    const QString confirmOrientation = QStringLiteral("方向补偿：");
    const QString confirmEnd = QStringLiteral("\n\n极速写入会逐页等待主板确认并跳过写后回读。修改 Flash 第 0–")
        + QStringLiteral("3599")
        + QStringLiteral(" 页并维护0xFFE00动画布局，不修改屏幕驱动或MCU固件。过程中请勿拔线、休眠或关闭程序。\n\n确认继续吗？");
    const QString proceed = QStringLiteral("继续");
    const QString cancel = QStringLiteral("取消");
    const QString preparingPhase = QStringLiteral("准备烧写…");
    const QString writingPhase = QStringLiteral("正在极速写入动画");
    const QString donePhase = QStringLiteral("完成");
    const QString doneLog = QStringLiteral("逐页确认写入完成；极速模式已跳过写后回读。");
    const QString doneNotice = QStringLiteral("每一页均已收到主板确认，并已重新连接设备；未执行写后回读校验。\n\n"
                                             "现在可拔掉 USB 数据线；只供电时检查动画是否正常循环。");
    const QString changedPhase = QStringLiteral("设备已更换，未写入");
    const QString changedLog = QStringLiteral("设备在确认后已更换或断开，未写入任何内容。");
    const QString changedTitle = QStringLiteral("设备已更换");
    const QString changedText
        = QStringLiteral("确认烧写之后，设备已断开、换成了另一台（端口或标识与确认时不同），或已不是ZT-3屏幕配置。"
                         "为避免写错设备，本次没有写入任何内容。\n\n请确认连接的是要烧写的设备，再重新烧写。");

    QString text(std::string_view utf8)
    {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }

    // Names the picture and the orientation, so that the user sees what will be written.
    Alert confirmation(const QString& materialName, OrientationCompensation orientation)
    {
        Alert alert { AlertStyle::warning, confirmTitle,
            confirmStart + confirmMaterial + materialName + QLatin1Char('\n') + confirmOrientation
                + orientationLabel(orientation) + confirmEnd,
            { proceed, cancel } };
        // Overwriting the flash is never what Return does: "继续" takes a choice of its own.
        alert.defaultButton = 1;
        return alert;
    }

    // The gadget the user confirmed, still there and still of the supported screen.
    bool isConfirmedGadget(const DeviceInfo& confirmed, const std::optional<DeviceInfo>& current)
    {
        return current && current->port == confirmed.port && current->uid == confirmed.uid
            && current->isSupportedScreen();
    }
}

void Workbench::burn(QObject*)
{
    if (activity_ != Activity::idle && activity_ != Activity::scanning)
        return;
    if (const auto reason = burnRefusal(device, preparedPath.has_value())) {
        showAlert({ AlertStyle::warning, notYetTitle, *reason });
        return;
    }
    // What the confirmation names is what is written: taken now, and no new material
    // comes in while the confirmation is open.
    const auto orientation = selectedOrientation();
    const DeviceInfo confirmed = *device;
    const auto material = *preparedPath;
    const auto frameIntervalMs = preparedFrameIntervalMs;
    moveTo(Activity::confirming);
    const int answer = showAlert(confirmation(preparedName_, orientation));
    if (answer != 0)
        return rest();
    // The presence watch goes on while the confirmation is open: the burn goes to the
    // gadget it was shown for, or nowhere.
    if (!isConfirmedGadget(confirmed, device))
        return burnTargetChanged(device);
    startProgramming(confirmed, material, orientation, frameIntervalMs);
}

void Workbench::startProgramming(const DeviceInfo& info, const std::filesystem::path& payloadPath,
    OrientationCompensation orientation, std::optional<std::int64_t> frameIntervalMs)
{
    DeviceToolCommand tool;
    try {
        tool = deviceTool();
    } catch (const std::exception& error) {
        return fail(error);
    }
    moveTo(Activity::burning);
    showPhase(preparingPhase, 0);
    auto* job = new BurnJob({ info, payloadPath, orientation, ScreenProfile::st7735_096, frameIntervalMs, tool,
                                workspaceDirectory(), deviceToolTimeouts.writeStall },
        this);
    connect(job, &BurnJob::progressed, this, &Workbench::showBurnProgress);
    connect(job, &BurnJob::finished, this, [this, job] {
        job->deleteLater();
        finishProgramming();
    });
    connect(job, &BurnJob::failed, this, [this, job](const QString& description) {
        job->deleteLater();
        fail(description);
    });
    connect(job, &BurnJob::gadgetChanged, this, [this, job](const std::optional<DeviceInfo>& current) {
        job->deleteLater();
        burnTargetChanged(current);
    });
    job->start();
}

void Workbench::showBurnProgress(double percent)
{
    showPhase(writingPhase, 5 + (percent * 95) / 100);
}

void Workbench::finishProgramming()
{
    rest();
    showPhase(donePhase, 100);
    logLine(doneLog);
    showAutoClosingSuccess(donePhase, doneNotice);
}

void Workbench::burnTargetChanged(const std::optional<DeviceInfo>& current)
{
    rest();
    if (current) {
        device = current;
        refreshDevicePresentation();
        updateControlStates();
        showPhase(changedPhase, 0);
    } else {
        showGadgetGone();
    }
    logLine(changedLog);
    showAlert({ AlertStyle::warning, changedTitle, changedText });
}

void Workbench::showAutoClosingSuccess(const QString& title, const QString& message)
{
    showSelfClosingNotice(window, title, message);
}

} // namespace zt3
