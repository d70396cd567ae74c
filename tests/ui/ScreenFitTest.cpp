// How big the window opens on screens of every size, and which enlargements of the
// preview keep the gadget's pixels whole on screens of every pixel ratio.
#include "ui/ScreenFit.h"

#include <gtest/gtest.h>

namespace zt3 {
namespace {

    struct FitCase {
        const char* label;
        QSize room;
        QSize window;
    };
    void PrintTo(const FitCase& value, std::ostream* out) { *out << value.label; }

    class ScreenFit : public ::testing::TestWithParam<FitCase> { };

    constexpr QSize designed { 980, 740 };

    TEST_P(ScreenFit, OpensAtTheDesignedSizeOrWhatFits)
    {
        EXPECT_EQ(openingWindowSize(designed, GetParam().room), GetParam().window);
    }

    INSTANTIATE_TEST_SUITE_P(Screens, ScreenFit,
        ::testing::Values( //
            FitCase { "RoomEnough", { 1920, 1050 }, { 980, 740 } },
            FitCase { "ExactlyThePage", { 980, 740 }, { 980, 740 } },
            // 1080 at 1.5 times, less the title bar.
            FitCase { "TooLow", { 1280, 700 }, { 980, 700 } },
            // 768 at 1.5 times.
            FitCase { "TooNarrow", { 908, 1000 }, { 908, 740 } },
            // 768 at twice the size.
            FitCase { "TooSmallBothWays", { 681, 362 }, { 681, 362 } },
            FitCase { "NoRoom", { 0, 0 }, { 1, 1 } }),
        [](const auto& info) { return std::string(info.param.label); });

    struct StepCase {
        double ratio;
        int step;
    };

    TEST(SharpScaleStep, IsTheSmallestEnlargementOfWholeDevicePixels)
    {
        for (const auto& [ratio, step] : { StepCase { 1.0, 1 }, StepCase { 2.0, 1 }, StepCase { 1.5, 2 },
                 StepCase { 1.25, 4 }, StepCase { 1.75, 4 }, StepCase { 2.5, 2 }, StepCase { 1.1, 1 } }) {
            SCOPED_TRACE(ratio);
            EXPECT_EQ(sharpScaleStep(ratio), step);
        }
    }

} // namespace
} // namespace zt3
