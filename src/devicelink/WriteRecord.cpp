#include "WriteRecord.h"

#include "DeviceTool.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <vector>

namespace zt3 {

namespace {

    using Clock = std::chrono::steady_clock;
    using Json = nlohmann::json;

    // The guard keeps a 64 KiB tail, which JSON escapes at most sixfold.
    constexpr std::uintmax_t largestRecordBytes = 1 << 20;
    constexpr std::size_t largestProcFileBytes = 64 * 1024;
    // When the processes cannot be watched through pidfds, how often to look again.
    constexpr auto lookAgain = std::chrono::milliseconds(100);

    std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::uintmax_t limit)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::string data(static_cast<std::size_t>(limit) + 1, '\0');
        in.read(data.data(), static_cast<std::streamsize>(data.size()));
        data.resize(static_cast<std::size_t>(in.gcount()));
        if (data.size() > limit)
            return std::nullopt;
        return data;
    }

    std::string currentBootId()
    {
        auto id = readSmallFile("/proc/sys/kernel/random/boot_id", 64).value_or("");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
            id.pop_back();
        return id;
    }

    struct RecordedProcess {
        pid_t pid = 0;
        std::uint64_t startTicks = 0;
    };

    // Whether `process` still runs as the program `program`: a pid is given out again once
    // its process is gone, but never with the same start time within one boot.
    bool stillRuns(const RecordedProcess& process, const std::string& program)
    {
        const auto procFolder = std::filesystem::path("/proc") / std::to_string(process.pid);
        const auto stat = readSmallFile(procFolder / "stat", largestProcFileBytes);
        if (!stat)
            return false;
        // The command name may hold spaces and ")"; the fields after its last ")" are fixed:
        // the state first, the start time twentieth.
        const auto close = stat->rfind(')');
        if (close == std::string::npos)
            return false;
        std::vector<std::string> fields;
        std::size_t at = close + 2;
        while (at < stat->size() && fields.size() < 20) {
            const auto space = stat->find(' ', at);
            fields.push_back(stat->substr(at, space - at));
            at = space == std::string::npos ? stat->size() : space + 1;
        }
        if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
            return false;
        if (fields[19] != std::to_string(process.startTicks))
            return false;
        const auto commandLine = readSmallFile(procFolder / "cmdline", largestProcFileBytes);
        return commandLine && commandLine->substr(0, commandLine->find('\0')) == program;
    }

    struct Record {
        RecordedWrite write;
        std::vector<RecordedProcess> processes; // the guard, then the tool once started
    };

    std::optional<RecordedProcess> recordedProcess(const Json& json, const char* pidKey, const char* startKey)
    {
        if (!json.contains(pidKey) || !json.contains(startKey) || json.at(startKey).is_null())
            return std::nullopt;
        return RecordedProcess { json.at(pidKey).get<pid_t>(), json.at(startKey).get<std::uint64_t>() };
    }

    WriteEnd recordedEnd(const Json& end, std::chrono::milliseconds deadline)
    {
        WriteEnd result;
        auto& process = result.result;
        process.output = end.at("output").get<std::string>();
        if (!end.at("signal").is_null()) {
            process.status = end.at("signal").get<int>();
            process.signaled = true;
        } else {
            process.status = end.at("status").get<int>();
        }
        if (end.at("stopped").is_string())
            process.end = ProcessEnd::timedOut;
        ProgressReader reader;
        reader.feed(process.output);
        if (const auto highest = reader.highest())
            result.highestPercent = static_cast<int>(*highest);
        result.deadline = deadline;
        return result;
    }

    Record parseRecord(const std::string& text)
    {
        const auto json = Json::parse(text);
        Record record;
        record.write.image = json.at("image").get<std::string>();
        record.write.started = json.at("started").get<std::string>();
        const auto program = json.at("tool").at(0).get<std::string>();
        const bool sameBoot = json.at("boot_id").get<std::string>() == currentBootId();
        for (const auto& process :
            { recordedProcess(json, "guard_pid", "guard_start"), recordedProcess(json, "tool_pid", "tool_start") })
            if (process) {
                record.processes.push_back(*process);
                record.write.running = record.write.running || (sameBoot && stillRuns(*process, program));
            }
        if (json.contains("end")) {
            const auto deadline = std::chrono::seconds(json.at("deadline_seconds").get<std::int64_t>());
            record.write.end = recordedEnd(json.at("end"), deadline);
        }
        return record;
    }

    // The record as the file holds it now, or nothing when there is none; an unreadable one
    // tells only that a write was started.
    std::optional<Record> readRecordOnce(const std::filesystem::path& workspace)
    {
        const auto path = writeRecordPath(workspace);
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            return std::nullopt;
        const auto text = readSmallFile(path, largestRecordBytes);
        if (text) {
            try {
                return parseRecord(*text);
            } catch (const std::exception&) {
                // Falls through to the record that knows nothing.
            }
        }
        return Record {};
    }

    // The processes are asked whether they run after the file was read, so a write that
    // ended in between looks ended without the end the guard wrote just before it went.
    // Read again, the file holds everything those processes ever wrote.
    std::optional<Record> readRecord(const std::filesystem::path& workspace)
    {
        auto record = readRecordOnce(workspace);
        if (record && !record->write.running && !record->write.end)
            record = readRecordOnce(workspace);
        return record;
    }

    // Waits until one of the processes ends or `until` passes.
    void waitForAnEnd(const std::vector<RecordedProcess>& processes, Clock::time_point until)
    {
        std::vector<pollfd> watched;
        for (const auto& process : processes) {
            const int fd = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
            if (fd >= 0)
                watched.push_back({ fd, POLLIN, 0 });
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        auto wait = std::clamp<std::int64_t>(left.count(), 0, INT_MAX);
        // A pid that has been given out again is watched in vain; looking again in a while
        // sees through that.
        wait = std::min<std::int64_t>(wait, watched.size() == processes.size() ? 1000 : lookAgain.count());
        ::poll(watched.data(), watched.size(), static_cast<int>(wait));
        for (const auto& entry : watched)
            ::close(entry.fd);
    }

} // namespace

std::filesystem::path writeRecordPath(const std::filesystem::path& workspace)
{
    return workspace / "running-write.json";
}

std::optional<RecordedWrite> findRecordedWrite(const std::filesystem::path& workspace)
{
    auto record = readRecord(workspace);
    if (!record)
        return std::nullopt;
    return record->write;
}

std::optional<RecordedWrite> waitForRecordedWrite(
    const std::filesystem::path& workspace, std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    for (;;) {
        auto record = readRecord(workspace);
        if (!record || !record->write.running || Clock::now() >= until)
            return record ? std::optional(record->write) : std::nullopt;
        waitForAnEnd(record->processes, until);
    }
}

WriteOutcome recordedOutcome(const RecordedWrite& write)
{
    if (write.end)
        return judgeWrite(*write.end);
    return { WriteFailure { WriteFailureKind::interrupted, std::nullopt, 0, {}, {}, {} } };
}

void forgetRecordedWrite(const std::filesystem::path& workspace)
{
    std::error_code ignored;
    std::filesystem::remove(writeRecordPath(workspace), ignored);
}

} // namespace zt3
