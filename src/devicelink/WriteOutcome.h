#pragma once

#include "WriteCheck.h"
#include "core/ProcessRunner.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zt3 {

// Why a write, or the check after it, did not leave the gadget holding the image.
enum class WriteFailureKind {
    stalled, // no new highest percentage within the stall limit; stopped
    deadlinePassed, // the whole write outlasted its deadline; stopped
    stoppedAnswering, // the tool failed after pages were written (a page not confirmed)
    refused, // the tool failed with a message before writing anything
    crashed, // the tool was killed by a signal
    exitedWithoutReport, // a non-zero exit status and not a word of output
    noProgress, // exit status 0, but not one percentage reported
    shortOfFull, // exit status 0, but the percentages stopped short of 100
    interrupted, // a write left by an earlier window ended, nobody knows how
    reportUnreadable, // after the write the gadget's report could not be read
    animationMismatch, // after the write the gadget reports another animation
    noStoredAnimation, // after the write the gadget's report describes no stored animation
    readBackFailed, // the tool failed after 100 % while it read the flash back
};

// An animation as the gadget's report describes a stored one.
struct WrittenAnimation {
    std::int64_t width;
    std::int64_t height;
    std::int64_t frames;
    std::optional<std::int64_t> intervalMs;
};

// The first part of the stored animation that is not the written one.
enum class AnimationDifference { frames, size, interval };

struct AnimationMismatch {
    AnimationDifference difference;
    // The stored frames, width or interval in ms; storedHeight goes with the width.
    std::int64_t stored = 0;
    std::int64_t storedHeight = 0;
    WrittenAnimation written;
};

// What the gadget holds after a failure.
enum class GadgetState {
    untouched, // nothing was written
    incomplete, // part of the pages are new: garbage until burnt again
    unknown,
};

struct WriteFailure {
    WriteFailureKind kind;
    std::optional<int> percent; // the highest percentage the tool reported
    int status = 0; // the exit status, or the signal number when crashed
    std::chrono::milliseconds limit { 0 }; // the stall limit or the deadline that was passed
    std::optional<AnimationMismatch> mismatch; // animationMismatch: what differs
    std::string details; // the tool's own lines

    GadgetState gadget() const;
};

// Success, or the one failure that explains why not.
struct WriteOutcome {
    std::optional<WriteFailure> failure;
    bool succeeded() const { return !failure; }
};

// "SIGSEGV" and the like; the number when the signal has no name.
std::string signalName(int signal);

// A finished device write as the runner saw it.
struct WriteEnd {
    ProcessResult result;
    std::optional<int> highestPercent;
    std::chrono::milliseconds stallLimit { 0 };
    std::chrono::milliseconds deadline { 0 };
    WriteCheck check = WriteCheck::fast;
};

// Success only when the tool exited by itself with status 0 and its progress reached 100 %.
WriteOutcome judgeWrite(const WriteEnd& end);

} // namespace zt3
