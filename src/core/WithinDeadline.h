#pragma once

#include "AppError.h"

#include <chrono>
#include <functional>
#include <stop_token>

namespace zt3 {

// Runs `step` on a thread of its own and waits for it at most `deadline`. Its exception,
// if any, is thrown here. Past the deadline the AppError `timedOut` is thrown and
// the thread is left to end by itself: a read from a mount that stopped answering (a
// network share, a FUSE file) may not return for a long time, and no thread can be made
// to leave a blocked read. `step` must therefore own, or share, all it touches.
// True once `step` has ended; false, at once, when `stop` is requested before it ends,
// which leaves the thread the same way.
[[nodiscard]] bool runWithinDeadline(std::function<void()> step, std::chrono::milliseconds deadline,
    ErrorKind timedOut, std::stop_token stop = {});

} // namespace zt3
