#include "ProcessorTime.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

namespace zt3 {

namespace {
    // After the name: the state is field 3 of the line; utime, stime, cutime and cstime
    // are fields 14 to 17.
    constexpr int firstCountedField = 14 - 3;
    constexpr int countedFields = 4;
    // The line is a few hundred bytes; a name is at most 16.
    constexpr std::size_t statBytes = 1024;
}

std::optional<std::chrono::milliseconds> processorTimeInStat(std::string_view stat, long ticksPerSecond)
{
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string_view::npos || ticksPerSecond <= 0)
        return std::nullopt;
    const char* at = stat.data() + nameEnd + 1;
    const char* const end = stat.data() + stat.size();
    std::uint64_t ticks = 0;
    for (int field = 0; field < firstCountedField + countedFields; ++field) {
        while (at < end && *at == ' ')
            ++at;
        const char* const fieldEnd = std::find(at, end, ' ');
        if (at == fieldEnd)
            return std::nullopt;
        if (field >= firstCountedField) {
            std::uint64_t value = 0;
            const auto parsed = std::from_chars(at, fieldEnd, value);
            // No process counts this many ticks; the sum then stays far within range.
            if (parsed.ec != std::errc() || parsed.ptr != fieldEnd || value > (std::uint64_t { 1 } << 48))
                return std::nullopt;
            ticks += value;
        }
        at = fieldEnd;
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(ticks * 1000 / static_cast<std::uint64_t>(ticksPerSecond)));
}

ProcessorClock::ProcessorClock(pid_t pid)
    : stat_(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC))
    , ticksPerSecond_(::sysconf(_SC_CLK_TCK))
{
}

std::optional<std::chrono::milliseconds> ProcessorClock::used() const
{
    if (stat_.get() < 0)
        return std::nullopt;
    std::array<char, statBytes> line;
    const ssize_t count = ::pread(stat_.get(), line.data(), line.size(), 0);
    if (count <= 0)
        return std::nullopt;
    return processorTimeInStat(std::string_view(line.data(), static_cast<std::size_t>(count)), ticksPerSecond_);
}

} // namespace zt3
