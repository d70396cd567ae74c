/*
 * Checks the size guards applied before conversion, each of which refuses with an AppError whose
 * message bytes are compared in full. requirePictureSizeWithinLimit is driven by a parameterised
 * table, and coverSize is checked directly. requireImageCountWithinLimit and
 * requireAnimationPixelsWithinLimit are checked on each side of their bounds.
 */
#include "conversion/PictureSizeLimit.h"
#include "core/AppError.h"
#include "texts/Texts.h"

#include <gtest/gtest.h>

#include <string>

namespace zt3 {
namespace {

    struct SizeCase {
        const char* name;
        std::int64_t width;
        std::int64_t height;
        std::string message; // empty: accepted
    };

    // Lets gtest print a case by its name in failure output.
    void PrintTo(const SizeCase& value, std::ostream* out) { *out << value.name; }

    class PictureSize : public ::testing::TestWithParam<SizeCase> { };

    TEST_P(PictureSize, IsCheckedAgainstTheOneLimit)
    {
        const auto& param = GetParam();
        try {
            requirePictureSizeWithinLimit(param.width, param.height);
            EXPECT_EQ(param.message, "") << "accepted";
        } catch (const AppError& error) {
            // An AppError on a case meant to pass also fails here, because its text is compared
            // with the empty message.
            EXPECT_EQ(describeBytes(error), param.message);
        }
    }

    // Traced against 100,000,000: 15626 × 1 covers as 1,250,080 × 80, and 1 × 3907 covers as 160 ×
    // 625,120 = 100,019,200. 4,000,000,000 squared is 1.6e19, beyond std::int64_t, yet it is
    // refused like any other case.
    const std::string limit = "，上限为 100000000 像素。";

    // The picture itself and the picture scaled to cover the 160x80 screen are both bounded;
    // it reaches the limit at a ratio of 15625:1 (6400 x 15625 pixels), or of 1:3906.25.
    INSTANTIATE_TEST_SUITE_P(PictureSizeLimit, PictureSize,
        ::testing::Values(SizeCase { "OnePixel", 1, 1, "" }, SizeCase { "Photo", 4032, 3024, "" },
            SizeCase { "AtTheLimit", 10'000, 10'000, "" },
            SizeCase { "OneRowOver", 10'000, 10'001, "图片尺寸过大：10000×10001 像素" + limit },
            SizeCase { "HeicGrid", 32'000, 32'000, "图片尺寸过大：32000×32000 像素" + limit },
            SizeCase { "SideBeyondAnyProduct", 4'000'000'000, 4'000'000'000,
                "图片尺寸过大：4000000000×4000000000 像素" + limit },
            SizeCase { "WidestAllowed", 15'625, 1, "" },
            SizeCase { "WiderStill", 15'626, 1, "图片尺寸过大：15626×1 像素铺满屏幕需放大到 1250080×80 像素" + limit },
            SizeCase { "TallestAllowed", 1, 3'906, "" },
            SizeCase { "TallerStill", 1, 3'907, "图片尺寸过大：1×3907 像素铺满屏幕需放大到 160×625120 像素" + limit },
            SizeCase { "ThinGifScreen", 1, 65'535, "图片尺寸过大：1×65535 像素铺满屏幕需放大到 160×10485600 像素" + limit },
            SizeCase { "NoSizeIsLeftToTheCaller", 0, 70'000, "" }),
        [](const auto& info) { return std::string(info.param.name); });

    // On the 160 × 80 screen, 80 × 80 grows to 160 × 160. 7 × 3 takes height 80 and width 7 × 80 /
    // 3 = 186.7, rounded up to 187.
    TEST(PictureSizeLimit, CoverSizeFillsTheScreenAndKeepsTheShape)
    {
        const auto& screen = ScreenProfile::st7735_096;
        EXPECT_EQ(coverSize(320, 80, screen).width, 320);
        EXPECT_EQ(coverSize(320, 80, screen).height, 80);
        EXPECT_EQ(coverSize(80, 80, screen).width, 160);
        EXPECT_EQ(coverSize(80, 80, screen).height, 160);
        EXPECT_EQ(coverSize(3, 1, screen).width, 240); // rounded up, never below the scaler's size
        EXPECT_EQ(coverSize(7, 3, screen).width, 187);
        EXPECT_EQ(coverSize(7, 3, screen).height, 80);
    }

    TEST(PictureSizeLimit, ImageCount)
    {
        EXPECT_NO_THROW(requireImageCountWithinLimit(10'000));
        try {
            requireImageCountWithinLimit(10'001);
            ADD_FAILURE() << "accepted";
        } catch (const AppError& error) {
            EXPECT_EQ(describeBytes(error), "动画帧数过多：共 10001 帧，上限为 10000 帧。");
        }
    }

    TEST(PictureSizeLimit, AnimationPixelsInAll)
    {
        // 1920 × 1080 × 964 = 1,998,950,400, which is under 2,000,000,000; 20,000 × 5,000 × 20 is
        // exactly the bound.
        EXPECT_NO_THROW(requireAnimationPixelsWithinLimit(1920, 1080, 964));
        EXPECT_NO_THROW(requireAnimationPixelsWithinLimit(20'000, 5'000, 20));
        // One image is a still, bound by the picture size alone.
        EXPECT_NO_THROW(requireAnimationPixelsWithinLimit(10'000, 10'000, 1));
        try {
            // One more frame makes 2,100,000,000.
            requireAnimationPixelsWithinLimit(20'000, 5'000, 21);
            ADD_FAILURE() << "accepted";
        } catch (const AppError& error) {
            EXPECT_EQ(describeBytes(error), "动画过大：共 21 帧、每帧 20000×5000 像素，总像素数上限为 2000000000。");
        }
    }

} // namespace
} // namespace zt3
