#pragma once

#include <chrono>

namespace zt3 {

// How long the workbench's own timers run. The defaults are the real ones; a test sets
// short ones instead of waiting for them.
struct WorkbenchTimings {
    // The success notice closes itself this long after it is shown.
    std::chrono::milliseconds successNoticeLifetime { 5'000 };
};

} // namespace zt3
