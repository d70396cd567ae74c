// --prepare's framing options: every choice, and one clear sentence for each bad one.
#include "cli/FramingOptions.h"
#include "core/AppError.h"
#include "texts/Texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt3 {
namespace {

    // Sets every option once and reads each parsed field back. An empty list, and a list that
    // spells out nearest, cover and zoom 1, must both equal a default Framing, so naming a default
    // is accepted.
    TEST(FramingOptions, ParsesEveryChoice)
    {
        // Hex digits are read in either case: "1a2B3c" gives bytes 0x1A, 0x2B and 0x3C. "0.25,1"
        // splits at the comma into focusX 0.25 and focusY 1.0.
        const Framing framing = parseFramingOptions({ "--scale", "smooth", "--dither", "--fit", "contain",
            "--background", "1a2B3c", "--zoom", "2.5", "--focus", "0.25,1" });
        EXPECT_EQ(framing.scale, ScaleFilter::smooth);
        EXPECT_TRUE(framing.dither);
        EXPECT_EQ(framing.fit, Fit::contain);
        EXPECT_EQ(framing.background, (RGB8 { 0x1A, 0x2B, 0x3C }));
        EXPECT_EQ(framing.zoom, 2.5);
        EXPECT_EQ(framing.focusX, 0.25);
        EXPECT_EQ(framing.focusY, 1.0);
        EXPECT_EQ(parseFramingOptions({}), Framing {});
        EXPECT_EQ(parseFramingOptions({ "--scale", "nearest", "--fit", "cover", "--zoom", "1" }), Framing {});
    }

    TEST(FramingOptions, TakesAValueAfterAnEqualsSignAsAfterASpace)
    {
        const std::vector<std::string> spaced { "--scale", "smooth", "--fit", "contain", "--background", "1a2B3c",
            "--zoom", "2.5", "--focus", "0.25,1", "--dither" };
        const std::vector<std::string> joined { "--scale=smooth", "--fit=contain", "--background=1a2B3c", "--zoom=2.5",
            "--focus=0.25,1", "--dither" };
        EXPECT_EQ(parseFramingOptions(joined), parseFramingOptions(spaced));
        EXPECT_NE(parseFramingOptions(joined), Framing {});
        // The joined and spaced forms can be mixed in one list.
        EXPECT_EQ(parseFramingOptions({ "--zoom=2", "--scale", "smooth" }).zoom, 2.0);
    }

    TEST(FramingOptions, RefusesBadValuesWithOneClearSentence)
    {
        // The zoom range is 1 to 8, and 0.5, 9, "nan" and a trailing "2x" all fail. "--zoom" with
        // no value gives a message about the missing value, but "--zoom=" gives the range message.
        // A repeat is refused even when one use is joined and the other spaced, and --dither takes
        // no value either way.
        const struct {
            std::vector<std::string> options;
            std::string message;
        } cases[] = {
            { { "--scale", "bilinear" }, "--scale 只能是 nearest 或 smooth。" },
            { { "--fit", "fill" }, "--fit 只能是 cover 或 contain。" },
            { { "--background", "#000000" }, "--background 必须是六位十六进制颜色 RRGGBB，例如 1A2B3C。" },
            { { "--background", "12345" }, "--background 必须是六位十六进制颜色 RRGGBB，例如 1A2B3C。" },
            { { "--background", "GG0000" }, "--background 必须是六位十六进制颜色 RRGGBB，例如 1A2B3C。" },
            { { "--zoom", "0.5" }, "--zoom 必须是 1 到 8 之间的数。" },
            { { "--zoom", "9" }, "--zoom 必须是 1 到 8 之间的数。" },
            { { "--zoom", "nan" }, "--zoom 必须是 1 到 8 之间的数。" },
            { { "--zoom", "2x" }, "--zoom 必须是 1 到 8 之间的数。" },
            { { "--focus", "0.5" }, "--focus 必须是两个 0 到 1 之间的数，用逗号分开，例如 0.5,0.3。" },
            { { "--focus", "0.5,1.5" }, "--focus 必须是两个 0 到 1 之间的数，用逗号分开，例如 0.5,0.3。" },
            { { "--focus", "-0.1,0.5" }, "--focus 必须是两个 0 到 1 之间的数，用逗号分开，例如 0.5,0.3。" },
            { { "--zoom" }, "选项 --zoom 缺少取值。" },
            { { "--dither", "--dither" }, "选项 --dither 只能给一次。" },
            { { "--sharpen" }, "未知选项：--sharpen。" },
            { { "--sharpen=2" }, "未知选项：--sharpen=2。" },
            { { "-z" }, "未知选项：-z。" },
            { { "--zoom=9" }, "--zoom 必须是 1 到 8 之间的数。" },
            { { "--zoom=" }, "--zoom 必须是 1 到 8 之间的数。" },
            { { "--scale=smooth", "--scale", "nearest" }, "选项 --scale 只能给一次。" },
            { { "--dither=yes" }, "选项 --dither 不带取值。" },
            { { "--dither", "smooth" }, "多余的参数：smooth。" },
        };
        for (const auto& c : cases) {
            try {
                parseFramingOptions(c.options);
                // Reaching this line means the bad list parsed; the message names the row that
                // slipped through. Any exception other than AppError escapes the loop and fails
                // the whole test.
                ADD_FAILURE() << c.message << ": accepted";
            } catch (const AppError& error) {
                EXPECT_EQ(describeBytes(error), c.message);
            }
        }
    }

} // namespace
} // namespace zt3
