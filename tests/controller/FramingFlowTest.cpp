#include "FlowsHarness.h"

#include "conversion/DecodedSource.h"
#include "conversion/FFmpegLookup.h"
#include "conversion/FrameRendering.h"
#include "core/ScreenProfile.h"
#include "WindowControls.h"
#include "ui/MainWindow.h"
#include "ui/ScreenImages.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <QWheelEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace zt3::testing {
namespace {

    class FramingFlow : public FlowTest {
    protected:
        // Launches the workbench and converts `source`: the path of its raw image.
        std::filesystem::path launchWith(const std::filesystem::path& source)
        {
            launch();
            convert(source);
            EXPECT_TRUE(controller->state().preparedPath);
            return controller->state().preparedPath.value_or(std::filesystem::path());
        }
    };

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
    std::string framedAs(const std::filesystem::path& source, const std::filesystem::path& work, const Framing& framing)
    {
        const auto& profile = ScreenProfile::st7735_096;
        const auto ffmpeg = firstExecutable(ffmpegSearchList()).value();
        const auto decoded = decodeSource(source, ffmpeg, profile, work, {}, PicturesFor::anyFraming);
        return frameAnimation(decoded, framing, profile);
    }

    void chooseScaling(Workbench& delegate, int index)
    {
        delegate.window()->choose(Control::scaling, index);
    }

    TEST_F(FramingFlow, ScalingRewritesTheMaterialInPlaceAsTheFramingSays)
    {
        launch();
        auto& delegate = *controller;
        const auto stripes = makeStripesPNG(folder);
        EXPECT_FALSE(delegate.window()->isControlEnabled(Control::scaling)) << "nothing to scale yet";
        convert(stripes);
        ASSERT_TRUE(delegate.state().preparedPath);
        EXPECT_TRUE(delegate.window()->isControlEnabled(Control::scaling));
        const auto raw = *delegate.state().preparedPath;
        const auto sharp = readAll(raw);
        EXPECT_EQ(sharp, framedAs(stripes, folder, Framing {}));
        const auto sharpPreview = readAll(*delegate.state().previewPath);
        const auto files = filesIn(workspace() / "generated");
        const auto conversions = conversionsStarted(logLines());

        chooseScaling(delegate, 1);
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_TRUE(readAll(raw) == framedAs(stripes, folder, Framing { .scale = ScaleFilter::smooth }));
        EXPECT_TRUE(readAll(raw) != sharp);
        EXPECT_TRUE(readAll(*delegate.state().previewPath) != sharpPreview);
        for (const auto& [orientation, path] : delegate.state().orientedPreviewPaths)
            EXPECT_GT(std::filesystem::file_size(path), 0u) << orientation;
        EXPECT_EQ(filesIn(workspace() / "generated"), files);
        EXPECT_EQ(delegate.state().preparedPath, raw);
        EXPECT_EQ(conversionsStarted(logLines()), conversions) << "no second conversion";
        EXPECT_FALSE(delegate.state().busy);
        EXPECT_TRUE(alerts.empty());

        chooseScaling(delegate, 0);
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_TRUE(readAll(raw) == sharp);
        EXPECT_TRUE(readAll(*delegate.state().previewPath) == sharpPreview);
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
        auto* window = delegate.window();
        EXPECT_FALSE(window->isControlEnabled(Control::wholePicture)) << "nothing to frame yet";
        const auto quarters = makeQuarterPNG();
        convert(quarters);
        ASSERT_TRUE(delegate.state().preparedPath);
        const auto raw = *delegate.state().preparedPath;
        const auto plain = readAll(raw);
        const auto rawFor = [&](const Framing& framing) { return framedAs(quarters, folder, framing); };
        auto* view = window->control(Control::preview);

        QTest::mouseClick(window->control(Control::wholePicture), Qt::LeftButton);
        EXPECT_TRUE(window->isWholePicture());
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_TRUE(readAll(raw) == rawFor(Framing { .fit = Fit::contain }));
        EXPECT_TRUE(readAll(raw) != plain);
        QTest::mouseClick(window->control(Control::wholePicture), Qt::LeftButton);
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_TRUE(readAll(raw) == plain);

        // Two keys, a notch and the zoom button: four steps of a quarter, shown beside it.
        QTest::keyClick(view, Qt::Key_Plus);
        QTest::keyClick(view, Qt::Key_Equal);
        turnWheel(view, 1);
        QTest::mouseClick(window->control(Control::zoomIn), Qt::LeftButton);
        const double zoom = 1.25 * 1.25 * 1.25 * 1.25;
        EXPECT_EQ(window->zoomText(), QStringLiteral("2.44×"));
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_TRUE(readAll(raw) == rawFor(Framing { .zoom = zoom }));

        // Dragged far to the bottom right, the window stops at the picture's top left corner.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(view, QPoint(view->width() - 5, view->height() - 5));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() - 5, view->height() - 5));
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_TRUE(readAll(raw) == rawFor(Framing { .zoom = zoom, .focusX = 0, .focusY = 0 }));
        EXPECT_EQ(colourOf(pixelAt(window->previewPicture(), 0.5, 0.5)), Colour::red);

        // Zooming out past 1 stops at 1, the window still at the corner.
        for (int step = 0; step < 10; ++step)
            QTest::keyClick(view, Qt::Key_Minus);
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_TRUE(readAll(raw) == rawFor(Framing { .focusX = 0, .focusY = 0 }));
        for (int step = 0; step < 20; ++step)
            turnWheel(view, 1);
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_TRUE(readAll(raw) == rawFor(Framing { .zoom = maximumZoom, .focusX = 0, .focusY = 0 }));
        EXPECT_EQ(window->zoomText(), QStringLiteral("8.00×"));

        QTest::mouseClick(window->control(Control::resetFraming), Qt::LeftButton);
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_TRUE(readAll(raw) == plain);
        EXPECT_EQ(conversionsStarted(logLines()), 1);
        EXPECT_TRUE(alerts.empty());
    }

    // The whole picture is whole whatever zoom and drag came before: the files, the preview,
    // the zoom shown and the note are those of the unzoomed whole picture.
    TEST_F(FramingFlow, TheWholePictureAfterZoomingShowsAllOfIt)
    {
        const auto quarters = makeQuarterPNG();
        const auto raw = launchWith(quarters);
        auto* window = controller->window();
        auto* view = window->control(Control::preview);
        for (int step = 0; step < 2; ++step)
            turnWheel(view, 1);
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(view, QPoint(view->width() - 5, view->height() - 5));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() - 5, view->height() - 5));
        ASSERT_TRUE(waitUntilFramed());
        ASSERT_EQ(window->zoomText(), QStringLiteral("1.56×"));

        QTest::mouseClick(window->control(Control::wholePicture), Qt::LeftButton);
        ASSERT_TRUE(waitUntilFramed());
        const Framing whole { .fit = Fit::contain };
        const auto written = readAll(raw);
        EXPECT_TRUE(written == framedAs(quarters, folder, whole));
        const auto frames = screenImages(written, ScreenProfile::st7735_096);
        ASSERT_FALSE(frames.isEmpty());
        EXPECT_EQ(window->previewFrame(), frames.front());
        EXPECT_EQ(window->zoomText(), QStringLiteral("1.00×"));
        EXPECT_EQ(window->framingNote(), QStringLiteral("完整显示 · 最近邻缩放 · 黑色补边"));
        EXPECT_TRUE(alerts.empty());
    }

    // Each picture keeps its own framing: opened again, it comes back as it was left; another
    // picture starts plain; a picture put back to the plain framing is forgotten.
    TEST_F(FramingFlow, APictureOpenedAgainComesBackFramedAsItWasLeft)
    {
        launch();
        auto& delegate = *controller;
        auto* window = delegate.window();
        const auto stripes = makeStripesPNG(folder);
        const auto quarters = makeQuarterPNG();
        const Framing left { .scale = ScaleFilter::smooth, .zoom = 1.25 };
        convert(stripes);
        chooseScaling(delegate, 1);
        emit window->previewZoomed(1);
        ASSERT_TRUE(waitUntilFramed());

        convert(quarters);
        EXPECT_EQ(window->scalingIndex(), 0);
        EXPECT_TRUE(readAll(*delegate.state().preparedPath) == framedAs(quarters, folder, Framing {}));

        convert(stripes);
        EXPECT_EQ(window->scalingIndex(), 1);
        EXPECT_EQ(window->zoomText(), QStringLiteral("1.25×"));
        EXPECT_EQ(window->previewNote(), QStringLiteral("预览与最终烧写使用相同的取景和方向补偿。"));
        EXPECT_TRUE(readAll(*delegate.state().preparedPath) == framedAs(stripes, folder, left));
        EXPECT_EQ(logLines().back(),
            QStringLiteral("素材已转换为 36 帧、160×80，每帧 100 ms；手动取景，平滑缩放，放大 1.25×，多余部分裁切，不留黑边。"));

        // Back to sharp pixels and the centre: nothing is left to remember.
        chooseScaling(delegate, 0);
        emit window->framingResetClicked();
        ASSERT_TRUE(waitUntilFramed());
        convert(stripes);
        EXPECT_EQ(window->scalingIndex(), 0);
        EXPECT_EQ(window->previewNote(), QStringLiteral("预览与最终烧写使用相同的居中裁切和方向补偿。"));
        EXPECT_TRUE(readAll(*delegate.state().preparedPath) == framedAs(stripes, folder, Framing {}));
    }

    // 320×160 with a transparent left half and an opaque blue right half: the background
    // shows only where the picture is transparent.
    std::filesystem::path makeHalfTransparentPNG(const std::filesystem::path& folder)
    {
        QImage image(320, 160, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int x = 160; x < 320; ++x)
            for (int y = 0; y < 160; ++y)
                image.setPixel(x, y, qRgba(0, 0, 255, 255));
        const auto path = folder / "half.png";
        EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
        return path;
    }

    TEST_F(FramingFlow, BackgroundAndDitheringReachTheFiles)
    {
        // The colour dialog's answer, and the colours it was opened on.
        std::optional<RGB8> dialogAnswer = RGB8 { 0x20, 0x40, 0x60 };
        std::vector<RGB8> offered;
        setup.chooseBackgroundColour = [&](QWidget*, RGB8 current, const BackgroundChosen& chosen) {
            offered.push_back(current);
            chosen(dialogAnswer);
        };
        restart();
        launch();
        auto& delegate = *controller;
        auto* window = delegate.window();
        const auto half = makeHalfTransparentPNG(folder);
        convert(half);
        ASSERT_TRUE(delegate.state().preparedPath);
        const auto raw = *delegate.state().preparedPath;
        const auto rawFor = [&](const Framing& framing) { return framedAs(half, folder, framing); };
        EXPECT_TRUE(readAll(raw) == rawFor(Framing {}));

        window->choose(Control::background, 1);
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_TRUE(readAll(raw) == rawFor(Framing { .background = { 255, 255, 255 } }));
        EXPECT_EQ(colourOf(pixelAt(window->previewPicture(), 0.25, 0.5)), Colour::white);

        // Another colour comes from the dialog; cancelling it keeps the colour in use.
        window->choose(Control::background, 2);
        ASSERT_TRUE(waitUntilFramed());
        const Framing custom { .background = { 0x20, 0x40, 0x60 } };
        EXPECT_TRUE(readAll(raw) == rawFor(custom));
        EXPECT_EQ(window->backgroundText(), QStringLiteral("背景 #204060…"));
        dialogAnswer.reset();
        window->choose(Control::background, 2);
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_TRUE(readAll(raw) == rawFor(custom));
        EXPECT_EQ(window->backgroundIndex(), 2);
        ASSERT_EQ(offered.size(), 2u);
        EXPECT_EQ(offered.back(), (RGB8 { 0x20, 0x40, 0x60 })) << "the dialog opens on the colour chosen before";

        emit window->ditherToggled(true);
        EXPECT_TRUE(window->isDithered());
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_TRUE(readAll(raw) == rawFor(Framing { .dither = true, .background = { 0x20, 0x40, 0x60 } }));
        EXPECT_EQ(window->framingNote(),
            QStringLiteral("居中铺满 · 最近邻缩放 · 多余部分裁切 · 不留黑边 · 透明处#204060 · 抖动"));
        EXPECT_TRUE(alerts.empty());
    }

    // Adjustments faster than the framing: only the last one counts, and what the preview
    // shows in the end is what the files hold.
    TEST_F(FramingFlow, AdjustmentsInARowEndInTheLastOneShownAndWritten)
    {
        const auto quarters = makeQuarterPNG();
        const auto raw = launchWith(quarters);
        auto& delegate = *controller;
        auto* window = delegate.window();
        auto* view = window->control(Control::preview);
        QTest::mouseClick(window->control(Control::wholePicture), Qt::LeftButton);
        for (int step = 0; step < 6; ++step)
            turnWheel(view, 1);
        chooseScaling(delegate, 1);
        ASSERT_TRUE(waitUntilFramed());
        const Framing last { .scale = ScaleFilter::smooth, .fit = Fit::contain, .zoom = std::pow(1.25, 6) };
        const auto written = readAll(raw);
        EXPECT_TRUE(written == framedAs(quarters, folder, last));
        // A still: every frame is the same, whichever one is on show.
        const auto frames = screenImages(written, ScreenProfile::st7735_096);
        ASSERT_FALSE(frames.isEmpty());
        EXPECT_EQ(window->previewFrame(), frames.front());
        const auto lines = logLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), QStringLiteral("取景已更新：完整显示，平滑缩放，放大 3.81×，黑色补边。"));
    }

    // A framing that cannot be written is not shown: the preview and the choices go back
    // to what the files hold, so that a burn sends what the window shows.
    TEST_F(FramingFlow, AFramingThatCannotBeWrittenLeavesThePreviewAsTheFilesHoldIt)
    {
        const auto stripes = makeStripesPNG(folder);
        const auto raw = launchWith(stripes);
        auto& delegate = *controller;
        const auto sharp = readAll(raw);
        // The files' folder gone for a while: the framing is made, its writing fails.
        const auto generated = workspace() / "generated";
        const auto away = workspace() / "away";
        std::filesystem::rename(generated, away);
        chooseScaling(delegate, 1);
        ASSERT_TRUE(waitFor([&] { return alerts.size() == 1; }, 30000));
        std::filesystem::rename(away, generated);

        EXPECT_TRUE(readAll(raw) == sharp);
        const auto frames = screenImages(sharp, ScreenProfile::st7735_096);
        ASSERT_FALSE(frames.isEmpty());
        EXPECT_TRUE(delegate.window()->previewFrame() == frames.front())
            << "the preview shows the smooth image";
        EXPECT_EQ(delegate.window()->scalingIndex(), 0);
    }

    TEST_F(FramingFlow, TheKeyboardReachesThePreviewAndMovesThePicture)
    {
        const auto quarters = makeQuarterPNG();
        const auto raw = launchWith(quarters);
        auto& delegate = *controller;
        auto* window = delegate.window();
        auto* view = window->control(Control::preview);
        window->control(Control::scan)->setFocus();
        for (int presses = 0; presses < 30 && !view->hasFocus(); ++presses)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(view->hasFocus()) << "Tab never reaches the preview";

        for (int step = 0; step < 4; ++step)
            QTest::keyClick(view, Qt::Key_Plus);
        // The picture follows the arrows: right and down bring its top left corner in.
        for (int step = 0; step < 10; ++step) {
            QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        }
        ASSERT_TRUE(waitUntilFramed());
        const double zoom = std::pow(1.25, 4);
        EXPECT_TRUE(readAll(raw) == framedAs(quarters, folder, Framing { .zoom = zoom, .focusX = 0, .focusY = 0 }));
        EXPECT_EQ(colourOf(pixelAt(window->previewPicture(), 0.5, 0.5)), Colour::red);
        EXPECT_EQ(colourOf(pixelAt(window->previewPicture(), 0.97, 0.1)), Colour::red);
        // Plain arrows move by less: six bring the green quarter in at the right edge.
        for (int step = 0; step < 6; ++step)
            QTest::keyClick(view, Qt::Key_Left);
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_EQ(colourOf(pixelAt(window->previewPicture(), 0.97, 0.1)), Colour::green);
        EXPECT_EQ(colourOf(pixelAt(window->previewPicture(), 0.5, 0.5)), Colour::red);
    }

    // The flash holds the picture the preview shows: after the files have caught up, and
    // for a burn asked while they still lag behind, which goes on once they hold it.
    TEST_F(FramingFlow, TheBurnWritesThePictureThePreviewShowsEvenAskedMidAdjustment)
    {
        plug();
        const auto stripes = makeStripesPNG(folder);
        const auto raw = launchWith(stripes);
        auto& delegate = *controller;
        chooseScaling(delegate, 1);
        ASSERT_TRUE(waitUntilFramed());
        const auto smooth = framedAs(stripes, folder, Framing { .scale = ScaleFilter::smooth });
        ASSERT_TRUE(readAll(raw) == smooth);
        emit delegate.window()->burnClicked();
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_EQ(alerts.size(), 1u) << alerts.back().informativeText.toStdString();
        EXPECT_TRUE(flashAnimation() == smooth) << "the flash does not hold the smooth image";

        chooseScaling(delegate, 0);
        emit delegate.window()->burnClicked();
        ASSERT_TRUE(waitFor([&] { return alerts.size() == 2; }, 30000));
        ASSERT_TRUE(waitUntilIdle());
        const auto sharp = framedAs(stripes, folder, Framing {});
        EXPECT_TRUE(readAll(raw) == sharp);
        EXPECT_TRUE(flashAnimation() == sharp) << "the flash does not hold the picture shown";
    }

} // namespace
} // namespace zt3::testing
