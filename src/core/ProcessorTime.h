#pragma once

#include "core/ChildProcess.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace zt3 {

// The processor time (user and system) that a line of /proc/<pid>/stat counts for the
// process and for the children it has waited for, its clock ticks `ticksPerSecond` to the
// second; nothing when the line does not read so. The process's name may hold spaces and
// parentheses, so the fields are counted from its last ')'.
std::optional<std::chrono::milliseconds> processorTimeInStat(std::string_view stat, long ticksPerSecond);

// The processor time one running child has used so far. Its stat file is opened once, so
// that the numbers always belong to that child, even after it has exited and been waited
// for and another process has taken its number.
class ProcessorClock {
public:
    explicit ProcessorClock(pid_t pid);
    // Nothing when the file cannot be read (no /proc, the child gone).
    std::optional<std::chrono::milliseconds> used() const;

private:
    FileDescriptor stat_;
    long ticksPerSecond_;
};

} // namespace zt3
