// A window killed in the middle of a burn leaves the write running. The next window finds
// it: it says so, keeps the burn off until the write ends, then tells how it ended.

#include "FlowsHarness.h"
#include "WindowControls.h"

#include "devicelink/Discovery.h"
#include "devicelink/WriteRecord.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace zt3::testing {
namespace {

    // The write's tool waits for the test: it reports 10 %, marks "started" and goes on
    // only once "finish" is there; then it runs `ending`.
    std::string waitingTool(const std::string& ending)
    {
        return "import os, signal, sys, time\n"
               "here = os.path.dirname(os.path.abspath(__file__))\n"
               "print('Programming animation: 10%', flush=True)\n"
               "open(os.path.join(here, 'started'), 'w').close()\n"
               "while not os.path.exists(os.path.join(here, 'finish')): time.sleep(0.02)\n"
            + ending;
    }

    // Stands for the window: starts the guarded write in a session of its own, as the
    // workbench does, keeps its output pipe and sleeps until it is killed.
    constexpr const char* windowScript = "import subprocess, sys, time\n"
                                         "subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, "
                                         "stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)\n"
                                         "time.sleep(600)\n";

    struct Ending {
        const char* name;
        const char* python; // the tool's end once released
        const char* phase;
        const char* failure; // the failure alert's headline; empty when it ended well
    };

    void PrintTo(const Ending& value, std::ostream* out) { *out << value.name; }

    class EarlierWrite : public FlowTest {
    protected:
        void TearDown() override
        {
            // However the test went, the orphan is let go before the folder goes.
            release();
            waitFor([this] { return !std::filesystem::exists(workspace() / "running-write.json"); }, 20000);
            FlowTest::TearDown();
        }

        void release() { std::ofstream(tools() / "finish").close(); }
        std::filesystem::path tools() const { return folder / "orphan"; }

        // Starts the write from a stand-in window and kills that window once the tool runs.
        void leaveAnOrphanedWrite(const std::string& ending)
        {
            std::filesystem::create_directories(tools());
            std::filesystem::create_directories(workspace());
            std::ofstream(tools() / "tool.py") << waitingTool(ending);
            std::ofstream(tools() / "window.py") << windowScript;
            std::ofstream(tools() / "image.bin") << "image";
            const auto guard = resourceDirectory() / "write-guard.py";
            QProcess window;
            window.setStandardInputFile(QProcess::nullDevice());
            window.start(QStringLiteral("/usr/bin/python3"),
                { QStringLiteral("-B"), QString::fromStdString((tools() / "window.py").string()),
                    QStringLiteral("/usr/bin/python3"), QStringLiteral("-B"), QString::fromStdString(guard.string()),
                    QString::fromStdString((workspace() / "running-write.json").string()), QStringLiteral("60"),
                    QString::fromStdString((tools() / "image.bin").string()), QStringLiteral("--"),
                    QStringLiteral("/usr/bin/python3"), QString::fromStdString((tools() / "tool.py").string()) });
            ASSERT_TRUE(window.waitForStarted());
            const bool started = waitFor([this] { return std::filesystem::exists(tools() / "started"); }, 20000);
            window.kill();
            ASSERT_TRUE(window.waitForFinished());
            ASSERT_TRUE(started) << "the tool never ran";
        }
    };

    class EarlierWriteEnding : public EarlierWrite, public ::testing::WithParamInterface<Ending> { };

    TEST_P(EarlierWriteEnding, IsShownKeepsTheBurnOffUntilItEndsThenTellsHowItEnded)
    {
        plug({ QStringLiteral("--uid"), QString::fromStdString(uid) });
        leaveAnOrphanedWrite(GetParam().python);
        // The write is looked for on each tick while it runs; the test need not wait seconds.
        setup.timings.presenceTick = std::chrono::milliseconds(50);
        restart();
        launch();
        auto& delegate = *controller;
        const auto runningPhase = QStringLiteral("上次的烧写仍在进行，结束前不能烧写…");
        ASSERT_TRUE(waitFor([&] { return delegate.window()->phase() == runningPhase; }));
        EXPECT_TRUE(logLines().filter(QStringLiteral("上次关闭的窗口留下的烧写仍在进行")).size() == 1);

        // Material may come in meanwhile; the burn may not, by its button or otherwise.
        convert(makeQuarterGIF());
        ASSERT_TRUE(delegate.state().preparedPath);
        EXPECT_FALSE(delegate.window()->isControlEnabled(Control::burn));
        delegate.burn();
        EXPECT_TRUE(alerts.empty());
        EXPECT_FALSE(delegate.state().busy);
        // The window does not wait for the write: it may close.
        EXPECT_TRUE(delegate.mayClose());

        release();
        ASSERT_TRUE(waitFor([&] { return delegate.window()->isControlEnabled(Control::burn); }, 20000));
        EXPECT_EQ(delegate.window()->phase(), QString::fromUtf8(GetParam().phase));
        EXPECT_FALSE(std::filesystem::exists(workspace() / "running-write.json"));
        const std::string failure = GetParam().failure;
        if (failure.empty()) {
            EXPECT_TRUE(alerts.empty());
            ASSERT_EQ(visibleNotices(delegate).size(), 1u);
            EXPECT_TRUE(visibleNotices(delegate)[0]->informativeText().startsWith(
                QStringLiteral("上次关闭的窗口留下的烧写已经完成")));
        } else {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].style, AlertStyle::critical);
            EXPECT_EQ(alerts[0].message.toStdString(), failure);
            EXPECT_TRUE(alerts[0].details.contains(QStringLiteral("Programming animation: 50%")));
        }

        // Told once: the next ticks find nothing more to say, and the burn now runs.
        alerts.clear();
        const auto notices = visibleNotices(delegate).size();
        ASSERT_TRUE(waitForTicks(3));
        EXPECT_TRUE(alerts.empty());
        EXPECT_LE(visibleNotices(delegate).size(), notices);
        const auto image = readAll(*delegate.state().preparedPath);
        delegate.burn();
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(alerts.size(), 1u) << alerts.back().message.toStdString();
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("完成"));
        EXPECT_TRUE(flashAnimation() == image) << "the flash does not hold the image";
    }

    INSTANTIATE_TEST_SUITE_P(EarlierWrite, EarlierWriteEnding,
        ::testing::Values(
            Ending { "Finishes", "for p in range(11, 101): print('Programming animation: %d%%' % p, flush=True)\n",
                "上次的烧写已完成", "" },
            Ending { "CrashesHalfWay",
                "for p in range(11, 51): print('Programming animation: %d%%' % p, flush=True)\n"
                "os.kill(os.getpid(), signal.SIGSEGV)\n",
                "通信工具崩溃", "底层通信工具崩溃了（SIGSEGV）" }),
        [](const auto& info) { return std::string(info.param.name); });

    // The write ended while no window ran: the next start tells how, at once, and only once.
    TEST_F(EarlierWrite, ThatEndedBeforeTheStartIsToldAtOnce)
    {
        plug({ QStringLiteral("--uid"), QString::fromStdString(uid) });
        leaveAnOrphanedWrite("print('Programming animation: 60%', flush=True)\nsys.exit(1)\n");
        release();
        ASSERT_TRUE(waitFor([this] {
            const auto found = findRecordedWrite(workspace());
            return found && !found->running;
        }, 20000));
        launch();
        auto& delegate = *controller;
        ASSERT_TRUE(waitFor([this] { return !alerts.empty(); }));
        EXPECT_EQ(alerts[0].message, QStringLiteral("主板在 60% 时停止响应"));
        EXPECT_EQ(alerts[0].informativeText,
            QStringLiteral("主板上的动画现在不完整，重新烧写成功之前会显示乱码。请检查 USB 数据线，重新连接设备并检测后，再次烧写。"));
        EXPECT_EQ(delegate.window()->phase(), QStringLiteral("主板停止响应（60%）"));
        // The bar beside it shows where that write stopped: 5 + 60 × 95 / 100.
        EXPECT_EQ(delegate.window()->progress(), 62);
        EXPECT_FALSE(std::filesystem::exists(workspace() / "running-write.json"));
        convert(makeQuarterGIF());
        EXPECT_TRUE(delegate.window()->isControlEnabled(Control::burn));
        EXPECT_EQ(alerts.size(), 1u);
    }

} // namespace
} // namespace zt3::testing
