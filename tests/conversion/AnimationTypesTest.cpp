/*
 * Checks the fixed facts of the single screen layout, the numbering and labels of the four
 * orientation compensations, and that an error carrying the device tool's own text is described
 * unchanged. Every expectation is a literal value, so changing a profile size, a label's wording
 * or the number mapping means changing it here too.
 */
#include "core/AppError.h"
#include "core/OrientationCompensation.h"
#include "core/ScreenProfile.h"
#include "texts/Texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace zt3 {
namespace {

    TEST(ScreenProfile, TheOneLayoutAndItsSizes)
    {
        const auto& profile = ScreenProfile::st7735_096;
        EXPECT_EQ(profile.identifier, "st7735-096");
        EXPECT_EQ(profile.width, 160);
        EXPECT_EQ(profile.height, 80);
        EXPECT_EQ(profile.frameCount, 36);
        // 160 × 80 = 12,800 pixels at two bytes each gives 25,600 bytes per frame.
        EXPECT_EQ(profile.bytesPerFrame(), 25'600);
        // 36 frames × 25,600 bytes = 921,600.
        EXPECT_EQ(profile.byteCount(), 921'600);
    }

    TEST(ScreenProfile, OnlyTheExactIdentifierNamesIt)
    {
        ASSERT_TRUE(ScreenProfile::fromIdentifier("st7735-096"));
        EXPECT_EQ(ScreenProfile::fromIdentifier("st7735-096")->identifier, "st7735-096");
        // Case, surrounding spaces, an underscore, the empty string and a prefix are all refused.
        for (const char* text : { "ST7735-096", "st7735-096 ", " st7735-096", "st7735_096", "", "st7735" })
            EXPECT_FALSE(ScreenProfile::fromIdentifier(text)) << '"' << text << '"';
    }

    TEST(OrientationCompensation, NumbersAndLabelsInTheirOrder)
    {
        const char* const labels[] = { "不补偿（原始数据）", "旋转 180°", "左右镜像", "上下镜像" };
        for (int index = 0; index < 4; ++index) {
            const auto orientation = allOrientations[static_cast<std::size_t>(index)];
            EXPECT_EQ(number(orientation), index);
            EXPECT_EQ(orientationLabel(orientation), QString::fromUtf8(labels[index]));
            EXPECT_EQ(orientationFromNumber(index), orientation);
        }
        EXPECT_EQ(orientationFromNumber(0), OrientationCompensation::normal);
    }

    TEST(OrientationCompensation, OtherNumbersGiveNone)
    {
        // 4294967296 is 2^32, whose low 32 bits are zero, so it must not read as the normal
        // orientation.
        for (const std::int64_t value : { std::int64_t { -1 }, std::int64_t { 4 }, std::int64_t { 256 },
                 std::int64_t { 4294967296 }, std::numeric_limits<std::int64_t>::min() })
            EXPECT_FALSE(orientationFromNumber(value)) << value;
    }

    TEST(AppError, TheDeviceToolsOwnWordsAreShownExactlyAsWritten)
    {
        // Texts with %1 and %% show that no placeholder substitution reaches the device tool's
        // words.
        for (const std::string message : { "未知屏幕布局。", "转换失败。\nffmpeg output\n", "", "100% %1 %%2" }) {
            const AppError error(ErrorKind::deviceReportRefused, { .texts = { message } });
            EXPECT_EQ(describeBytes(error), message);
            EXPECT_EQ(describe(error), QString::fromStdString(message));
        }
    }

} // namespace
} // namespace zt3
