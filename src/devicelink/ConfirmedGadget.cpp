/*
 * Decides whether the port still holds the confirmed gadget: same port and uid, and still a
 * supported screen.
 */
#include "ConfirmedGadget.h"

namespace zt3 {

bool isConfirmedGadget(const DeviceInfo& confirmed, const std::optional<DeviceInfo>& current)
{
    return current && current->port == confirmed.port && current->uid == confirmed.uid && current->isSupportedScreen();
}

} // namespace zt3
