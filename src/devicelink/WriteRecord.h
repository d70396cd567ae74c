#pragma once

#include "WriteOutcome.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace zt3 {

// The workspace file in which the write guard records the write it runs (see
// resources/write-guard.py). runAnimationWrite() removes it when the write ends; one that is
// found at start belongs to a write that outlived the window which started it.
std::filesystem::path writeRecordPath(const std::filesystem::path& workspace);

// A write found through its record.
struct RecordedWrite {
    std::string image; // the image it writes
    std::string started; // when, in UTC, YYYY-MM-DDTHHMMSSZ
    // The guard or the tool still runs: the very process recorded, not another one that
    // was given the same pid later.
    bool running = false;
    // How it ended, when the guard lived to see it.
    std::optional<WriteEnd> end;
};

// The write recorded in `workspace`, or nothing when there is no record. A record that
// cannot be read stands for a write that ended nobody knows how.
std::optional<RecordedWrite> findRecordedWrite(const std::filesystem::path& workspace);

// Blocks until the recorded write no longer runs, at most `timeout`; then what
// findRecordedWrite() says. Used off the main thread.
std::optional<RecordedWrite> waitForRecordedWrite(
    const std::filesystem::path& workspace, std::chrono::milliseconds timeout);

// What the ended write means for the gadget: judgeWrite() of its end, or an interrupted
// write when its end is unknown.
WriteOutcome recordedOutcome(const RecordedWrite& write);

// Removes the record once its end has been reported.
void forgetRecordedWrite(const std::filesystem::path& workspace);

} // namespace zt3
