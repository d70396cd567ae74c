#pragma once

#include "SourceDamage.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace zt3 {

class MeasuredSource;

// Looks for missing data in a measured source (findSourceDamage) on a thread of its own,
// from when it is made, so that reading the file runs beside ffmpeg's decoding of it
// instead of after. The thread reads through a descriptor of its own; a check still
// running when its owner goes is told to stop and left to end by itself, as a read from
// a mount that stopped answering may never return.
class SourceDamageCheck {
public:
    explicit SourceDamageCheck(const MeasuredSource& source);
    ~SourceDamageCheck();
    SourceDamageCheck(const SourceDamageCheck&) = delete;
    SourceDamageCheck& operator=(const SourceDamageCheck&) = delete;

    // What it found. Waits at most `deadline` (then the AppError ErrorKind::sourceStalled)
    // and until `stop` is requested (then ConversionCancelled); the check's own error is
    // thrown here.
    std::optional<SourceDamage> result(std::chrono::milliseconds deadline, const std::stop_token& stop);

private:
    struct Shared; // what the thread and its owner share
    std::shared_ptr<Shared> shared_;
};

} // namespace zt3
