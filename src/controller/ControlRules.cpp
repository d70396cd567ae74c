/*
 * Turns the workbench's activity, the known gadget and whether material is prepared into answers
 * for the window: which controls are enabled, whether new or handed-over material is taken,
 * whether the presence watch looks, and why a burn is refused.
 */
#include "ControlRules.h"

#include "texts/Texts.h"

namespace zt3 {

namespace {
    // Idle and scanning both count as at rest, so a user's scan blocks nothing but another scan.
    bool atRest(Activity activity)
    {
        return activity == Activity::idle || activity == Activity::scanning;
    }
}

ControlEnabling controlEnabling(Activity activity, const std::optional<DeviceInfo>& device, bool prepared)
{
    const bool rest = atRest(activity);
    return {
        .scan = activity == Activity::idle,
        .choose = rest,
        .burn = rest && device && device->isSupportedScreen() && prepared,
        .orientation = rest,
        .framing = rest && prepared,
        .readBack = rest,
    };
}

bool takesNewMaterial(Activity activity, bool alertOpen)
{
    return atRest(activity) && !alertOpen;
}

bool keepsHandedMaterial(Activity activity, bool alertOpen)
{
    return activity == Activity::converting || (atRest(activity) && alertOpen);
}

bool presenceWatchLooks(Activity activity)
{
    return activity == Activity::idle || activity == Activity::confirming;
}

std::optional<QString> burnRefusal(const std::optional<DeviceInfo>& device, bool prepared)
{
    if (!device)
        return checkDeviceFirst();
    if (!device->isSupportedScreen())
        return deviceMismatchMessage(*device);
    if (!prepared)
        return prepareMaterialFirst();
    return std::nullopt;
}

} // namespace zt3
