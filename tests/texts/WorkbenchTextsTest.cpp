// The window application's and the window's sentences with data: the data goes in as it
// is, whatever it holds, and an installed translation words them when they are made.
#include "conversion/Framing.h"
#include "texts/Texts.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace zt3 {
namespace {

    // make runs only inside the test body, so each sentence is built when its case runs, not when
    // the suite is registered.
    struct FilledCase {
        const char* name;
        std::function<QString()> make;
        QString expected;
    };

    // Lets the test output name a failing case by its label instead of dumping the struct's bytes.
    void PrintTo(const FilledCase& value, std::ostream* out) { *out << value.name; }

    class FilledSentence : public ::testing::TestWithParam<FilledCase> { };

    // File names, a tool's output and a platform's error may hold "%1" or "%2" themselves;
    // each is one value and is never read again as a placeholder.
    TEST_P(FilledSentence, KeepsEveryValueAsItIs)
    {
        // Each expected string holds a value such as "%2" or "%1" verbatim, so a second pass that
        // filled placeholders would change it and fail the comparison.
        EXPECT_EQ(GetParam().make(), GetParam().expected);
    }

    // The numbers are traced through the expected text: 1.5 and 2.5 both show as 2 (half to even),
    // 0.125 seconds shows as 0.12, and the digit separator in 921'600 prints as 921600.
    INSTANTIATE_TEST_SUITE_P(WorkbenchTexts, FilledSentence,
        ::testing::Values(
            FilledCase { "MaterialNamedLikePlaceholders",
                [] {
                    // The name "%2%9 ok.gif" sits where the later arguments would land if the name
                    // were filled first and read again for placeholders.
                    return materialSummary(QStringLiteral("%2%9 ok.gif"), 480, 270,
                        animatedMaterialKind(true, 50, 5), 36, 160, 80, 100, 921'600);
                },
                QStringLiteral("%2%9 ok.gif\n源尺寸 480×270  ·  GIF · 源帧数 50 · 周期 5.00 秒\n"
                               "输出 36 帧  ·  160×80  ·  每帧 100 ms  ·  921600 字节") },
            FilledCase { "SourceSizeRoundedHalfToEven",
                [] { return materialSummary(QStringLiteral("s.png"), 1.5, 2.5, stillMaterialKind(36), 36, 160, 80, 100, 1); },
                QStringLiteral("s.png\n源尺寸 2×2  ·  静态图片 · 复制为 36 帧\n"
                               "输出 36 帧  ·  160×80  ·  每帧 100 ms  ·  1 字节") },
            FilledCase { "SecondsWithTwoDecimals", [] { return animatedMaterialKind(true, 3, 0.125); },
                QStringLiteral("GIF · 源帧数 3 · 周期 0.12 秒") },
            FilledCase { "AnimatedPngNamedAsSuch", [] { return animatedMaterialKind(false, 12, 1.2); },
                QStringLiteral("APNG · 源帧数 12 · 周期 1.20 秒") },
            FilledCase { "PlainFramingKeepsItsLogLine",
                [] { return conversionDoneLogLine(36, 160, 80, 100, Framing {}); },
                QStringLiteral("素材已转换为 36 帧、160×80，每帧 100 ms；最近邻居中铺满裁切，不留黑边。") },
            FilledCase { "FramingByHandInTheLog",
                [] {
                    // The zoom 1.5625 is shown with two decimals as 1.56, and the background bytes
                    // 0x12, 0xab, 0x0f are written as upper-case hex "#12AB0F".
                    return conversionDoneLogLine(36, 160, 80, 100,
                        Framing { .scale = ScaleFilter::smooth, .dither = true, .fit = Fit::contain,
                            .background = { 0x12, 0xab, 0x0f }, .zoom = 1.5625 });
                },
                QStringLiteral("素材已转换为 36 帧、160×80，每帧 100 ms；完整显示，平滑缩放，放大 1.56×，#12AB0F补边，抖动。") },
            FilledCase { "MovedCoverOverWhite",
                [] { return framingNote(Framing { .background = { 255, 255, 255 }, .focusX = 0.2 }); },
                QStringLiteral("手动取景 · 最近邻缩放 · 多余部分裁切 · 不留黑边 · 透明处白色") },
            FilledCase { "PlainFramingNote", [] { return framingNote(Framing {}); },
                QStringLiteral("居中铺满 · 最近邻缩放 · 多余部分裁切 · 不留黑边") },
            FilledCase { "ConfirmationNamesMaterialThenOrientation",
                [] { return burnConfirmationText(QStringLiteral("a %2 b.gif"), QStringLiteral("旋转 180°"), WriteCheck::fast); },
                QStringLiteral("程序将直接覆盖当前动画，不备份原素材。\n\n设备：ZT-3 · 0.96寸160×80 ST7735\n"
                               "素材：a %2 b.gif\n方向补偿：旋转 180°\n\n"
                               "极速写入会逐页等待主板确认并跳过写后回读。修改 Flash 第 0–3599 页并维护0xFFE00动画布局，"
                               "不修改屏幕驱动或MCU固件。过程中请勿拔线、休眠或关闭程序。\n\n确认继续吗？") },
            FilledCase { "ConfirmationOfAReadBackSaysItReadsTheFlashBack",
                [] {
                    // Against the fast case above, only the sentence about the write check
                    // changes: the read-back names the Flash read after writing.
                    return burnConfirmationText(
                        QStringLiteral("a %3.gif"), QStringLiteral("左右镜像"), WriteCheck::readBack);
                },
                QStringLiteral("程序将直接覆盖当前动画，不备份原素材。\n\n设备：ZT-3 · 0.96寸160×80 ST7735\n"
                               "素材：a %3.gif\n方向补偿：左右镜像\n\n"
                               "回读校验写入会逐页等待主板确认，写完后再回读 Flash 校验。修改 Flash 第 0–3599 页并维护0xFFE00动画布局，"
                               "不修改屏幕驱动或MCU固件。过程中请勿拔线、休眠或关闭程序。\n\n确认继续吗？") },
            FilledCase { "ConfirmationSaysWhatTheDamagedFileLacks",
                [] {
                    // The damage line, carrying the 62 percent of rows, sits between the material
                    // line and the orientation line.
                    return burnConfirmationText(QStringLiteral("cut %2.jpg"), QStringLiteral("不补偿（原始数据）"),
                        WriteCheck::fast, SourceDamage { .kind = SourceDamage::Kind::rowsMissing, .rowsPercent = 62 });
                },
                QStringLiteral("程序将直接覆盖当前动画，不备份原素材。\n\n设备：ZT-3 · 0.96寸160×80 ST7735\n"
                               "素材：cut %2.jpg\n注意：素材文件不完整，图片数据提前结束，只读到前 62% 的行。"
                               "写入的动画同样缺少这部分。\n方向补偿：不补偿（原始数据）\n\n"
                               "极速写入会逐页等待主板确认并跳过写后回读。修改 Flash 第 0–3599 页并维护0xFFE00动画布局，"
                               "不修改屏幕驱动或MCU固件。过程中请勿拔线、休眠或关闭程序。\n\n确认继续吗？") },
            FilledCase { "NoticeOfAMessageWithPercents", [] { return selfClosingNoticeText(QStringLiteral("100% %1")); },
                QStringLiteral("100% %1\n\n此窗口将在 5 秒后自动关闭。") },
            FilledCase { "HandedFileNamedPercentOne", [] { return holderOpeningLogLine(QStringLiteral("/w/%1.gif")); },
                QStringLiteral("此工作区已有一个工作台在运行；已把 /w/%1.gif 交给它转换。") },
            FilledCase { "MoveBetweenActivities",
                [] { return impossibleMoveLogLine(QStringLiteral("burning%2"), QStringLiteral("idle")); },
                QStringLiteral("内部错误：不能从 burning%2 转到 idle。") },
            FilledCase { "EmptyReason", [] { return sleepUnguardedLogLine(noSystemBusReason(QString())); },
                QStringLiteral("无法阻止系统休眠，写入照常进行：没有系统总线（）") },
            FilledCase { "PreviewOfAnAnimation", [] { return animatedPreviewDescription(160, 80, 36); },
                QStringLiteral("转换结果：160 × 80，36 帧动画，循环播放。") },
            FilledCase { "TitleWithVersion", [] { return mainWindowTitle(QStringLiteral("1.2.0")); },
                QStringLiteral("ZT-3小工具 v1.2.0") }),
        [](const auto& info) { return std::string(info.param.name); });

    // Stands for a translation file that knows a few of the workbench's sentences.
    class EnglishTranslator : public QTranslator {
    public:
        // Returning an empty string means "no translation", so Qt falls back to the source text.
        // That is how readyPhase stays untranslated below.
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            // Only sentences looked up under the "ZT3Tool" context are translated; the same source
            // under any other context stays as written.
            if (QByteArrayView(context) != "ZT3Tool")
                return {};
            if (QByteArrayView(source) == "烧写到主板")
                return QStringLiteral("Burn to the board");
            // The translation puts %3 first, which checks that values are filled by their number
            // and not by their position in the sentence.
            if (QByteArrayView(source) == "转换结果：%1 × %2，%3 帧动画，循环播放。")
                return QStringLiteral("%3 frames of %1×%2, looping.");
            if (QByteArrayView(source) == "另一次启动交来 %1。")
                return QStringLiteral("A later launch handed over %1.");
            return {};
        }
        // A QTranslator with nothing loaded reports itself empty, and installTranslator then
        // reports failure. Overriding this keeps the ASSERT_TRUE at install time true.
        bool isEmpty() const override { return false; }
    };

    // A fast write keeps its one phase; a write with a read-back says it reads once every
    // page is written, while the bar stands at 100.
    // Every kind the conversion reads is offered by the file dialog, in either case.
    TEST(WorkbenchTexts, TheFileDialogOffersEveryFormatInBothCases)
    {
        // The filter has the form "label (pattern pattern …)". Only the text between the first '('
        // and the first ')' is taken as patterns.
        const QString filter = pictureDialogFilter();
        const auto open = filter.indexOf(u'(');
        ASSERT_GE(open, 0);
        // For "P (*.a *.b)", open is 2 and ')' is at 10, so sliced(3, 7) gives "*.a *.b", which
        // splits into two patterns.
        const auto patterns = filter.sliced(open + 1, filter.indexOf(u')') - open - 1).split(u' ');
        const auto offered = [&patterns](const QString& name) {
            return std::any_of(patterns.begin(), patterns.end(), [&name](const QString& pattern) {
                // The wildcard regex is anchored to the whole name and case-sensitive, so
                // "PHOTO.GIF" passes only if the filter also lists an upper-case pattern.
                return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch();
            });
        };
        for (const char* suffix : { "gif", "jpg", "jpeg", "png", "webp", "heic", "heif" }) {
            const QString name = QStringLiteral("photo.") + QString::fromLatin1(suffix);
            EXPECT_TRUE(offered(name)) << suffix;
            EXPECT_TRUE(offered(name.toUpper())) << suffix;
        }
        // A format outside the list must not match, which rules out a catch-all pattern.
        EXPECT_FALSE(offered(QStringLiteral("photo.bmp")));
    }

    TEST(WorkbenchTexts, TheWritingPhaseNamesTheReadBackOnlyWhileItRuns)
    {
        struct Case {
            WriteCheck check;
            double percent;
            const char* phase;
        };
        // A fast write shows the same phase at 0 and at 100. A read-back shows its writing phase
        // up to 99 and the read-back phase only at 100.
        for (const auto& c : { Case { WriteCheck::fast, 0, "正在极速写入动画" }, Case { WriteCheck::fast, 100, "正在极速写入动画" },
                 Case { WriteCheck::readBack, 0, "正在写入动画" }, Case { WriteCheck::readBack, 99, "正在写入动画" },
                 Case { WriteCheck::readBack, 100, "正在回读校验…" } })
            EXPECT_EQ(burnWritingPhase(c.check, c.percent).toStdString(), c.phase) << c.percent;
        EXPECT_EQ(burnDoneLogLine(WriteCheck::fast), QStringLiteral("逐页确认写入完成；极速模式已跳过写后回读。"));
        EXPECT_EQ(burnDoneLogLine(WriteCheck::readBack), QStringLiteral("逐页确认写入完成；已回读校验。"));
    }

    TEST(WorkbenchTexts, AnInstalledTranslationWordsThemWhenTheyAreMade)
    {
        // QCoreApplication keeps a reference to argc and uses argv, so both must outlive the
        // application object; here they share the test's scope.
        int argc = 1;
        char name[] = "WorkbenchTextsTest";
        char* argv[] = { name, nullptr };
        QCoreApplication application(argc, argv);
        // With no translator installed, the sentence comes out in its source wording.
        EXPECT_EQ(burnButtonTitle(), QStringLiteral("烧写到主板"));
        EnglishTranslator english;
        ASSERT_TRUE(QCoreApplication::installTranslator(&english));

        EXPECT_EQ(burnButtonTitle(), QStringLiteral("Burn to the board"));
        // The reordered English puts the frame count first, yet 160 and 80 still land at %1 and
        // %2.
        EXPECT_EQ(animatedPreviewDescription(160, 80, 36), QStringLiteral("36 frames of 160×80, looping."));
        EXPECT_EQ(laterLaunchHandedLogLine(QStringLiteral("/w/a.gif")), QStringLiteral("A later launch handed over /w/a.gif."));
        // What the translation does not know stays as written.
        EXPECT_EQ(readyPhase(), QStringLiteral("就绪"));
        // Once the translator is removed, the same call returns the source wording again, so the
        // sentence is looked up on each call and not cached.
        QCoreApplication::removeTranslator(&english);
        EXPECT_EQ(burnButtonTitle(), QStringLiteral("烧写到主板"));
    }

} // namespace
} // namespace zt3
