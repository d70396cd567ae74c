/*
 * Drives the workbench controller through picking, dropping and converting pictures, and checks
 * the window, the state, the generated files and the log that each conversion leaves. A conversion
 * starts from choosePicture or openPicture. It marks the state busy and disables the controls, and
 * waitUntilIdle waits for it to end. Its results land in workspace()/generated: one animation
 * image and four previews, all named with the same UTC stamp. Changing the orientation afterwards
 * only switches among the previews already written. The AFailedOpen cases bring in a file that
 * cannot be converted and check that the earlier material, its framing and its orientation survive
 * the failure.
 */
#include "FlowsHarness.h"
#include "WindowControls.h"

#include "core/ProcessRunner.h"
#include "ui/MainWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <fstream>
#include <regex>

namespace zt3::testing {
namespace {

    using ::testing::ElementsAre;
    using ::testing::StartsWith;

    // The expected material text for the quarters GIF, shared by several tests. The name sits
    // between U+2068 and U+2069, the Unicode first-strong-isolate and pop-isolate marks, so a name
    // written right to left cannot reorder the text around it. The byte count is 36 frames × 160 ×
    // 80 × 2 = 921600, which is two bytes per pixel.
    const QString quarterDetail = QStringLiteral("\u2068quarters.gif\u2069\n源尺寸 480×270  ·  GIF · 源帧数 50 · 周期 5.00 秒\n"
                                                 "输出 36 帧  ·  160×80  ·  每帧 100 ms  ·  921600 字节");

    // The colour in the top left quarter of the preview for each orientation of the quarters
    // picture (red, green / blue, white).
    Colour topLeftFor(int orientation)
    {
        // Indexed by the orientation combo index 0–3, so any other index reads past the array.
        // Index 2 gives green, which matches the left-to-right mirror checked in AFailedOpen.
        // Index 3 gives blue, which matches an upside-down mirror of red, green / blue, white.
        constexpr Colour colours[] { Colour::red, Colour::white, Colour::green, Colour::blue };
        return colours[orientation];
    }

    using MaterialFlow = FlowTest;

    // Samples the preview a quarter of the way in from the left and the top, which falls inside
    // the top left quadrant at any preview size.
    Colour previewTopLeft(Workbench& delegate)
    {
        return colourOf(pixelAt(delegate.window()->previewPicture(), 0.25, 0.25));
    }

    TEST_F(MaterialFlow, ConvertsAPickedGIFIntoFiveFilesOfOneStampAndDescribesIt)
    {
        // plug() comes before launch(), so a gadget is known by the time the conversion ends and
        // the burn button can be enabled afterwards.
        plug();
        launch();
        auto& delegate = *controller;
        const auto gif = makeQuarterGIF();

        // nextPick is the answer the stubbed file chooser gives to the next choosePicture.
        nextPick = gif;
        delegate.choosePicture();
        // These checks run straight after choosePicture, so the conversion has started but not
        // finished: the state is busy and the choose, burn and orientation controls are all
        // disabled.
        EXPECT_TRUE(delegate.state().busy);
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("正在转换素材…"));
        EXPECT_EQ(delegate.window()->progress(), 3);
        EXPECT_FALSE(delegate.window()->isControlEnabled(Control::choose));
        EXPECT_FALSE(delegate.window()->isControlEnabled(Control::burn));
        EXPECT_FALSE(delegate.window()->isControlEnabled(Control::orientation));
        // Everything below depends on the conversion having ended, so a timeout aborts the test
        // here.
        ASSERT_TRUE(waitUntilIdle());

        EXPECT_THAT(alerts, ::testing::IsEmpty());
        const auto files = filesIn(workspace() / "generated");
        ASSERT_EQ(files.size(), 5u);
        std::smatch stamp;
        const auto first = files.front().string();
        // The stamp has the form date, 'T', six digits of time, 'Z'. For example,
        // 2024-01-02T030405Z gives the five names checked below.
        ASSERT_TRUE(std::regex_match(first, stamp, std::regex(R"(animation-st7735-096-(\d{4}-\d\d-\d\dT\d{6}Z)\.bin)")))
            << first;
        const std::string s = stamp[1];
        // The expected order is the byte order of the names. '-' sorts before '.', so the three
        // "-orientation-N" previews come before the plain preview.
        EXPECT_THAT(files,
            ElementsAre("animation-st7735-096-" + s + ".bin", "preview-st7735-096-" + s + "-orientation-1.gif",
                "preview-st7735-096-" + s + "-orientation-2.gif", "preview-st7735-096-" + s + "-orientation-3.gif",
                "preview-st7735-096-" + s + ".gif"));

        const auto generated = std::filesystem::absolute(workspace() / "generated");
        EXPECT_EQ(delegate.state().preparedPath, generated / files[0]);
        // 921600 bytes is 36 frames of 160×80 at two bytes each, the size every converted material
        // has in these tests.
        EXPECT_EQ(std::filesystem::file_size(*delegate.state().preparedPath), 921'600u);
        EXPECT_EQ(delegate.state().preparedFrameIntervalMs, 100);
        EXPECT_EQ(delegate.state().previewPath, generated / files[4]);
        // Orientation 0 maps to the plain preview without an orientation suffix, and orientations
        // 1–3 map to their suffixed files.
        const std::map<int, std::filesystem::path> previews { { 0, generated / files[4] },
            { 1, generated / files[1] }, { 2, generated / files[2] }, { 3, generated / files[3] } };
        EXPECT_EQ(delegate.state().orientedPreviewPaths, previews);

        EXPECT_TRUE(delegate.window()->isMaterialShown());
        EXPECT_EQ(delegate.window()->materialText(), quarterDetail);
        EXPECT_EQ(delegate.window()->progress(), 0);
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("素材转换完成，尚未写入"));
        EXPECT_TRUE(delegate.window()->hasPreview());
        // With the default orientation 0, the top left quadrant stays red, as in the source
        // picture.
        EXPECT_EQ(previewTopLeft(delegate), Colour::red);
        EXPECT_TRUE(delegate.window()->isControlEnabled(Control::choose));
        EXPECT_TRUE(delegate.window()->isControlEnabled(Control::burn));
        EXPECT_TRUE(delegate.window()->isControlEnabled(Control::orientation));
        const auto log = logLines();
        EXPECT_TRUE(log.contains(QStringLiteral("开始解析 quarters.gif")));
        EXPECT_TRUE(log.contains(QStringLiteral("素材已转换为 36 帧、160×80，每帧 100 ms；最近邻居中铺满裁切，不留黑边。")));
    }

    TEST_F(MaterialFlow, DescribesAStillPictureAsCopiedFrames)
    {
        launch();
        // This test never calls plug(), so the material is converted while no gadget is known.
        convert(makeQuarterPNG());
        EXPECT_EQ(controller->window()->materialText(),
            QStringLiteral("\u2068quarters.png\u2069\n源尺寸 480×270  ·  静态图片 · 复制为 36 帧\n"
                           "输出 36 帧  ·  160×80  ·  每帧 100 ms  ·  921600 字节"));
        // No gadget is known, so the material alone does not enable the burn.
        EXPECT_FALSE(controller->window()->isControlEnabled(Control::burn));
    }

    // A file name is data in the log: one that holds a line break and a line of the log's
    // own form stays inside the one line that names it, on standard error as everywhere.
    TEST_F(MaterialFlow, LogsANameWithALineBreakInItsOwnLine)
    {
        // This string copies the form of a real success log line. It becomes part of a file name
        // below.
        const std::string fake = "[ZT-3] 逐页确认写入完成；极速模式已跳过写后回读。";
        launch();
        convert(makeQuarterPNG("a\n" + fake + ".png"));
        ASSERT_TRUE(controller->state().preparedPath);
        const auto log = logLines();
        // If the line break in the name were written out as is, this text would stand as a log
        // line of its own, ending in ".png".
        EXPECT_FALSE(log.contains(QStringLiteral("逐页确认写入完成；极速模式已跳过写后回读。.png")));
        // In the log, the line break in the name shows as U+23CE (⏎), so the whole name stays on
        // the "开始解析" line.
        EXPECT_TRUE(log.contains(QStringLiteral("开始解析 a\u23CE") + QString::fromStdString(fake) + QStringLiteral(".png")))
            << log.join(u'\n').toStdString();
    }

    // An animated PNG is named as such; one cut before its end is converted as the still a
    // viewer shows, and the log says why.
    TEST_F(MaterialFlow, NamesAnAnimatedPngAndLogsWhyABrokenOneBecameAStill)
    {
        launch();
        const auto animated = folder / "moving.png";
        // Uses the system ffmpeg to make a real APNG: 10 frames of a 320×160 lavfi test source at
        // 10 frames per second, which gives the 1.00 second cycle in the expected text.
        const auto result = runProcess("/usr/bin/ffmpeg", { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                   "testsrc=size=320x160:rate=10", "-frames:v", "10", "-f", "apng",
                                                   "-plays", "0", animated.string() });
        ASSERT_EQ(result.status, 0) << result.output;
        convert(animated);
        EXPECT_EQ(controller->window()->materialText(),
            QStringLiteral("\u2068moving.png\u2069\n源尺寸 320×160  ·  APNG · 源帧数 10 · 周期 1.00 秒\n"
                           "输出 36 帧  ·  160×80  ·  每帧 100 ms  ·  921600 字节"));

        std::string bytes = readAll(animated);
        // A PNG file ends with its IEND chunk, which is 12 bytes: length, type and CRC, with no
        // data. Dropping the last 12 bytes removes exactly that chunk.
        bytes.resize(bytes.size() - 12); // without its end chunk
        const auto cut = makeTextFile("cut.png", bytes);
        convert(cut);
        EXPECT_THAT(controller->window()->materialText().toStdString(),
            ::testing::HasSubstr("静态图片 · 复制为 36 帧"));
        EXPECT_THAT(logLines(), ::testing::Contains(QStringLiteral("动画 PNG 无法播放（动画 PNG 在结束块之前中断），已按静态图片转换。")));
    }

    // A GIF cut in half converts the images it has whole; the material's lines, the log
    // and the burn's confirmation say how many. The next whole file says nothing of it.
    TEST_F(MaterialFlow, ADamagedFileSaysWhatItLacksInItsLinesTheLogAndTheConfirmation)
    {
        plug();
        launch();
        const std::string gif = readAll(makeQuarterGIF());
        // Keeps the first half of the GIF's bytes, so some of the 50 frames are still whole and
        // the rest are lost.
        const auto half = makeTextFile("half.gif", gif.substr(0, gif.size() / 2));
        convert(half);
        const QString detail = controller->window()->materialText();
        const QRegularExpressionMatch frames
            = QRegularExpression(QStringLiteral("GIF · 源帧数 (\\d+) · ")).match(detail);
        ASSERT_TRUE(frames.hasMatch()) << detail.toStdString();
        // Fewer than the 50 frames of the whole file must be readable, so the damage has to show
        // in the count.
        ASSERT_LT(frames.captured(1).toInt(), 50);
        const QString lack = QStringLiteral("GIF 在结尾之前中断，只有 %1 帧可读").arg(frames.captured(1));
        EXPECT_TRUE(detail.endsWith(QStringLiteral("921600 字节\n文件不完整：") + lack + QStringLiteral("。")))
            << detail.toStdString();
        EXPECT_THAT(logLines(), ::testing::Contains(QStringLiteral("文件不完整：") + lack + QStringLiteral("。")));

        // answer picks the button of every alert. Here it answers 1, and exactly one alert, the
        // burn confirmation, is expected from the click.
        answer = [](const Alert&) { return 1; };
        emit controller->window()->burnClicked();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_THAT(alerts[0].informativeText.toStdString(),
            ::testing::HasSubstr((QStringLiteral("\u2069\n注意：素材文件不完整，") + lack
                + QStringLiteral("。写入的动画同样缺少这部分。\n方向补偿："))
                    .toStdString()));

        // Converting a whole file must clear the incomplete note from the material text and from
        // the next confirmation.
        convert(makeQuarterGIF());
        EXPECT_EQ(controller->window()->materialText(), quarterDetail);
        emit controller->window()->burnClicked();
        ASSERT_EQ(alerts.size(), 2u);
        // The second confirmation must not carry the incomplete-file note.
        EXPECT_THAT(alerts[1].informativeText.toStdString(), ::testing::Not(::testing::HasSubstr("不完整")));
    }

    // A JPEG recorded as turned a quarter is described by its upright size.
    TEST_F(MaterialFlow, DescribesATurnedJpegByItsUprightSize)
    {
        launch();
        const auto jpeg = folder / "plain.jpg";
        const auto made = runProcess("/usr/bin/ffmpeg", { "-hide_banner", "-loglevel", "error", "-y", "-i",
                                                 makeQuarterPNG().string(), jpeg.string() });
        ASSERT_EQ(made.status, 0) << made.output;
        // APP1 "Exif", a big-endian TIFF header and one entry: orientation (0x0112) = 6.
        const std::string exif("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
        const std::string bytes = readAll(jpeg);
        convert(makeTextFile("turned.jpg",
            bytes.substr(0, 2) + std::string("\xFF\xE1\0", 3) + static_cast<char>(exif.size() + 2) + exif + bytes.substr(2)));
        // The PNG source is 480×270, but the turned JPEG is described as 270×480, its size after
        // the turn is applied.
        EXPECT_EQ(controller->window()->materialText(),
            QStringLiteral("\u2068turned.jpg\u2069\n源尺寸 270×480  ·  静态图片 · 复制为 36 帧\n"
                           "输出 36 帧  ·  160×80  ·  每帧 100 ms  ·  921600 字节"));
    }

    TEST_F(MaterialFlow, ShowsThePreviewOfTheSelectedOrientationAndOnlySwitchesItLater)
    {
        launch();
        auto& delegate = *controller;
        // "上下镜像" chosen before the pick: the completion shows that preview at once.
        delegate.window()->choose(Control::orientation, 3);
        // The orientation is chosen before any material exists, and the preview must follow it as
        // soon as the conversion completes.
        convert(makeQuarterGIF());
        EXPECT_EQ(previewTopLeft(delegate), topLeftFor(3));

        const auto before = filesIn(workspace() / "generated");
        const auto prepared = delegate.state().preparedPath;
        // Orientation 1 is visited twice, so going back to an orientation already shown works as
        // well.
        for (const int orientation : { 0, 1, 2, 3, 1 }) {
            SCOPED_TRACE(orientation);
            delegate.window()->choose(Control::orientation, orientation);
            EXPECT_EQ(previewTopLeft(delegate), topLeftFor(orientation));
        }
        // Switching orientations writes no files and keeps the same prepared image, because every
        // preview already exists.
        EXPECT_EQ(filesIn(workspace() / "generated"), before);
        EXPECT_EQ(delegate.state().preparedPath, prepared);
        EXPECT_FALSE(delegate.state().busy);
        EXPECT_EQ(delegate.window()->materialText(), quarterDetail);
    }

    TEST_F(MaterialFlow, OrientationWithoutMaterialLeavesTheEmptyPreview)
    {
        launch();
        auto& delegate = *controller;
        // With no material there is no preview to switch to, so choosing an orientation must not
        // make one appear.
        delegate.window()->choose(Control::orientation, 2);
        EXPECT_FALSE(delegate.window()->hasPreview());
    }

    TEST_F(MaterialFlow, CancelledPickChangesNothing)
    {
        launch();
        auto& delegate = *controller;
        convert(makeQuarterGIF());
        const auto prepared = delegate.state().preparedPath;
        const auto phase = delegate.window()->phase();

        // A null pick is the file chooser cancelled.
        nextPick = std::nullopt;
        delegate.choosePicture();
        // The count also holds the pick that convert made above, so the chooser did open for the
        // cancelled attempt.
        EXPECT_EQ(picks, 2);
        EXPECT_FALSE(delegate.state().busy);
        EXPECT_EQ(delegate.state().preparedPath, prepared);
        EXPECT_EQ(delegate.state().orientedPreviewPaths.size(), 4u);
        EXPECT_TRUE(delegate.window()->hasPreview());
        EXPECT_EQ(delegate.window()->phase(), phase);
        EXPECT_EQ(delegate.window()->materialText(), quarterDetail);
    }

    TEST_F(MaterialFlow, MissingFFmpegIsReportedAfterThePickAndKeepsTheMaterial)
    {
        launch();
        auto& delegate = *controller;
        convert(makeQuarterGIF());
        const auto prepared = delegate.state().preparedPath;

        // The only candidate path does not exist, so no ffmpeg can be found for the next
        // conversion.
        ffmpegCandidates = { (folder / "no-ffmpeg-here").string() };
        nextPick = folder / "quarters.gif";
        delegate.choosePicture();
        // The chooser opens before the missing tool is reported, so the pick is counted.
        EXPECT_EQ(picks, 2);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].style, AlertStyle::critical);
        EXPECT_EQ(alerts[0].message, QStringLiteral("缺少 FFmpeg"));
        EXPECT_EQ(alerts[0].informativeText,
            QStringLiteral("GIF 和图片转换需要 FFmpeg。你的系统当前未找到它；可先执行：\n\nsudo apt install ffmpeg"));
        EXPECT_FALSE(delegate.state().busy);
        EXPECT_EQ(delegate.state().preparedPath, prepared);
        EXPECT_TRUE(delegate.window()->hasPreview());
    }

    TEST_F(MaterialFlow, ChooseDoesNothingWhileAConversionRuns)
    {
        launch();
        auto& delegate = *controller;
        nextPick = makeQuarterGIF();
        delegate.choosePicture();
        ASSERT_TRUE(delegate.state().busy);
        // The second call comes while the first conversion is still busy.
        delegate.choosePicture();
        // The second call must not open the chooser at all.
        EXPECT_EQ(picks, 1);
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(filesIn(workspace() / "generated").size(), 5u);
    }

    // A file that cannot be converted, made by the test, and how it comes in: picked in
    // the file dialog, or dropped / handed over (both open the path as given).
    struct FailedOpen {
        const char* name;
        std::string fileName;
        // Creates the case's file at the given path and returns the path to open. For a missing
        // file it returns the path unchanged.
        std::filesystem::path (*make)(const std::filesystem::path& path);
        bool picked;
        QString shownName; // the name as the alert shows it
        QString reason;    // the reason shown
        // When set, bringIn puts a script in place of ffmpeg that prints an error to standard
        // error and exits with status 1.
        bool ffmpegFails = false; // ffmpeg ends with an error of its own
    };
    // Lets gtest print a case by its name instead of its raw bytes.
    void PrintTo(const FailedOpen& value, std::ostream* out) { *out << value.name; }

    std::filesystem::path writeText(const std::filesystem::path& path)
    {
        std::ofstream(path, std::ios::binary) << "this is not a picture\n";
        return path;
    }

    // A GIF of one pixel on a canvas of 60000×60000.
    std::filesystem::path writeHugeGif(const std::filesystem::path& path)
    {
        const unsigned char gif[] = { 'G', 'I', 'F', '8', '9', 'a', 0x60, 0xea, 0x60, 0xea, 0x80, 0, 0, 0, 0, 0, 0xff,
            0xff, 0xff, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, ';' };
        // Writes the bytes unchanged through a binary stream, all of them, up to the final ';'.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof gif);
        return path;
    }

    std::filesystem::path writePng(const std::filesystem::path& path)
    {
        // A small red RGB32 picture. QImage::save takes the format from the ".png" suffix.
        QImage picture(32, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(QString::fromStdString(path.string()));
        return path;
    }

    // Every case runs in both tests below: once with material converted before it, and once with
    // none.
    class AFailedOpen : public FlowTest, public ::testing::WithParamInterface<FailedOpen> {
    protected:
        // Brings in the case's file and waits until its conversion has ended.
        void bringIn()
        {
            // Each case's file is created fresh in the test folder under the case's own file name.
            const auto source = GetParam().make(folder / GetParam().fileName);
            if (GetParam().ffmpegFails) {
                const auto failing = folder / "failing-ffmpeg";
                std::ofstream(failing) << "#!/bin/sh\necho 'Error opening input: Invalid data found' >&2\nexit 1\n";
                // owner_all makes the script executable, so it can run as ffmpeg.
                std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
                ffmpegCandidates = { failing.string() };
            }
            // A picked file goes through the stubbed chooser by way of convert. Other files go
            // straight to openPicture, the way a drop or a hand-over opens them.
            if (GetParam().picked)
                return convert(source);
            ASSERT_TRUE(controller->openPicture(source));
            ASSERT_TRUE(waitUntilIdle());
        }

        void expectAlertNamesTheFileAndWhy()
        {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].style, AlertStyle::critical);
            EXPECT_EQ(alerts[0].message, QStringLiteral("操作失败"));
            // The alert names the file, with the same isolate marks and ⏎ as the material text,
            // and gives the reason on the next line.
            const QString opening = QStringLiteral("无法打开 ") + GetParam().shownName + QStringLiteral("：\n");
            EXPECT_EQ(alerts[0].informativeText, opening + GetParam().reason);
            // The log keeps its line of the reason alone; the name is the alert's.
            EXPECT_TRUE(logLines().contains(QStringLiteral("错误：") + GetParam().reason)) << logLines().join(u'\n').toStdString();
            // ffmpeg's own words stay behind the details button.
            EXPECT_EQ(alerts[0].details.contains(QStringLiteral("Error opening input")), GetParam().ffmpegFails);
            // The failure ends the job: the phase reads "失败" and the progress goes back to 0.
            EXPECT_EQ(controller->window()->phase(), QStringLiteral("失败"));
            EXPECT_EQ(controller->window()->progress(), 0);
        }
    };

    // Converted, turned and zoomed: a file that fails leaves all of it as it was, on
    // screen and for the burn, and the alert says which file failed and why.
    TEST_P(AFailedOpen, KeepsTheMaterialItsFramingAndItsLines)
    {
        plug();
        launch();
        auto& delegate = *controller;
        auto* window = delegate.window();
        // Builds the state that the failure must leave alone: the material converted, mirrored
        // (orientation 2) and zoomed, with its framing rendered.
        convert(makeQuarterGIF());
        window->choose(Control::orientation, 2);
        emit window->previewZoomed(2);
        // Zooming reframes the prepared image. The checks after this wait need the image it wrote.
        ASSERT_TRUE(waitUntilFramed());
        ASSERT_EQ(window->zoomText(), QStringLiteral("1.56×"));
        ASSERT_TRUE(window->isControlEnabled(Control::burn));
        const auto prepared = delegate.state().preparedPath;
        const auto image = readAll(*prepared);
        const auto previews = delegate.state().orientedPreviewPaths;
        const auto text = window->materialText();

        bringIn();

        expectAlertNamesTheFileAndWhy();
        EXPECT_EQ(delegate.state().preparedPath, prepared);
        EXPECT_EQ(delegate.state().preparedFrameIntervalMs, 100);
        EXPECT_EQ(delegate.state().orientedPreviewPaths, previews);
        // The prepared image is compared byte for byte with its contents before the failed open.
        EXPECT_TRUE(readAll(*prepared) == image) << "the image to burn is the one framed before";
        EXPECT_TRUE(window->isMaterialShown());
        EXPECT_EQ(window->materialText(), text);
        EXPECT_EQ(window->zoomText(), QStringLiteral("1.56×"));
        EXPECT_EQ(window->orientationIndex(), 2);
        ASSERT_TRUE(window->hasPreview());
        // Mirrored left to right: green, red / white, ...
        const QImage picture = window->previewPicture();
        EXPECT_EQ(colourOf(pixelAt(picture, 0.25, 0.25)), Colour::green);
        EXPECT_EQ(colourOf(pixelAt(picture, 0.75, 0.25)), Colour::red);
        EXPECT_EQ(colourOf(pixelAt(picture, 0.25, 0.75)), Colour::white);
        EXPECT_TRUE(window->isControlEnabled(Control::burn));
        EXPECT_TRUE(window->isControlEnabled(Control::choose));
        EXPECT_TRUE(window->isControlEnabled(Control::zoomIn));

        // The framing still answers: it frames the material in use.
        emit window->previewZoomed(-2);
        ASSERT_TRUE(waitUntilFramed());
        EXPECT_EQ(window->zoomText(), QStringLiteral("1.00×"));
        // Zooming back out writes a new framing into the same prepared file, so its bytes change.
        EXPECT_TRUE(readAll(*prepared) != image);
    }

    // With nothing converted before, the window stays as it was: empty.
    TEST_P(AFailedOpen, WithoutMaterialLeavesTheWindowEmpty)
    {
        plug();
        launch();
        auto* window = controller->window();

        bringIn();

        expectAlertNamesTheFileAndWhy();
        // With nothing converted, a failed open leaves no prepared path, no previews and no
        // material.
        EXPECT_FALSE(controller->state().preparedPath);
        EXPECT_TRUE(controller->state().orientedPreviewPaths.empty());
        EXPECT_FALSE(window->hasPreview());
        EXPECT_FALSE(window->isMaterialShown());
        EXPECT_FALSE(window->isControlEnabled(Control::burn));
        EXPECT_TRUE(window->isControlEnabled(Control::choose));
    }

    // The test suffixes come from each case's name field. The last case relies on its own
    // ffmpegFails flag, while every other case leaves it false by default.
    INSTANTIATE_TEST_SUITE_P(Cases, AFailedOpen,
        ::testing::Values(
            FailedOpen { "NotAPicturePicked", "broken.gif", writeText, true, QStringLiteral("\u2068broken.gif\u2069"),
                QStringLiteral("文件中没有可用图像。") },
            FailedOpen { "NameWithALineBreakDropped", "bad\nname.gif", writeText, false,
                QStringLiteral("\u2068bad\u23CEname.gif\u2069"), QStringLiteral("文件中没有可用图像。") },
            FailedOpen { "MissingHandedOver", "gone.png", [](const std::filesystem::path& path) { return path; },
                false, QStringLiteral("\u2068gone.png\u2069"), QStringLiteral("无法读取这个文件。") },
            FailedOpen { "AFolderDropped", "folder.png",
                [](const std::filesystem::path& path) {
                    std::filesystem::create_directory(path);
                    return path;
                },
                false, QStringLiteral("\u2068folder.png\u2069"), QStringLiteral("无法读取这个文件。") },
            FailedOpen { "TooLargePicked", "huge.gif", writeHugeGif, true, QStringLiteral("\u2068huge.gif\u2069"),
                QStringLiteral("图片尺寸过大：60000×60000 像素，上限为 100000000 像素。") },
            FailedOpen { "FFmpegFailsDropped", "red.png", writePng, false, QStringLiteral("\u2068red.png\u2069"),
                QStringLiteral("无法解码这个文件：它可能已损坏，或使用了不支持的编码。"), true }),
        [](const auto& info) { return std::string(info.param.name); });

    // An orientation preview that cannot be written (a folder stands at its name, for
    // every stamp of the next minute): the job stops with the reason, the image and the
    // plain preview stay.

} // namespace
} // namespace zt3::testing
