#pragma once

#include "DeviceInfo.h"

#include <optional>

namespace zt3 {

// The gadget the user confirmed for a burn, still on its port (same port, same uid) and
// still of the supported screen; `current` is what the port holds now, if anything.
bool isConfirmedGadget(const DeviceInfo& confirmed, const std::optional<DeviceInfo>& current);

} // namespace zt3
