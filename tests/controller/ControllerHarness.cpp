/*
 * Builds the controller fixture. SetUp points the device tool's gadget folder, the data folder and
 * Qt's user settings into this test's temporary folder, and sends standard error into
 * folder/stderr.txt. It wires the setup's seams (ffmpeg and device tool lookup, alerts, file
 * dialog) to fields the test controls, then builds the first Workbench. The helpers drive that
 * workbench through its real flows and poll with QTest::qWaitFor until its state changes. TearDown
 * destroys the workbench before draining the global thread pool and pending events, then restores
 * the original standard error.
 */
#include "ControllerHarness.h"

#include "controller/DeviceWatch.h"
#include "conversion/FFmpegLookup.h"
#include "devicelink/Discovery.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zt3::testing {

namespace {
    // The Python script under the build folder that simulate() runs with "sim" to plug, unplug or
    // alter this test's gadget.
    const std::filesystem::path standInScript = std::filesystem::path(ZT3_BINARY_DIR) / "share/zt3tool/vexa.py";
}

void ControllerTest::SetUp()
{
    // The device tool inherits the environment, so this picks the gadget it talks to.
    ::setenv("ZT3_SIM_DIR", (folder / "sim").c_str(), 1);
    // The workspace is the real lookup, inside this test's folder.
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    // The user's settings too: a choice remembered by one test must not reach the next one,
    // and Qt reads XDG_CONFIG_HOME only once a process.
    for (const auto format : { QSettings::NativeFormat, QSettings::IniFormat })
        QSettings::setPath(format, QSettings::UserScope, QString::fromStdString((folder / "config").string()));

    // Flushing first keeps text buffered before the test on the real standard error rather than in
    // this test's capture.
    std::fflush(stderr);
    savedStandardError = ::dup(STDERR_FILENO);
    // O_TRUNC gives each test an empty log. The copy made by dup2 onto STDERR_FILENO does not
    // carry O_CLOEXEC, so child processes still write into the capture.
    const int capture = ::open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(capture, 0);
    ::dup2(capture, STDERR_FILENO);
    ::close(capture);

    // The lookup lambdas below read these fields through `this` when called, so a test that
    // changes a list later affects the next lookup; holdBusy relies on this.
    ffmpegCandidates = ffmpegSearchList();
    pythonCandidates = zt3::pythonCandidates();
    resourceFolder = resourceDirectory;
    // The window watches the same folder for the gadget's port.
    setup.simulatedGadgetFolder = folder / "sim";
    setup.findFFmpeg = [this] { return firstExecutable(ffmpegCandidates); };
    setup.findDeviceTool = [this] { return locateDeviceTool(pythonCandidates, resourceFolder); };
    // Every alert is recorded. With answerLater the callback is queued for the test; otherwise
    // `answer` picks the button, and with no `answer` the reply is 0.
    setup.presentAlert = [this](QWidget*, const Alert& alert, const AlertAnswer& answered) {
        alerts.push_back(alert);
        if (answerLater)
            waiting.push_back(answered);
        else
            answered(answer ? answer(alert) : 0);
    };
    // Answers synchronously with nextPick, so an empty optional cancels the dialog.
    setup.chooseSourceFile = [this](QWidget*, const PictureChosen& chosen) {
        ++picks;
        chosen(nextPick);
    };
    restart();
}

void ControllerTest::restart()
{
    // The old workbench is destroyed before the new one is built, so two never watch the same
    // gadget folder at once.
    controller.reset();
    controller = std::make_unique<Workbench>(setup);
}

void ControllerTest::TearDown()
{
    // The workbench goes first so that completions drained below find no controller to call into.
    controller.reset();
    // A scan still running hands back a completion that must find the controller gone.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    std::fflush(stderr);
    // Stays -1 when dup failed in SetUp, and then there is nothing to restore.
    if (savedStandardError >= 0) {
        ::dup2(savedStandardError, STDERR_FILENO);
        ::close(savedStandardError);
    }}

void ControllerTest::simulate(const QStringList& arguments)
{
    const auto python = pythonPath();
    ASSERT_TRUE(python) << "no python3 for the device tool stand-in";
    QProcess tool;
    // Runs "python -B <script> sim <arguments>"; -B keeps Python from writing bytecode files into
    // the share folder.
    tool.start(QString::fromStdString(*python),
        QStringList { QStringLiteral("-B"), QString::fromStdString(standInScript.string()), QStringLiteral("sim") }
            + arguments);
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    // On failure the message carries the tool's standard output, the default channel QProcess
    // reads.
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
}

std::filesystem::path ControllerTest::fakeResourceDirectory(const std::string& script)
{
    const auto resources = folder / "resources";
    std::filesystem::create_directories(resources);
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the path is returned.
    std::ofstream(resources / "vexa.py") << script;
    return resources;
}

void ControllerTest::findGadget(const QStringList& plugOptions)
{
    simulate(QStringList { QStringLiteral("plug") } + plugOptions);
    controller->scanDevice(ScanKind::silent);
    ASSERT_TRUE(waitForScanToEnd());
    ASSERT_TRUE(controller->state().device);
}

void ControllerTest::prepareMaterial()
{
    const auto picture = folder / "material.png";
    QImage image(320, 160, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
    nextPick = picture;
    controller->choosePicture();
    // Conversion with the real ffmpeg can be slow, hence the 120 s limit.
    ASSERT_TRUE(waitFor([this] { return !controller->state().busy; }, 120000));
    ASSERT_TRUE(controller->state().preparedPath);
}

void ControllerTest::holdBusy()
{
    const auto fakeFFmpeg = folder / "waiting-ffmpeg";
    // A run that passes its deadline is asked to end (SIGTERM), which leaves ffmpeg.ended;
    // a stopped one is killed at once.
    std::ofstream(fakeFFmpeg) << "#!/bin/sh\ntrap \"touch '" << (folder / "ffmpeg.ended").string() << "'; exit 1\" TERM\n"
                              << "echo $$ > '" << (folder / "ffmpeg.pid").string() << ".new' && mv '"
                              << (folder / "ffmpeg.pid").string() << ".new' '" << (folder / "ffmpeg.pid").string()
                              << "'\nwhile [ ! -e '" << (folder / "release").string()
                              << "' ]; do sleep 0.05; done\nexit 1\n";
    // owner_all (0700) makes the script executable so the lookup can accept it.
    std::filesystem::permissions(fakeFFmpeg, std::filesystem::perms::owner_all);
    QImage(16, 16, QImage::Format_RGB32).save(QString::fromStdString((folder / "waiting.png").string()));
    const auto ffmpegs = ffmpegCandidates;
    nextPick = folder / "waiting.png";
    // The fake list is in place only while choosePicture runs and is restored right after, so
    // later lookups find the real ffmpeg again.
    ffmpegCandidates = { fakeFFmpeg.string() };
    controller->choosePicture();
    ffmpegCandidates = ffmpegs;
    ASSERT_TRUE(controller->state().busy);
}

void ControllerTest::releaseBusy()
{
    // Creating the release file ends the script's wait loop.
    std::ofstream(folder / "release") << "";
    ASSERT_TRUE(waitFor([this] { return !controller->state().busy; }, 120000));
}

bool ControllerTest::waitFor(const std::function<bool()>& condition, int milliseconds)
{
    return QTest::qWaitFor(condition, milliseconds);
}

bool ControllerTest::waitForScanToEnd()
{
    return waitFor([this] { return !controller->state().deviceScanInProgress; });
}

bool ControllerTest::waitForTicks(int count, const std::function<void()>& afterEach)
{
    // False when the workbench has no DeviceWatch child.
    auto* watch = controller->findChild<DeviceWatch*>();
    if (!watch)
        return false;
    int ticks = 0;
    // Connected after the workbench's own handler, which therefore runs first.
    QObject connection;
    QObject::connect(watch, &DeviceWatch::tick, &connection, [&] {
        ++ticks;
        if (afterEach)
            afterEach();
    });
    return waitFor([&] { return ticks >= count; }, 20000);
}

QStringList ControllerTest::logLines() const
{
    // Flushes this process's buffer so the latest lines are in the file before it is read.
    std::fflush(stderr);
    std::ifstream capture(folder / "stderr.txt");
    QStringList lines;
    const QString prefix = QStringLiteral("[ZT-3] ");
    std::string line;
    while (std::getline(capture, line)) {
        const auto text = QString::fromStdString(line);
        // Lines without the prefix, such as Qt's own messages, are skipped.
        if (text.startsWith(prefix))
            lines.append(text.mid(prefix.size()));
    }
    return lines;
}

} // namespace zt3::testing
