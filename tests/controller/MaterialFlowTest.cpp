#include "FlowsHarness.h"

#include "controller/ProgressValue.h"
#include "ui/MainWindow.h"
#include "ui/PreviewImageView.h"
#include "ui/VavedizPopUpButton.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace zt3::testing {
namespace {

    using ::testing::ElementsAre;
    using ::testing::StartsWith;

    const QString quarterDetail = QStringLiteral("quarters.gif\n源尺寸 480×270  ·  GIF · 源帧数 50 · 周期 5.00 秒\n"
                                                 "输出 36 帧  ·  160×80  ·  每帧 100 ms  ·  921600 字节");

    // The colour in the top left quarter of the preview for each orientation of the quarters
    // picture (red, green / blue, white).
    Colour topLeftFor(int orientation)
    {
        constexpr Colour colours[] { Colour::red, Colour::white, Colour::green, Colour::blue };
        return colours[orientation];
    }

    Colour previewTopLeft(AppDelegate& controller)
    {
        return colourOf(pixelAt(controller.previewView, 0.25, 0.25));
    }

    TEST(MaterialFlow, ConvertsAPickedGIFIntoFiveFilesOfOneStampAndDescribesIt)
    {
        Workbench bench;
        bench.plug();
        bench.launch();
        auto& controller = bench.controller();
        const auto gif = bench.makeQuarterGIF();

        bench.nextPick = gif;
        controller.chooseGIF(nullptr);
        EXPECT_TRUE(controller.busy);
        EXPECT_EQ(controller.phaseLabel->text(), QStringLiteral("正在转换素材…"));
        EXPECT_EQ(progressValue(controller.progress), 3);
        EXPECT_FALSE(controller.chooseButton->isEnabled());
        EXPECT_FALSE(controller.burnButton->isEnabled());
        EXPECT_FALSE(controller.orientationPopup->isEnabled());
        ASSERT_TRUE(bench.waitUntilIdle());

        EXPECT_THAT(bench.alerts, ::testing::IsEmpty());
        const auto files = bench.filesIn(bench.workspace() / "generated");
        ASSERT_EQ(files.size(), 5u);
        std::smatch stamp;
        const auto first = files.front().string();
        ASSERT_TRUE(std::regex_match(first, stamp, std::regex(R"(animation-st7735-096-(\d{4}-\d\d-\d\dT\d{6}Z)\.bin)")))
            << first;
        const std::string s = stamp[1];
        EXPECT_THAT(files,
            ElementsAre("animation-st7735-096-" + s + ".bin", "preview-st7735-096-" + s + "-orientation-1.gif",
                "preview-st7735-096-" + s + "-orientation-2.gif", "preview-st7735-096-" + s + "-orientation-3.gif",
                "preview-st7735-096-" + s + ".gif"));

        const auto generated = std::filesystem::absolute(bench.workspace() / "generated");
        EXPECT_EQ(controller.preparedURL, generated / files[0]);
        EXPECT_EQ(std::filesystem::file_size(*controller.preparedURL), 921'600u);
        EXPECT_EQ(controller.preparedFrameIntervalMs, 100);
        EXPECT_EQ(controller.previewURL, generated / files[4]);
        const std::map<int, std::filesystem::path> previews { { 0, generated / files[4] },
            { 1, generated / files[1] }, { 2, generated / files[2] }, { 3, generated / files[3] } };
        EXPECT_EQ(controller.orientedPreviewURLs, previews);

        EXPECT_TRUE(controller.gifDetailLabel->isVisible());
        EXPECT_EQ(controller.gifDetailLabel->text(), quarterDetail);
        EXPECT_EQ(progressValue(controller.progress), 0);
        EXPECT_EQ(controller.phaseLabel->text(), QStringLiteral("素材转换完成，尚未写入"));
        EXPECT_TRUE(controller.previewView->hasImage());
        EXPECT_EQ(previewTopLeft(controller), Colour::red);
        EXPECT_TRUE(controller.chooseButton->isEnabled());
        EXPECT_TRUE(controller.burnButton->isEnabled());
        EXPECT_TRUE(controller.orientationPopup->isEnabled());
    }

    TEST(MaterialFlow, DescribesAStillPictureAsCopiedFrames)
    {
        Workbench bench;
        bench.launch();
        bench.convert(bench.makeQuarterPNG());
        EXPECT_EQ(bench.controller().gifDetailLabel->text(),
            QStringLiteral("quarters.png\n源尺寸 480×270  ·  静态图片 · 复制为 36 帧\n"
                           "输出 36 帧  ·  160×80  ·  每帧 100 ms  ·  921600 字节"));
        // No gadget is known, so the material alone does not enable the burn.
        EXPECT_FALSE(bench.controller().burnButton->isEnabled());
    }

    TEST(MaterialFlow, ShowsThePreviewOfTheSelectedOrientationAndOnlySwitchesItLater)
    {
        Workbench bench;
        bench.launch();
        auto& controller = bench.controller();
        // "上下镜像" chosen before the pick: the completion shows that preview at once.
        controller.orientationPopup->setCurrentIndex(3);
        bench.convert(bench.makeQuarterGIF());
        EXPECT_EQ(previewTopLeft(controller), topLeftFor(3));

        const auto before = bench.filesIn(bench.workspace() / "generated");
        const auto prepared = controller.preparedURL;
        for (const int orientation : { 0, 1, 2, 3, 1 }) {
            SCOPED_TRACE(orientation);
            controller.orientationPopup->setCurrentIndex(orientation);
            controller.orientationChanged(controller.orientationPopup);
            EXPECT_EQ(previewTopLeft(controller), topLeftFor(orientation));
        }
        EXPECT_EQ(bench.filesIn(bench.workspace() / "generated"), before);
        EXPECT_EQ(controller.preparedURL, prepared);
        EXPECT_FALSE(controller.busy);
        EXPECT_EQ(controller.gifDetailLabel->text(), quarterDetail);
    }

    TEST(MaterialFlow, OrientationWithoutMaterialLeavesTheEmptyPreview)
    {
        Workbench bench;
        bench.launch();
        auto& controller = bench.controller();
        controller.orientationPopup->setCurrentIndex(2);
        controller.orientationChanged(controller.orientationPopup);
        EXPECT_FALSE(controller.previewView->hasImage());
    }

    TEST(MaterialFlow, CancelledPickChangesNothing)
    {
        Workbench bench;
        bench.launch();
        auto& controller = bench.controller();
        bench.convert(bench.makeQuarterGIF());
        const auto prepared = controller.preparedURL;
        const auto phase = controller.phaseLabel->text();

        bench.nextPick = std::nullopt;
        controller.chooseGIF(nullptr);
        EXPECT_EQ(bench.picks, 2);
        EXPECT_FALSE(controller.busy);
        EXPECT_EQ(controller.preparedURL, prepared);
        EXPECT_EQ(controller.orientedPreviewURLs.size(), 4u);
        EXPECT_TRUE(controller.previewView->hasImage());
        EXPECT_EQ(controller.phaseLabel->text(), phase);
        EXPECT_EQ(controller.gifDetailLabel->text(), quarterDetail);
    }

    TEST(MaterialFlow, MissingFFmpegIsReportedAfterThePickAndKeepsTheMaterial)
    {
        Workbench bench;
        bench.launch();
        auto& controller = bench.controller();
        bench.convert(bench.makeQuarterGIF());
        const auto prepared = controller.preparedURL;

        controller.ffmpegCandidateList = { (bench.folder() / "no-ffmpeg-here").string() };
        bench.nextPick = bench.folder() / "quarters.gif";
        controller.chooseGIF(nullptr);
        EXPECT_EQ(bench.picks, 2);
        ASSERT_EQ(bench.alerts.size(), 1u);
        EXPECT_EQ(bench.alerts[0].style, AlertStyle::critical);
        EXPECT_EQ(bench.alerts[0].message, QStringLiteral("缺少 FFmpeg"));
        EXPECT_EQ(bench.alerts[0].informativeText,
            QStringLiteral("GIF 和图片转换需要 FFmpeg。你的系统当前未找到它；可先执行：\n\nsudo apt install ffmpeg"));
        EXPECT_FALSE(controller.busy);
        EXPECT_EQ(controller.preparedURL, prepared);
        EXPECT_TRUE(controller.previewView->hasImage());
    }

    TEST(MaterialFlow, ChooseDoesNothingWhileAConversionRuns)
    {
        Workbench bench;
        bench.launch();
        auto& controller = bench.controller();
        bench.nextPick = bench.makeQuarterGIF();
        controller.chooseGIF(nullptr);
        ASSERT_TRUE(controller.busy);
        controller.chooseGIF(nullptr);
        EXPECT_EQ(bench.picks, 1);
        ASSERT_TRUE(bench.waitUntilIdle());
        EXPECT_EQ(bench.filesIn(bench.workspace() / "generated").size(), 5u);
    }

    TEST(MaterialFlow, AFailedConversionAfterASuccessDropsTheMaterialButKeepsTheOldText)
    {
        Workbench bench;
        bench.plug();
        bench.launch();
        auto& controller = bench.controller();
        bench.convert(bench.makeQuarterGIF());
        ASSERT_TRUE(controller.burnButton->isEnabled());

        bench.convert(bench.makeTextFile("broken.gif", "this is not a picture\n"));
        ASSERT_EQ(bench.alerts.size(), 1u);
        EXPECT_EQ(bench.alerts[0].style, AlertStyle::critical);
        EXPECT_EQ(bench.alerts[0].message, QStringLiteral("操作失败"));
        EXPECT_FALSE(bench.alerts[0].informativeText.isEmpty());
        EXPECT_EQ(controller.phaseLabel->text(), QStringLiteral("失败"));
        EXPECT_EQ(progressValue(controller.progress), 3);
        EXPECT_FALSE(controller.preparedURL);
        EXPECT_FALSE(controller.preparedFrameIntervalMs);
        EXPECT_TRUE(controller.orientedPreviewURLs.empty());
        EXPECT_TRUE(controller.previewURL); // still names the last good preview
        EXPECT_FALSE(controller.previewView->hasImage());
        EXPECT_FALSE(controller.burnButton->isEnabled());
        EXPECT_TRUE(controller.chooseButton->isEnabled());
        EXPECT_EQ(controller.gifDetailLabel->text(), quarterDetail);
    }

    // ffmpeg that converts but cannot write the orientation previews: the job stops at the
    // first of them and reports ffmpeg's own words.
    TEST(MaterialFlow, AFailingOrientationPreviewStopsTheJob)
    {
        Workbench bench;
        bench.launch();
        auto& controller = bench.controller();
        const auto wrapper = bench.folder() / "ffmpeg";
        {
            std::ofstream script(wrapper);
            script << "#!/bin/sh\n"
                      "case \"$*\" in *-vf*) echo \"flip refused: $8\"; exit 3;; esac\n"
                      "exec /usr/bin/ffmpeg \"$@\"\n";
        }
        std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
        controller.ffmpegCandidateList = { wrapper.string() };
        bench.convert(bench.makeQuarterGIF());

        ASSERT_EQ(bench.alerts.size(), 1u);
        EXPECT_EQ(bench.alerts[0].informativeText, QStringLiteral("方向预览生成失败：\nflip refused: hflip,vflip\n"));
        const auto files = bench.filesIn(bench.workspace() / "generated");
        ASSERT_EQ(files.size(), 2u); // the image and the plain preview; no orientation preview
        EXPECT_THAT(files[0].string(), StartsWith("animation-st7735-096-"));
        EXPECT_FALSE(controller.preparedURL);
        EXPECT_FALSE(controller.previewView->hasImage());
    }

} // namespace
} // namespace zt3::testing
