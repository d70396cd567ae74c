// The workbench program itself, started as a person starts it: one per workspace, a
// later launch handing the first its file, the leftovers of a killed one cleaned at the
// next start, and hang-up, terminate and interrupt ending an idle workbench cleanly.
// Then the hand-over between two launches as each side sees it, with peers that do not
// speak it.
#include "controller/SingleWorkbench.h"
#include "conversion/Preparation.h"
#include "core/FileIO.h"
#include "core/OutputClaim.h"
#include "support/StoppedCommit.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace zt3::testing {
namespace {

    const QString workbenchProgram = QStringLiteral(ZT3_BINARY_DIR "/bin/zt3tool");
    const std::string startUpLine = "ZT-3固定使用0.96寸160×80 ST7735、36帧布局；极速写入默认启用。";
    // Generous: the program may run under sanitizers on a loaded machine.
    constexpr int patienceMs = 60000;

    // A picture whose name is the bytes given, which need not be UTF-8.
    void makePicture(const std::filesystem::path& file)
    {
        std::filesystem::create_directories(file.parent_path());
        const auto plain = file.parent_path() / "plain.png";
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(QString::fromStdString(plain.string())));
        std::filesystem::rename(plain, file);
    }

    class Workbench : public ::testing::Test {
    protected:
        // zt3tool with `arguments`, started in `workingFolder` (the test's own when empty).
        std::unique_ptr<QProcess> start(
            const std::string& name, const QStringList& arguments = {}, const std::filesystem::path& workingFolder = {})
        {
            return startProgram(name, workbenchProgram, arguments, workingFolder);
        }

        // zt3tool with one argument of raw bytes, which QProcess would pass as UTF-8: the
        // shell's printf makes them from `printfFormat`.
        std::unique_ptr<QProcess> startWithRawArgument(
            const std::string& name, const QString& printfFormat, const std::filesystem::path& workingFolder)
        {
            return startProgram(name, QStringLiteral("/bin/sh"),
                { QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf '%1')\"").arg(printfFormat),
                    workbenchProgram },
                workingFolder);
        }

        std::unique_ptr<QProcess> startProgram(const std::string& name, const QString& program,
            const QStringList& arguments, const std::filesystem::path& workingFolder)
        {
            auto process = std::make_unique<QProcess>();
            auto environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((folder / "data").string()));
            environment.insert(QStringLiteral("ZT3_SIM_DIR"), QString::fromStdString((folder / "sim").string()));
            process->setProcessEnvironment(environment);
            process->setStandardInputFile(QProcess::nullDevice());
            process->setStandardOutputFile(QProcess::nullDevice());
            process->setStandardErrorFile(QString::fromStdString(logFile(name).string()));
            if (!workingFolder.empty())
                process->setWorkingDirectory(QString::fromStdString(workingFolder.string()));
            process->start(program, arguments);
            EXPECT_TRUE(process->waitForStarted(patienceMs));
            return process;
        }

        std::filesystem::path logFile(const std::string& name) const { return folder / (name + ".log"); }

        std::string log(const std::string& name) const
        {
            std::ifstream in(logFile(name));
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }

        bool logged(const std::string& name, const std::string& line) const
        {
            return log(name).find("[ZT-3] " + line + "\n") != std::string::npos;
        }

        bool waitForLine(const std::string& name, const std::string& line) const
        {
            return QTest::qWaitFor([&] { return logged(name, line); }, patienceMs);
        }

        bool waitForText(const std::string& name, const std::string& text) const
        {
            return QTest::qWaitFor([&] { return log(name).find(text) != std::string::npos; }, patienceMs);
        }

        std::size_t animationsGenerated() const
        {
            std::size_t count = 0;
            for (const auto& entry : std::filesystem::directory_iterator(generated()))
                count += entry.path().filename().string().starts_with("animation-") && entry.file_size() == 921'600;
            return count;
        }

        static void expectCleanEnd(QProcess& process)
        {
            ASSERT_TRUE(process.waitForFinished(patienceMs));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0);
        }

        std::filesystem::path generated() const { return folder / "data" / "ZT3Tool" / "generated"; }

        // The empty claim of a conversion that was killed before it wrote anything.
        // A framing change of a material killed after its raw image was renamed into place
        // and before its preview was: the two files it holds now, and the pair it was writing.
        struct KilledRewrite {
            std::filesystem::path raw, preview;
            std::string newRaw, newPreview;
        };
        KilledRewrite leaveKilledFramingRewrite(const std::string& stamp) const
        {
            std::filesystem::create_directories(generated());
            const auto& profile = ScreenProfile::st7735_096;
            KilledRewrite rewrite { generated() / ("animation-st7735-096-" + stamp + ".bin"),
                generated() / ("preview-st7735-096-" + stamp + ".gif"), {}, {} };
            const std::string before(static_cast<std::size_t>(profile.byteCount()), '\x11');
            const std::string after(static_cast<std::size_t>(profile.byteCount()), '\xf0');
            writeAnimationFiles(after, rewrite.raw, rewrite.preview, profile);
            rewrite.newRaw = readWholeFile(rewrite.raw);
            rewrite.newPreview = readWholeFile(rewrite.preview);
            writeAnimationFiles(before, rewrite.raw, rewrite.preview, profile);
            EXPECT_TRUE(testing::stoppedAtCommitStep(
                1, [&] { writeAnimationFiles(after, rewrite.raw, rewrite.preview, profile); }));
            return rewrite;
        }

        std::filesystem::path leaveKilledConversion(const std::string& stamp) const
        {
            std::filesystem::create_directories(generated());
            // Claimed as a conversion claims it, and never filled.
            const auto claim = generated() / ("animation-st7735-096-" + stamp + ".bin");
            EXPECT_TRUE(claimOutputFile(claim));
            return claim;
        }

        TemporaryFolder temporary;
        const std::filesystem::path folder = temporary.path();
    };

    TEST_F(Workbench, ASecondLaunchBringsTheFirstForwardAndEndsWithoutTouchingTheWorkspace)
    {
        auto first = start("first");
        ASSERT_TRUE(waitForLine("first", startUpLine));
        const auto claim = leaveKilledConversion("2024-05-01T081530Z");

        auto second = start("second");
        expectCleanEnd(*second);
        EXPECT_TRUE(logged("second", "此工作区已有一个工作台在运行；已请它把窗口带到前面。"));
        EXPECT_FALSE(logged("second", startUpLine));
        EXPECT_TRUE(waitForLine("first", "另一次启动请求显示窗口。"));
        EXPECT_EQ(first->state(), QProcess::Running);
        // The workspace is the first one's: the second judges nothing in it.
        EXPECT_TRUE(std::filesystem::exists(claim));

        first->terminate();
        expectCleanEnd(*first);
    }

    TEST_F(Workbench, ASecondLaunchHandsTheFirstItsFileWhichTheFirstConverts)
    {
        auto first = start("first");
        ASSERT_TRUE(waitForLine("first", startUpLine));
        // Named relative to the second's own folder, in bytes that are not UTF-8.
        const auto elsewhere = folder / "elsewhere";
        makePicture(elsewhere / "caf\xe9 picture.png");

        auto second = startWithRawArgument("second", QStringLiteral("caf\\351 picture.png"), elsewhere);
        expectCleanEnd(*second);
        EXPECT_NE(log("second").find("交给它转换。"), std::string::npos) << log("second");
        EXPECT_FALSE(logged("second", startUpLine));

        ASSERT_TRUE(waitForText("first", "素材已转换为")) << log("first");
        EXPECT_TRUE(logged("first", "另一次启动请求显示窗口。"));
        EXPECT_TRUE(logged("first", "开始解析 caf\uFFFD picture.png")) << log("first");
        EXPECT_EQ(animationsGenerated(), 1u);

        first->terminate();
        expectCleanEnd(*first);
    }

    TEST_F(Workbench, AnOptionIsNotAFileToConvertButAUsageError)
    {
        // Named like a picture, but an argument that starts with a dash is an option, and
        // none the window knows: the launch ends at once, before any workbench starts.
        auto first = start("first", { QStringLiteral("-photo.gif") });
        ASSERT_TRUE(first->waitForFinished(patienceMs));
        EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first->exitCode(), 2);
        EXPECT_EQ(log("first"), "error: 未知选项：-photo.gif。用法见 zt3tool --help。\n");
        EXPECT_FALSE(std::filesystem::exists(folder / "data"));
    }

    TEST_F(Workbench, AKilledWorkbenchsWorkspaceIsTakenOverAndItsLeftoversRemoved)
    {
        auto first = start("first");
        ASSERT_TRUE(waitForLine("first", startUpLine));
        first->kill();
        ASSERT_TRUE(first->waitForFinished(patienceMs));
        const auto claim = leaveKilledConversion("2024-05-01T081530Z");
        const auto kept = generated() / "burn-1-2024-05-01T081531Z.bin";
        std::ofstream(kept, std::ios::binary) << std::string(921'600, 'b');
        const auto rewrite = leaveKilledFramingRewrite("2024-05-01T081529Z");

        auto second = start("second");
        ASSERT_TRUE(waitForLine("second", startUpLine));
        EXPECT_FALSE(std::filesystem::exists(claim));
        EXPECT_TRUE(logged("second", "启动时删除了上次中断的操作留下的文件：" + claim.filename().string()));
        EXPECT_TRUE(std::filesystem::exists(kept));
        // The half-done framing change is finished, not taken for leftovers.
        EXPECT_TRUE(readWholeFile(rewrite.raw) == rewrite.newRaw);
        EXPECT_TRUE(readWholeFile(rewrite.preview) == rewrite.newPreview);
        EXPECT_TRUE(logged("second", "启动时完成了上次中断时替换到一半的一组文件：" + rewrite.raw.filename().string()));
        for (const auto& entry : std::filesystem::directory_iterator(generated()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
        EXPECT_EQ(second->state(), QProcess::Running);

        // And it is the holder now: a third launch comes to it.
        auto third = start("third");
        expectCleanEnd(*third);
        EXPECT_TRUE(waitForLine("second", "另一次启动请求显示窗口。"));
        second->terminate();
        expectCleanEnd(*second);
    }

    // A workspace that cannot be written: the first workbench says so, naming the folder,
    // and a second launch still comes to it rather than opening a second window.
    TEST_F(Workbench, AnUnwritableWorkspaceIsNamedAndStillHoldsOneWorkbench)
    {
        // Mode bits do not stop the superuser; a folder of /proc does.
        const bool superuser = ::geteuid() == 0;
        if (superuser) {
            std::filesystem::create_directory_symlink("/proc/self/fdinfo", folder / "data");
        } else {
            std::filesystem::create_directories(folder / "data");
            std::filesystem::permissions(
                folder / "data", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        }
        const auto workspace = (folder / "data" / "ZT3Tool").string();

        auto first = start("first");
        ASSERT_TRUE(waitForLine("first", "工作区无法写入：" + workspace));
        auto second = start("second");
        expectCleanEnd(*second);
        EXPECT_TRUE(logged("second", "此工作区已有一个工作台在运行；已请它把窗口带到前面。"));
        EXPECT_FALSE(logged("second", "工作区无法写入：" + workspace));
        EXPECT_TRUE(waitForLine("first", "另一次启动请求显示窗口。"));
        first->terminate();
        expectCleanEnd(*first);
        if (!superuser) // so that the test's folder can be removed
            std::filesystem::permissions(folder / "data", std::filesystem::perms::owner_all);
    }

    // A lock naming a live workbench is never taken over, however long ago it was made:
    // a workbench runs for hours without touching its lock. The lock is written as its
    // holder (this process) would write it, without the holder's hold on the open file,
    // and dated a minute back.
    TEST(WorkbenchLock, ALiveHoldersOldLockIsNotTakenOver)
    {
        TemporaryFolder workspace;
        const auto lockFile = workspace / "workbench.lock";
        {
            QLockFile model(QString::fromStdString((workspace / "model.lock").string()));
            ASSERT_TRUE(model.tryLock(0));
            std::filesystem::copy_file(workspace / "model.lock", lockFile);
        }
        const auto aMinuteAgo = std::chrono::system_clock::now() - std::chrono::minutes(1);
        const timeval times[2] = { { std::chrono::system_clock::to_time_t(aMinuteAgo), 0 },
            { std::chrono::system_clock::to_time_t(aMinuteAgo), 0 } };
        ASSERT_EQ(::utimes(lockFile.c_str(), times), 0);

        SingleWorkbench later(workspace.path());
        EXPECT_FALSE(later.claim());
        EXPECT_TRUE(std::filesystem::exists(lockFile));
    }

    struct EndingSignal {
        int number;
        const char* name;
    };
    void PrintTo(const EndingSignal& value, std::ostream* out) { *out << value.name; }
    class IdleWorkbench : public Workbench, public ::testing::WithParamInterface<EndingSignal> { };

    TEST_P(IdleWorkbench, QuitsCleanlyOnTheSignal)
    {
        const auto [signal, name] = GetParam();
        auto workbench = start("workbench");
        ASSERT_TRUE(waitForLine("workbench", startUpLine));
        ASSERT_EQ(::kill(static_cast<pid_t>(workbench->processId()), signal), 0);
        expectCleanEnd(*workbench);
        EXPECT_TRUE(logged("workbench", std::string("收到 ") + name + "，退出。"));
    }

    INSTANTIATE_TEST_SUITE_P(Workbench, IdleWorkbench,
        ::testing::Values(EndingSignal { SIGHUP, "SIGHUP" }, EndingSignal { SIGTERM, "SIGTERM" },
            EndingSignal { SIGINT, "SIGINT" }),
        ::testing::PrintToStringParamName());

    using HolderAnswer = SingleWorkbench::HolderAnswer;

    // The workspace's holder in this process, with the window's part played by counters.
    class HandOver : public ::testing::Test {
    protected:
        void SetUp() override
        {
            holder.onComeForward = [this] { ++comeForwardRequests; };
            holder.onOpenFile = [this](const std::filesystem::path& file) {
                filesHanded.push_back(file.native());
                return !busy;
            };
            ASSERT_TRUE(holder.claim());
        }

        // What a later launch on the same workspace hears; it waits on its own thread, as
        // it would in its own process, while this one runs the holder's events.
        HolderAnswer askAsALaterLaunch(const std::optional<std::filesystem::path>& file)
        {
            const SingleWorkbench later(temporary.path());
            auto answer = std::async(std::launch::async, [&] { return later.askHolderToComeForward(file); });
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, patienceMs));
            return answer.get();
        }

        // Sends `bytes` as some other program might and keeps the line open until the
        // holder hangs up; returns what it answered.
        QByteArray sendAsAStranger(const QByteArray& bytes)
        {
            QLocalSocket stranger;
            stranger.connectToServer(QString::fromStdString((temporary.path() / "workbench.socket").string()));
            EXPECT_TRUE(stranger.waitForConnected(patienceMs));
            stranger.write(bytes);
            EXPECT_TRUE(QTest::qWaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, patienceMs));
            return stranger.readAll();
        }

        TemporaryFolder temporary;
        SingleWorkbench holder { temporary.path() };
        bool busy = false;
        int comeForwardRequests = 0;
        std::vector<std::string> filesHanded;
    };

    struct HandOverCase {
        const char* name;
        std::optional<std::string> file;
        bool busy;
        HolderAnswer answer;
    };
    void PrintTo(const HandOverCase& value, std::ostream* out) { *out << value.name; }
    class LaterLaunch : public HandOver, public ::testing::WithParamInterface<HandOverCase> { };

    TEST_P(LaterLaunch, BringsTheHolderForwardAndHandsItTheFileAsGiven)
    {
        const auto& given = GetParam();
        busy = given.busy;
        const auto file = given.file ? std::optional<std::filesystem::path>(*given.file) : std::nullopt;

        EXPECT_EQ(askAsALaterLaunch(file), given.answer);
        EXPECT_EQ(comeForwardRequests, 1);
        EXPECT_EQ(filesHanded, given.file ? std::vector { *given.file } : std::vector<std::string> {});
    }

    INSTANTIATE_TEST_SUITE_P(HandOver, LaterLaunch,
        ::testing::Values(HandOverCase { "WithoutFile", std::nullopt, false, HolderAnswer::cameForward },
            HandOverCase { "WithFile", "/home/someone/Bilder/caf\xe9 \"-x\"\n.png", false, HolderAnswer::opening },
            HandOverCase { "WithFileWhileBusy", "/tmp/a.gif", true, HolderAnswer::busy },
            HandOverCase { "WithoutFileWhileBusy", std::nullopt, true, HolderAnswer::cameForward }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(HandOver, APathLongerThanTheSystemOpensIsNotSent)
    {
        const std::filesystem::path file("/" + std::string(5000, 'a'));
        const SingleWorkbench later(temporary.path());
        EXPECT_THROW(later.askHolderToComeForward(file), std::system_error);
        EXPECT_EQ(comeForwardRequests, 0);
    }

    struct StrangeRequest {
        const char* name;
        QByteArray bytes;
    };
    void PrintTo(const StrangeRequest& value, std::ostream* out) { *out << value.name; }
    class StrangePeer : public HandOver, public ::testing::WithParamInterface<StrangeRequest> { };

    TEST_P(StrangePeer, IsHungUpOnWithNothingDone)
    {
        EXPECT_TRUE(sendAsAStranger(GetParam().bytes).isEmpty());
        EXPECT_EQ(comeForwardRequests, 0);
        EXPECT_TRUE(filesHanded.empty());
        // And the holder still answers launches.
        EXPECT_EQ(askAsALaterLaunch(std::nullopt), HolderAnswer::cameForward);
    }

    INSTANTIATE_TEST_SUITE_P(HandOver, StrangePeer,
        ::testing::Values(StrangeRequest { "SilentUntilHungUpOn", QByteArray() },
            StrangeRequest { "OtherProtocol", QByteArrayLiteral("GET / HTTP/1.1\r\nHost: x\r\n\r\n") },
            StrangeRequest { "RelativePath", QByteArray("ZT3TOOL/1\ncafe.png\0", 19) },
            StrangeRequest { "EndlessPath", QByteArrayLiteral("ZT3TOOL/1\n/") + QByteArray(1 << 20, 'a') }),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zt3::testing
