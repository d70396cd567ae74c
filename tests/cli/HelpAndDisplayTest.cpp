/*
 * Tests the program's command-line start in four ways: whether a graphical display is named, the
 * --help and --version answers, where Qt's messages go around the start of the application, and
 * the built binary run with every display variable removed. The first two suites run in process,
 * with an injected environment lookup and an ostream standing in for getenv and stdout, one
 * parameter row per case. The message test installs a recording handler and then calls
 * endCleanlyWhenTheDisplayFails, before and after a QGuiApplication exists. The last suite starts
 * the real program through /bin/sh and env and captures its stdout and stderr in files inside a
 * temporary folder.
 */
#include "cli/HelpAndVersion.h"
#include "cli/WindowWithoutDisplay.h"
#include "core/FileIO.h"
#include "core/ProcessRunner.h"
#include "core/Version.h"
#include "support/TemporaryFolder.h"

#include <QGuiApplication>
#include <QString>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zt3 {
namespace {

    using ::testing::Contains;
    using ::testing::HasSubstr;
    using ::testing::Not;
    using ::testing::StartsWith;
    using namespace std::chrono_literals;

    // The exact stderr text expected whenever no display can be used, both from
    // refuseWindowWithoutDisplay in process and from the binary when Qt itself fails to reach a
    // display that is named.
    const std::string noDisplayLine
        = "无法打开窗口：找不到可用的图形显示（DISPLAY 或 WAYLAND_DISPLAY）。不用窗口的用法见 zt3tool --help。\n";
    const std::string versionLine = std::string("ZT3Tool ") + programVersion + "\n";

    // --- Whether a display is named -----------------------------------------------

    struct DisplayCase {
        const char* name;
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        // Both what displayNamed must return and whether the refusal stays silent with no status.
        bool named;
    };
    // Lets gtest print only the row's name in test names and failure messages.
    void PrintTo(const DisplayCase& value, std::ostream* out) { *out << value.name; }

    class DisplayNaming : public ::testing::TestWithParam<DisplayCase> { };

    TEST_P(DisplayNaming, NeedsANonEmptyVariableOrQtsPlatformOption)
    {
        const auto& row = GetParam();
        // Answers as getenv would: nullptr for a variable the row does not set, otherwise a
        // pointer into the row's own string, which lives as long as the parameter does.
        const EnvironmentLookup lookup = [&row](const char* name) -> const char* {
            const auto found = row.environment.find(name);
            return found == row.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(displayNamed(lookup, row.arguments), row.named);
        std::ostringstream err;
        // A named display gives nullopt and writes nothing. Otherwise the status is 1 and err
        // holds exactly noDisplayLine.
        const auto status = refuseWindowWithoutDisplay(lookup, row.arguments, err);
        EXPECT_EQ(status, row.named ? std::nullopt : std::optional(1));
        EXPECT_EQ(err.str(), row.named ? "" : noDisplayLine);
    }

    // Any one of DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM that is non-empty names a display,
    // and empty values count as unset. A -platform or --platform option counts only with a value
    // after it and only after argv[0], so a program called "-platform" names nothing, and neither
    // does an empty argument list.
    INSTANTIATE_TEST_SUITE_P(Window, DisplayNaming,
        ::testing::Values(DisplayCase { "Nothing", {}, { "zt3tool" }, false },
            DisplayCase { "X11", { { "DISPLAY", ":0" } }, { "zt3tool" }, true },
            DisplayCase { "Wayland", { { "WAYLAND_DISPLAY", "wayland-0" } }, { "zt3tool" }, true },
            DisplayCase { "QtPlatform", { { "QT_QPA_PLATFORM", "offscreen" } }, { "zt3tool" }, true },
            DisplayCase { "EmptyVariables", { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "QT_QPA_PLATFORM", "" } },
                { "zt3tool", "photo.gif" }, false },
            DisplayCase { "PlatformOption", {}, { "zt3tool", "-platform", "offscreen" }, true },
            DisplayCase { "DoubleDashPlatformOption", {}, { "zt3tool", "photo.gif", "--platform", "vnc" }, true },
            DisplayCase { "PlatformOptionWithoutName", {}, { "zt3tool", "-platform" }, false },
            DisplayCase { "ProgramNamedLikeTheOption", {}, { "-platform", "offscreen" }, false },
            DisplayCase { "NoArgumentsAtAll", {}, {}, false }),
        ::testing::PrintToStringParamName());

    // --- --help and --version in process ---------------------------------------------

    struct InformationCase {
        const char* name;
        std::vector<std::string> arguments;
        // A value is the prefix the output must start with; nullopt means the arguments are not an
        // information request.
        std::optional<std::string> startOfOutput; // nothing: not an information option
    };
    void PrintTo(const InformationCase& value, std::ostream* out) { *out << value.name; }

    class InformationOption : public ::testing::TestWithParam<InformationCase> { };

    TEST_P(InformationOption, IsOnlyTheFirstArgumentSpelledExactly)
    {
        const auto& row = GetParam();
        std::ostringstream out;
        // nullopt with no output tells the caller to go on to its normal start.
        const auto status = runHelpOrVersion(row.arguments, out);
        if (!row.startOfOutput) {
            EXPECT_EQ(status, std::nullopt);
            EXPECT_EQ(out.str(), "");
            return;
        }
        // An information option ends with status 0 and output whose last character is a newline.
        EXPECT_EQ(status, 0);
        EXPECT_THAT(out.str(), StartsWith(*row.startOfOutput));
        EXPECT_EQ(out.str().back(), '\n');
    }

    // Only argv[1] counts, spelled exactly --help, -h or --version. Anything after it is ignored,
    // while capitals, a =value or a single dash before "version" make it an ordinary argument.
    INSTANTIATE_TEST_SUITE_P(CommandLine, InformationOption,
        ::testing::Values(InformationCase { "Help", { "zt3tool", "--help" }, "用法：zt3tool [FILE]\n" },
            InformationCase { "ShortHelp", { "zt3tool", "-h" }, "用法：zt3tool [FILE]\n" },
            InformationCase { "Version", { "zt3tool", "--version" }, versionLine },
            InformationCase { "HelpWithMore", { "zt3tool", "--help", "photo.gif" }, "用法：zt3tool [FILE]\n" },
            InformationCase { "NoArguments", { "zt3tool" }, std::nullopt },
            InformationCase { "File", { "zt3tool", "photo.gif" }, std::nullopt },
            InformationCase { "HelpAfterAFile", { "zt3tool", "photo.gif", "--help" }, std::nullopt },
            InformationCase { "Capitals", { "zt3tool", "--HELP" }, std::nullopt },
            InformationCase { "WithAValue", { "zt3tool", "--version=1" }, std::nullopt },
            InformationCase { "SingleDash", { "zt3tool", "-version" }, std::nullopt },
            InformationCase { "ShortHelpInCapitals", { "zt3tool", "-H" }, std::nullopt }),
        ::testing::PrintToStringParamName());

    TEST(CommandLine, VersionIsTheBuildsOwnAndHelpNamesEveryForm)
    {
        std::ostringstream version;
        ASSERT_EQ(runHelpOrVersion({ "zt3tool", "--version" }, version), 0);
        EXPECT_EQ(version.str(), std::string("ZT3Tool ") + ZT3_PROJECT_VERSION + "\n");
        std::ostringstream help;
        ASSERT_EQ(runHelpOrVersion({ "zt3tool", "--help" }, help), 0);
        // Each usage line and option line must appear verbatim, newline included, so reflowing the
        // help text fails this check.
        for (const char* form : { "zt3tool --transform INPUT OUTPUT ORIENTATION [st7735-096]\n",
                 "zt3tool --prepare SOURCE RAW PREVIEW [st7735-096] [OPTION...]\n", "zt3tool -h | --help | --version\n",
                 "--scale nearest|smooth、--dither、--fit cover|contain、\n",
                 "--background RRGGBB、--zoom Z（1 到 8）、--focus FX,FY（0 到 1）；\n", "例如 --zoom=2\n",
                 "以状态 2 退出" })
            EXPECT_THAT(help.str(), HasSubstr(form));
    }

    TEST(CommandLine, InformationThatCannotBeWrittenEndsWithStatusOne)
    {
        std::ostringstream out;
        // A stream already in a bad state makes every write fail, and that failure must turn
        // status 0 into 1.
        out.setstate(std::ios::badbit);
        EXPECT_EQ(runHelpOrVersion({ "zt3tool", "--help" }, out), 1);
    }

    // --- Qt's messages around the start of the platform ---------------------------------

    std::vector<std::string> recorded;
    // Keeps every message that reaches the handler, in order. It is a global, so the test clears
    // it first.
    void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        recorded.push_back(text.toStdString());
    }

    TEST(WindowStart, QtMessagesGoWhereTheyWentOnceTheApplicationIsMade)
    {
        recorded.clear();
        // Without a runtime folder Qt's start notes "QStandardPaths: XDG_RUNTIME_DIR not set".
        qunsetenv("XDG_RUNTIME_DIR");
        qInstallMessageHandler(recordMessage);
        // Called after recordMessage is installed. The test expects a warning sent before any
        // application exists not to reach recordMessage, while warnings during and after the
        // application's life do.
        endCleanlyWhenTheDisplayFails();
        qWarning("zt3 test: before the platform is up, to the system log");
        EXPECT_TRUE(recorded.empty());
        {
            int argc = 1;
            char name[] = "HelpAndDisplayTest";
            char* argv[] = { name, nullptr };
            // argc and argv are locals that outlive the application, which Qt requires. The braces
            // end the application before the final warning is sent.
            const QGuiApplication application(argc, argv); // offscreen, as every test runs
            qWarning("zt3 test: after");
        }
        qWarning("zt3 test: after the application ended");
        qInstallMessageHandler(nullptr);
        EXPECT_THAT(recorded, Contains("zt3 test: after"));
        EXPECT_THAT(recorded, Contains("zt3 test: after the application ended"));
        // The XDG_RUNTIME_DIR note that Qt emits while it starts, with that variable unset above,
        // must not reach the handler either.
        EXPECT_THAT(recorded, Not(Contains(HasSubstr("before the platform"))));
        EXPECT_THAT(recorded, Not(Contains(HasSubstr("XDG_RUNTIME_DIR"))));
    }

    // --- bin/zt3tool without any display -----------------------------------------------

    struct DisplaylessCase {
        const char* name;
        std::vector<std::string> variables; // NAME=value put back after the display ones are removed
        std::vector<std::string> arguments;
        int status;
        std::string out; // exact, or a start for --help
        std::string err;
    };
    void PrintTo(const DisplaylessCase& value, std::ostream* out) { *out << value.name; }

    class WithoutDisplay : public ::testing::TestWithParam<DisplaylessCase> { };

    TEST_P(WithoutDisplay, EndsWithItsAnswerAndNeverACoreDump)
    {
        const auto& row = GetParam();
        const testing::TemporaryFolder folder;
        // A workspace of its own, in case a window came up after all.
        std::vector<std::string> command { "-c", "out=$1 err=$2 && shift 2 && exec env \"$@\" >\"$out\" 2>\"$err\"", "sh",
            (folder / "out").string(), (folder / "err").string(), "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
            "QT_QPA_PLATFORM", "XDG_DATA_HOME=" + (folder / "data").string() };
        // The script takes the two capture paths as $1 and $2, shifts them away and execs env with
        // the rest. env unsets the three display variables, points XDG_DATA_HOME into the folder,
        // applies the row's own variables and then runs the binary with the row's arguments.
        command.insert(command.end(), row.variables.begin(), row.variables.end());
        command.push_back(ZT3_BINARY_DIR "/bin/zt3tool");
        command.insert(command.end(), row.arguments.begin(), row.arguments.end());
        ProcessOptions options;
        options.timeout = 60s;
        // A 60-second timeout bounds a run that hangs. result.end must then report exited with the
        // row's status.
        const auto result = runProcess("/bin/sh", command, options);

        EXPECT_EQ(result.end, ProcessEnd::exited);
        EXPECT_EQ(result.status, row.status);
        // result.output stays empty because the shell already sent both streams into files.
        EXPECT_EQ(result.output, "");
        EXPECT_THAT(readWholeFile(folder / "out"), StartsWith(row.out));
        EXPECT_EQ(readWholeFile(folder / "err"), row.err);
        // If the data folder exists, the program wrote to its data home, which is taken here as a
        // sign that a window came up.
        EXPECT_FALSE(std::filesystem::exists(folder / "data"));
    }

    // The Unreachable rows name a display and so pass the in-process check, but Qt's start fails;
    // the binary must still exit 1 with noDisplayLine. --transform needs no display, so it runs
    // and refuses orientation 4 with its own error.
    INSTANTIATE_TEST_SUITE_P(Program, WithoutDisplay,
        ::testing::Values(DisplaylessCase { "Help", {}, { "--help" }, 0, "用法：zt3tool [FILE]\n", "" },
            DisplaylessCase { "Version", {}, { "--version" }, 0, versionLine, "" },
            DisplaylessCase { "Window", {}, {}, 1, "", noDisplayLine },
            DisplaylessCase { "WindowWithAFile", {}, { "photo.gif" }, 1, "", noDisplayLine },
            // Named but not there: Qt's own start fails, and the same line says so.
            DisplaylessCase { "UnreachableX11Display", { "DISPLAY=:987" }, {}, 1, "", noDisplayLine },
            DisplaylessCase { "UnreachableWaylandDisplay", { "WAYLAND_DISPLAY=zt3-nowhere" }, {}, 1, "", noDisplayLine },
            DisplaylessCase { "TransformStillRuns", {}, { "--transform", "missing.bin", "out.bin", "4" }, 1, "",
                "error: 方向编号必须是 0、1、2 或 3。\n" }),
        ::testing::PrintToStringParamName());

} // namespace
} // namespace zt3
