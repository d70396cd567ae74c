#include "ControllerHarness.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace zt3::testing {
namespace {

    using WindowIcon = ControllerTest;

    // The test programs sit in bin/ of the build tree, which has the install tree's
    // share/icons beside it.
    TEST_F(WindowIcon, IsTheProgramsIconInEverySizeRenderedFromTheSVG)
    {
        controller->buildWindow();
        const auto sizes = controller->window()->windowIcon().availableSizes();
        for (const int side : { 16, 22, 24, 32, 48, 64, 128, 256 })
            EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
        const auto pixels = controller->window()->windowIcon().pixmap(QSize(64, 64)).toImage();
        ASSERT_EQ(pixels.size(), QSize(64, 64));
        // The ink frame at the edge and the black screen in the middle of the card.
        EXPECT_LT(qGray(pixels.pixel(2, 32)), 64);
        EXPECT_EQ(pixels.pixelColor(50, 37), QColor(Qt::black));
        EXPECT_GT(qGray(pixels.pixel(32, 5)), 192) << "the paper card";
    }

} // namespace
} // namespace zt3::testing
