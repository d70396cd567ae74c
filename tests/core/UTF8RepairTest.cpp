/*
 * Checks a streaming UTF-8 repairer, a tail cutter and a strict validator with table-driven cases.
 * Each Repair case feeds its pieces in order to one UTF8Repair, appends finish(), and then
 * requires the joined text to equal the expected text and also pass isValidUTF8. That second check
 * means the repairer and the validator must agree on what counts as valid. Several cases split one
 * character across feed calls, so the repairer has to hold unfinished bytes between calls and
 * settle them at finish. The lastBytes cases keep at most a byte count while ending on a whole
 * character, and UTF8Validity lists sequences the validator must accept or reject.
 */
#include "core/UTF8Repair.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zt3 {
namespace {

    struct RepairCase {
        const char* name;
        std::vector<std::string> pieces;
        std::string text;
    };

    void PrintTo(const RepairCase& value, std::ostream* out) { *out << value.name; }

    class Repair : public ::testing::TestWithParam<RepairCase> { };

    TEST_P(Repair, ReplacesInvalidBytesAndKeepsTheRest)
    {
        // One repairer serves all pieces, because a character split between pieces only comes out
        // whole if the held bytes survive from one feed call to the next.
        UTF8Repair repair;
        std::string text;
        for (const auto& piece : GetParam().pieces)
            text += repair.feed(piece);
        // finish must flush any bytes still held; TruncatedAtTheEnd expects an unfinished sequence
        // at the very end to become one replacement mark.
        text += repair.finish();
        EXPECT_EQ(text, GetParam().text);
        EXPECT_TRUE(isValidUTF8(text));
    }

    // Going by the expected texts, a started sequence that breaks off becomes one replacement
    // mark, while each byte that can neither start nor continue a valid character gets its own
    // mark. That is why Surrogate yields three marks, Overlong two and BadThirdByte two.
    INSTANTIATE_TEST_SUITE_P(UTF8Text, Repair,
        ::testing::Values(RepairCase { "Valid", { "a中🙂" }, "a中🙂" },
            RepairCase { "SplitThreeWays", { "\xe4", "\xb8", "\xadx" }, "中x" },
            RepairCase { "SplitFourByte", { "\xf0\x9f", "\x99\x82" }, "🙂" },
            RepairCase { "ByteFF", { "ok\xff", "ok" }, "ok\uFFFDok" },
            RepairCase { "TruncatedBeforeAscii", { "\xe4\xb8x" }, "\uFFFDx" },
            RepairCase { "TruncatedAtTheEnd", { "ok\xe4\xb8" }, "ok\uFFFD" },
            RepairCase { "BadThirdByte", { "\xe4\xb8\xc0" }, "\uFFFD\uFFFD" },
            RepairCase { "Surrogate", { "\xed\xa0\x80" }, "\uFFFD\uFFFD\uFFFD" },
            RepairCase { "Overlong", { "\xc0\xaf" }, "\uFFFD\uFFFD" },
            RepairCase { "LoneContinuationAcrossPieces", { "a", "\x80", "b" }, "a\uFFFDb" }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(UTF8Text, LastBytesEndOnACharacterBoundary)
    {
        EXPECT_EQ(lastBytes("abc", 5), "abc");
        EXPECT_EQ(lastBytes("abcdef", 3), "def");
        // With a limit of 3, the last three bytes would begin inside the three-byte character, so
        // the expected result falls back to the trailing byte alone rather than a broken
        // character.
        EXPECT_EQ(lastBytes("a中b", 3), "b"); // "中" does not fit whole
        EXPECT_EQ(lastBytes("a中b", 4), "中b");
        EXPECT_EQ(lastBytes("abc", 0), "");
    }

    struct UTF8Case {
        const char* name;
        std::string bytes;
        bool valid;
    };

    void PrintTo(const UTF8Case& value, std::ostream* out) { *out << value.name; }

    class UTF8Validity : public ::testing::TestWithParam<UTF8Case> { };

    TEST_P(UTF8Validity, IsStrict)
    {
        EXPECT_EQ(isValidUTF8(GetParam().bytes), GetParam().valid);
    }

    // Nul is valid because a zero byte is an ordinary character; the explicit length of 3 keeps
    // std::string from stopping at it.
    INSTANTIATE_TEST_SUITE_P(UTF8Text, UTF8Validity,
        ::testing::Values(UTF8Case { "Empty", "", true }, UTF8Case { "Ascii", "abc\n\t", true },
            UTF8Case { "Nul", std::string("a\0b", 3), true }, UTF8Case { "TwoBytes", "\xc2\x80\xdf\xbf", true },
            UTF8Case { "ThreeBytes", "\xe0\xa0\x80\xe4\xb8\xad\xef\xbf\xbf", true },
            UTF8Case { "FourBytes", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true },
            UTF8Case { "LastBeforeSurrogates", "\xed\x9f\xbf", true },
            UTF8Case { "OverlongTwoBytes", "\xc0\xaf", false }, UTF8Case { "OverlongC1", "\xc1\xbf", false },
            UTF8Case { "OverlongThreeBytes", "\xe0\x80\xaf", false },
            UTF8Case { "OverlongFourBytes", "\xf0\x8f\xbf\xbf", false },
            UTF8Case { "HighSurrogate", "\xed\xa0\x80", false }, UTF8Case { "LowSurrogate", "\xed\xbf\xbf", false },
            UTF8Case { "AboveMaximum", "\xf4\x90\x80\x80", false }, UTF8Case { "LeadF5", "\xf5\x80\x80\x80", false },
            UTF8Case { "LoneContinuation", "a\x80", false }, UTF8Case { "TruncatedAtEnd", "ok\xe4\xb8", false },
            UTF8Case { "TruncatedBeforeAscii", "\xe4\xb8x", false },
            UTF8Case { "BadThirdByte", "\xe4\xb8\xc0", false }, UTF8Case { "ByteFF", "\xff", false }),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zt3
