#include "FlowsHarness.h"

#include "conversion/DecodedSource.h"
#include "conversion/FrameRendering.h"
#include "core/ScreenProfile.h"
#include "ui/MainWindow.h"
#include "ui/PreviewImageView.h"
#include "ui/ThemedPopUpButton.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace zt3::testing {
namespace {

    using FramingFlow = FlowTest;

    // 640×320 of one-pixel columns, red and blue by turns: nearest-neighbour keeps one of
    // the two colours, a smooth filter mixes them, so the two scalings cannot agree.
    std::filesystem::path makeStripesPNG(const std::filesystem::path& folder)
    {
        QImage image(640, 320, QImage::Format_RGB32);
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                image.setPixel(x, y, x % 2 == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        const auto path = folder / "stripes.png";
        EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
        return path;
    }

    // What the conversion makes of `source` framed as `framing`, decoded afresh.
    std::string framedAs(Workbench& delegate, const std::filesystem::path& source, const std::filesystem::path& work,
        const Framing& framing)
    {
        const auto& profile = ScreenProfile::st7735_096;
        const auto decoded
            = decodeSource(source, delegate.ffmpegPath().value(), profile, work, {}, WorkingPictures::always);
        return frameAnimation(decoded, framing, profile);
    }

    void chooseScaling(Workbench& delegate, int index)
    {
        delegate.controls().scalingPopup->setCurrentIndex(index);
        emit delegate.controls().scalingPopup->activated(index);
    }

    TEST_F(FramingFlow, ScalingRewritesTheMaterialInPlaceAsTheFramingSays)
    {
        launch();
        auto& delegate = *controller;
        const auto stripes = makeStripesPNG(folder);
        EXPECT_FALSE(delegate.controls().scalingPopup->isEnabled()) << "nothing to scale yet";
        convert(stripes);
        ASSERT_TRUE(delegate.state().preparedPath);
        EXPECT_TRUE(delegate.controls().scalingPopup->isEnabled());
        const auto raw = *delegate.state().preparedPath;
        const auto sharp = readAll(raw);
        EXPECT_EQ(sharp, framedAs(delegate, stripes, folder, Framing {}));
        const auto sharpPreview = readAll(*delegate.state().previewPath);
        const auto files = filesIn(workspace() / "generated");
        const auto conversions = conversionsStarted(logLines());

        chooseScaling(delegate, 1);
        EXPECT_EQ(readAll(raw), framedAs(delegate, stripes, folder, Framing { .scale = ScaleFilter::smooth }));
        EXPECT_NE(readAll(raw), sharp);
        EXPECT_NE(readAll(*delegate.state().previewPath), sharpPreview);
        for (const auto& [orientation, path] : delegate.state().orientedPreviewPaths)
            EXPECT_GT(std::filesystem::file_size(path), 0u) << orientation;
        EXPECT_EQ(filesIn(workspace() / "generated"), files);
        EXPECT_EQ(delegate.state().preparedPath, raw);
        EXPECT_EQ(conversionsStarted(logLines()), conversions) << "no second conversion";
        EXPECT_FALSE(delegate.state().busy);
        EXPECT_TRUE(alerts.empty());

        chooseScaling(delegate, 0);
        EXPECT_EQ(readAll(raw), sharp);
        EXPECT_EQ(readAll(*delegate.state().previewPath), sharpPreview);
    }

    void turnWheel(QWidget* view, int notches)
    {
        const QPointF centre(view->width() / 2.0, view->height() / 2.0);
        QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
    }

    TEST_F(FramingFlow, DraggingZoomingAndTheWholePictureReframeLiveAndResetReturns)
    {
        launch();
        auto& delegate = *controller;
        const auto controls = delegate.controls();
        EXPECT_FALSE(controls.wholePictureButton->isEnabled()) << "nothing to frame yet";
        const auto quarters = makeQuarterPNG();
        convert(quarters);
        ASSERT_TRUE(delegate.state().preparedPath);
        const auto raw = *delegate.state().preparedPath;
        const auto plain = readAll(raw);
        const auto rawFor = [&](const Framing& framing) { return framedAs(delegate, quarters, folder, framing); };
        auto* view = controls.previewView;

        QTest::mouseClick(controls.wholePictureButton, Qt::LeftButton);
        EXPECT_TRUE(controls.wholePictureButton->isChecked());
        EXPECT_EQ(readAll(raw), rawFor(Framing { .fit = Fit::contain }));
        EXPECT_NE(readAll(raw), plain);
        QTest::mouseClick(controls.wholePictureButton, Qt::LeftButton);
        EXPECT_EQ(readAll(raw), plain);

        // Two keys and a notch: three steps of a quarter.
        QTest::keyClick(view, Qt::Key_Plus);
        QTest::keyClick(view, Qt::Key_Equal);
        turnWheel(view, 1);
        const double zoom = 1.25 * 1.25 * 1.25;
        EXPECT_EQ(readAll(raw), rawFor(Framing { .zoom = zoom }));

        // Dragged far to the bottom right, the window stops at the picture's top left corner.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(view, QPoint(view->width() - 5, view->height() - 5));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() - 5, view->height() - 5));
        EXPECT_EQ(readAll(raw), rawFor(Framing { .zoom = zoom, .focusX = 0, .focusY = 0 }));
        EXPECT_EQ(colourOf(pixelAt(view, 0.5, 0.5)), Colour::red);

        // Zooming out past 1 stops at 1, the window still at the corner.
        for (int step = 0; step < 10; ++step)
            QTest::keyClick(view, Qt::Key_Minus);
        EXPECT_EQ(readAll(raw), rawFor(Framing { .focusX = 0, .focusY = 0 }));
        for (int step = 0; step < 20; ++step)
            turnWheel(view, 1);
        EXPECT_EQ(readAll(raw), rawFor(Framing { .zoom = maximumZoom, .focusX = 0, .focusY = 0 }));

        QTest::mouseClick(controls.resetFramingButton, Qt::LeftButton);
        EXPECT_EQ(readAll(raw), plain);
        EXPECT_EQ(conversionsStarted(logLines()), 1);
        EXPECT_TRUE(alerts.empty());
    }

    TEST_F(FramingFlow, NewMaterialStartsWithSharpPixels)
    {
        launch();
        auto& delegate = *controller;
        const auto stripes = makeStripesPNG(folder);
        convert(stripes);
        chooseScaling(delegate, 1);
        convert(stripes);
        EXPECT_EQ(delegate.controls().scalingPopup->currentIndex(), 0);
        EXPECT_EQ(readAll(*delegate.state().preparedPath), framedAs(delegate, stripes, folder, Framing {}));
        // And the new material's choice is taken from there.
        chooseScaling(delegate, 1);
        EXPECT_EQ(readAll(*delegate.state().preparedPath),
            framedAs(delegate, stripes, folder, Framing { .scale = ScaleFilter::smooth }));
    }

    TEST_F(FramingFlow, TheBurnWritesTheSmoothMaterialThePreviewShows)
    {
        plug();
        launch();
        auto& delegate = *controller;
        const auto stripes = makeStripesPNG(folder);
        convert(stripes);
        chooseScaling(delegate, 1);
        const auto shown = readAll(*delegate.state().preparedPath);
        ASSERT_EQ(shown, framedAs(delegate, stripes, folder, Framing { .scale = ScaleFilter::smooth }));

        delegate.burn(delegate.controls().burnButton);
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_EQ(alerts.size(), 1u) << alerts.back().informativeText.toStdString();
        EXPECT_TRUE(flashAnimation() == shown) << "the flash does not hold the smooth image";
    }

} // namespace
} // namespace zt3::testing
