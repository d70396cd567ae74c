/*
 * Checks the wording the program gives its errors, notes and command-line results: every ErrorKind
 * must have a sentence and a distinct English name, and each kind's data must land in its place in
 * that sentence. The Chinese sentence from describe and describeBytes is set against the short
 * English diagnostic of what(), and against the single line commandErrorLine builds for the
 * command line, where line breaks, controls and bytes that are not UTF-8 are made visible.
 * Conversion notes and source damage must read the same in the log, in the material and in the
 * warning line. A small QTranslator subclass shows that an installed translation rewords the
 * sentences while keeping the same data.
 */
#include "conversion/ConversionNote.h"
#include "core/AppError.h"
#include "texts/Texts.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>

namespace zt3 {
namespace {

    // Treats every int below ErrorKind::count as a kind, so the loop below relies on kinds being
    // numbered from 0 with no gaps.
    ErrorKind kindAt(int index)
    {
        return static_cast<ErrorKind>(index);
    }

    // A name of "unknown error" counts as missing, and the set catches two kinds that share one
    // English name.
    TEST(ErrorTexts, EveryKindHasASentenceAndAnEnglishName)
    {
        std::set<std::string> names;
        for (int index = 0; index < static_cast<int>(ErrorKind::count); ++index) {
            EXPECT_FALSE(errorSentence(kindAt(index)).isEmpty()) << "kind " << index;
            const std::string name = errorKindName(kindAt(index));
            EXPECT_NE(name, "unknown error") << "kind " << index;
            EXPECT_TRUE(names.insert(name).second) << name << " names two kinds";
        }
    }

    // name labels the instantiated test and its printed parameter; sentence is compared with both
    // the byte form and the QString form of the description.
    struct KindCase {
        const char* name;
        ErrorKind kind;
        ErrorData data;
        std::string sentence;
    };

    // GoogleTest finds this through argument-dependent lookup, so failure messages show the case
    // name instead of the struct's raw bytes.
    void PrintTo(const KindCase& value, std::ostream* out) { *out << value.name; }

    class SentenceWithData : public ::testing::TestWithParam<KindCase> { };

    TEST_P(SentenceWithData, FillsTheDataInTheirPlaces)
    {
        const auto& param = GetParam();
        // describeBytes keeps the sentence as bytes, so a name that is not UTF-8 stays byte for
        // byte, while describe gives the same text as a QString.
        const AppError error(param.kind, param.data);
        EXPECT_EQ(describeBytes(error), param.sentence);
        EXPECT_EQ(describe(error), QString::fromStdString(param.sentence));
    }

    // The generator names each test after KindCase::name, so names must stay unique and made only
    // of letters, digits and underscores, as GoogleTest requires. Numbers are printed whole with
    // their sign, from -1 up to 9223372036854775807, and an errno without a sentence of its own,
    // such as EXDEV here, is given by its number.
    INSTANTIATE_TEST_SUITE_P(ErrorTexts, SentenceWithData,
        ::testing::Values(
            KindCase { "NoData", ErrorKind::badOrientationNumber, {}, "方向编号必须是 0、1、2 或 3。" },
            KindCase { "PictureTooLarge", ErrorKind::pictureTooLarge, { .numbers = { 10'000, 10'001, 100'000'000 } },
                "图片尺寸过大：10000×10001 像素，上限为 100000000 像素。" },
            KindCase { "CoverTooLarge", ErrorKind::coverTooLarge,
                { .numbers = { 15'626, 1, 1'250'080, 80, 100'000'000 } },
                "图片尺寸过大：15626×1 像素铺满屏幕需放大到 1250080×80 像素，上限为 100000000 像素。" },
            KindCase { "NegativeAndHugeNumbers", ErrorKind::imageLength,
                { .numbers = { -1, 9'223'372'036'854'775'807 } }, "动画镜像必须正好是 -1 字节；实际为 9223372036854775807。" },
            // A text is inserted whole, its own "%1" and line breaks included.
            KindCase { "TextWithPlaceholders", ErrorKind::previewIncomplete,
                { .texts = { "/w/%1 and %2\nline two.gif" } }, "预览生成失败：\n写出的预览文件不完整：/w/%1 and %2\nline two.gif" },
            KindCase { "NumbersInTheirPlaces", ErrorKind::decodedImageCountDiffers, { .numbers = { 7, 9 } },
                "GIF 文件已部分损坏：FFmpeg 解码出 7 帧，而文件中有 9 帧。请用图像编辑器打开这个 GIF 并重新保存，再用新文件试一次。" },
            KindCase { "NumbersInADifferentOrder", ErrorKind::animationTooLarge, { .numbers = { 21, 20'000, 5'000, 2'000'000'000 } },
                "动画过大：共 21 帧、每帧 20000×5000 像素，总像素数上限为 2000000000。" },
            // ffmpeg's words travel with the error for the log and the details, never in the sentence.
            KindCase { "DetailsLeftOutOfTheSentence", ErrorKind::undecodableFile, { .details = "[png @ 0x55] IHDR: CRC error" },
                "无法解码这个文件：它可能已损坏，或使用了不支持的编码。" },
            KindCase { "AnimatedPngCount", ErrorKind::decodedPngImageCountDiffers, { .numbers = { 3, 5 } },
                "FFmpeg 解码出 3 帧，而动画 PNG 文件中有 5 帧。" },
            KindCase { "OptionNamed", ErrorKind::repeatedOption, { .texts = { "--zoom" } }, "选项 --zoom 只能给一次。" },
            KindCase { "OrientedPreviewPath", ErrorKind::orientedPreviewIncomplete, { .texts = { "/w/p-rotate180.gif" } },
                "方向预览生成失败：\n写出的预览文件不完整：/w/p-rotate180.gif" },
            KindCase { "FoldersOnLinesOfTheirOwn", ErrorKind::deviceToolNotFound, { .texts = { "/a/zt3tool", "/b c/zt3tool" } },
                "找不到底层通信工具 vexa.py。已查找：\n/a/zt3tool\n/b c/zt3tool" },
            KindCase { "NoFolderToLookIn", ErrorKind::deviceToolNotFound, {}, "找不到底层通信工具 vexa.py。已查找：" },
            // A name that is not UTF-8 reaches the terminal byte for byte.
            // A preview's write failure says what happened to which file, in the user's words.
            KindCase { "BytesOfANameKept", ErrorKind::previewNotWritten, { .numbers = { EACCES }, .texts = { "/w/\xff\xfe.gif" } },
                "预览生成失败：\n没有权限：/w/\xff\xfe.gif" },
            KindCase { "UnnamedPlatformFailure", ErrorKind::orientedPreviewNotWritten,
                { .numbers = { EXDEV }, .texts = { "/w/p.gif" } }, "方向预览生成失败：\n系统错误 18：/w/p.gif" },
            KindCase { "PlaceholderInAText", ErrorKind::deviceToolNotFound, { .texts = { "/a/%1", "/b/%2" } },
                "找不到底层通信工具 vexa.py。已查找：\n/a/%1\n/b/%2" }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(ErrorTexts, PlatformErrorsKeepThePlatformsDescription)
    {
        // For exceptions other than AppError, both describe forms return what() unchanged,
        // platform wording and path included; only the command-line error line rewords them.
        const std::system_error missing(ENOENT, std::generic_category(), "/w/in.bin");
        const std::filesystem::filesystem_error folder("cannot create", std::filesystem::path("/w/generated"),
            std::make_error_code(std::errc::permission_denied));
        const std::runtime_error decoding("[json.exception.parse_error.101] parse error");
        for (const std::exception* error : std::initializer_list<const std::exception*> { &missing, &folder, &decoding }) {
            EXPECT_EQ(describeBytes(*error), error->what());
            EXPECT_EQ(describe(*error), QString::fromStdString(error->what()));
        }
    }

    TEST(ErrorTexts, DiagnosticIsShortEnglishForTheLog)
    {
        // what() is the kind's English name followed by its numbers joined with commas; a text is
        // cut to its first 200 bytes, so the 10000-character output leaves 200 x's, and details
        // are left out entirely.
        EXPECT_STREQ(AppError(ErrorKind::pictureTooLarge, { .numbers = { 10'000, 10'001, 100'000'000 } }).what(),
            "picture too large: 10000, 10001, 100000000");
        EXPECT_STREQ(AppError(ErrorKind::unknownLayout).what(), "unknown layout");
        const std::string output(10'000, 'x');
        EXPECT_EQ(std::string(AppError(ErrorKind::previewIncomplete, { .texts = { output } }).what()),
            "preview incomplete: " + output.substr(0, 200));
        // A child's words are no part of the diagnostic either: they have a log line of their own.
        EXPECT_STREQ(AppError(ErrorKind::undecodableFile, { .details = output }).what(), "ffmpeg cannot decode");
    }

    TEST(CommandLineTexts, LinesReadAsScriptsExpect)
    {
        // Result lines are space-separated key=value pairs in a fixed order, and an error line is
        // "error: " followed by the kind's sentence.
        EXPECT_EQ(transformResultLine(2, "st7735-096", 921'600), "orientation=2 layout=st7735-096 bytes=921600");
        EXPECT_EQ(prepareResultLine(12, "1.2", 480, 240), "frames=12 duration=1.2 size=480x240");
        EXPECT_EQ(commandErrorLine(AppError(ErrorKind::unknownLayout)), "error: 未知屏幕布局。");
    }

    // The command line's error is one line, in the user's words, whatever failed.
    TEST(CommandLineTexts, ErrorLineIsOneLineInTheUsersWords)
    {
        // Each case throws from a lambda, so the exception reaches commandErrorLine as real code
        // would throw it; name feeds SCOPED_TRACE to tell failing cases apart.
        const struct {
            const char* name;
            std::function<void()> fail;
            std::string line;
        } cases[] = {
            { "platform error names the path", [] { throw std::system_error(EISDIR, std::generic_category(), "/w"); },
                "error: 这是一个文件夹：/w" },
            { "path with a colon", [] { throw std::system_error(ENOSPC, std::generic_category(), "/w/a: b.bin"); },
                "error: 磁盘空间不足：/w/a: b.bin" },
            { "filesystem error", [] {
                 // A filesystem_error is worded from its error code and its path; its own message,
                 // "cannot create directories", does not appear in the line.
                 throw std::filesystem::filesystem_error("cannot create directories", std::filesystem::path("/w/g"),
                     std::make_error_code(std::errc::read_only_file_system));
             },
                "error: 所在磁盘是只读的：/w/g" },
            { "no path", [] { throw std::system_error(EIO, std::generic_category()); }, "error: 读写出错。" },
            { "unnamed failure", [] { throw std::system_error(EXDEV, std::generic_category(), "/w"); },
                "error: 系统错误 18：/w" },
            { "heading runs on", [] { throw AppError(ErrorKind::previewNotWritten, { .numbers = { ENOSPC }, .texts = { "/w/p.gif" } }); },
                "error: 预览生成失败：磁盘空间不足：/w/p.gif" },
            { "breaks in a name from outside marked", [] { throw AppError(ErrorKind::deviceReportRefused, { .texts = { "第一行\n\n第二行\n" } }); }, "error: 第一行⏎⏎第二行⏎" },
            { "controls in a platform error's path escaped",
                [] { throw std::system_error(ENOENT, std::generic_category(), "/w/a\x1b[2J\nb.bin"); },
                "error: 文件或文件夹不存在：/w/a\\u001B[2J⏎b.bin" },
            { "controls in an option escaped", [] { throw AppError(ErrorKind::unknownOption, { .texts = { "--\u202Ex" } }); },
                "error: 未知选项：--\\u202Ex。" },
            { "a path that is no UTF-8 keeps its bytes in sight",
                [] { throw AppError(ErrorKind::outputNotWritable, { .texts = { "/w/\xff\x01.bin" } }); },
                "error: 无法写入输出文件（没有写入权限）：/w/\\xFF\\x01.bin" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            try {
                c.fail();
                // Reached only when a case throws nothing; the failure is recorded and the loop
                // goes on to the next case.
                ADD_FAILURE() << "nothing thrown";
            } catch (const std::exception& error) {
                EXPECT_EQ(commandErrorLine(error), c.line);
            }
        }
    }

    // An error about the file a command reads that its sentence does not name is said after
    // that file; a line written wrongly says where its usage is told.
    TEST(CommandLineTexts, ErrorLineNamesTheFileItConcernsSafely)
    {
        const AppError tooShort(ErrorKind::imageLength, { .numbers = { 921'600, 3 } });
        EXPECT_EQ(commandErrorLine(tooShort, "in.bin"), "error: in.bin：动画镜像必须正好是 921600 字节；实际为 3。");
        EXPECT_EQ(commandErrorLine(tooShort, "a\nb\x07.bin"),
            "error: a⏎b\\u0007.bin：动画镜像必须正好是 921600 字节；实际为 3。");
        EXPECT_EQ(commandErrorLine(AppError(ErrorKind::cannotReadFile), "/w/\xfe.gif"), "error: /w/\\xFE.gif：无法读取这个文件。");
        // A usage error gets the pointer to zt3tool --help after its sentence.
        EXPECT_EQ(commandUsageErrorLine(AppError(ErrorKind::extraArgument, { .texts = { "b.gif" } })),
            "error: 多余的参数：b.gif。用法见 zt3tool --help。");
    }

    TEST(ConversionTexts, NotesSayWhatHappenedToTheAnimation)
    {
        using Kind = ConversionNote::Kind;
        const struct {
            ConversionNote note;
            // A literal: with a std::string here, GCC 12 at -O2 takes the clean-up of a table
            // left half built for a read of the notes' uninitialised strings (-Wmaybe-uninitialized).
            const char* text;
        } cases[] = {
            { { .kind = Kind::brokenAnimatedPng, .problem = PngAnimationProblem::frameCount },
                "动画 PNG 无法播放（动画 PNG 声明的帧数与帧控制块数不符），已按静态图片转换。" },
            { { .kind = Kind::brokenAnimatedPng, .problem = PngAnimationProblem::cut },
                "动画 PNG 无法播放（动画 PNG 在结束块之前中断），已按静态图片转换。" },
            // The sentence of the error that ended the decoding, with its data.
            { { .kind = Kind::undecodableAnimatedPng,
                  .reasonKind = ErrorKind::decodedPngImageCountDiffers,
                  .reason = { .numbers = { 3, 5 } } },
                "动画 PNG 无法解码，已按静态图片转换：FFmpeg 解码出 3 帧，而动画 PNG 文件中有 5 帧。" },
        };
        // brokenAnimatedPng puts the problem's wording in parentheses, while
        // undecodableAnimatedPng appends the sentence of reasonKind filled with reason, the same
        // sentence the AnimatedPngCount case checks.
        for (const auto& c : cases)
            EXPECT_EQ(conversionNoteText(c.note).toStdString(), c.text);
    }

    // What a damaged file lacks: the same sentence for the log, the material's lines and,
    // after "warning: ", the command line.
    TEST(ConversionTexts, NotesSayWhatADamagedFileLacks)
    {
        using Kind = SourceDamage::Kind;
        const struct {
            SourceDamage damage;
            std::string text;
        } cases[] = {
            { { .kind = Kind::rowsMissing, .rowsPercent = 62 }, "文件不完整：图片数据提前结束，只读到前 62% 的行。" },
            { { .kind = Kind::rowsMissing, .rowsPercent = 0 }, "文件不完整：图片数据提前结束，只读到前 0% 的行。" },
            { { .kind = Kind::dataEndsEarly }, "文件不完整：图片数据提前结束，部分画面缺失。" },
            { { .kind = Kind::gifBreaksOff, .readableImages = 6 }, "文件不完整：GIF 在结尾之前中断，只有 6 帧可读。" },
        };
        // Each damage is wrapped in a damagedSource note and must read the same through
        // conversionNoteText and, after "warning: ", through commandWarningLine; 0% is still said,
        // not dropped.
        for (const auto& c : cases) {
            const ConversionNote note { .kind = ConversionNote::Kind::damagedSource, .damage = c.damage };
            EXPECT_EQ(conversionNoteText(note).toStdString(), c.text);
            EXPECT_EQ(commandWarningLine(c.damage), "warning: " + c.text);
            // sourceDamageIn skips a default note placed first and returns the damaged note's
            // damage; with no damaged note at all, its result tests false.
            EXPECT_EQ(sourceDamageIn({ ConversionNote {}, note }), c.damage);
        }
        EXPECT_FALSE(sourceDamageIn({ ConversionNote {} }));
    }

    // Stands for a translation file: it knows two sentences of the texts' context.
    class EnglishTranslator : public QTranslator {
    public:
        // Only the ZT3Tool context is known; returning an empty string for anything else makes Qt
        // fall back to the source text, as the mirrorVertical check below shows.
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            if (QByteArrayView(context) != "ZT3Tool")
                return {};
            if (QByteArrayView(source) == "动画帧数过多：共 %1 帧，上限为 %2 帧。")
                return QStringLiteral("At most %2 images; this one has %1.");
            if (QByteArrayView(source) == "左右镜像")
                return QStringLiteral("Mirrored left to right");
            return {};
        }
        bool isEmpty() const override { return false; }
    };

    TEST(Translation, AnInstalledTranslationWordsTheSentencesWithTheSameData)
    {
        // QCoreApplication needs argc and argv to stay valid for as long as it lives, so both are
        // locals of this test, declared before it.
        int argc = 1;
        char name[] = "ErrorTextsTest";
        char* argv[] = { name, nullptr };
        QCoreApplication application(argc, argv);
        EnglishTranslator english;
        ASSERT_TRUE(QCoreApplication::installTranslator(&english));

        // The English puts %2 before %1; placeholders are filled by their number, so with the same
        // data 10000 comes first and 10001 last.
        const AppError tooMany(ErrorKind::tooManyImages, { .numbers = { 10'001, 10'000 } });
        EXPECT_EQ(describe(tooMany), QStringLiteral("At most 10000 images; this one has 10001."));
        EXPECT_EQ(orientationLabel(OrientationCompensation::mirrorHorizontal), QStringLiteral("Mirrored left to right"));
        // What the translation does not know stays as written.
        EXPECT_EQ(orientationLabel(OrientationCompensation::mirrorVertical), QStringLiteral("上下镜像"));
        // Once the translator is removed, the same error yields the source sentence again, so the
        // wording is looked up on each call to describe, not kept from the earlier call.
        QCoreApplication::removeTranslator(&english);
        EXPECT_EQ(describe(tooMany), QStringLiteral("动画帧数过多：共 10001 帧，上限为 10000 帧。"));
    }

} // namespace
} // namespace zt3
