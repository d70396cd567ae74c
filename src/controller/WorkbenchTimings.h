#pragma once

#include <chrono>

namespace zt3 {

// How long the workbench's own timers run. The defaults are the real ones; a test sets
// short ones instead of waiting for them.
struct WorkbenchTimings {
    // The success notice closes itself this long after it is shown.
    std::chrono::milliseconds successNoticeLifetime { 5'000 };
    // How often the device watch ticks: the known gadget's port is looked at, and a write
    // left by an earlier window is looked for while it runs.
    std::chrono::milliseconds presenceTick { 1'000 };
};

} // namespace zt3
