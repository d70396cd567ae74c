// The workbench program itself, started as a person starts it: one per workspace, the
// leftovers of a killed one cleaned at the next start, and hang-up, terminate and
// interrupt ending an idle workbench cleanly.
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace zt3::testing {
namespace {

    const QString workbenchProgram = QStringLiteral(ZT3_BINARY_DIR "/bin/zt3tool");
    const std::string startUpLine = "ZT-3固定使用0.96寸160×80 ST7735、36帧布局；极速写入默认启用。";
    // Generous: the program may run under sanitizers on a loaded machine.
    constexpr int patienceMs = 60000;

    class Workbench : public ::testing::Test {
    protected:
        std::unique_ptr<QProcess> start(const std::string& name)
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
            process->start(workbenchProgram, {});
            EXPECT_TRUE(process->waitForStarted(patienceMs));
            return process;
        }

        std::filesystem::path logFile(const std::string& name) const { return folder / (name + ".log"); }

        bool logged(const std::string& name, const std::string& line) const
        {
            std::ifstream in(logFile(name));
            std::stringstream text;
            text << in.rdbuf();
            return text.str().find("[ZT-3] " + line + "\n") != std::string::npos;
        }

        bool waitForLine(const std::string& name, const std::string& line) const
        {
            return QTest::qWaitFor([&] { return logged(name, line); }, patienceMs);
        }

        static void expectCleanEnd(QProcess& process)
        {
            ASSERT_TRUE(process.waitForFinished(patienceMs));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0);
        }

        std::filesystem::path generated() const { return folder / "data" / "ZT3Tool" / "generated"; }

        // The empty claim of a conversion that was killed before it wrote anything.
        std::filesystem::path leaveKilledConversion(const std::string& stamp) const
        {
            std::filesystem::create_directories(generated());
            const auto claim = generated() / ("animation-st7735-096-" + stamp + ".bin");
            std::ofstream(claim).flush();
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

    TEST_F(Workbench, AKilledWorkbenchsWorkspaceIsTakenOverAndItsLeftoversRemoved)
    {
        auto first = start("first");
        ASSERT_TRUE(waitForLine("first", startUpLine));
        first->kill();
        ASSERT_TRUE(first->waitForFinished(patienceMs));
        const auto claim = leaveKilledConversion("2024-05-01T081530Z");
        const auto kept = generated() / "burn-1-2024-05-01T081531Z.bin";
        std::ofstream(kept, std::ios::binary) << std::string(921'600, 'b');

        auto second = start("second");
        ASSERT_TRUE(waitForLine("second", startUpLine));
        EXPECT_FALSE(std::filesystem::exists(claim));
        EXPECT_TRUE(std::filesystem::exists(kept));
        EXPECT_EQ(second->state(), QProcess::Running);

        // And it is the holder now: a third launch comes to it.
        auto third = start("third");
        expectCleanEnd(*third);
        EXPECT_TRUE(waitForLine("second", "另一次启动请求显示窗口。"));
        second->terminate();
        expectCleanEnd(*second);
    }

    class IdleWorkbench : public Workbench, public ::testing::WithParamInterface<std::pair<int, const char*>> { };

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
        ::testing::Values(std::pair(SIGHUP, "SIGHUP"), std::pair(SIGTERM, "SIGTERM"), std::pair(SIGINT, "SIGINT")),
        [](const auto& info) { return std::string(info.param.second); });

} // namespace
} // namespace zt3::testing
