#pragma once

#include "WriteOutcome.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zt3 {

// A write that reports no new highest percentage for this long is stopped, whatever else
// it prints: a tool that counts 0 to 99 over and over, or goes 50, 51, 50, 51, is stuck.
constexpr std::chrono::milliseconds writeStallLimit { 60'000 };

// The whole write, however it progresses, ends by writeDeadline(): the tool's start, its
// checks and the layout backup, then a bounded time per 256-byte flash page, and with a
// read-back a bounded time more per page to read it.
constexpr std::chrono::milliseconds writeStartAllowance { 60'000 };
constexpr std::chrono::milliseconds writePageAllowance { 40 };
constexpr std::chrono::milliseconds readBackPageAllowance { 10 };
constexpr std::uintmax_t flashPageBytes = 256;

std::chrono::milliseconds writeDeadline(std::uintmax_t imageBytes, WriteCheck check = WriteCheck::fast);

// One animation write of the device tool, as the command line of the tool's interface
// has it, and how it is watched.
struct AnimationWrite {
    std::string python;
    std::string script;
    std::string port;
    std::filesystem::path image;
    std::filesystem::path backup;
    std::optional<std::int64_t> frameIntervalMs;
    // The small supervisor the tool runs under (writeGuardPath()), and the workspace, in
    // which it records the running write (writeRecordPath()).
    std::filesystem::path guard;
    std::filesystem::path workspace;
    std::chrono::milliseconds stallLimit = writeStallLimit;
    // writeDeadline() of the image's size when not given.
    std::optional<std::chrono::milliseconds> deadline;
    // A read-back reports no percentages: it must end within the stall limit after 100 %.
    WriteCheck check = WriteCheck::fast;
};

// write-guard.py, which is installed beside the device tool script.
std::filesystem::path writeGuardPath(const std::filesystem::path& toolScript);

using ProgressCallback = std::function<void(double percent)>;

// Runs the write so that our own death cannot interrupt it (ProcessOptions::outlivesUs),
// under the guard, which records it in the workspace until it ends; the record is gone
// when this returns. `onProgress` gets each new highest percentage, on the calling thread.
// Past the stall limit or the deadline the tool is stopped. Throws an AppError, and starts
// nothing, while a write recorded earlier still runs (its record is kept for its end);
// throws a platform error when the guard cannot be started. judgeWrite() tells what the
// end means.
WriteEnd runAnimationWrite(const AnimationWrite& write, const ProgressCallback& onProgress);

} // namespace zt3
