#include "ControlRules.h"

#include "texts/Texts.h"

namespace zt3 {

ControlEnabling controlEnabling(bool busy, bool userScanRunning, const std::optional<DeviceInfo>& device, bool prepared)
{
    return {
        .scan = !busy && !userScanRunning,
        .choose = !busy,
        .burn = !busy && device && device->isSupportedScreen() && prepared,
        .orientation = !busy,
    };
}

std::optional<QString> burnRefusal(const std::optional<DeviceInfo>& device, bool prepared)
{
    if (!device)
        return QStringLiteral("请先检测设备。");
    if (!device->isSupportedScreen())
        return deviceMismatchMessage(*device);
    if (!prepared)
        return QStringLiteral("请先选择并转换素材。");
    return std::nullopt;
}

} // namespace zt3
