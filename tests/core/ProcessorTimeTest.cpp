// Reading a child's processor time from its line in /proc.
#include "core/ProcessorTime.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

namespace zt3 {
namespace {

    using namespace std::chrono_literals;

    struct StatCase {
        const char* name;
        std::string line;
        long ticksPerSecond;
        std::optional<std::chrono::milliseconds> time;
    };

    void PrintTo(const StatCase& value, std::ostream* out) { *out << value.name; }

    // A line as the kernel writes it, with the name and the four counted fields given:
    // utime, stime, cutime, cstime follow minflt, cminflt, majflt, cmajflt.
    std::string statLine(const std::string& name, const std::string& counted)
    {
        return "4242 (" + name + ") R 1 4242 4242 0 -1 4194304 98 0 0 0 " + counted
            + " 20 0 1 0 51031 3133440 395 18446744073709551615 0 0 0 0 0 0 0 0 0 17 1 0 0 0 0 0\n";
    }

    class ProcessorTimeInStat : public ::testing::TestWithParam<StatCase> { };

    TEST_P(ProcessorTimeInStat, CountsUserAndSystemTimeOfTheProcessAndItsWaitedChildren)
    {
        const auto& param = GetParam();
        EXPECT_EQ(processorTimeInStat(param.line, param.ticksPerSecond), param.time);
    }

    INSTANTIATE_TEST_SUITE_P(ProcessorTime, ProcessorTimeInStat,
        ::testing::Values(StatCase { "AllFourFields", statLine("ffmpeg", "1 20 300 4000"), 100, 43'210ms },
            StatCase { "OtherTickRate", statLine("ffmpeg", "250 0 0 0"), 250, 1'000ms },
            StatCase { "PartsOfATick", statLine("ffmpeg", "1 0 0 0"), 3, 333ms },
            StatCase { "Nothing", statLine("sleep", "0 0 0 0"), 100, 0ms },
            // A name may hold spaces and parentheses, even ") R 1 2 3".
            StatCase { "NameLikeFields", statLine("a) R 1 2 3 4 5 6 7 8 9 10 11 12 (b", "7 0 0 0"), 100, 70ms },
            StatCase { "CutShort", "4242 (ffmpeg) R 1 4242 4242 0 -1 4194304 98 0 0 0 5 6", 100, std::nullopt },
            StatCase { "NoName", "4242 ffmpeg R 1 4242 4242 0 -1 4194304 98 0 0 0 1 0 0 0 20", 100, std::nullopt },
            StatCase { "NotANumber", statLine("ffmpeg", "1 x 0 0"), 100, std::nullopt },
            StatCase { "Negative", statLine("ffmpeg", "-1 0 0 0"), 100, std::nullopt },
            StatCase { "BeyondAnyCount", statLine("ffmpeg", "99999999999999999999 0 0 0"), 100, std::nullopt },
            StatCase { "NoTickRate", statLine("ffmpeg", "1 0 0 0"), 0, std::nullopt }),
        [](const auto& info) { return std::string(info.param.name); });

    // A child's clock grows while it works and stays its own once another process could
    // have its number: after the child has been waited for, nothing more is read.
    TEST(ProcessorTime, AChildsClockFollowsThatChildAlone)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const auto end = std::chrono::steady_clock::now() + 60s;
            while (std::chrono::steady_clock::now() < end) { }
            ::_exit(0);
        }
        const ProcessorClock clock(child);
        const auto first = clock.used();
        std::optional<std::chrono::milliseconds> later;
        for (int looks = 0; looks < 6000 && (!later || *later <= *first); ++looks) {
            ::usleep(10'000);
            later = clock.used();
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(first.has_value());
        ASSERT_TRUE(later.has_value());
        EXPECT_GT(*later, *first);
        EXPECT_EQ(clock.used(), std::nullopt);
        EXPECT_EQ(ProcessorClock(child).used(), std::nullopt);
    }

} // namespace
} // namespace zt3
