// Leaving the workbench while a picture is converted: closing the window and Ctrl+Q ask,
// and on "停止并退出" the conversion is stopped and the workbench quits; a termination
// signal does the same without asking. Either way ffmpeg is gone and nothing the
// conversion made is left in the workspace.
#include "ControllerHarness.h"

#include "controller/TerminationSignals.h"
#include "support/StalledMount.h"

#include <QApplication>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <signal.h>

#include <cerrno>
#include <fstream>
#include <optional>

namespace zt3::testing {
namespace {

    enum class Way { closeWindow, ctrlQ, terminate, hangUp };

    struct LeavingCase {
        const char* name;
        Way way;
        const char* signalName; // what the log names, for a signal
    };

    void PrintTo(const LeavingCase& value, std::ostream* out) { *out << value.name; }

    class LeavingAConversion : public ControllerTest, public ::testing::WithParamInterface<LeavingCase> {
    protected:
        std::filesystem::path generated() const { return folder / "data" / "ZT3Tool" / "generated"; }

        std::vector<std::string> namesInGenerated() const
        {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(generated()))
                names.push_back(entry.path().filename().string());
            return names;
        }

        pid_t heldFFmpeg()
        {
            EXPECT_TRUE(waitFor([this] { return std::filesystem::exists(folder / "ffmpeg.pid"); }));
            pid_t pid = 0;
            std::ifstream(folder / "ffmpeg.pid") >> pid;
            return pid;
        }

        void leave(Way way)
        {
            switch (way) {
            case Way::closeWindow:
                controller->window()->close();
                break;
            case Way::ctrlQ:
                QTest::keyClick(controller->window(), Qt::Key_Q, Qt::ControlModifier);
                break;
            case Way::terminate:
                ::kill(::getpid(), SIGTERM);
                break;
            case Way::hangUp:
                ::kill(::getpid(), SIGHUP);
                break;
            }
        }
    };

    TEST_P(LeavingAConversion, StopsItQuitsAndLeavesNothingBehind)
    {
        const auto& param = GetParam();
        const TerminationSignals handler([this](int signal) { controller->terminationSignalReceived(signal); });
        pythonCandidates.clear(); // no device scans: the conversion is the only child
        controller->buildWindow();
        controller->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
        holdBusy();
        const pid_t ffmpeg = heldFFmpeg();
        ASSERT_GT(ffmpeg, 0);
        ASSERT_FALSE(namesInGenerated().empty()); // the claimed image and the intermediates

        answer = [](const Alert&) { return 1; }; // "停止并退出"
        QTimer::singleShot(0, [this, &param] { leave(param.way); });
        QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
        EXPECT_EQ(QApplication::exec(), 0) << "the workbench did not quit";

        // The conversion's thread removes what it made; the application waits for it.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::processEvents();
        errno = 0;
        EXPECT_EQ(::kill(ffmpeg, 0), -1);
        EXPECT_EQ(errno, ESRCH) << "ffmpeg still runs";
        EXPECT_FALSE(std::filesystem::exists(folder / "ffmpeg.ended")) << "ffmpeg ran to its deadline, not stopped";
        EXPECT_EQ(namesInGenerated(), std::vector<std::string> {});
        EXPECT_FALSE(controller->state().busy);

        if (param.signalName) {
            EXPECT_TRUE(alerts.empty());
            EXPECT_TRUE(logLines().contains(
                QStringLiteral("收到 %1，停止正在进行的素材转换并退出。").arg(QLatin1String(param.signalName))));
        } else {
            // Asked once; the stopped conversion shows no failure afterwards.
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].message, QStringLiteral("正在转换素材"));
        }
    }


    struct StalledCase {
        const char* name;
        StalledMount::Held held;
    };

    void PrintTo(const StalledCase& value, std::ostream* out) { *out << value.name; }

    class LeavingAStalledSource : public ControllerTest, public ::testing::WithParamInterface<StalledCase> { };

    // A source on a mount that stopped answering, whether it takes the file's reads only
    // or already looking it up: a child of ours, not the workbench, is held; the window
    // goes on answering, and Ctrl+Q stops the conversion and quits, without waiting for
    // what is held.
    TEST_P(LeavingAStalledSource, OnlyAChildWaitsAndTheWorkbenchQuits)
    {
        auto mount = StalledMount::mount(folder / "share", "photo.png", 1 << 20, GetParam().held);
        if (!mount)
            GTEST_SKIP() << "FUSE cannot be mounted here";
        pythonCandidates.clear(); // no device scans
        controller->buildWindow();
        controller->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
        nextPick = mount->file();
        controller->choosePicture();
        ASSERT_TRUE(controller->state().busy);

        std::optional<pid_t> held;
        ASSERT_TRUE(waitFor([&] { return (held = mount->firstHeld(std::chrono::milliseconds(0))).has_value(); }, 30000));
        EXPECT_NE(*held, ::getpid());
        EXPECT_EQ(processStatusField(*held, "PPid"), std::to_string(::getpid()));
        EXPECT_TRUE(controller->state().busy);

        answer = [](const Alert&) { return 1; }; // "停止并退出"
        QTimer::singleShot(0, [this] { QTest::keyClick(controller->window(), Qt::Key_Q, Qt::ControlModifier); });
        QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
        EXPECT_EQ(QApplication::exec(), 0) << "the workbench did not quit";
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::processEvents();
        EXPECT_FALSE(controller->state().busy);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("正在转换素材"));
    }

    INSTANTIATE_TEST_SUITE_P(Workbench, LeavingAStalledSource,
        ::testing::Values(StalledCase { "ReadsHeld", StalledMount::Held::reads },
            StalledCase { "LookupsHeld", StalledMount::Held::lookups }),
        [](const auto& info) { return std::string(info.param.name); });

    INSTANTIATE_TEST_SUITE_P(Workbench, LeavingAConversion,
        ::testing::Values(LeavingCase { "CloseWindow", Way::closeWindow, nullptr },
            LeavingCase { "CtrlQ", Way::ctrlQ, nullptr }, LeavingCase { "Terminate", Way::terminate, "SIGTERM" },
            LeavingCase { "HangUp", Way::hangUp, "SIGHUP" }),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zt3::testing
