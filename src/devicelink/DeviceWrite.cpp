#include "DeviceWrite.h"

#include "DeviceTool.h"
#include "WriteRecord.h"
#include "core/AppError.h"

#include <algorithm>
#include <system_error>

namespace zt3 {

namespace {

    // An orphaned write is stopped by its guard; while we watch, our own stop comes first
    // and the guard only records it.
    constexpr std::chrono::milliseconds guardDeadlineMargin { 10'000 };
    // No image of any screen comes near this; a bigger file is refused by the tool, and its
    // size must not stretch the deadline.
    constexpr std::uintmax_t largestImageBytes = 16 << 20;

    // Removes the record however the run ends: we saw the end, nobody needs to find it.
    struct RecordRemoval {
        const std::filesystem::path& record;
        ~RecordRemoval()
        {
            std::error_code ignored;
            std::filesystem::remove(record, ignored);
        }
    };

    std::vector<std::string> guardedArguments(const AnimationWrite& write, std::chrono::milliseconds deadline)
    {
        const auto guardSeconds = std::chrono::duration_cast<std::chrono::seconds>(deadline + guardDeadlineMargin);
        std::vector<std::string> arguments { "-B", write.guard.string(), writeRecordPath(write.workspace).string(),
            std::to_string(guardSeconds.count()), write.image.string(), "--", write.python };
        const auto tool = animationWriteArguments(
            write.script, write.port, write.image.string(), write.backup.string(), write.frameIntervalMs, write.check);
        arguments.insert(arguments.end(), tool.begin(), tool.end());
        return arguments;
    }

} // namespace

std::chrono::milliseconds writeDeadline(std::uintmax_t imageBytes, WriteCheck check)
{
    const auto pages = (std::min(imageBytes, largestImageBytes) + flashPageBytes - 1) / flashPageBytes;
    const auto perPage
        = writePageAllowance + (check == WriteCheck::readBack ? readBackPageAllowance : std::chrono::milliseconds(0));
    return writeStartAllowance + perPage * static_cast<std::int64_t>(pages);
}

std::filesystem::path writeGuardPath(const std::filesystem::path& toolScript)
{
    return toolScript.parent_path() / "write-guard.py";
}

WriteEnd runAnimationWrite(const AnimationWrite& write, const ProgressCallback& onProgress)
{
    std::error_code noSize;
    const auto imageBytes = std::filesystem::file_size(write.image, noSize);
    const auto deadline = write.deadline.value_or(writeDeadline(noSize ? 0 : imageBytes, write.check));

    ProgressReader reader;
    std::optional<double> highest;
    ProcessOptions options;
    options.outlivesUs = true;
    options.stallTimeout = write.stallLimit;
    options.timeout = deadline;
    options.showsProgress = [&](const std::string& text) {
        reader.feed(text);
        if (reader.highest() == highest)
            return false;
        highest = reader.highest();
        if (onProgress)
            onProgress(*highest);
        return true;
    };
    // Its record is all that tells of a write that outlived an earlier window.
    if (const auto earlier = findRecordedWrite(write.workspace); earlier && earlier->running)
        throw AppError(ErrorKind::anotherWriteRuns, { .texts = { earlier->started } });
    std::filesystem::create_directories(write.workspace);
    const auto record = writeRecordPath(write.workspace);
    const RecordRemoval removal { record };
    WriteEnd end;
    end.result = runProcess(write.python, guardedArguments(write, deadline), options);
    if (highest)
        end.highestPercent = static_cast<int>(*highest);
    end.stallLimit = write.stallLimit;
    end.deadline = deadline;
    end.check = write.check;
    return end;
}

} // namespace zt3
