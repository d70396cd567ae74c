/*
 * Tests PreviewImageView by rendering it to an image and counting pixel colours. It stays an exact
 * whole multiple of a 160×80 screen, and with no image it shows a centred caption on the screen
 * ground. A picture of the screen's shape becomes square blocks, one per source pixel, and other
 * shapes are fitted with screen-ground bands. Frames loop, a replacement keeps the current frame
 * index, and only focus given from the keyboard is marked. The fixture fixes the scale at 3, so
 * every render is 480×240.
 */
#include "ui/PreviewImageView.h"
#include "ui/Theme.h"
#include "ui/WidgetTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace zt3;
using zt3::test::countColour;
using zt3::test::inkBounds;
using zt3::test::pixel;
using zt3::test::render;

namespace {

// Three times the gadget's screen.
constexpr int scale = 3;
// The 160×80 screen times `scale`.
constexpr int width = 480;
constexpr int height = 240;

class PreviewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setScale(scale);
    }

    // A single frame; the 100 ms delay has no effect with one frame.
    void show(const QImage& image) { view.setFrames({ image }, std::chrono::milliseconds(100)); }

    PreviewImageView view;
};

// Pixels of one colour: one per source pixel of a 160x80 screen, alternating.
QImage checkerboard(const QColor& a, const QColor& b)
{
    // Where x + y is odd the pixel takes `a`, else `b`, so (0, 0) and (159, 79) are `b`.
    QImage image(160, 80, QImage::Format_RGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x)
            image.setPixelColor(x, y, (x + y) % 2 ? a : b);
    return image;
}

void expectCaption(const QImage& image)
{
    const QRect all(0, 0, width, height);
    // The bounds of every pixel not in the screen's ground colour, which with no image is the
    // caption alone.
    const QRect caption = inkBounds(image, all, Theme::screenGround());
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_NEAR(caption.center().x(), width / 2.0, 3.0);
    EXPECT_NEAR(caption.center().y(), height / 2.0, 6.0);
    // Large type: 32 points, eight characters.
    EXPECT_GT(caption.width(), 100);
    EXPECT_GT(caption.height(), 18);
    // The caption is drawn in the background colour, so its ink must hold many such pixels.
    EXPECT_GT(countColour(image, caption, Theme::background()), 100);
    EXPECT_EQ(pixel(image, 0, 0), Theme::screenGround());
    EXPECT_EQ(pixel(image, width - 1, height - 1), Theme::screenGround());
}

TEST(PreviewImageView, IsAlwaysAWholeEnlargementOfTheScreen)
{
    PreviewImageView view;
    EXPECT_EQ(view.scale(), 2);
    EXPECT_EQ(view.size(), QSize(320, 160));
    const struct {
        int scale;
        QSize size;
    } cases[] = { { 3, { 480, 240 } }, { 5, { 800, 400 } }, { 1, { 160, 80 } }, { 0, { 160, 80 } }, { 4, { 640, 320 } } };
    for (const auto& [asked, size] : cases) {
        SCOPED_TRACE(asked);
        view.setScale(asked);
        EXPECT_EQ(view.size(), size);
        // No layout can stretch or squeeze it to an uneven size.
        EXPECT_EQ(view.minimumSize(), size);
        EXPECT_EQ(view.maximumSize(), size);
    }
}

TEST_F(PreviewFixture, WithoutAnImageShowsTheCentredCaption)
{
    EXPECT_FALSE(view.hasImage());
    expectCaption(render(view));
}

TEST_F(PreviewFixture, ScreenSizedImageFillsTheViewWithCrispBlocks)
{
    const QColor a = Theme::accent();
    const QColor b = Theme::primaryAction();
    show(checkerboard(a, b));
    ASSERT_TRUE(view.hasImage());
    const QImage image = render(view);
    const QRect all(0, 0, width, height);
    // No caption, no black, and no blend of the two colours anywhere: every source
    // pixel became a block of its own colour.
    EXPECT_EQ(countColour(image, all, a) + countColour(image, all, b), width * height);
    EXPECT_EQ(pixel(image, 0, 0), b);
    EXPECT_EQ(pixel(image, width - 1, height - 1), b);
    // Every source pixel is a square of exactly `scale` pixels each way.
    for (int y : { 0, 100, height - 1 }) {
        for (int x = 0; x < width; ++x) {
            // The block's index is x / scale. At y = 100, y / 3 = 33, so x = 0 is odd and expects
            // `a`.
            const bool even = ((x / scale) + (y / scale)) % 2 == 0;
            if (pixel(image, x, y) != (even ? b : a)) {
                ADD_FAILURE() << "pixel " << x << "," << y;
                break;
            }
        }
    }
}

TEST_F(PreviewFixture, WideImageIsFittedWithBlackBandsAboveAndBelow)
{
    // 320×80 is 4:1. Scaled to 480 wide it is 120 high, leaving (240 − 120) / 2 = 60 rows above
    // and below.
    QImage wide(320, 80, QImage::Format_RGB32);
    wide.fill(Theme::emphasis());
    show(wide);
    const QImage image = render(view);
    // 480 wide and 120 high, centred: rows 60 to 179.
    for (int y : { 0, 30, 59 })
        EXPECT_EQ(countColour(image, QRect(0, y, width, 1), Theme::screenGround()), width) << "row " << y;
    for (int y : { 60, 120, 179 })
        EXPECT_EQ(countColour(image, QRect(0, y, width, 1), Theme::emphasis()), width) << "row " << y;
    for (int y : { 180, 210, 239 })
        EXPECT_EQ(countColour(image, QRect(0, y, width, 1), Theme::screenGround()), width) << "row " << y;
}

TEST_F(PreviewFixture, TallImageIsFittedWithBlackBandsLeftAndRight)
{
    // A square fits the 240 height, so it is 240×240 with 120 px bands left and right.
    QImage tall(80, 80, QImage::Format_RGB32);
    tall.fill(Theme::emphasis());
    show(tall);
    const QImage image = render(view);
    const QRect picture = inkBounds(image, QRect(0, 0, width, height), Theme::screenGround());
    EXPECT_EQ(picture.width(), 240);
    EXPECT_EQ(picture.height(), 240);
    EXPECT_NEAR(picture.center().x(), width / 2.0, 1.0);
}

TEST_F(PreviewFixture, ClearingOrNoFramesBringTheCaptionBack)
{
    const struct {
        const char* name;
        std::function<void(PreviewImageView&)> change;
    } cases[] = {
        { "cleared", [](PreviewImageView& v) { v.clearImage(); } },
        { "no frames", [](PreviewImageView& v) { v.setFrames({}, std::chrono::milliseconds(100)); } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The picture is shown again on each pass, because the previous case took it away.
        show(checkerboard(Qt::red, Qt::green));
        ASSERT_TRUE(view.hasImage());
        entry.change(view);
        EXPECT_FALSE(view.hasImage());
        expectCaption(render(view));
    }
}

TEST_F(PreviewFixture, FramesPlayInALoopAndAReplacementGoesOnFromTheSamePlace)
{
    const auto solid = [](QColor colour) {
        QImage image(16, 8, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    // Three 16×8 frames, 20 ms each; only pixel (0, 0) is read to tell them apart.
    view.setFrames({ solid(Qt::red), solid(Qt::green), solid(Qt::blue) }, std::chrono::milliseconds(20));
    ASSERT_TRUE(view.hasImage());
    int changes = 0;
    QRgb last = view.currentImage().pixel(0, 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QRgb now = view.currentImage().pixel(0, 0);
            changes += now != last;
            last = now;
            // Four changes among three frames means the loop has come back round at least once.
            return changes >= 4;
        },
        20000))
        << changes << " changes";
    // The same place in the new loop: blue stays blue's place, the third.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.currentImage().pixel(0, 0) == QColor(Qt::blue).rgb(); }, 20000));
    // Waiting for blue first puts the view on index 2. The hour-long delay then stops it from
    // moving on, so the replacement must show its own third frame, yellow.
    view.setFrames({ solid(Qt::white), solid(Qt::black), solid(Qt::yellow) }, std::chrono::hours(1));
    EXPECT_EQ(view.currentImage().pixel(0, 0), QColor(Qt::yellow).rgb());
    EXPECT_EQ(pixel(render(view), width / 2, height / 2), QColor(Qt::yellow));

}

// The keyboard's focus is marked around the picture, so that arrow keys find their
// target; a press that starts a drag leaves the picture as it is.
TEST_F(PreviewFixture, OnlyTheKeyboardsFocusIsMarked)
{
    // An all-red picture, so any pixel that is not red is the focus mark.
    show(checkerboard(Qt::red, Qt::red));
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.clearFocus();
    view.setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(view.hasFocus());
    // Mouse focus leaves the corner red, so no mark is drawn.
    EXPECT_EQ(pixel(render(view), 0, 0), QColor(Qt::red));
    view.clearFocus();
    view.setFocus(Qt::TabFocusReason);
    // With keyboard focus, mid-height column 0 is foreground and column 3 is accent. Column 4 and
    // the centre are still red, so the mark stays at the edge.
    EXPECT_EQ(pixel(render(view), 0, 0), Theme::foreground());
    EXPECT_EQ(pixel(render(view), 3, height / 2), Theme::accent());
    EXPECT_EQ(pixel(render(view), 4, height / 2), QColor(Qt::red));
    EXPECT_EQ(pixel(render(view), width / 2, height / 2), QColor(Qt::red));
}

} // namespace
