#pragma once

#include "DeviceInfo.h"
#include "core/ProcessRunner.h"
#include "WriteOutcome.h"
#include "core/ScreenProfile.h"

#include <cstdint>
#include <optional>

namespace zt3 {

// The animation a write stored, as the gadget's report describes a stored animation.
WrittenAnimation writtenAnimation(const ScreenProfile& profile, std::optional<std::int64_t> frameIntervalMs);

// Whether `report` describes a stored animation at all: its frames and its size. An erased
// gadget's report, or one that never got the animation's layout, does not.
bool describesStoredAnimation(const DeviceInfo& report);

// What of the stored animation of `report` is not `written`; nothing when every part that
// the report shows (frames, size, interval) matches.
std::optional<AnimationMismatch> animationMismatch(const DeviceInfo& report, const WrittenAnimation& written);

// The gadget asked again right after a successful write.
struct AfterBurnCheck {
    std::optional<DeviceInfo> device; // the gadget found again: the burn may say it is reconnected
    WriteOutcome outcome; // a report that cannot be read, without an animation, or of another one fails
};

// `report` is the device report run after the write. A tool that finds no gadget (a non-zero
// status) leaves the write's success standing without a reconnected gadget.
AfterBurnCheck checkAfterBurn(const ProcessResult& report, const WrittenAnimation& written);

} // namespace zt3
