/*
 * Tests how the controller finds, shows and forgets the device. Each test either builds the window
 * and triggers a scan itself through `scanDevice`, `scanClicked` or `refreshDevicePresence`, or
 * calls `start()` and lets the launch scan and presence watch run. It then waits for the scan to
 * end and checks the status text and colour, the detail line, the phase, the alerts and the log
 * lines. The fixture's helpers swap `resourceFolder` or `pythonCandidates` so the device tool
 * answers as a test needs. Changes to `setup` only take effect after `restart()`, and the tests
 * that change it call `restart()` before starting the controller.
 */
#include "ControllerHarness.h"
#include "WindowControls.h"
#include "controller/DeviceToolLookup.h"
#include "devicelink/SerialPortWatch.h"

#include "ui/Theme.h"
#include "texts/Texts.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zt3::testing {
namespace {

    // Texts compared verbatim with what the window shows. `startUpLine` is the window's first log
    // line, so every expected log list below begins with it.
    const QString connected = QStringLiteral("● 设备已连接，可烧写");
    const QString otherScreen = QStringLiteral("● 设备已连接，但不是ZT-3屏幕配置");
    const QString disconnected = QStringLiteral("● 设备未连接");
    const QString connectHint = QStringLiteral("请连接 ZT-3。");
    const QString noInterpreter = QStringLiteral("找不到 python3；底层通信工具无法启动。");
    const QString startUpLine = QStringLiteral("ZT-3固定使用0.96寸160×80 ST7735、36帧布局；极速写入默认启用。");

    // Fixture holding the helpers shared by the scan tests; `controller`, `alerts`, `folder`,
    // `setup` and the log come from `ControllerTest`.
    class DeviceScanTest : public ControllerTest {
    protected:
        // Builds the window without `start()`, so no launch scan or presence watch runs; tests
        // using it trigger each scan themselves.
        void build()
        {
            controller->buildWindow();
        }

        QColor statusColour() const
        {
            return controller->window()->deviceStatusColour();
        }

        QString statusText() const
        {
            return controller->window()->deviceStatus();
        }

        QString phase() const
        {
            return controller->window()->phase();
        }

        // What the stand-in answers to "info-json" for this test's gadget, trimmed.
        QString toolReason() const
        {
            // Runs the tool the same way the controller finds it, through `locateDeviceTool` with
            // the fixture's candidates and resources. It merges stderr into stdout, so the result
            // can be compared with the alert's informative text.
            QProcess tool;
            tool.setProcessChannelMode(QProcess::MergedChannels);
            const auto command = locateDeviceTool(pythonCandidates, resourceFolder);
            tool.start(QString::fromStdString(command.interpreter),
                { QStringLiteral("-B"), QString::fromStdString(command.script), QStringLiteral("info-json") });
            // With nothing plugged, the tool must end within 30 s and with a nonzero exit code;
            // otherwise the reason would not be a failure text.
            EXPECT_TRUE(tool.waitForFinished(30000));
            EXPECT_NE(tool.exitCode(), 0);
            return QString::fromUtf8(tool.readAll()).trimmed();
        }

        // A device tool that reports a gadget with another screen, whose port is a file
        // in the test's folder.
        void useGadgetOfAnotherScreen()
        {
            // The port must exist as a file, because the reported port path is expected to be
            // present. The report gives a 240×240 GC9A01 screen, which is not the supported
            // configuration.
            const auto port = folder / "port";
            std::ofstream(port) << "";
            const auto resources = fakeResourceDirectory("import json\n"
                                                         "print(json.dumps({'port': '"
                + port.string()
                + "', 'firmware': '2.1', 'width': 240, 'height': 240,"
                  " 'controller': 'GC9A01', 'uid': 'ABCDEF0123456789',"
                  " 'driver_sha256': '00112233445566778899aabbccddeeff'}))\n");
            // The path is captured by value, so the lambda still returns it after this function
            // ends.
            resourceFolder = [resources] { return resources; };
        }

        void useTool(const std::string& script)
        {
            // The init-capture calls `fakeResourceDirectory` once, when the lambda is assigned, so
            // every later lookup returns that same folder.
            resourceFolder = [resources = fakeResourceDirectory(script)] { return resources; };
        }
    };

    TEST_F(DeviceScanTest, LaunchWithAPluggedGadgetTurnsGreenAndLogsTheDetectionOnce)
    {
        // The gadget is plugged before `start()`, so the launch scan finds it.
        simulate({ QStringLiteral("plug") });
        controller->start();
        EXPECT_TRUE(controller->window()->isVisible());
        EXPECT_EQ(controller->state().presenceWatchIntervalMs, 1000);
        EXPECT_TRUE(controller->state().deviceScanInProgress);
        // A silent scan leaves the scan button enabled; an interactive scan disables it while it
        // runs.
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::scan)); // a silent scan

        ASSERT_TRUE(waitFor([this] { return statusText() == connected; }));
        ASSERT_TRUE(controller->state().device);
        EXPECT_TRUE(controller->state().device->isSupportedScreen());
        EXPECT_EQ(statusColour(), Theme::connected());
        EXPECT_EQ(controller->window()->deviceDetail(), deviceDetailLine(*controller->state().device));
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::scan));
        EXPECT_EQ(phase(), QStringLiteral("就绪"));
        EXPECT_TRUE(alerts.empty());

        // A tick with the port still there changes nothing and logs nothing.
        controller->refreshDevicePresence();
        // The tick found the port still present, so it started no scan.
        EXPECT_FALSE(controller->state().deviceScanInProgress);
        // Exactly two lines: the detection is logged once, by the launch scan, and not again by
        // the tick.
        const QStringList expected { startUpLine, deviceDetectionLogLine(*controller->state().device) };
        EXPECT_EQ(logLines(), expected);

        // Quitting stops the presence watch, and its interval reads as zero.
        controller->aboutToQuit();
        EXPECT_FALSE(controller->state().presenceWatchIntervalMs);
    }

    TEST_F(DeviceScanTest, SilentScanWithNothingPluggedShowsDisconnectedQuietly)
    {
        build();
        // A silent scan that finds nothing raises no alert and logs no failure, unlike the
        // interactive case below.
        controller->scanDevice(ScanKind::silent);
        ASSERT_TRUE(waitForScanToEnd());
        EXPECT_EQ(statusText(), disconnected);
        EXPECT_EQ(statusColour(), Theme::disconnected());
        EXPECT_EQ(controller->window()->deviceDetail(), connectHint);
        EXPECT_EQ(phase(), QStringLiteral("就绪"));
        EXPECT_FALSE(controller->state().device);
        EXPECT_TRUE(alerts.empty());
        EXPECT_EQ(logLines(), QStringList { startUpLine });
    }

    TEST_F(DeviceScanTest, InteractiveScanWithNothingPluggedWarnsWithTheToolsReason)
    {
        build();
        // The bar is set to 40 first, so the check below shows that an interactive scan resets it
        // to 0.
        controller->window()->showProgress(40);
        emit controller->window()->scanClicked();
        EXPECT_EQ(phase(), QStringLiteral("正在检测设备…"));
        EXPECT_EQ(controller->window()->progress(), 0);
        // Only the scan button is disabled during the scan; choosing material and orientation stay
        // available.
        EXPECT_FALSE(controller->window()->isControlEnabled(Control::scan));
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::choose));
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::orientation));

        ASSERT_TRUE(waitForScanToEnd());
        // The reason is taken after the scan ends, from a separate run of the same tool.
        const auto reason = toolReason();
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(statusText(), disconnected);
        EXPECT_EQ(controller->window()->deviceDetail(), connectHint);
        EXPECT_EQ(phase(), QStringLiteral("未检测到设备"));
        EXPECT_TRUE(controller->window()->isControlEnabled(Control::scan));
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].style, AlertStyle::warning);
        EXPECT_EQ(alerts[0].message, QStringLiteral("未检测到设备"));
        EXPECT_EQ(alerts[0].buttons, QStringList { QStringLiteral("好") });
        // The alert carries the tool's whole trimmed output as its informative text.
        EXPECT_EQ(alerts[0].informativeText, reason);
        // The tool's lines stay inside the one line that logs them.
        EXPECT_EQ(logLines(),
            (QStringList { startUpLine, QStringLiteral("设备检测失败：") + QString(reason).replace(u'\n', u'\u23CE') }));
    }

    TEST_F(DeviceScanTest, ToolFailingWithoutOutputGivesAnEmptyReason)
    {
        build();
        // The tool exits 1 and prints nothing. The scan still counts as a failure with an alert,
        // but the reason is empty and the log line ends at the colon.
        useTool("import sys\nsys.exit(1)\n");
        emit controller->window()->scanClicked();
        ASSERT_TRUE(waitForScanToEnd());
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("未检测到设备"));
        EXPECT_EQ(alerts[0].buttons, QStringList { QStringLiteral("好") });
        EXPECT_EQ(alerts[0].informativeText, QString());
        EXPECT_EQ(logLines(), (QStringList { startUpLine, QStringLiteral("设备检测失败：") }));
    }

    TEST_F(DeviceScanTest, ALongToolFailureIsLoggedAsItsExcerpt)
    {
        build();
        // The tool prints 3000 probe lines to stdout, then one error line to stderr, then exits 1.
        useTool("import sys\nfor i in range(3000):\n    print('probing port %d' % i)\n"
                "sys.stdout.flush()\nprint('error: no ZT-3 answered', file=sys.stderr)\nsys.exit(1)\n");
        emit controller->window()->scanClicked();
        ASSERT_TRUE(waitForScanToEnd());
        ASSERT_EQ(alerts.size(), 1u);
        // The alert's informative text keeps the whole output, ending with the last probe line and
        // the error line.
        EXPECT_TRUE(alerts[0].informativeText.endsWith(QStringLiteral("probing port 2999\nerror: no ZT-3 answered")));
        const auto excerpt = alertExcerpt(alerts[0].informativeText);
        // The excerpt puts the error line right after the first probe line, so it is not simply
        // the start of the text.
        EXPECT_TRUE(excerpt.startsWith(QStringLiteral("probing port 0\nerror: no ZT-3 answered\n")));
        // The log line holds the excerpt, not the full output, with its newlines replaced.
        EXPECT_EQ(logLines().last(), QStringLiteral("设备检测失败：") + QString(excerpt).replace(u'\n', u'\u23CE'));
        std::ifstream capture(folder / "stderr.txt");
        const std::string logged { std::istreambuf_iterator<char>(capture), std::istreambuf_iterator<char>() };
        EXPECT_EQ(logged.find("probing port 1500"), std::string::npos);
        EXPECT_NE(logged.find("probing port 2999"), std::string::npos);
    }

    TEST_F(DeviceScanTest, UnreadableReportIsAFailureWithTheDecodingError)
    {
        build();
        // The tool exits 0 but prints text that is not JSON. Decoding fails, and the scan is
        // reported as a failure with a nonempty decoding message.
        useTool("print('ready')\n");
        emit controller->window()->scanClicked();
        ASSERT_TRUE(waitForScanToEnd());
        EXPECT_FALSE(controller->state().device);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("未检测到设备"));
        EXPECT_EQ(alerts[0].buttons, QStringList { QStringLiteral("好") });
        EXPECT_FALSE(alerts[0].informativeText.isEmpty());
        EXPECT_EQ(phase(), QStringLiteral("未检测到设备"));
    }

    TEST_F(DeviceScanTest, GadgetOfAnotherScreenIsOrangeAndWarnsOnlyWhenAsked)
    {
        build();
        useGadgetOfAnotherScreen();
        // A silent scan that finds a mismatched screen keeps the device, shows the mismatch colour
        // and logs the detection, but raises no alert.
        controller->scanDevice(ScanKind::silent);
        ASSERT_TRUE(waitForScanToEnd());
        EXPECT_EQ(statusText(), otherScreen);
        EXPECT_EQ(statusColour(), Theme::mismatched());
        ASSERT_TRUE(controller->state().device);
        EXPECT_EQ(controller->window()->deviceDetail(), deviceDetailLine(*controller->state().device));
        EXPECT_TRUE(alerts.empty());
        EXPECT_EQ(phase(), QStringLiteral("就绪"));
        const auto detection = deviceDetectionLogLine(*controller->state().device);
        EXPECT_EQ(logLines(), (QStringList { startUpLine, detection }));

        // Material is prepared so the burn button would otherwise be enabled; it stays off here
        // because the screen does not match.
        prepareMaterial();
        const auto linesBeforeScan = logLines();
        emit controller->window()->scanClicked();
        ASSERT_TRUE(waitForScanToEnd());
        EXPECT_FALSE(controller->window()->isControlEnabled(Control::burn));
        EXPECT_EQ(phase(), QStringLiteral("设备检测完成"));
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].style, AlertStyle::warning);
        EXPECT_EQ(alerts[0].message, QStringLiteral("不是ZT-3屏幕配置"));
        EXPECT_EQ(alerts[0].buttons, QStringList { QStringLiteral("好") });
        EXPECT_EQ(alerts[0].informativeText,
            QStringLiteral("ZT-3小工具仅支持0.96寸160×80 ST7735、36帧布局。当前设备的屏幕驱动配置不匹配。"));
        EXPECT_TRUE(controller->state().device);
        // The interactive rescan logs the detection again, even though the device is the same one.
        EXPECT_EQ(logLines(), linesBeforeScan + QStringList { detection });
    }

    TEST_F(DeviceScanTest, MissingInterpreterStopsBeforeRunningAnything)
    {
        build();
        // A file named python3 without execute permission; neither candidate can run, so no
        // interpreter is found.
        const auto notExecutable = folder / "python3";
        std::ofstream(notExecutable) << "#!/bin/sh\n";
        pythonCandidates = { (folder / "missing").string(), notExecutable.string() };

        controller->scanDevice(ScanKind::silent);
        // The scan ends at once, without starting a process, and the detail line gives the
        // missing-interpreter text.
        EXPECT_FALSE(controller->state().deviceScanInProgress);
        EXPECT_EQ(statusText(), disconnected);
        EXPECT_EQ(controller->window()->deviceDetail(), noInterpreter);
        EXPECT_EQ(phase(), QStringLiteral("就绪"));
        EXPECT_TRUE(alerts.empty());

        // An interactive click now raises a critical alert instead of a warning, and still logs
        // nothing.
        emit controller->window()->scanClicked();
        EXPECT_FALSE(controller->state().deviceScanInProgress);
        EXPECT_EQ(phase(), QStringLiteral("设备检测失败"));
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].style, AlertStyle::critical);
        EXPECT_EQ(alerts[0].message, QStringLiteral("设备检测失败"));
        EXPECT_EQ(alerts[0].buttons, QStringList { QStringLiteral("好") });
        EXPECT_EQ(alerts[0].informativeText, noInterpreter);
        EXPECT_EQ(logLines(), QStringList { startUpLine });
    }

    TEST_F(DeviceScanTest, UnpluggingDropsTheGadgetOnceAndScansAgainOnlyWhenAPortAppears)
    {
        // The gadget's folder stands in for /dev; the fallback is too slow to matter here.
        setup.serialNodeFolder = folder / "sim";
        // A 10-minute look period keeps the fallback out of this test; the 50 ms tick lets three
        // ticks pass quickly.
        setup.unknownGadgetLookPeriod = std::chrono::minutes(10);
        setup.timings.presenceTick = std::chrono::milliseconds(50);
        // `restart()` rebuilds the controller, so the changed `setup` takes effect.
        restart();
        simulate({ QStringLiteral("plug") });
        controller->start();
        ASSERT_TRUE(waitFor([this] { return statusText() == connected; }));
        const auto detection = deviceDetectionLogLine(*controller->state().device);

        simulate({ QStringLiteral("unplug") });
        // Unplugging is waited for up to 5000 ms.
        ASSERT_TRUE(waitFor([this] { return !controller->state().device; }, 5000));
        EXPECT_EQ(statusText(), disconnected);
        EXPECT_EQ(statusColour(), Theme::disconnected());
        EXPECT_EQ(controller->window()->deviceDetail(), connectHint);
        EXPECT_EQ(phase(), QStringLiteral("设备已断开"));
        // The disconnect is logged once, after the detection.
        EXPECT_EQ(logLines(), (QStringList { startUpLine, detection, QStringLiteral("设备已断开。") }));

        // With nothing new in the folder, nothing asks for a look and the next ticks run no
        // scan at all.
        QSignalSpy looks(controller->findChild<SerialPortWatch*>(), &SerialPortWatch::lookNow);
        bool scanned = false;
        // The flag stays true once any of the three ticks shows a scan running.
        ASSERT_TRUE(waitForTicks(3, [&] { scanned = scanned || controller->state().deviceScanInProgress; }));
        EXPECT_FALSE(scanned);
        EXPECT_EQ(looks.size(), 0);
        // The watch keeps running while nothing is plugged.
        EXPECT_TRUE(controller->state().presenceWatchIntervalMs);

        // The port's node appearing starts one at once; it finds the gadget.
        simulate({ QStringLiteral("plug") });
        ASSERT_TRUE(waitFor([this] { return statusText() == connected; }));
        // Plugging again logs a second detection after the disconnect line.
        EXPECT_EQ(logLines(), (QStringList { startUpLine, detection, QStringLiteral("设备已断开。"), detection }));
        EXPECT_TRUE(alerts.empty());
    }

    TEST_F(DeviceScanTest, TheSimulatedGadgetsFirstPlugIsSeenByTheWatchNotByTheFallback)
    {
        // Nothing appears in the system's folder; the simulated gadget's folder does not
        // exist until its first plug, and the fallback never comes round in this test.
        setup.serialNodeFolder = folder / "dev";
        // The watched folder exists but stays empty.
        std::filesystem::create_directory(setup.serialNodeFolder);
        // The simulated gadget's folder is absent before the plug, so the watch has to notice a
        // folder that appears later.
        ASSERT_FALSE(std::filesystem::exists(setup.simulatedGadgetFolder));
        setup.unknownGadgetLookPeriod = std::chrono::minutes(10);
        restart();
        controller->start();
        ASSERT_TRUE(waitForScanToEnd());
        ASSERT_EQ(statusText(), disconnected);

        QSignalSpy looks(controller->findChild<SerialPortWatch*>(), &SerialPortWatch::lookNow);
        simulate({ QStringLiteral("plug") });
        // The plug is over when the tool returns: the folder has been read since.
        ASSERT_TRUE(looks.size() > 0 || looks.wait(5000)) << "the plug was not seen";
        ASSERT_TRUE(waitFor([this] { return statusText() == connected; }));
        EXPECT_TRUE(alerts.empty());
    }

    TEST_F(DeviceScanTest, AnUnplugIsSeenWhenThePortGoesNotOnlyOnTheTick)
    {
        // The tick never comes round in this test.
        setup.timings.presenceTick = std::chrono::minutes(10);
        restart();
        simulate({ QStringLiteral("plug") });
        controller->start();
        ASSERT_TRUE(waitFor([this] { return statusText() == connected; }));

        // `nodeGone` is spied on, because with a 10-minute tick the unplug can only be seen
        // through the watch.
        QSignalSpy gone(controller->findChild<SerialPortWatch*>(), &SerialPortWatch::nodeGone);
        simulate({ QStringLiteral("unplug") });
        ASSERT_TRUE(gone.size() > 0 || gone.wait(5000)) << "the port's going was not seen";
        EXPECT_FALSE(controller->state().device);
        EXPECT_EQ(statusText(), disconnected);
        EXPECT_EQ(phase(), QStringLiteral("设备已断开"));
    }

    TEST_F(DeviceScanTest, WithNoFolderToWatchTheFallbackStillFindsAGadget)
    {
        // Neither folder exists, so nothing can be watched; only the 200 ms fallback look can find
        // the gadget.
        setup.serialNodeFolder = folder / "no such folder";
        setup.simulatedGadgetFolder = folder / "no such folder" / "sim";
        setup.unknownGadgetLookPeriod = std::chrono::milliseconds(200);
        restart();
        controller->start();
        ASSERT_TRUE(waitForScanToEnd());
        ASSERT_EQ(statusText(), disconnected);

        simulate({ QStringLiteral("plug") });
        ASSERT_TRUE(waitFor([this] { return statusText() == connected; }));
        EXPECT_TRUE(alerts.empty());
    }

    TEST_F(DeviceScanTest, InteractiveRescanOfAKnownGadgetLogsAgainAndFailureForgetsIt)
    {
        build();
        simulate({ QStringLiteral("plug") });
        // An interactive scan that finds a device ends in the completed phase, not the ready
        // phase.
        emit controller->window()->scanClicked();
        ASSERT_TRUE(waitForScanToEnd());
        ASSERT_TRUE(controller->state().device);
        EXPECT_EQ(phase(), QStringLiteral("设备检测完成"));
        const auto detection = deviceDetectionLogLine(*controller->state().device);

        emit controller->window()->scanClicked();
        // The previous device stays in the state until the new scan returns.
        EXPECT_TRUE(controller->state().device); // kept until the result
        ASSERT_TRUE(waitForScanToEnd());
        EXPECT_EQ(logLines(), (QStringList { startUpLine, detection, detection }));
        EXPECT_TRUE(alerts.empty());

        // The tool prints a padded line and exits 2; the reason is trimmed to "port busy".
        useTool("import sys\nprint('  port busy \\n')\nsys.exit(2)\n");
        emit controller->window()->scanClicked();
        ASSERT_TRUE(waitForScanToEnd());
        EXPECT_FALSE(controller->state().device);
        // A failed scan after a known device first logs the disconnect, then the failure line.
        EXPECT_EQ(logLines(),
            (QStringList { startUpLine, detection, detection, QStringLiteral("设备已断开。"),
                QStringLiteral("设备检测失败：port busy") }));
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].informativeText, QStringLiteral("port busy"));
    }

    TEST_F(DeviceScanTest, NothingScansWhileBusyOrWhileAScanRuns)
    {
        build();
        // While busy, a click and a presence tick both leave the scan unstarted, and the phase and
        // status keep their previous values.
        holdBusy();
        const auto converting = phase();
        emit controller->window()->scanClicked();
        controller->refreshDevicePresence();
        EXPECT_FALSE(controller->state().deviceScanInProgress);
        EXPECT_EQ(phase(), converting);
        EXPECT_EQ(statusText(), QStringLiteral("尚未检测设备"));

        releaseBusy(); // the held conversion fails with an alert of its own
        alerts.clear();
        // Every run of the tool leaves one line in a file.
        const auto runs = folder / "runs.txt";
        std::string script = "import sys\nopen(r'";
        script += runs.string();
        script += "', 'a').write('run\\n')\nsys.exit(1)\n";
        useTool(script);
        // Counts the newlines the tool wrote, which is one per run.
        const auto runCount = [&runs] {
            std::ifstream in(runs);
            return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
        };
        controller->scanDevice(ScanKind::silent);
        ASSERT_TRUE(controller->state().deviceScanInProgress);
        // A tick and a second silent scan during a running silent scan start no second run, so the
        // count stays at 1.
        controller->refreshDevicePresence();
        controller->scanDevice(ScanKind::silent);
        ASSERT_TRUE(waitForScanToEnd());
        EXPECT_TRUE(alerts.empty());
        EXPECT_EQ(runCount(), 1);

        // Nor does a second click while the user's own scan runs.
        emit controller->window()->scanClicked();
        ASSERT_TRUE(controller->state().deviceScanInProgress);
        emit controller->window()->scanClicked();
        controller->refreshDevicePresence();
        ASSERT_TRUE(waitForScanToEnd());
        // Waits for the pool's workers, then delivers their queued results, so a late extra run or
        // alert would be counted.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // Only the first click ran the tool and raised its one alert; the second click was
        // ignored, so the runs total 2.
        EXPECT_EQ(alerts.size(), 1u);
        EXPECT_EQ(runCount(), 2);
    }

    TEST_F(DeviceScanTest, CompletionAfterTheControllerIsGoneDoesNothing)
    {
        build();
        emit controller->window()->scanClicked();
        ASSERT_TRUE(controller->state().deviceScanInProgress);
        // The controller is destroyed while its scan is still running in the pool.
        controller.reset();
        // The worker finishes and its queued completion is delivered, but no alert or log line
        // follows.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        EXPECT_TRUE(alerts.empty());
        EXPECT_EQ(logLines(), QStringList { startUpLine });
    }

} // namespace
} // namespace zt3::testing
