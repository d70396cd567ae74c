// How big the window is on screens of every size: the whole page where it fits, else what
// fits with room for the scroll bars that the page then needs.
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

    constexpr QSize page { 980, 740 };
    constexpr int bar = 15;

    TEST_P(ScreenFit, ShowsThePageOrWhatFitsWithScrollBars)
    {
        EXPECT_EQ(fittedWindowSize(page, GetParam().room, bar), GetParam().window);
    }

    INSTANTIATE_TEST_SUITE_P(Screens, ScreenFit,
        ::testing::Values( //
            FitCase { "RoomEnough", { 1920, 1050 }, { 980, 740 } },
            FitCase { "ExactlyThePage", { 980, 740 }, { 980, 740 } },
            // 1080 at 1.5 times, less a panel: the page scrolls down, its bar beside it.
            FitCase { "TooLow", { 1280, 700 }, { 995, 700 } },
            FitCase { "TooLowAndNoRoomForTheBar", { 985, 700 }, { 985, 700 } },
            FitCase { "TooNarrow", { 900, 1000 }, { 900, 755 } },
            FitCase { "TooNarrowAndNoRoomForTheBar", { 900, 750 }, { 900, 750 } },
            // 1080 at twice the size.
            FitCase { "TooSmallBothWays", { 960, 540 }, { 960, 540 } },
            FitCase { "NoRoom", { 0, 0 }, { 1, 1 } }),
        [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace zt3
