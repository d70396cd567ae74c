#include "Workbench.h"

#include "ApplicationIcon.h"
#include "BurnJob.h"
#include "ControlRules.h"
#include "ConversionJob.h"
#include "DeviceWatch.h"
#include "FramingJob.h"
#include "Log.h"
#include "conversion/FFmpegLookup.h"
#include "devicelink/Discovery.h"
#include "devicelink/SerialPortWatch.h"
#include "devicelink/WriteOutcome.h"
#include "texts/Texts.h"
#include "ui/BackgroundColourDialog.h"
#include "ui/PictureFileDialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaEnum>

namespace zt3 {

namespace {
    QString impossibleMove(Activity from, Activity to)
    {
        const auto names = QMetaEnum::fromType<Activity>();
        const auto name = [&](Activity activity) { return QString::fromLatin1(names.valueToKey(int(activity))); };
        return impossibleMoveLogLine(name(from), name(to));
    }
}

Workbench::Workbench()
    : pythonCandidateList(pythonCandidates())
    , ffmpegCandidateList(ffmpegSearchList())
    , presentAlert(presentAlertModally)
    , chooseSourceFile(askForPictureFile)
    , chooseBackgroundColour(askForBackgroundColour)
    , locateResourceDirectory(zt3::resourceDirectory)
    , watch_(new DeviceWatch(this))
{
    // A known gadget's port is looked at every second. While none is known the device tool
    // (a python start-up each time) runs only when a serial node appears or the slower
    // fallback comes round, so that an idle workbench costs next to nothing.
    connect(watch_, &DeviceWatch::tick, this, [this] {
        if (device)
            refreshDevicePresence();
        if (earlierWriteRuns_)
            lookForEarlierWrite();
    });
    connect(watch_, &DeviceWatch::found, this, &Workbench::scanSucceeded);
    connect(watch_, &DeviceWatch::failed, this, &Workbench::scanFailed);
}

Workbench::~Workbench()
{
    if (conversion_)
        conversion_->cancel();
    delete window_;
}

void Workbench::applicationDidFinishLaunching()
{
    buildWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Set before anything can disable a control: a file named on the command line starts
    // converting at once, and the focus then comes back here when the conversion ends,
    // instead of nowhere.
    window_->focusFirstControl();
    scanDevice(nullptr);
    watch_->startTicking(timings.presenceTick);
    auto* nodes = new SerialPortWatch(serialNodeFolder, unknownGadgetLookPeriod, watch_);
    connect(nodes, &SerialPortWatch::lookNow, this, [this] {
        if (!device)
            refreshDevicePresence();
    });
    nodes->start();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Workbench::applicationWillTerminate);
    // Once the window is up: its end may be told in an alert.
    QMetaObject::invokeMethod(this, &Workbench::lookForEarlierWrite, Qt::QueuedConnection);
}

void Workbench::buildWindow()
{
    window_ = new MainWindow;
    window_->setWindowIcon(applicationIcon());
    window_->shouldClose = [this] { return windowShouldClose(); };
    connectWindow();
    refreshDevicePresentation();
    updateControlStates();
    logLine(fixedLayoutLogLine());
}

void Workbench::connectWindow()
{
    // The window stands as the sender of whatever the user does in it.
    QObject* user = window_;
    connect(window_, &MainWindow::scanClicked, this, [this, user] { scanDevice(user); });
    connect(window_, &MainWindow::chooseClicked, this, [this, user] { choosePicture(user); });
    connect(window_, &MainWindow::burnClicked, this, [this, user] { burn(user); });
    connect(window_, &MainWindow::orientationChosen, this, [this, user] { orientationChanged(user); });
    connect(window_, &MainWindow::scalingChosen, this, &Workbench::scalingChanged);
    connect(window_, &MainWindow::previewDragged, this, &Workbench::previewDragged);
    connect(window_, &MainWindow::previewZoomed, this, &Workbench::previewZoomed);
    connect(window_, &MainWindow::wholePictureToggled, this, &Workbench::wholePictureToggled);
    connect(window_, &MainWindow::backgroundChosen, this, &Workbench::backgroundChanged);
    connect(window_, &MainWindow::ditherToggled, this, &Workbench::ditherToggled);
    connect(window_, &MainWindow::framingResetClicked, this, &Workbench::resetFraming);
    connect(window_, &MainWindow::pictureDropped, this,
        [this](const QString& path) { openPicture(QFile::encodeName(path).toStdString()); });
    connect(window_, &MainWindow::dropRefused, this, [this] { noteRefusedMaterial(); });
    connect(window_, &MainWindow::quitRequested, this, [this] {
        if (applicationShouldTerminate())
            QCoreApplication::quit();
    });
}

void Workbench::moveTo(Activity next)
{
    if (!canMove(activity_, next)) {
        // A step that no input can reach; logged rather than taken, so that nothing
        // leaves a busy activity behind the task's back.
        if (activity_ != next)
            logLine(impossibleMove(activity_, next));
        return;
    }
    activity_ = next;
    updateControlStates();
    emit activityChanged(next);
}

void Workbench::rest()
{
    moveTo(watch_->isUserScan() ? Activity::scanning : Activity::idle);
}

bool Workbench::windowShouldClose()
{
    switch (activity_) {
    case Activity::converting:
        return askToLeaveConversion();
    case Activity::burning:
        // A flash write must finish once started.
        showAlert({ AlertStyle::warning, flashWriteBusyTitle(), flashWriteBusyText() });
        return false;
    case Activity::confirming:
        showAlert({ AlertStyle::warning, busyAlertTitle(), busyAlertExplanation() });
        return false;
    case Activity::idle:
    case Activity::scanning:
        break;
    }
    return true;
}

bool Workbench::askToLeaveConversion()
{
    // Keeping the conversion is the default: Return must not throw one away.
    constexpr int stopAndQuit = 1;
    const int answer = showAlert({ AlertStyle::warning, conversionBusyTitle(), conversionBusyText(),
        { keepConvertingButton(), stopAndQuitButton() }, 0 });
    if (answer != stopAndQuit)
        return false;
    // The conversion may have ended while the alert was open; quitting still stands.
    stopConversion();
    return true;
}

void Workbench::stopConversion()
{
    if (!conversion_)
        return;
    // The job kills ffmpeg and removes what the conversion made on its own thread; the
    // application waits for that thread before it ends.
    conversion_->cancel();
    conversion_ = nullptr;
    if (activity_ == Activity::converting)
        rest();
}

bool Workbench::applicationShouldTerminate()
{
    return windowShouldClose();
}

void Workbench::terminationSignalReceived(int signal)
{
    // No alert: the request came from outside the window (a closed terminal, `kill`), and
    // each repeat would stack one more over the running burn. A conversion may be left.
    if (activity_ == Activity::converting) {
        logLine(conversionStoppedBySignalLine(QString::fromStdString(signalName(signal))));
        stopConversion();
        QCoreApplication::quit();
        return;
    }
    if (isBusy(activity_)) {
        logLine(signalRefusedLogLine(QString::fromStdString(signalName(signal))));
        return;
    }
    logLine(signalQuitLogLine(QString::fromStdString(signalName(signal))));
    QCoreApplication::quit();
}

void Workbench::bringToFront()
{
    if (!window_)
        return;
    window_->show();
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->raise();
    window_->activateWindow();
}

void Workbench::applicationWillTerminate()
{
    watch_->stopTicking();
}

void Workbench::updateControlStates()
{
    if (!window_)
        return;
    // The silent scan of the presence watch is no activity, so the scan button neither blinks nor loses the focus.
    const auto enabled = controlEnabling(activity_, device, preparedPath.has_value());
    // A write left by an earlier window holds the gadget until it ends.
    window_->enableControls(enabled.scan, enabled.choose, enabled.burn && !earlierWriteRuns_, enabled.orientation,
        enabled.framing);
}

void Workbench::fail(const std::exception& error)
{
    fail(describe(error));
}

void Workbench::fail(const QString& description, const QString& details)
{
    if (isBusy(activity_))
        rest();
    showPhase(failedPhase(), 0);
    // A tool's whole output can run to thousands of lines: the log gets the excerpt that
    // the alert shows, and the alert keeps the whole text behind its details button.
    logLine(errorLogLine(alertExcerpt(description)));
    Alert alert { AlertStyle::critical, failedTitle(), description };
    alert.details = details;
    showAlert(alert);
}

void Workbench::showPhase(const QString& phase, double progress)
{
    // The bar belongs to the phase beside it: a new phase brings its own value, so a bar
    // left full or half-way never stands beside a phase that it does not measure.
    phase_ = phase;
    if (!window_)
        return;
    window_->showProgress(progress);
    window_->showPhase(phase);
}

std::optional<std::string> Workbench::ffmpegPath() const
{
    return firstExecutable(ffmpegCandidateList);
}

std::filesystem::path Workbench::resourceDirectory() const
{
    return locateResourceDirectory();
}

std::filesystem::path Workbench::workspaceDirectory() const
{
    return zt3::workspaceDirectory();
}

DeviceToolCommand Workbench::deviceTool() const
{
    return locateDeviceTool(pythonCandidateList, locateResourceDirectory);
}

WorkbenchSnapshot Workbench::state() const
{
    return { activity_, device, preparedPath, preparedFrameIntervalMs, previewPath, orientedPreviewPaths,
        isBusy(activity_), !framingJob_ || framingJob_->isSettled(), watch_->isScanning(), watch_->tickInterval() };
}

int Workbench::showAlert(const Alert& alert)
{
    // Counted so that a file handed over meanwhile is refused instead of stacking a
    // second alert over this one.
    ++openAlerts_;
    const int answer = presentAlert(window_, alert);
    --openAlerts_;
    return answer;
}

} // namespace zt3
