/*
 * Tests the command-line front end in two ways: in process, by calling runCommandLine with string
 * streams, and as the built program, by running bin/zt3tool through /bin/sh with its standard
 * output and error sent to files. The cases cover the orientation-number parser, which lines fall
 * through to the window (no status), usage errors with status 2, refusals and failures with status
 * 1, the --transform output against transformRGB565InMemory, and the duration and prepare-summary
 * texts. Failing runs must leave no file behind. Every parameterised suite names its cases by
 * their name field, through PrintTo and the name lambda.
 */
#include "cli/CommandLine.h"
#include "conversion/Transform.h"
#include "core/FileIO.h"
#include "core/ProcessRunner.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zt3 {
namespace {

    using ::testing::StartsWith;

    // Whole standard-error lines, prefix and newline included, because the tests compare the full
    // stream against them.
    const std::string orientationMessage = "error: 方向编号必须是 0、1、2 或 3。\n";
    const std::string layoutMessage = "error: 未知屏幕布局。\n";

    // A Mersenne Twister seeded with 7 makes every call of the same size return the same bytes, so
    // failures reproduce. The char cast keeps the low 8 bits of each draw. The default 921600 is
    // the size the transform accepts, as the failure cases below show.
    std::string randomImage(std::size_t size = 921'600)
    {
        std::mt19937 generator(7);
        std::string image(size, '\0');
        for (auto& byte : image)
            byte = static_cast<char>(generator());
        return image;
    }

    // An empty status means runCommandLine did not treat the line as a command, as StartsTheWindow
    // expects.
    struct InProcessRun {
        std::optional<int> status;
        std::string out;
        std::string err;
    };

    // No process is started: both streams are in-memory, so these tests see exactly what the
    // command would print.
    InProcessRun runInProcess(const std::vector<std::string>& arguments)
    {
        std::ostringstream out, err;
        InProcessRun run;
        run.status = runCommandLine(arguments, out, err);
        run.out = out.str();
        run.err = err.str();
        return run;
    }

    // --- The orientation element -------------------------------------------------

    struct OrientationTextCase {
        const char* name;
        std::string text;
        std::optional<std::int64_t> value;
    };

    // gtest then prints only the case name in failure messages, not the raw bytes of the struct.
    void PrintTo(const OrientationTextCase& value, std::ostream* out) { *out << value.name; }

    class OrientationText : public ::testing::TestWithParam<OrientationTextCase> { };

    // The parser only turns text into a number. Range is not its concern, so "4" and "-1" parse
    // here and are refused later by the command.
    TEST_P(OrientationText, ParsesOnlyPlainSignedDecimals)
    {
        EXPECT_EQ(parseOrientationNumber(GetParam().text), GetParam().value);
    }

    // The cases fix the accepted form: at most one sign, then one or more ASCII digits, leading
    // zeros allowed, over the full int64 range. Spaces, a point, hex, a full-width digit or
    // out-of-range text give nullopt. EmbeddedNul is built with an explicit length so the NUL
    // survives, which a plain literal would not.
    INSTANTIATE_TEST_SUITE_P(CommandLine, OrientationText,
        ::testing::Values(OrientationTextCase { "Zero", "0", 0 }, OrientationTextCase { "Three", "3", 3 },
            OrientationTextCase { "PlusOne", "+1", 1 }, OrientationTextCase { "LeadingZero", "01", 1 },
            OrientationTextCase { "MinusZero", "-0", 0 }, OrientationTextCase { "Four", "4", 4 },
            OrientationTextCase { "MinusOne", "-1", -1 },
            OrientationTextCase { "Int64Max", "9223372036854775807", std::numeric_limits<std::int64_t>::max() },
            OrientationTextCase { "Int64Min", "-9223372036854775808", std::numeric_limits<std::int64_t>::min() },
            OrientationTextCase { "ManyLeadingZeros", "000000000000000000000000002", 2 },
            OrientationTextCase { "AboveInt64", "9223372036854775808", std::nullopt },
            OrientationTextCase { "BelowInt64", "-9223372036854775809", std::nullopt },
            OrientationTextCase { "Empty", "", std::nullopt }, OrientationTextCase { "LonePlus", "+", std::nullopt },
            OrientationTextCase { "LoneMinus", "-", std::nullopt },
            OrientationTextCase { "LeadingSpace", " 1", std::nullopt },
            OrientationTextCase { "TrailingSpace", "1 ", std::nullopt },
            OrientationTextCase { "Decimal", "1.0", std::nullopt }, OrientationTextCase { "Letter", "a", std::nullopt },
            OrientationTextCase { "TwoSigns", "+-1", std::nullopt },
            OrientationTextCase { "DoubleMinus", "--1", std::nullopt },
            OrientationTextCase { "Hex", "0x1", std::nullopt },
            OrientationTextCase { "FullWidthDigit", "１", std::nullopt },
            OrientationTextCase { "EmbeddedNul", std::string("1\0", 2), std::nullopt }),
        [](const auto& info) { return std::string(info.param.name); });

    // --- Which command lines are commands ----------------------------------------

    struct DispatchCase {
        const char* name;
        std::vector<std::string> arguments;
    };

    void PrintTo(const DispatchCase& value, std::ostream* out) { *out << value.name; }

    class StartsTheWindow : public ::testing::TestWithParam<DispatchCase> { };

    // A line is a command only when its first argument is exactly a command name. Other case, a
    // single dash, a trailing space or a command name in a later place all leave the line to the
    // window, with nothing printed.
    TEST_P(StartsTheWindow, WithoutPrintingAnything)
    {
        const auto run = runInProcess(GetParam().arguments);
        EXPECT_FALSE(run.status.has_value());
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }

    INSTANTIATE_TEST_SUITE_P(CommandLine, StartsTheWindow,
        ::testing::Values(DispatchCase { "NoArguments", { "zt3tool" } },
            DispatchCase { "CapitalT", { "zt3tool", "--Transform", "in", "out", "1" } },
            DispatchCase { "SingleDash", { "zt3tool", "-transform", "in", "out", "1" } },
            DispatchCase { "TrailingSpace", { "zt3tool", "--prepare ", "a", "b", "c" } },
            DispatchCase { "OptionLater", { "zt3tool", "in", "--transform", "out", "1" } }),
        [](const auto& info) { return std::string(info.param.name); });

    // --- Command lines of the wrong shape in process ----------------------------------

    struct ShapeCase {
        // Only the specific part of the message. The test adds the "error: " prefix and the help
        // pointer around it.
        const char* name;
        std::vector<std::string> arguments;
        std::string err;
    };

    void PrintTo(const ShapeCase& value, std::ostream* out) { *out << value.name; }

    class WrongShape : public ::testing::TestWithParam<ShapeCase> { };

    // Said before any element's value is judged and any file is touched.
    TEST_P(WrongShape, IsAUsageErrorWithStatusTwo)
    {
        const auto run = runInProcess(GetParam().arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Every usage error ends with the same help-pointer line, seeHelp's text.
        EXPECT_EQ(run.err, "error: " + GetParam().err + "用法见 zt3tool --help。\n");
    }

    // --transform takes three or four elements after the command name. Too few and too many share
    // this one message.
    const std::string transformCount = "--transform 的参数个数不对：应为 INPUT OUTPUT ORIENTATION [st7735-096]。";
    // --prepare needs at least SOURCE RAW PREVIEW. Elements beyond the optional layout are named
    // one by one instead, as the stray-element cases show.
    const std::string prepareCount = "--prepare 缺少参数：应为 SOURCE RAW PREVIEW [st7735-096] [选项…]。";

    INSTANTIATE_TEST_SUITE_P(CommandLine, WrongShape,
        ::testing::Values(ShapeCase { "TransformAlone", { "zt3tool", "--transform" }, transformCount },
            ShapeCase { "TransformWithTwoPaths", { "zt3tool", "--transform", "in", "out" }, transformCount },
            ShapeCase { "TransformWithSevenElements", { "zt3tool", "--transform", "in", "out", "9", "X", "x" },
                transformCount },
            ShapeCase { "PrepareWithTwoPaths", { "zt3tool", "--prepare", "a", "b" }, prepareCount },
            ShapeCase { "PrepareWithAStrayElement", { "zt3tool", "--prepare", "a", "b", "c", "st7735-096", "x" },
                "多余的参数：x。" },
            ShapeCase { "PrepareWithAStrayElementAfterAnOption",
                { "zt3tool", "--prepare", "a", "b", "c", "--dither", "x" }, "多余的参数：x。" },
            ShapeCase { "UnknownOptionBeforeABadLayout", { "zt3tool", "--prepare", "a", "b", "c", "X", "--sharpen" },
                "未知选项：--sharpen。" },
            ShapeCase { "SingleDashOptionInTheLayoutsPlace", { "zt3tool", "--prepare", "a", "b", "c", "-x" },
                "未知选项：-x。" },
            ShapeCase { "OptionWithoutItsValue", { "zt3tool", "--prepare", "a", "b", "c", "--zoom" },
                "选项 --zoom 缺少取值。" },
            ShapeCase { "ValueForAnOptionWithoutOne", { "zt3tool", "--prepare", "a", "b", "c", "--dither=yes" },
                "选项 --dither 不带取值。" },
            ShapeCase { "ControlCharactersEscaped", { "zt3tool", "--prepare", "a", "b", "c", "--x\x1b[2J\ny" },
                "未知选项：--x\\u001B[2J⏎y。" }),
        [](const auto& info) { return std::string(info.param.name); });

    // --- --transform in process ----------------------------------------------------

    struct TransformLineCase {
        // element is the orientation as typed, orientation the value it must map to, and layout is
        // appended only when set.
        const char* name;
        std::string element;
        OrientationCompensation orientation;
        std::optional<std::string> layout;
    };

    void PrintTo(const TransformLineCase& value, std::ostream* out) { *out << value.name; }

    class TransformSuccess : public ::testing::TestWithParam<TransformLineCase> { };

    // The expected file is computed with the same st7735_096 profile, because an omitted layout is
    // reported as st7735-096.
    TEST_P(TransformSuccess, PrintsTheParsedNumberAndWritesTheTransformedImage)
    {
        const auto& param = GetParam();
        testing::TemporaryFolder folder;
        const auto input = randomImage();
        atomicWriteFile(folder / "in.bin", input);
        std::vector<std::string> arguments { "zt3tool", "--transform", (folder / "in.bin").string(),
            (folder / "out.bin").string(), param.element };
        if (param.layout)
            arguments.push_back(*param.layout);
        const auto run = runInProcess(arguments);
        EXPECT_EQ(run.status, 0);
        // The parsed number is printed, not the typed text, so "-0", "+2" and "03" print as 0, 2
        // and 3.
        EXPECT_EQ(run.out, "orientation=" + std::to_string(number(param.orientation)) + " layout=st7735-096 bytes=921600\n");
        EXPECT_EQ(run.err, "");
        std::string expected;
        transformRGB565InMemory(input, expected, param.orientation, ScreenProfile::st7735_096);
        EXPECT_EQ(readWholeFile(folder / "out.bin"), expected);
    }

    // The mapping fixed here is 0 normal, 1 rotate180, 2 mirrorHorizontal and 3 mirrorVertical.
    INSTANTIATE_TEST_SUITE_P(CommandLine, TransformSuccess,
        ::testing::Values(TransformLineCase { "Zero", "0", OrientationCompensation::normal, std::nullopt },
            TransformLineCase { "MinusZero", "-0", OrientationCompensation::normal, std::nullopt },
            TransformLineCase { "One", "1", OrientationCompensation::rotate180, std::nullopt },
            TransformLineCase { "OneWithLayout", "1", OrientationCompensation::rotate180, "st7735-096" },
            TransformLineCase { "PlusTwo", "+2", OrientationCompensation::mirrorHorizontal, std::nullopt },
            TransformLineCase { "ZeroThree", "03", OrientationCompensation::mirrorVertical, "st7735-096" }),
        [](const auto& info) { return std::string(info.param.name); });

    struct TransformRefusalCase {
        const char* name;
        std::string orientation;
        std::optional<std::string> layout;
        std::string err;
    };

    void PrintTo(const TransformRefusalCase& value, std::ostream* out) { *out << value.name; }

    class TransformRefusal : public ::testing::TestWithParam<TransformRefusalCase> { };

    // The element checks come before any file is touched: the input does not even exist.
    TEST_P(TransformRefusal, ReportsTheFirstBadElementAndTouchesNoFile)
    {
        const auto& param = GetParam();
        testing::TemporaryFolder folder;
        std::vector<std::string> arguments { "zt3tool", "--transform", (folder / "missing.bin").string(),
            (folder / "out.bin").string(), param.orientation };
        if (param.layout)
            arguments.push_back(*param.layout);
        const auto run = runInProcess(arguments);
        // Status 1 rather than 2: the line has the right shape, and only an element's value is
        // bad.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, param.err);
        // An empty folder shows that neither the output nor any intermediate file was created.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }

    // BadOrientationBeforeBadLayout shows the orientation is judged first. The layout must match
    // "st7735-096" exactly, so capitals, a trailing space or an empty element are refused. Text
    // beyond int64 gets the same message as 4.
    INSTANTIATE_TEST_SUITE_P(CommandLine, TransformRefusal,
        ::testing::Values(TransformRefusalCase { "Four", "4", std::nullopt, orientationMessage },
            TransformRefusalCase { "MinusOne", "-1", std::nullopt, orientationMessage },
            TransformRefusalCase { "LeadingSpace", " 1", std::nullopt, orientationMessage },
            TransformRefusalCase { "Decimal", "1.0", std::nullopt, orientationMessage },
            TransformRefusalCase { "Empty", "", std::nullopt, orientationMessage },
            TransformRefusalCase { "LonePlus", "+", std::nullopt, orientationMessage },
            TransformRefusalCase { "LoneMinus", "-", std::nullopt, orientationMessage },
            TransformRefusalCase { "Letter", "x", std::nullopt, orientationMessage },
            TransformRefusalCase { "BeyondInt64", "99999999999999999999", std::nullopt, orientationMessage },
            TransformRefusalCase { "BadOrientationBeforeBadLayout", "4", "ST7735-096", orientationMessage },
            TransformRefusalCase { "LayoutInCapitals", "1", "ST7735-096", layoutMessage },
            TransformRefusalCase { "LayoutWithSpace", "1", "st7735-096 ", layoutMessage },
            TransformRefusalCase { "EmptyLayout", "1", "", layoutMessage }),
        [](const auto& info) { return std::string(info.param.name); });

    // --- --prepare in process -------------------------------------------------------

    TEST(CommandLine, PrepareRefusesAnUnknownLayoutBeforeTouchingAnything)
    {
        // "st7735-096x" is refused before the missing source is read, so the error is the layout's
        // and the folder stays empty.
        testing::TemporaryFolder folder;
        const auto run = runInProcess({ "zt3tool", "--prepare", (folder / "missing.gif").string(),
            (folder / "raw.bin").string(), (folder / "preview.gif").string(), "st7735-096x" });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, layoutMessage);
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }

    // With a valid layout the missing source is reached. Only the message's form is fixed here,
    // and raw.bin must not appear.
    TEST(CommandLine, PrepareOfAMissingSourceFailsWithOneErrorLine)
    {
        testing::TemporaryFolder folder;
        const auto run = runInProcess({ "zt3tool", "--prepare", (folder / "missing.gif").string(),
            (folder / "raw.bin").string(), (folder / "preview.gif").string(), "st7735-096" });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, StartsWith("error: "));
        EXPECT_TRUE(run.err.ends_with("\n"));
        EXPECT_FALSE(std::filesystem::exists(folder / "raw.bin"));
    }

    struct DurationCase {
        double seconds;
        std::string text;
    };

    void PrintTo(const DurationCase& value, std::ostream* out) { *out << value.text; }

    class DurationText : public ::testing::TestWithParam<DurationCase> { };

    // The cases require the shortest text that reads back to the same double, with at least one
    // digit after the point and no exponent. So 2.0 keeps ".0", 0.1 + 0.2 needs all 17 digits, and
    // 1e-7 and 1e21 are written out in full.
    TEST_P(DurationText, IsTheShortestRoundTripWithADigitAfterThePoint)
    {
        const auto text = formatDuration(GetParam().seconds);
        EXPECT_EQ(text, GetParam().text);
        // The stod round trip proves the text is exact, not merely equal to the expected string.
        EXPECT_EQ(std::stod(text), GetParam().seconds);
    }

    INSTANTIATE_TEST_SUITE_P(CommandLine, DurationText,
        ::testing::Values(DurationCase { 3.6, "3.6" }, DurationCase { 2.0, "2.0" }, DurationCase { 1.2, "1.2" },
            DurationCase { 0.22, "0.22" }, DurationCase { 0.0, "0.0" }, DurationCase { 100.0, "100.0" },
            DurationCase { 0.1 + 0.2, "0.30000000000000004" }, DurationCase { 1e-7, "0.0000001" },
            DurationCase { 12.34, "12.34" }, DurationCase { 1e21, "1000000000000000000000.0" }));

    // Size is truncated, not rounded: 160.9 × 80.5 prints as 160x80.
    TEST(CommandLine, PrepareSummaryCutsTheSizeToWholeNumbers)
    {
        EXPECT_EQ(prepareSummary(PictureInfo { { 480.0, 240.0 }, 12, 1.2, true }), "frames=12 duration=1.2 size=480x240");
        EXPECT_EQ(prepareSummary(PictureInfo { { 160.9, 80.5 }, 1, 3.6, false }), "frames=1 duration=3.6 size=160x80");
        EXPECT_EQ(prepareSummary(PictureInfo { { 1.0, 1.0 }, 500, 2.0, true }), "frames=500 duration=2.0 size=1x1");
    }

    // --- The real program ------------------------------------------------------------

    struct ProgramRun {
        int status;
        std::string out;
        std::string err;
    };

    // Runs bin/zt3tool in `workingFolder` with its standard output and error kept apart.
    ProgramRun runProgram(const std::filesystem::path& workingFolder, const std::vector<std::string>& arguments)
    {
        testing::TemporaryFolder streams;
        // The script takes the working folder and both stream files as $1 to $3, shifts them off
        // and execs the rest. Each name thus reaches the program as its own argument, never
        // re-parsed by the shell. "sh" fills $0.
        std::vector<std::string> shellArguments { "-c", "cd \"$1\" && out=$2 err=$3 && shift 3 && exec \"$@\" >\"$out\" 2>\"$err\"",
            "sh", workingFolder.string(), (streams / "out").string(), (streams / "err").string(),
            ZT3_BINARY_DIR "/bin/zt3tool" };
        shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
        const auto result = runProcess("/bin/sh", shellArguments);
        // Both streams go to files, so runProcess itself should capture nothing.
        EXPECT_EQ(result.output, "");
        return { result.status, readWholeFile(streams / "out"), readWholeFile(streams / "err") };
    }

    // The names a user may give: relative to the working folder, as written.
    const std::vector<std::string> awkwardNames { "plain.bin", "with space.bin", "quote's \"q\".bin", "-leading.bin",
        "动画 图片.bin", "--transform" };

    // Each name, including one with a leading dash and one spelled "--transform", must be read as
    // a file relative to the working folder. The expected image is computed once, for orientation
    // 3.
    TEST(Program, TransformsFilesWithAwkwardNamesRelativeToTheWorkingFolder)
    {
        testing::TemporaryFolder folder;
        const auto input = randomImage();
        std::string expected;
        transformRGB565InMemory(input, expected, OrientationCompensation::mirrorVertical, ScreenProfile::st7735_096);
        for (const auto& name : awkwardNames) {
            atomicWriteFile(folder / name, input);
            const auto outputName = "out " + name;
            const auto run = runProgram(folder.path(), { "--transform", name, outputName, "3", "st7735-096" });
            EXPECT_EQ(run.status, 0) << name;
            EXPECT_EQ(run.out, "orientation=3 layout=st7735-096 bytes=921600\n");
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(readWholeFile(folder / outputName), expected) << name;
        }
    }

    struct ProgramFailureCase {
        const char* name;
        std::optional<std::size_t> inputSize; // nothing: no input file at all
        // When set, this takes precedence over inputSize.
        bool inputIsFolder;
        std::string outputPrefix;             // folder part of the output path
        std::string errText;                  // what the error line says, in the user's words
    };

    void PrintTo(const ProgramFailureCase& value, std::ostream* out) { *out << value.name; }

    class ProgramFailure : public ::testing::TestWithParam<ProgramFailureCase> { };

    // Each bad input gives exit status 1, one error line on standard error, nothing on
    // standard output, and no file left behind, whatever the names look like.
    TEST_P(ProgramFailure, ExitsOneWithOneLineAndLeavesNothing)
    {
        const auto& param = GetParam();
        for (const auto& name : awkwardNames) {
            testing::TemporaryFolder folder;
            // A regular file that the OutputUnderAPlainFile case places in the middle of the
            // output path.
            atomicWriteFile(folder / "plain-file", "x");
            if (param.inputIsFolder)
                std::filesystem::create_directory(folder / name);
            else if (param.inputSize)
                atomicWriteFile(folder / name, randomImage(*param.inputSize));
            // Counting every entry, recursively, before the run lets any leftover file,
            // temporaries included, show up as a difference afterwards.
            const auto entriesBefore = std::distance(std::filesystem::recursive_directory_iterator(folder.path()), {});
            const auto output = param.outputPrefix + "out " + name;
            // No layout is given, so the default one applies.
            const auto run = runProgram(folder.path(), { "--transform", name, output, "1" });
            EXPECT_EQ(run.status, 1) << name;
            EXPECT_EQ(run.out, "");
            EXPECT_THAT(run.err, StartsWith("error: "));
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            // errText is matched as a substring, so the input's name may come before it in the
            // line.
            EXPECT_NE(run.err.find(param.errText), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(folder / output)) << name;
            EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(folder.path()), {}), entriesBefore)
                << name;
        }
    }

    // Size errors report the actual byte count, and path errors quote the output as typed,
    // relative prefix included.
    INSTANTIATE_TEST_SUITE_P(Program, ProgramFailure,
        ::testing::Values(
            ProgramFailureCase { "MissingInput", std::nullopt, false, "", "error: 文件或文件夹不存在：" },
            ProgramFailureCase { "InputIsAFolder", std::nullopt, true, "", "error: 这是一个文件夹：" },
            ProgramFailureCase { "EmptyInput", 0u, false, "", "动画镜像必须正好是 921600 字节；实际为 0。\n" },
            ProgramFailureCase { "OneByteShort", 921'599u, false, "", "动画镜像必须正好是 921600 字节；实际为 921599。\n" },
            ProgramFailureCase { "OneByteLong", 921'601u, false, "", "动画镜像必须正好是 921600 字节；实际为 921601。\n" },
            ProgramFailureCase { "OutputInAMissingFolder", 921'600u, false, "absent/", "error: 文件或文件夹不存在：absent/out " },
            ProgramFailureCase { "OutputUnderAPlainFile", 921'600u, false, "plain-file/", "error: 路径中有一项不是文件夹：plain-file/out " }),
        [](const auto& info) { return std::string(info.param.name); });

    // Even with an unknown layout after it, the bad orientation is what gets reported, and no
    // output is written.
    TEST(Program, BadOrientationIsReportedOnStandardErrorWithStatusOne)
    {
        testing::TemporaryFolder folder;
        atomicWriteFile(folder / "in.bin", randomImage());
        const auto run = runProgram(folder.path(), { "--transform", "in.bin", "out.bin", "4", "ST7735-096" });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, orientationMessage);
        EXPECT_FALSE(std::filesystem::exists(folder / "out.bin"));
    }

    // A failed run must leave an existing output as it was, so the output is replaced only after
    // the transform succeeds.
    TEST(Program, FailedTransformLeavesAnExistingOutputAsItWas)
    {
        testing::TemporaryFolder folder;
        atomicWriteFile(folder / "short.bin", randomImage(100));
        atomicWriteFile(folder / "out.bin", "previous");
        const auto run = runProgram(folder.path(), { "--transform", "short.bin", "out.bin", "2" });
        EXPECT_EQ(run.status, 1);
        // The input is named as typed, before the size message.
        EXPECT_EQ(run.err, "error: short.bin：动画镜像必须正好是 921600 字节；实际为 100。\n");
        EXPECT_EQ(readWholeFile(folder / "out.bin"), "previous");
    }

    // --- The program's answer to each kind of command line, without a display --------

    struct AnswerCase {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string out; // a start: --help's text goes on
        std::string err; // exact, with "{folder}" for the working folder
    };

    void PrintTo(const AnswerCase& value, std::ostream* out) { *out << value.name; }

    class ProgramAnswer : public ::testing::TestWithParam<AnswerCase> { };

    // Nothing names a display, so a line that went to the window would end with the
    // window's refusal instead; the workspace the window would make is never made.
    TEST_P(ProgramAnswer, IsItsOneLineAndStatusAndNeverTheWindow)
    {
        const auto& row = GetParam();
        const testing::TemporaryFolder folder;
        std::filesystem::create_directory(folder / "work");
        // A name holding a newline and three bytes of content, used by ShortInputNamedSafely.
        atomicWriteFile(folder / "work" / "short\nname.bin", "abc");
        // env -u removes DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, so no display can be
        // reached. XDG_DATA_HOME points at a folder that does not exist, so the check at the end
        // detects any workspace being made.
        std::vector<std::string> command { "-c",
            "cd \"$1\" && out=$2 err=$3 && shift 3 && exec env \"$@\" >\"$out\" 2>\"$err\"", "sh",
            (folder / "work").string(), (folder / "out").string(), (folder / "err").string(), "-u", "DISPLAY", "-u",
            "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "XDG_DATA_HOME=" + (folder / "data").string(),
            ZT3_BINARY_DIR "/bin/zt3tool" };
        command.insert(command.end(), row.arguments.begin(), row.arguments.end());
        ProcessOptions options;
        // A run that does not end is cut off and fails the ProcessEnd check instead of stalling
        // the suite.
        options.timeout = std::chrono::seconds(60);
        const auto result = runProcess("/bin/sh", command, options);

        std::string err = row.err;
        // Only the first "{folder}" is replaced, and 8 is that marker's length.
        if (const auto at = err.find("{folder}"); at != std::string::npos)
            err.replace(at, 8, (folder / "work").string());
        EXPECT_EQ(result.end, ProcessEnd::exited);
        EXPECT_EQ(result.status, row.status);
        EXPECT_THAT(readWholeFile(folder / "out"), StartsWith(row.out));
        EXPECT_EQ(readWholeFile(folder / "err"), err);
        EXPECT_FALSE(std::filesystem::exists(folder / "data"));
    }

    const std::string seeHelp = "用法见 zt3tool --help。\n";

    // Usage errors give 2, value and file errors give 1. The toolkit options -style fusion and
    // --reverse are accepted before --bogus is reported, while -platform must have a value. With
    // --scale=smooth and --zoom=2 accepted, the run reaches the missing source, which --prepare
    // names by its absolute path. --transform keeps names as typed, with the newline shown as ⏎.
    INSTANTIATE_TEST_SUITE_P(Program, ProgramAnswer,
        ::testing::Values(AnswerCase { "ShortHelp", { "-h" }, 0, "用法：zt3tool [FILE]\n", "" },
            AnswerCase { "UnknownOption", { "--bogus" }, 2, "", "error: 未知选项：--bogus。" + seeHelp },
            AnswerCase { "TransformWithTooFewArguments", { "--transform", "in.raw" }, 2, "",
                "error: " + transformCount + seeHelp },
            AnswerCase { "PrepareWithTooFewArguments", { "--prepare", "a.gif", "raw.bin" }, 2, "",
                "error: " + prepareCount + seeHelp },
            AnswerCase { "TwoFiles", { "a.gif", "b.gif" }, 2, "", "error: 多余的参数：b.gif。" + seeHelp },
            AnswerCase { "HelpAfterAFile", { "a.gif", "--help" }, 2, "",
                "error: 选项 --help 只能作为第一个参数。" + seeHelp },
            AnswerCase { "ToolkitOptionWithoutItsValue", { "a.gif", "-platform" }, 2, "",
                "error: 选项 -platform 缺少取值。" + seeHelp },
            AnswerCase { "UnknownOptionAfterToolkitOptions", { "-style", "fusion", "--reverse", "--bogus" }, 2, "",
                "error: 未知选项：--bogus。" + seeHelp },
            AnswerCase { "ValuesAfterEquals",
                { "--prepare", "missing.gif", "raw.bin", "preview.gif", "--scale=smooth", "--zoom=2" }, 1, "",
                "error: {folder}/missing.gif：无法读取这个文件。\n" },
            AnswerCase { "BadValueAfterEquals", { "--prepare", "a.gif", "raw.bin", "preview.gif", "--zoom=9" }, 1, "",
                "error: --zoom 必须是 1 到 8 之间的数。\n" },
            AnswerCase { "MissingInput", { "--transform", "missing.bin", "out.bin", "1" }, 1, "",
                "error: 文件或文件夹不存在：missing.bin\n" },
            AnswerCase { "ShortInputNamedSafely", { "--transform", "short\nname.bin", "out.bin", "1" }, 1, "",
                "error: short⏎name.bin：动画镜像必须正好是 921600 字节；实际为 3。\n" }),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zt3
