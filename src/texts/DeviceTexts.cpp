#include "Texts.h"

#include "Sentence.h"
#include "devicelink/DeviceInfo.h"

#include <QtGlobal>

namespace zt3 {

namespace {
    constexpr const char* detailSeparator = "  ·  ";
    // The whole uid, as far as any gadget's goes; the window elides the line where it
    // does not fit, and its accessible name keeps all of it.
    constexpr std::size_t shownUidCharacters = 64;

    std::string controllerLabelBytes(const DeviceInfo& device)
    {
        // A device of an older kind names no controller; it is accepted on its size alone.
        if (device.controller.empty())
            return translated(QT_TRANSLATE_NOOP("ZT3Tool", "控制器未标注（旧版兼容识别）")).toStdString();
        return device.shownController();
    }

    // "动画 W×H/F帧", then "/Nms" when the report has the interval; nothing without all three sizes.
    std::string storedAnimation(const DeviceInfo& device)
    {
        if (!device.animation_width || !device.animation_height || !device.animation_frames)
            return {};
        std::string text = detailSeparator;
        text += filled(translated(QT_TRANSLATE_NOOP("ZT3Tool", "动画 %1×%2/%3帧")),
            { std::to_string(*device.animation_width), std::to_string(*device.animation_height),
                std::to_string(*device.animation_frames) });
        if (device.animation_interval_ms)
            text += filled(QStringLiteral("/%1ms"), { std::to_string(*device.animation_interval_ms) });
        return text;
    }
}

QString controllerLabel(const DeviceInfo& device)
{
    return QString::fromStdString(controllerLabelBytes(device));
}

QString deviceDetailLine(const DeviceInfo& device)
{
    const std::string separator = detailSeparator;
    return QString::fromStdString(device.shownPort() + separator + "QRV" + device.shownFirmware() + separator
        + std::to_string(device.width) + "×" + std::to_string(device.height) + separator
        + controllerLabelBytes(device) + storedAnimation(device) + separator + "UID " + displayText(device.uid, shownUidCharacters));
}

QString deviceDetectionLogLine(const DeviceInfo& device)
{
    return QString::fromStdString(filled(translated(QT_TRANSLATE_NOOP("ZT3Tool", "检测到 %1 %2×%3，驱动页 SHA-256 %4…")),
        { controllerLabelBytes(device), std::to_string(device.width), std::to_string(device.height),
            device.shownDriverDigest() }));
}

QString deviceMismatchMessage(const DeviceInfo& device)
{
    return QString::fromStdString(
        filled(translated(QT_TRANSLATE_NOOP("ZT3Tool", "当前设备是 %1 %2×%3，ZT-3需要0.96寸160×80 ST7735配置。")),
            { controllerLabelBytes(device), std::to_string(device.width), std::to_string(device.height) }));
}

} // namespace zt3
