#pragma once

#include "devicelink/DeviceInfo.h"

#include <QString>

#include <optional>

namespace zt3 {

// Which of the window's controls may be used.
struct ControlEnabling {
    bool scan = false;
    bool choose = false;
    bool burn = false;
    bool orientation = false;

    friend bool operator==(const ControlEnabling&, const ControlEnabling&) = default;
};

// While a conversion or a burn runs nothing may be started; the user's own scan blocks
// only another scan (the presence watch's silent one blocks nothing); a burn needs
// material and a gadget whose screen is the supported one.
ControlEnabling controlEnabling(bool busy, bool userScanRunning, const std::optional<DeviceInfo>& device, bool prepared);

// Why a burn cannot start yet, in the order the user has to put it right; nothing when it can.
std::optional<QString> burnRefusal(const std::optional<DeviceInfo>& device, bool prepared);

} // namespace zt3
