/*
 * Tests the command lines built for the device tool script and the reading of progress from its
 * output. The argument tests fix the exact vectors for the report and animation-write commands,
 * including which flags the interval and the write check add or drop. The progress tests hold
 * lastProgressPercent to regexLastPercent, a std::regex reading of the same rule, on a table, on
 * random texts and on every prefix of one growing output. They also check that ProgressReader, fed
 * that output in arbitrary pieces, yields the same percentages as reading it whole.
 */
#include "devicelink/DeviceTool.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace zt3 {
namespace {

    using Arguments = std::vector<std::string>;

    TEST(DeviceToolArguments, DeviceReport)
    {
        // The script path goes between the interpreter option -B and the subcommand, unchanged.
        EXPECT_EQ(deviceReportArguments("/usr/share/zt3tool/vexa.py"),
            (Arguments { "-B", "/usr/share/zt3tool/vexa.py", "info-json" }));
    }

    TEST(DeviceToolArguments, AnimationWriteWithoutInterval)
    {
        // With no interval, the --frame-interval-ms pair is left off. The layout is always
        // st7735-096, and the default check adds --no-verify.
        EXPECT_EQ(animationWriteArguments("/s/vexa.py", "/dev/ttyACM0", "/w/generated/a.bin", "/w/backups/b.bin",
                      std::nullopt),
            (Arguments { "-B", "/s/vexa.py", "--port", "/dev/ttyACM0", "animation-write", "/w/generated/a.bin",
                "--layout", "st7735-096", "--layout-backup", "/w/backups/b.bin", "--no-verify", "--yes" }));
    }

    TEST(DeviceToolArguments, AnimationWriteWithReadBackLeavesOutNoVerify)
    {
        // Asking for a read-back removes only --no-verify and keeps every other argument in place.
        EXPECT_EQ(animationWriteArguments("/s/vexa.py", "/dev/ttyACM0", "/w/a.bin", "/w/b.bin", 100, WriteCheck::readBack),
            (Arguments { "-B", "/s/vexa.py", "--port", "/dev/ttyACM0", "animation-write", "/w/a.bin", "--layout",
                "st7735-096", "--layout-backup", "/w/b.bin", "--yes", "--frame-interval-ms", "100" }));
        // Leaving out the check argument must build the same vector as passing WriteCheck::fast.
        EXPECT_EQ(animationWriteArguments("/s/vexa.py", "/dev/ttyACM0", "/w/a.bin", "/w/b.bin", 100, WriteCheck::fast),
            animationWriteArguments("/s/vexa.py", "/dev/ttyACM0", "/w/a.bin", "/w/b.bin", 100));
    }

    TEST(DeviceToolArguments, AnimationWriteWithInterval)
    {
        struct Case {
            std::int64_t interval;
            const char* digits;
        };
        // Each interval appears as plain decimal digits, including 0 and 1234567890123, which
        // needs more than 32 bits. Ports and paths containing spaces or non-ASCII bytes pass
        // through as single arguments, without quoting.
        for (const auto& c : std::vector<Case> { { 100, "100" }, { 0, "0" }, { 16, "16" }, { 1234567890123, "1234567890123" } })
            EXPECT_EQ(animationWriteArguments("/s/vexa.py", "/dev/tty ZT", "/w/a b.bin", "/w/备份.bin", c.interval),
                (Arguments { "-B", "/s/vexa.py", "--port", "/dev/tty ZT", "animation-write", "/w/a b.bin", "--layout",
                    "st7735-096", "--layout-backup", "/w/备份.bin", "--no-verify", "--yes", "--frame-interval-ms",
                    c.digits }));
    }

    // The rule as the platform's regular expressions read it: the last match whose number
    // is a percentage from 0 to 100 wins.
    std::optional<double> regexLastPercent(const std::string& text)
    {
        // \s+ needs at least one whitespace character after the colon. In std::regex's default
        // grammar that means a space, tab, CR, LF, VT or FF. A UTF-8 non-breaking space is two
        // other bytes and does not match.
        static const std::regex pattern(R"(Programming animation:\s+(\d+)%)");
        std::optional<double> last;
        // The iterator walks non-overlapping matches from left to right, so the last assignment
        // belongs to the last valid report.
        for (auto match = std::sregex_iterator(text.begin(), text.end(), pattern); match != std::sregex_iterator();
             ++match) {
            // The capture holds only ASCII digits. A run of 400 nines overflows strtod to
            // infinity, which then fails the test below.
            const double value = std::strtod((*match)[1].str().c_str(), nullptr);
            // A value above 100 is skipped without clearing an earlier one. For example, "37%"
            // followed by "99999999999999999999%" still gives 37.
            if (value <= 100)
                last = value;
        }
        return last;
    }

    TEST(DeviceToolProgress, MatchesTheRegularExpressionOnATable)
    {
        struct Case {
            const char* name;
            std::string text;
            std::optional<double> percent;
        };
        // 400 digits are far beyond the largest double, about 1.8e308, so the parse cannot give a
        // finite value.
        const std::string many9(400, '9');
        const std::vector<Case> cases {
            { "empty", "", std::nullopt },
            { "one", "Programming animation: 37%", 37 },
            { "two_reports_last_wins", "Programming animation: 37%\nProgramming animation: 38%\n", 38 },
            { "lower_after_higher", "Programming animation: 90%\nProgramming animation: 12%", 12 },
            { "no_space_after_colon", "Programming animation:38%", std::nullopt },
            { "no_space_then_a_valid_one_earlier", "Programming animation: 5%\nProgramming animation:38%", 5 },
            { "lower_case", "programming animation: 38%", std::nullopt },
            { "upper_case", "PROGRAMMING ANIMATION: 38%", std::nullopt },
            { "tab", "Programming animation:\t42%", 42 },
            { "line_break_after_colon", "Programming animation:\n42%", 42 },
            { "crlf_and_spaces", "Programming animation: \r\n \t 43%", 43 },
            { "vertical_tab_form_feed", "Programming animation:\v\f44%", 44 },
            { "space_before_percent", "Programming animation: 45 %", std::nullopt },
            { "no_digits", "Programming animation: %", std::nullopt },
            { "no_percent", "Programming animation: 46", std::nullopt },
            { "percent_later", "Programming animation: 46 done 100%", std::nullopt },
            { "digits_in_the_middle", "Programming animation: 4x7%", std::nullopt },
            { "leading_zeros", "Programming animation: 007%", 7 },
            { "zero", "Programming animation: 0%", 0 },
            { "hundred", "Programming animation: 100%", 100 },
            { "above_hundred", "Programming animation: 250%", std::nullopt },
            { "just_above_hundred", "Programming animation: 101%", std::nullopt },
            { "hundred_with_zeros", "Programming animation: 000100%", 100 },
            { "huge", "Programming animation: 123456789012345678901234567890%", std::nullopt },
            { "too_large_for_a_double", "Programming animation: " + many9 + "%", std::nullopt },
            { "valid_then_huge", "Programming animation: 37%\nProgramming animation: 99999999999999999999%", 37 },
            { "double_percent", "Programming animation: 47%%", 47 },
            { "label_inside_other_text", "xxProgramming animation: 48%yy", 48 },
            { "label_repeated", "Programming animation: Programming animation: 49%", 49 },
            { "valid_then_broken_tail", "Programming animation: 50%\nProgramming animation: 5", 50 },
            { "valid_then_other_percent", "Programming animation: 51%\nCPU 99%\n", 51 },
            { "percent_first", "%Programming animation: 52%", 52 },
            { "colon_missing", "Programming animation 53%", std::nullopt },
            { "non_breaking_space", "Programming animation:\u00a054%", std::nullopt },
            { "fullwidth_digits", "Programming animation: ５５%", std::nullopt },
            { "chinese_around", "进度 Programming animation: 56% 完成", 56 },
            { "only_percents", "%%%%%%", std::nullopt },
        };
        for (const auto& c : cases) {
            // Each case must hold for both readings, so the table pins down the expected rule as
            // well as the agreement between the two.
            EXPECT_EQ(lastProgressPercent(c.text), c.percent) << c.name;
            EXPECT_EQ(regexLastPercent(c.text), c.percent) << c.name << " (regular expression)";
        }
    }

    TEST(DeviceToolProgress, MatchesTheRegularExpressionOnRandomTexts)
    {
        const std::vector<std::string> pieces { "Programming animation:", "Programming animation: ", " ", "\n", "\t",
            "\r\n", "7", "42", "100", "101", "99999999999999999999", "%", "x", ":", "programming animation:", "Programming", " animation:", "%%" };
        // A fixed seed makes the 3000 random texts the same on every run.
        std::mt19937 random(20240611);
        std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
        // A text has from 0 to 24 pieces, so the empty text is included. Pieces such as
        // "Programming" and " animation:" can join into a label across a boundary.
        std::uniform_int_distribution<int> length(0, 24);
        for (int round = 0; round < 3000; ++round) {
            std::string text;
            for (int count = length(random); count > 0; --count)
                text += pieces[piece(random)];
            // ASSERT stops at the first disagreement and prints the quoted text that caused it.
            ASSERT_EQ(lastProgressPercent(text), regexLastPercent(text)) << '"' << text << '"';
        }
    }

    TEST(DeviceToolProgress, EveryPrefixOfAGrowingOutput)
    {
        std::string output = "Layout record backed up\n";
        for (int percent = 0; percent <= 100; ++percent)
            output += "Programming animation: " + std::to_string(percent) + "%\n";
        output += "Animation written\n";
        // Every cut is tried, including cuts inside a number or before its percent sign. For
        // example, a cut after "...9%\nProgramming animation: 1" must still read 9.
        for (std::size_t size = 0; size <= output.size(); ++size) {
            const std::string prefix = output.substr(0, size);
            ASSERT_EQ(lastProgressPercent(prefix), regexLastPercent(prefix)) << size;
        }
    }

    TEST(DeviceToolProgress, PiecesReadAsTheirWholeWhereverTheyAreCut)
    {
        std::string output = "Layout record backed up\n";
        for (int percent = 0; percent <= 100; ++percent)
            output += "Programming animation: " + std::to_string(percent) + "%\r\n";
        // The final oversized report must not replace the 100 reached before it.
        output += "Programming animation: 99999999999999999999%\nAnimation written\n";
        std::mt19937 random(7);
        for (int round = 0; round < 200; ++round) {
            ProgressReader reader;
            std::optional<double> last;
            std::uniform_int_distribution<std::size_t> length(0, 40);
            for (std::size_t at = 0; at < output.size();) {
                // Piece lengths run from 0 to 40 bytes, so empty feeds happen. The min keeps the
                // last piece inside the output.
                const auto size = std::min(length(random), output.size() - at);
                // ProgressReader keeps an unfinished report between calls, so a report cut across
                // pieces must still be read as a whole.
                if (const auto percent = reader.feed(std::string_view(output).substr(at, size)))
                    last = percent;
                at += size;
            }
            ASSERT_EQ(last, 100) << round;
        }
        // Every report in order, one piece per byte.
        ProgressReader reader;
        std::vector<double> seen;
        // Fed one byte at a time, feed must return each of the 101 reports exactly once and in
        // order. The CRLF endings and the oversized final report must add nothing.
        for (const char c : output)
            if (const auto percent = reader.feed(std::string_view(&c, 1)))
                seen.push_back(*percent);
        ASSERT_EQ(seen.size(), 101u);
        for (int percent = 0; percent <= 100; ++percent)
            EXPECT_EQ(seen[static_cast<std::size_t>(percent)], percent);
    }

} // namespace
} // namespace zt3
