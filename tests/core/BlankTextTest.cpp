#include "core/BlankText.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zt3 {
namespace {

    // A tool that printed only spaces, tabs and line breaks said nothing; any other
    // character, wherever it stands, is something it said.
    TEST(BlankText, OnlySpacesTabsAndLineBreaksAreBlank)
    {
        const struct {
            std::string_view text;
            bool blank;
        } cases[] {
            { "", true },
            { " \t\r\n \n", true },
            { "x", false },
            { "  \n\tx", false },
            { "x \r\n", false },
            { std::string_view("\n\0\n", 3), false },
            { "\v", false },
        };
        for (const auto& given : cases)
            EXPECT_EQ(isBlank(given.text), given.blank) << testing::PrintToString(given.text);
    }

} // namespace
} // namespace zt3
